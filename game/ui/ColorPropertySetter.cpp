/*
 * Looks up a renderer and hands it a property block holding MaterialColor, both at validation and
 * on Start.
 */
#include "game/ui/ColorPropertySetter.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/services/Log.h"

namespace {
const auto kRegistered = Engine::RegisterType<ColorPropertySetter>();
}

void ColorPropertySetter::Reflect(Engine::FieldVisitor& v) { v.Field("MaterialColor", MaterialColor); }

void ColorPropertySetter::Apply() {
    // While content loads nothing is active yet, so the look-up at validation includes inactive ones.
    Engine::Renderer* renderer = GetGameObject().GetComponentInChildren<Engine::Renderer>(!IsAwake());
    if (!renderer) {
        // The exchange sets the flag and returns its old value, so the first miss logs and later
        // ones return silently.
        if (std::exchange(m_warned, true)) return;
        Engine::Log::Warning("ColorPropertySetter on \"" + GetGameObject().Name() + "\" finds no renderer to tint");
        return;
    }
    if (!propertyBlock) propertyBlock.emplace();
    propertyBlock->SetColor(Engine::Material::kBaseColor, MaterialColor);
    renderer->SetPropertyBlock(*propertyBlock);
}
