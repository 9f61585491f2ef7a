/*
 * Copies a template object whose context installs a transform binding, and checks that each copy's
 * container resolves the identifier to the copy's own child. A binding that points outside the
 * template's tree must make the copying throw.
 */
#include <gtest/gtest.h>

#include "engine/di/Contexts.h"
#include "engine/di/TransformBinding.h"

using namespace Engine;
using namespace Engine::DI;

namespace {

// A template with its own context binding its eye point; each copy binds its own.
TEST(TransformBinding, EachCopyBindsItsOwnTransformUnderTheIdentifierAndOneOutsideItsTreeIsRefused) {
    World world;
    Scene& scene = world.CreateScene("Level", "levels/level.json", 1);
    world.Module<Contexts>().InstallScene(scene);
    world.ActivateScene(scene);
    world.SetActiveScene(scene);

    GameObject& zombie = world.CreateObjectInScene("Zombie", nullptr);
    GameObject& head = world.CreateObject("Head", &zombie.GetTransform());
    auto& binding = zombie.AddComponent<TransformBinding>();
    binding._transform = Ref<Transform>(&head.GetTransform());
    binding._identifier = "ZombieHead";
    // The installer entry is a pointer into the template. A copy that kept it, or kept the
    // template's transform, would resolve the template's Head and fail the check below.
    zombie.AddComponent<ObjectContext>().Installers.emplace_back(&binding);

    GameObject& a = world.Instantiate(zombie);
    GameObject& b = world.Instantiate(zombie);
    for (GameObject* copy : {&a, &b}) {
        Container& container = *copy->GetComponent<ObjectContext>()->GetContainer();
        // Compares addresses, so an equal-looking Head of the other copy or of the template does
        // not pass.
        EXPECT_EQ(&container.Resolve<Transform>("ZombieHead"), copy->GetTransform().Find("Head"));
    }

    GameObject& stranger = world.CreateObjectInScene("Stranger", nullptr);
    // The stranger is not part of the zombie's tree, so a copy has no counterpart to point to.
    binding._transform = Ref<Transform>(&stranger.GetTransform());
    EXPECT_THROW(world.Instantiate(zombie), InvalidOperation);
}

}  // namespace
