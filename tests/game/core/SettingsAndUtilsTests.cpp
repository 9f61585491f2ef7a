/*
 * Checks the plain settings records, two geometry helpers and the instantiation of templates. Most
 * of it needs no engine state; the last test creates a World because templates and their copies
 * are objects living in one. The defaults are compared with literal numbers, so a deliberate
 * change to a default has to be repeated here.
 */
#include <gtest/gtest.h>

#include "game/core/Settings.h"

using namespace Velkor::Installers;

// The records are built with no loader or asset involved, so these are the values a record has for
// fields nobody sets.
TEST(Settings, NewRecordsHaveTheirDefaults) {
    const PlayerMovementSettings m;
    EXPECT_FLOAT_EQ(m.DeadZone, 0.05f);
    EXPECT_FLOAT_EQ(m.RunZone, 0.6f);
    EXPECT_FLOAT_EQ(m.Sensitive, 1.0f);
    EXPECT_FLOAT_EQ(m.Gravity, -9.81f);
    EXPECT_FLOAT_EQ(m.JumpTime, 0.5f);
    EXPECT_FLOAT_EQ(m.JumpPossibleTime, 0.5f);
    EXPECT_FLOAT_EQ(m.WallRunJumpAngle, 60.0f);
    EXPECT_FLOAT_EQ(m.WallRunTime, 0.5f);
    EXPECT_FLOAT_EQ(m.WallRunHeight, 0.5f);
    EXPECT_FLOAT_EQ(m.WallRunCameraTilt, 30.0f);
    EXPECT_FLOAT_EQ(m.SlideCrouchTime, 0.5f);
    EXPECT_FLOAT_EQ(m.MinCameraX, -80.0f);
    EXPECT_FLOAT_EQ(m.MaxCameraX, 80.0f);
    // A negative height is a placeholder: initialising the player replaces it with the character
    // controller's height, 1.8 in the player installer tests.
    EXPECT_FLOAT_EQ(m.StayHeight, -1.0f);
    EXPECT_FLOAT_EQ(m.CrouchHeight, 1.0f);
    EXPECT_FLOAT_EQ(m.ChangeHeightTime, 0.1f);
    EXPECT_FLOAT_EQ(m.CrouchClickTime, 0.1f);
    EXPECT_FLOAT_EQ(m.CrouchStickingTime, 1.0f);
    // An empty mask selects no layer, so a level has to set it before the ground can be found.
    EXPECT_EQ(m.CollideLayer, 0u);
    EXPECT_EQ(m.IdleMultiplyAnim + m.WalkMultiplyAnim + m.RunMultiplyAnim, 0.0f);
    EXPECT_EQ(m.JumpCurve.Evaluate(0.5f), 0.0f);  // a curve without keys is 0

    const PlayerLevelingSettings l;
    EXPECT_EQ(l.FirstLevelRequireXp, 100);
    EXPECT_FLOAT_EQ(l.RequireXpProgression, 1.1f);
    EXPECT_EQ(l.MaxPoints, 10);
    EXPECT_EQ(l.PointsPerLevel, 1);
    EXPECT_FLOAT_EQ(l.MoveSpeedBonusByPoint, 1.0f);
    EXPECT_EQ(l.XpByJump + l.XpByWallRun + l.XpByKill, 0);

    const ZombieSettings z;
    EXPECT_FLOAT_EQ(z.MinRadius, 1);
    EXPECT_FLOAT_EQ(z.MaxRadius, 5);
    EXPECT_FLOAT_EQ(z.Fov, 60);
    EXPECT_FLOAT_EQ(z.UpdateTime, 0.5f);
    EXPECT_FLOAT_EQ(z.AttackRadius, 0.3f);
    EXPECT_FLOAT_EQ(z.HitRadius, 0.5f);
    EXPECT_FLOAT_EQ(z.AttackRange, 60);
    EXPECT_FLOAT_EQ(z.AttackCooldown, 1);

    EXPECT_EQ(PlayerSettings().ControllerType, PlayerSettings::ControlType::Mobile);
    EXPECT_FLOAT_EQ(VitalPlayerSettings().MinDamageFallDistance, 5);
    EXPECT_FLOAT_EQ(PlayerInteractableSettings().RayLength, 1);
}

