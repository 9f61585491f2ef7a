#pragma once
/// The tuning records, authored as fields of the settings installer and read-only at run time
/// (the movement core writes `StayHeight` once when it is not positive). Distances in metres,
/// times in seconds of game time unless said otherwise, angles in degrees.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/CurveField.h"
#include "engine/content/Reflection.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/combat/BodySegment.h"
#include "game/stats/Stats.h"

namespace Velkor::Installers {

/// A 32-bit set of physics layers.
using LayerMask = std::uint32_t;

/// A template object the game instantiates, authored as `{"$template": "templates/x.json"}`. What the
/// template must carry is checked when it is instantiated (`InstantiateTemplate`), so that the
/// records can name templates of component types that other parts of the game provide.
using TemplateReference = Engine::Ref<Engine::GameObject>;

/// A copy of `reference` at `position` / `rotation` (in the active scene), after checking that its
/// root carries a component of the registered class `componentType`. An empty reference, or a
/// template without that component, is an InvalidOperation naming `field` and what was expected.
Engine::GameObject& InstantiateTemplate(Engine::World& world, const TemplateReference& reference,
                                        std::string_view componentType, std::string_view field,
                                        const Engine::Vector3& position, const Engine::Quaternion& rotation);

/// The player's base stats and the input scheme used inside the editor.
struct PlayerSettings {
    enum class ControlType : std::int32_t { Mobile = 0, KeyboardMouse = 1, Joystick = 2 };

    /// The player's base stat set (an asset; never modified: the game works on a copy).
    Engine::Ref<StatsSystem::Stats> Stats;
    ControlType ControllerType = ControlType::Mobile;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("Stats", Stats);
        v.Field("ControllerType", ControllerType);
    }
};

/// First-person movement.
struct PlayerMovementSettings {
    float DeadZone = 0.05f;
    float RunZone = 0.6f;
    float Sensitive = 1.0f;
    float Gravity = -9.81f;
    Engine::AnimationCurve JumpCurve;
    float JumpTime = 0.5f;
    float JumpPossibleTime = 0.5f;
    float WallRunJumpAngle = 60.0f;
    Engine::AnimationCurve WallRunHeightCurve;
    Engine::AnimationCurve WallRunSpeedCurve;
    float WallRunTime = 0.5f;
    float WallRunHeight = 0.5f;
    float WallRunCameraTilt = 30.0f;
    Engine::AnimationCurve SlideCrouchSpeedCurve;
    float SlideCrouchTime = 0.5f;
    /// [-90, 0]: looking up is negative.
    float MinCameraX = -80.0f;
    /// [0, 90].
    float MaxCameraX = 80.0f;
    /// Zero or less: the capsule's height at start-up, written here by the movement core.
    float StayHeight = -1.0f;
    float CrouchHeight = 1.0f;
    float ChangeHeightTime = 0.1f;
    /// Real (unscaled) seconds.
    float CrouchClickTime = 0.1f;
    /// Real (unscaled) seconds.
    float CrouchStickingTime = 1.0f;
    LayerMask CollideLayer = 0;
    float IdleMultiplyAnim = 0.0f;
    float WalkMultiplyAnim = 0.0f;
    float RunMultiplyAnim = 0.0f;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("DeadZone", DeadZone);
        v.Field("RunZone", RunZone);
        v.Field("Sensitive", Sensitive);
        v.Field("Gravity", Gravity);
        v.Field("JumpCurve", JumpCurve);
        v.Field("JumpTime", JumpTime);
        v.Field("JumpPossibleTime", JumpPossibleTime);
        v.Field("WallRunJumpAngle", WallRunJumpAngle);
        v.Field("WallRunHeightCurve", WallRunHeightCurve);
        v.Field("WallRunSpeedCurve", WallRunSpeedCurve);
        v.Field("WallRunTime", WallRunTime);
        v.Field("WallRunHeight", WallRunHeight);
        v.Field("WallRunCameraTilt", WallRunCameraTilt);
        v.Field("SlideCrouchSpeedCurve", SlideCrouchSpeedCurve);
        v.Field("SlideCrouchTime", SlideCrouchTime);
        v.Field("MinCameraX", MinCameraX);
        v.Field("MaxCameraX", MaxCameraX);
        v.Field("StayHeight", StayHeight);
        v.Field("CrouchHeight", CrouchHeight);
        v.Field("ChangeHeightTime", ChangeHeightTime);
        v.Field("CrouchClickTime", CrouchClickTime);
        v.Field("CrouchStickingTime", CrouchStickingTime);
        v.Field("CollideLayer", CollideLayer);
        v.Field("IdleMultiplyAnim", IdleMultiplyAnim);
        v.Field("WalkMultiplyAnim", WalkMultiplyAnim);
        v.Field("RunMultiplyAnim", RunMultiplyAnim);
    }
};

