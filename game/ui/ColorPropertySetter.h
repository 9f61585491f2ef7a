#pragma once
/// Tints the first renderer on its object or below through a per-renderer property block, on its
/// first frame and whenever its colour is edited (at load and validation); the shared material is
/// left alone. Without a renderer it warns, naming the object.

#include <optional>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Color.h"
#include "engine/visual/Renderers.h"

class ColorPropertySetter final : public Engine::Reflected<> {
public:
    Engine::Color MaterialColor = Engine::Color::White();

    void Reflect(Engine::FieldVisitor& v);
    void OnValidate() override { Apply(); }
    void Start() override { Apply(); }

private:
    void Apply();

    std::optional<Engine::MaterialPropertyBlock> propertyBlock;  // made on first use
    bool m_warned = false;  // once per component, not at load and again on the first frame
};