// The segment's number is used as the index into the list. With {3, 1, 0.7, 0.5}, Head reads entry
// 0 and Leg reads entry 3.
TEST(Settings, BodyDamageLookupIndexesBySegmentAndRefusesMissingEntries) {
    using SegmentType = Velkor::CombatSystem::BodySegment::SegmentType;
    BodyDamageSettings body;
    body._bodyDamageMultiply = {3.0f, 1.0f, 0.7f, 0.5f};
    EXPECT_FLOAT_EQ(body[SegmentType::Leg], 0.5f);
    EXPECT_FLOAT_EQ(body[SegmentType::Head], 3.0f);
    // Two entries leave indexes 0 and 1, and Arm lies beyond them. Both a missing entry and a
    // negative segment must throw instead of reading outside the list.
    body._bodyDamageMultiply.resize(2);
    EXPECT_THROW(body[SegmentType::Arm], std::out_of_range);
    EXPECT_THROW(body[static_cast<SegmentType>(-1)], std::out_of_range);
}

#include "game/core/Utils.h"

TEST(Utils, TranslatedMovesTheRectangleAndToVector3AddsAZero) {
    const Engine::Rect r{0, 0, 100, 50};
    // The offset is added to the corner, 0 + 10 and 0 - 5, while the size 100 by 50 stays. The
    // result is a new rectangle, so the source is compared again below.
    EXPECT_EQ(Velkor::Utils::Translated(r, {10, -5}), (Engine::Rect{10, -5, 100, 50}));
    EXPECT_EQ(r, (Engine::Rect{0, 0, 100, 50}));
    EXPECT_EQ(Velkor::Utils::ToVector3({3, 4}), Engine::Vector3(3, 4, 0));
}

#include "engine/core/World.h"
#include "engine/content/TypeRegistry.h"

namespace {
// The name returned here is the one passed to InstantiateTemplate, so the two must match.
// Cloneable lets the component be copied along with its object.
struct Marker final : Engine::Cloneable<Marker> {
    std::string TypeName() const override { return "Marker"; }
};
}  // namespace

// Goes through the three states of a template field: unset, set to an object without the
// component, and set to an object that has it. The first two must throw.
TEST(Settings, TemplatesAreCheckedForTheirComponentWhenInstantiated) {
    Engine::World world;
    // The template belongs to no scene, yet its copy is expected to be active in the hierarchy.
    Engine::GameObject& effect = world.CreateObjectInScene("Effect", nullptr);
    Velkor::Installers::ZombieSettings zombie;
    EXPECT_THROW(Velkor::Installers::InstantiateTemplate(world, zombie.HittedTemplate, "Marker", "HittedTemplate",
                                                         {}, Engine::Math::Identity()),
                 Engine::InvalidOperation);
    // The field refers to the object and takes no snapshot of it, so the Marker added further down
    // is found without assigning the field again.
    zombie.HittedTemplate = effect;
    EXPECT_THROW(Velkor::Installers::InstantiateTemplate(world, zombie.HittedTemplate, "Marker", "HittedTemplate",
                                                         {}, Engine::Math::Identity()),
                 Engine::InvalidOperation);
    effect.AddComponent<Marker>();
    Engine::GameObject& copy = Velkor::Installers::InstantiateTemplate(world, zombie.HittedTemplate, "Marker",
                                                                       "HittedTemplate", {1, 2, 3}, Engine::Math::Identity());
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_EQ(copy.GetTransform().Position(), Engine::Vector3(1, 2, 3));
}
