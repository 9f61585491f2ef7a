/*
 * Bundles six Stat members into one content record. Reflect ties each to its content key, the
 * getters hand out the live stat for reading, modifying or subscribing, and the setters go through
 * Stat's assignment.
 */
#pragma once

#include "engine/content/DataAsset.h"
#include "game/stats/Stat.h"

namespace Velkor::StatsSystem {

/// The six stats of one kind of entity. Authored as a data asset; every entity works on its own
/// copy (copying gives base values only, see `Stat`).
class Stats final : public Engine::DataAsset {
public:
    void Reflect(Engine::FieldVisitor& v) {
        // Each entry carries only a base value, since Stat reflects nothing else. The first four
        // also list their underscore spelling as a former name.
        v.Field("MoveSpeed", _moveSpeed, {.formerNames = {"_moveSpeed"}});
        v.Field("JumpHeight", _jumpHeight, {.formerNames = {"_jumpHeight"}});
        v.Field("MaxHealth", _maxHealth, {.formerNames = {"_maxHealth"}});
        v.Field("ResistanceFallDamage", _resistanceFallDamage, {.formerNames = {"_resistanceFallDamage"}});
        v.Field("AttackDamage", _attackDamage);
        v.Field("AttackSpeed", _attackSpeed);
    }

    Stat& MoveSpeed() { return _moveSpeed; }
    Stat& JumpHeight() { return _jumpHeight; }
    Stat& MaxHealth() { return _maxHealth; }
    Stat& ResistanceFallDamage() { return _resistanceFallDamage; }
    Stat& AttackDamage() { return _attackDamage; }
    Stat& AttackSpeed() { return _attackSpeed; }

    // Takes over the base value of the argument alone: modifiers already on the member are
    // dropped, its subscribers stay, and OnValueChanged is not raised.
    void SetMoveSpeed(const Stat& s) { _moveSpeed = s; }
    void SetJumpHeight(const Stat& s) { _jumpHeight = s; }
    void SetMaxHealth(const Stat& s) { _maxHealth = s; }
    void SetResistanceFallDamage(const Stat& s) { _resistanceFallDamage = s; }
    void SetAttackDamage(const Stat& s) { _attackDamage = s; }
    void SetAttackSpeed(const Stat& s) { _attackSpeed = s; }

private:
    Stat _moveSpeed;
    Stat _jumpHeight;
    Stat _maxHealth;
    Stat _resistanceFallDamage;
    Stat _attackDamage;
    Stat _attackSpeed;
};

}  // namespace Velkor::StatsSystem
