// What a zombie template, a death effect and the body views need, checked by velkor validate
// across the content folder (a template is never woken there, so these would otherwise show only
// in play).

#include <string>

#include "engine/animation/Animator.h"
#include "engine/content/Validation.h"
#include "engine/core/GameObject.h"
#include "engine/visual/ParticleSystem.h"
#include "game/entities/Zombie.h"
#include "game/entities/ZombieDeath.h"
#include "game/entities/ZombieView.h"

namespace Velkor::EntitySystem {
namespace {

// Builds the path from the object upwards, putting each parent in front: "Bone" under "Body" under
// "Zombie" becomes "Zombie/Body/Bone". A root object gives just its name.
std::string PathOf(const Engine::GameObject& object) {
    std::string path = object.Name();
    for (const Engine::Transform* t = object.GetTransform().Parent(); t; t = t->Parent())
        path = t->GetGameObject().Name() + "/" + path;
    return path;
}

void CheckZombies(Engine::ContentCheckContext& context) {
    for (const auto& [zombie, file] : context.Components<Zombie>()) {
        // A null result means the body is fine; otherwise the returned text becomes the end of the
        // message, so a zombie yields at most one error.
        if (const char* problem = Zombie::BodyProblem(zombie->GetGameObject()))
            context.Error({file, ""}, "zombie \"" + PathOf(zombie->GetGameObject()) + "\": " + problem);
    }
}

void CheckDeathEffects(Engine::ContentCheckContext& context) {
    for (const auto& [death, file] : context.Components<ZombieDeath>()) {
        bool found = false;
        // The search starts at the children, so a particle system on the ZombieDeath object itself
        // does not satisfy the check, while one deeper below a child does.
        for (const Engine::Transform* child : death->GetTransform().Children())
            found |= child->GetGameObject().GetComponentInChildren<Engine::ParticleSystem>(true) != nullptr;
        if (!found)
            context.Error({file, ""}, "ZombieDeath on \"" + PathOf(death->GetGameObject()) +
                                          "\" needs a particle effect among its children (the dust it bursts)");
    }
}

void CheckViews(Engine::ContentCheckContext& context) {
    for (const auto& [view, file] : context.Components<ChangedView>()) {
        const int count = view->GetTransform().ChildCount();
        // The same condition that makes ChangedView::Awake throw. With 3 children the values 0 to
        // 2 pass; with none, every value fails. The error is placed at the _view field itself, not
        // just at the file.
        if (view->_view < 0 || view->_view >= count)
            context.Error(context.PlaceOf(&view->_view), "ChangedView on \"" + PathOf(view->GetGameObject()) +
                                                             "\": _view " + std::to_string(view->_view) +
                                                             " is not a child number (it has " + std::to_string(count) + ")");
    }
    // Matches the limit in RandomizeView::Awake: child 0 is never picked, so a second child is the
    // least that leaves a choice.
    for (const auto& [view, file] : context.Components<RandomizeView>())
        if (view->GetTransform().ChildCount() < 2)
            context.Error({file, ""}, "RandomizeView on \"" + PathOf(view->GetGameObject()) + "\" needs at least two children");
}

// These constants exist for their initializers, which register the checks during static
// initialization; no other call is needed.
const auto kZombies = Engine::RegisterContentCheck("zombie bodies", CheckZombies);
const auto kDeaths = Engine::RegisterContentCheck("zombie death effects", CheckDeathEffects);
const auto kViews = Engine::RegisterContentCheck("zombie views", CheckViews);

}  // namespace
}  // namespace Velkor::EntitySystem
