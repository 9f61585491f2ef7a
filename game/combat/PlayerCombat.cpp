/*
 * Runs the swing as a small state machine over two flags and a timer. Tick casts the look ray and
 * calls Attack, which sets both flags and raises OnAttack; the animation observer later calls
 * HitAttack, which casts again, and EndAttack, which clears the animation flag and lets Tick count
 * the cooldown. ChangeWeapon puts the weapon's values onto the stats that Attack and HitAttack
 * read.
 */
#include "game/combat/PlayerCombat.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/combat/BodySegment.h"
#include "game/entities/Entity.h"

namespace Velkor::CombatSystem {

using StatsSystem::Modifier;
using StatsSystem::ModifierType;

void PlayerCombat::Construct(Engine::Transform& head, Engine::Transform& body,
                             const Installers::PlayerCombatSettings& settings,
                             const Installers::ZombieSettings& zombieSettings, StatsSystem::Stats& stats,
                             CombatAnimationObserver& animationObserver, std::int32_t startWeaponId) {
    _head = Engine::Ref<Engine::Transform>(&head);
    _body = Engine::Ref<Engine::Transform>(&body);
    _settings = &settings;
    _zombieSettings = &zombieSettings;
    _stats = &stats;
    // The lambdas capture this, so the connections are kept as scoped members: they end with this
    // object and leave no callback pointing at it.
    _onHitAttack = animationObserver.OnHitAttack.SubscribeScoped([this] { HitAttack(); });
    _onEndAttack = animationObserver.OnEndAttack.SubscribeScoped([this] { EndAttack(); });

    std::vector<Weapon*> weapons;
    body.GetGameObject().GetComponentsInChildren(weapons, true);
    _weapons.assign(weapons.begin(), weapons.end());
    // Has to come last: the lookup searches _weapons, and the change of weapon uses _stats and
    // _settings.
    ChangeWeapon(CarriedWeapon(startWeaponId));
}

void PlayerCombat::Tick() {
    if (_isCooldown) {
        // Time counts only once the animation has ended. With a cooldown of 0.5 s and a swing
        // lasting 1 s, the next swing starts about 1.5 s after the first at the earliest. The
        // frame that clears the flag still returns below, so the ray is cast again on the
        // following Tick.
        if (!_animPlaying && _head) {
            _timer += _head->GetWorld().GetTime().DeltaTime();
            if (_timer >= _settings->AttackCooldown) _isCooldown = false;
        }
        return;
    }
    Engine::RaycastHit hit;
    if (Cast(hit)) Attack();
}

bool PlayerCombat::Cast(Engine::RaycastHit& hit) const {
    const Engine::Transform* head = _head.Get();
    const Weapon* weapon = _currentWeapon.Get();
    // With the head or the weapon gone there is no ray: Tick starts no swing, and a blow already
    // under way ends as a miss.
    if (!head || !weapon) return false;
    return head->GetWorld().Module<Engine::Physics>().Raycast(head->Position(), head->Forward(), weapon->AttackDistance,
                                                            hit, _settings->CollideLayer,
                                                            Engine::QueryTriggers::Collide);
}

void PlayerCombat::Attack() {
    // Both flags are set before OnAttack is raised, so its listeners already see the swing as
    // running.
    _animPlaying = true;
    _isCooldown = true;
    const float speed = _stats->AttackSpeed().Value();
    if (_head) {
        Engine::Trace& trace = _head->GetWorld().Module<Engine::Trace>();
        if (trace.IsRecording()) trace.Write("combat.attack", {{"attackSpeed", speed}});
    }
    OnAttack.Raise(speed);
}

void PlayerCombat::HitAttack() {
    Engine::RaycastHit hit;
    // An object without a BodySegment, a wall for instance, leaves this null just as an empty ray
    // does, so both end as a miss.
    BodySegment* segment = Cast(hit) ? hit.GetGameObject().GetComponent<BodySegment>() : nullptr;
    if (!segment) {
        if (_head) {
            Engine::Trace& trace = _head->GetWorld().Module<Engine::Trace>();
            if (trace.IsRecording()) trace.Write("combat.miss", nlohmann::json::object());
        }
        OnMiss.Raise();
        return;
    }
    segment->ApplyDamage(_stats->AttackDamage().Value());
    Engine::World& world = segment->GetWorld();
    Installers::InstantiateTemplate(world, _zombieSettings->HittedTemplate, "HitParticle", "ZombieSettings.HittedTemplate",
                                    hit.point, Engine::Math::LookRotation(hit.normal));
    Engine::Trace& trace = world.Module<Engine::Trace>();
    if (trace.IsRecording()) {
        const EntitySystem::Entity* owner = segment->Owner();
        trace.Write("combat.hit", {{"entity", owner ? owner->GetGameObject().Name() : std::string()},
                                   {"segment", BodySegment::SegmentName(segment->Type())},
                                   {"distance", hit.distance}});
    }
    OnHit.Raise(hit);
}

// Leaves _isCooldown set; Tick clears it after counting up from the zero set here.
void PlayerCombat::EndAttack() {
    _animPlaying = false;
    _timer = 0.0f;
}

void PlayerCombat::ChangeWeapon(Weapon& weapon) {
    // The settings pointer marks the modifiers, so the previous weapon's pair can be removed
    // without knowing which weapon it was. Without this step, going from a weapon of damage 5 to
    // one of 8 would leave flat modifiers of 13 in total instead of 8.
    _stats->AttackDamage().RemoveAllModifiersFromSource(_settings);
    _stats->AttackSpeed().RemoveAllModifiersFromSource(_settings);
    _currentWeapon = Engine::Ref<Weapon>(&weapon);
    _stats->AttackDamage().AddModifier(std::make_shared<Modifier>(weapon.Damage, ModifierType::Flat, 100, _settings));
    _stats->AttackSpeed().AddModifier(
        std::make_shared<Modifier>(weapon.AttackSpeed, ModifierType::PercentAdd, 200, _settings));
    Engine::GameObject& model = weapon.GetGameObject();
    Engine::Log::Info(model.Name());
    // The weapon being equipped is left out, so equipping it again does not switch its model off
    // and on. Models that no longer exist give null and are skipped.
    for (const Engine::Ref<Weapon>& carried : _weapons)
        if (Weapon* other = carried.Get(); other && other != &weapon) other->GetGameObject().SetActive(false);
    model.SetActive(true);
    Engine::Trace& trace = weapon.GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write("combat.weapon", {{"id", weapon.Id}, {"name", model.Name()}});
}

void PlayerCombat::ChangeWeapon(const DroppedWeapon& droppedWeapon) { ChangeWeapon(CarriedWeapon(droppedWeapon.Id)); }

void PlayerCombat::PickUp(DroppedWeapon& droppedWeapon) {
    const Weapon* current = _currentWeapon.Get();
    const std::int32_t held = current ? current->Id : -1;
    if (held == droppedWeapon.Id) return;
    Weapon& weapon = CarriedWeapon(droppedWeapon.Id);
    // Holding kind 1 and picking up kind 2 equips 2 and leaves a copy of the template for 1 in its
    // place. With -1 held there is no template to look up, and the lying object is just removed.
    const Installers::TemplateReference* leftBehind = held == -1 ? nullptr : &DroppedTemplate(held);
    ChangeWeapon(weapon);
    if (leftBehind)
        droppedWeapon.ChangeWeapon(*leftBehind);
    else
        droppedWeapon.Destroy();
}

void PlayerCombat::Interact(Interactable& interactable) {
    if (auto* dropped = dynamic_cast<DroppedWeapon*>(&interactable)) PickUp(*dropped);
}

// When several models share an Id, the first one collected is returned.
Weapon& PlayerCombat::CarriedWeapon(std::int32_t id) const {
    for (const Engine::Ref<Weapon>& carried : _weapons)
        if (Weapon* weapon = carried.Get(); weapon && weapon->Id == id) return *weapon;
    const Engine::Transform* body = _body.Get();
    throw Engine::InvalidOperation("PlayerCombat: no Weapon with Id " + std::to_string(id) + " under \"" +
                                   (body ? body->GetGameObject().Name() : std::string("the player's body")) +
                                   "\" (" + std::to_string(_weapons.size()) + " carried)");
}

// The result refers to an entry of the settings' own list, not a local copy, which is why PickUp
// can keep its address across the weapon change. Empty references and templates without a
// DroppedWeapon are passed over.
const Installers::TemplateReference& PlayerCombat::DroppedTemplate(std::int32_t id) const {
    for (const Installers::TemplateReference& reference : _settings->DroppedWeapons)
        if (const Engine::GameObject* original = reference.Get())
            if (const auto* dropped = original->GetComponent<DroppedWeapon>(); dropped && dropped->Id == id)
                return reference;
    throw Engine::InvalidOperation("PlayerCombat: no template with a DroppedWeapon of Id " + std::to_string(id) +
                                   " in PlayerCombatSettings.DroppedWeapons (" +
                                   std::to_string(_settings->DroppedWeapons.size()) + " templates)");
}

}  // namespace Velkor::CombatSystem