/// Fall damage of the player.
struct VitalPlayerSettings {
    /// Must be positive: the fall formula divides by it.
    float MinDamageFallDistance = 5.0f;
    float DamageFallDistance = 20.0f;
    LayerMask ObstacleSafeFall = 0;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("MinDamageFallDistance", MinDamageFallDistance);
        v.Field("DamageFallDistance", DamageFallDistance);
        v.Field("ObstacleSafeFall", ObstacleSafeFall);
    }
};

/// The player's melee attack.
struct PlayerCombatSettings {
    float AttackCooldown = 0.0f;
    LayerMask CollideLayer = 0;
    /// `DroppedWeapon` templates, one per weapon identifier.
    std::vector<TemplateReference> DroppedWeapons;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("AttackCooldown", AttackCooldown);
        v.Field("CollideLayer", CollideLayer);
        v.Field("DroppedWeapons", DroppedWeapons);
    }
};

/// The look-at interaction.
struct PlayerInteractableSettings {
    float RayLength = 1.0f;
    LayerMask CollideLayer = 0;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("RayLength", RayLength);
        v.Field("CollideLayer", CollideLayer);
    }
};

/// Experience, levels and upgrade points.
struct PlayerLevelingSettings {
    /// Experience needed from level 1 to level 2; at least 1.
    std::int32_t FirstLevelRequireXp = 100;
    /// Each further level needs the previous requirement times this, truncated; at least 1.
    float RequireXpProgression = 1.1f;
    /// Most upgrade points one stat can hold.
    std::int32_t MaxPoints = 10;
    std::int32_t PointsPerLevel = 1;
    float MoveSpeedBonusByPoint = 1.0f;
    float JumpHeightBonusByPoint = 1.0f;
    float MaxHealthBonusByPoint = 1.0f;
    float ResistFallDmgBonusByPoint = 1.0f;
    std::int32_t XpByJump = 0;
    std::int32_t XpByWallRun = 0;
    std::int32_t XpByKill = 0;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("FirstLevelRequireXp", FirstLevelRequireXp);
        v.Field("RequireXpProgression", RequireXpProgression);
        v.Field("MaxPoints", MaxPoints);
        v.Field("PointsPerLevel", PointsPerLevel);
        v.Field("MoveSpeedBonusByPoint", MoveSpeedBonusByPoint);
        v.Field("JumpHeightBonusByPoint", JumpHeightBonusByPoint);
        v.Field("MaxHealthBonusByPoint", MaxHealthBonusByPoint);
        v.Field("ResistFallDmgBonusByPoint", ResistFallDmgBonusByPoint);
        v.Field("XpByJump", XpByJump);
        v.Field("XpByWallRun", XpByWallRun);
        v.Field("XpByKill", XpByKill);
    }
};

/// Behaviour shared by all zombies, and two templates.
struct ZombieSettings {
    /// A `ZombieDeath` template.
    TemplateReference DeadTemplate;
    /// A `HitParticle` template.
    TemplateReference HittedTemplate;
    float MinRadius = 1.0f;
    float MaxRadius = 5.0f;
    float Fov = 60.0f;
    float UpdateTime = 0.5f;
    LayerMask PlayerLayer = 0;
    float AttackRadius = 0.3f;
    float HitRadius = 0.5f;
    float AttackRange = 60.0f;
    float AttackCooldown = 1.0f;
    /// A `QuestPoint` template.
    TemplateReference QuestPoint;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("DeadTemplate", DeadTemplate);
        v.Field("HittedTemplate", HittedTemplate);
        v.Field("MinRadius", MinRadius);
        v.Field("MaxRadius", MaxRadius);
        v.Field("Fov", Fov);
        v.Field("UpdateTime", UpdateTime);
        v.Field("PlayerLayer", PlayerLayer);
        v.Field("AttackRadius", AttackRadius);
        v.Field("HitRadius", HitRadius);
        v.Field("AttackRange", AttackRange);
        v.Field("AttackCooldown", AttackCooldown);
        v.Field("QuestPoint", QuestPoint);
    }
};

/// Damage multipliers by body segment.
struct BodyDamageSettings {
    std::vector<float> _bodyDamageMultiply;

    void Reflect(Engine::FieldVisitor& v) { v.Field("_bodyDamageMultiply", _bodyDamageMultiply); }

    /// The multiplier of `segment`; a segment without an entry is std::out_of_range.
    float operator[](CombatSystem::BodySegment::SegmentType segment) const {
        const auto index = static_cast<std::size_t>(segment);
        if (static_cast<std::int32_t>(segment) < 0 || index >= _bodyDamageMultiply.size())
            throw std::out_of_range("BodyDamageSettings has no multiplier for segment " +
                                    std::to_string(static_cast<std::int32_t>(segment)) + " (" +
                                    std::to_string(_bodyDamageMultiply.size()) + " entries)");
        return _bodyDamageMultiply[index];
    }
};

}  // namespace Velkor::Installers
