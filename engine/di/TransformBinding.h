#pragma once
/// An installer component that binds one transform of its object context's tree under an
/// identifier (a zombie template's eye point as "ZombieHead"), per request.

#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Transform.h"
#include "engine/di/Installer.h"

namespace Engine::DI {

class TransformBinding final : public Reflected<>, public Installer {
public:
    /// The transform to bind; must lie in the tree of the container's context object.
    Ref<Transform> _transform;
    /// What it is requested under (may be empty: the plain `Transform`).
    std::string _identifier;

    /// Binds `_transform` under `_identifier`; one unset or outside the context's tree is an
    /// `InvalidOperation` naming this component's object.
    void InstallBindings(Container& container) override;
    void Reflect(FieldVisitor& v);
};

}  // namespace Engine::DI
