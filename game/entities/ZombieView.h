#pragma once
/// Components that pick which of a zombie template's alternative bodies is shown.

#include <cstdint>

#include "engine/content/TypeRegistry.h"

namespace Velkor::EntitySystem {

/// The base of the components that pick a zombie's body.
class ZombieView : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}
};

/// Shows its child number `_view` (0-based).
class ChangedView final : public ZombieView {
public:
    std::int32_t _view = 0;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_view", _view); }
    /// A `_view` that is not a child number is std::out_of_range naming the object.
    void Awake() override;
};

/// Shows one of its children 1 to (count − 1), uniformly; child 0 is never chosen. It needs at
/// least two children (std::out_of_range otherwise).
class RandomizeView final : public ZombieView {
public:
    void Reflect(Engine::FieldVisitor&) {}
    void Awake() override;
};

}  // namespace Velkor::EntitySystem
