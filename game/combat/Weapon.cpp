/*
 * Registers both weapon types and swaps or removes weapons lying in a level. ChangeWeapon makes
 * the copy first and destroys this object last, because the copy takes its place, rotation and
 * scale from it.
 */
#include "game/combat/Weapon.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/core/Settings.h"

namespace Velkor::CombatSystem {
namespace {
const auto kWeapon = Engine::RegisterType<Weapon>();
const auto kDroppedWeapon = Engine::RegisterType<DroppedWeapon>();
}  // namespace

void DroppedWeapon::ChangeWeapon(const Engine::Ref<Engine::GameObject>& replacement) {
    const Engine::Transform& here = GetTransform();
    Engine::GameObject& copy = Installers::InstantiateTemplate(GetWorld(), replacement, "DroppedWeapon",
                                                               "PlayerCombatSettings.DroppedWeapons",
                                                               here.Position(), here.Rotation());
    // The call above is given only position and rotation, so the scale is carried over separately.
    copy.GetTransform().SetLocalScale(here.LocalScale());
    Destroy();
}

void DroppedWeapon::Destroy() { GetWorld().Destroy(&GetGameObject()); }

}  // namespace Velkor::CombatSystem
