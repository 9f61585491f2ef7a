/*
 * Activates a single child when the component wakes, either a fixed one or a random one. The other
 * children are left as they are, so the alternatives should be inactive in the template, or they
 * show beside the chosen one.
 */
#include "game/entities/ZombieView.h"

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Velkor::EntitySystem {

namespace {
const auto kView = Engine::RegisterType<ZombieView>().NotCreatable();
const auto kChanged = Engine::RegisterType<ChangedView>().Base<ZombieView>();
const auto kRandomize = Engine::RegisterType<RandomizeView>().Base<ZombieView>();
}  // namespace

void ChangedView::Awake() {
    const int count = GetTransform().ChildCount();
    if (_view < 0 || _view >= count)
        throw std::out_of_range("ChangedView on \"" + GetGameObject().Name() + "\": _view " + std::to_string(_view) +
                                " is not a child number (it has " + std::to_string(count) + ")");
    GetTransform().GetChild(_view).GetGameObject().SetActive(true);
}

void RandomizeView::Awake() {
    const int count = GetTransform().ChildCount();
    if (count < 2)
        throw std::out_of_range("RandomizeView on \"" + GetGameObject().Name() + "\" needs at least two children, has " +
                                std::to_string(count));
    // The upper bound is exclusive: 4 children give 1, 2 or 3, and 2 children always give 1.
    GetTransform().GetChild(GetWorld().GetRandom().Range(1, count)).GetGameObject().SetActive(true);
}

}  // namespace Velkor::EntitySystem
