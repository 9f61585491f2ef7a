#pragma once
/// The player's melee: a swing starts by itself whenever the look ray meets something on the
/// combat layers within the equipped weapon's reach and no cooldown runs; the swing's animation
/// reports the blow, and a second ray at that moment decides what is hit. A plain object of the
/// player's context, ticked every frame.
///
/// The equipped weapon's damage and speed sit as modifiers on the player's stat set (the project's
/// "PlayerStats" copy), with the combat settings record as their source: a weapon change, or the
/// next level's combat, replaces them rather than stacking them.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/di/Injection.h"
#include "engine/di/Lifecycle.h"
#include "engine/events/Event.h"
#include "engine/physics/Physics.h"
#include "game/combat/CombatAnimationObserver.h"
#include "game/combat/Weapon.h"
#include "game/core/Settings.h"
#include "game/stats/Stats.h"

namespace Velkor::CombatSystem {

class PlayerCombat final : public Engine::DI::ITickable {
public:
    /// A swing starts; the argument is the `AttackSpeed` stat, the animation's speed.
    Engine::Event<float> OnAttack;
    /// The blow hit a body segment (after its damage and the hit effect).
    Engine::Event<const Engine::RaycastHit&> OnHit;
    /// The blow hit nothing, or something that is not a body segment.
    Engine::Event<> OnMiss;

    /// Listens to the arms' blow and end events, collects every weapon model under `body`
    /// (inactive ones included) and equips the first of `startWeaponId`; there being none is an
    /// InvalidOperation.
    void Construct(Engine::Transform& head, Engine::Transform& body, const Installers::PlayerCombatSettings& settings,
                   const Installers::ZombieSettings& zombieSettings, StatsSystem::Stats& stats,
                   CombatAnimationObserver& animationObserver, std::int32_t startWeaponId);
    static inline const Engine::DI::Injectable<PlayerCombat> Injection{
        &PlayerCombat::Construct, {"PlayerHead", "PlayerBody", "", "", "", "", ""}};

    /// Counts the cooldown, or starts a swing when the look ray meets something.
    void Tick() override;
    /// Starts a swing: no new one until the animation ends and the cooldown has passed.
    void Attack();
    /// The blow: the ray is cast again; a body segment takes the `AttackDamage` stat.
    void HitAttack();
    /// The swing's animation is over: the cooldown counts from now.
    void EndAttack();

    /// Equips `weapon` (one of the carried models): its modifiers replace the previous weapon's,
    /// and only its model is shown.
    void ChangeWeapon(Weapon& weapon);
    /// Equips the first carried model of the lying weapon's kind (InvalidOperation if none).
    void ChangeWeapon(const DroppedWeapon& droppedWeapon);
    /// Picks `droppedWeapon` up: the held weapon is left lying in its place (none is left for bare
    /// hands, and nothing happens when the kinds match). Both the carried model and the template of
    /// the one left behind are looked up first, so a failed lookup (InvalidOperation) changes
    /// nothing.
    void PickUp(DroppedWeapon& droppedWeapon);
    /// The interaction ray's handler: a `DroppedWeapon` is picked up, anything else ignored.
    void Interact(Interactable& interactable);

    /// The equipped weapon (null once its model is gone).
    Weapon* CurrentWeapon() const { return _currentWeapon.Get(); }
    bool IsAnimPlaying() const { return _animPlaying; }
    bool IsCooldown() const { return _isCooldown; }

private:
    bool Cast(Engine::RaycastHit& hit) const;
    Weapon& CarriedWeapon(std::int32_t id) const;
    const Installers::TemplateReference& DroppedTemplate(std::int32_t id) const;

    Engine::Ref<Engine::Transform> _head;
    Engine::Ref<Engine::Transform> _body;
    const Installers::PlayerCombatSettings* _settings = nullptr;
    const Installers::ZombieSettings* _zombieSettings = nullptr;
    StatsSystem::Stats* _stats = nullptr;
    std::vector<Engine::Ref<Weapon>> _weapons;
    Engine::Ref<Weapon> _currentWeapon;
    bool _animPlaying = false;
    bool _isCooldown = false;
    float _timer = 0.0f;
    Engine::ScopedConnection _onHitAttack;
    Engine::ScopedConnection _onEndAttack;
};

}  // namespace Velkor::CombatSystem
