/*
 * Counts down a spawner's zombies and completes the quest when its list is empty. Initialize
 * subscribes to the despawn event, then spawns and wakes the zombies if asked to; each despawn
 * removes a marker, rewrites the label and tests the list. Markers are not recorded anywhere: Show
 * hangs them on the heads, and RemoveMarker finds them again by searching below the head.
 */
#include "game/quests/QuestKillZombies.h"

#include "engine/core/Format.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"  // complete for the quest point's accessors
#include "engine/ui/RectTransform.h"
#include "game/quests/OldQuestSystem/QuestPoint.h"

namespace Velkor::QuestSystem {
namespace {
const auto kRegistered = Engine::RegisterType<QuestKillZombies>().Base<QuestBase>();

using OldQuestSystem::Visuals::QuestPoint;

/// Hides and destroys the quest point under `zombie`'s head, if it wears one.
void RemoveMarker(Engine::World& world, EntitySystem::Zombie& zombie) {
    Engine::Transform* head = zombie.Head();
    if (!head) return;
    if (QuestPoint* point = head->GetGameObject().GetComponentInChildren<QuestPoint>(true)) {
        point->Hide();
        world.Destroy(&point->GetGameObject());
    }
}
}  // namespace

void QuestKillZombies::Reflect(Engine::FieldVisitor& v) {
    QuestBase::Reflect(v);
    v.Field("_spawner", _spawner, {.required = true});
    v.Field("_spawnOnStartQuest", _spawnOnStartQuest);
    v.Field("_enableBrainOnStartQuest", _enableBrainOnStartQuest);
}

void QuestKillZombies::Initialize() {
    ::ZombieSpawner* spawner = _spawner.Get();
    if (!spawner) return;
    // Subscribed before spawning, so a zombie that goes while the lines below run is already
    // noticed.
    _despawned = spawner->OnDespawnE.SubscribeScoped([this](EntitySystem::Zombie& zombie) { Despawned(zombie); });
    if (_spawnOnStartQuest) spawner->Spawn();
    if (_enableBrainOnStartQuest) spawner->EnableBrains();
    // Comes after the spawn so that the new zombies are in the count: with 5 listed the label
    // reads "Kill 5 zombies."
    UpdateLabel();
}

void QuestKillZombies::Dispose() { _despawned.Disconnect(); }

void QuestKillZombies::UpdateLabel() {
    const ::ZombieSpawner* spawner = _spawner.Get();
    SetLabel(Engine::Format("Kill {0} zombies.", spawner ? static_cast<int>(spawner->Zombies().size()) : 0));
}

void QuestKillZombies::Despawned(EntitySystem::Zombie& zombie) {
    RemoveMarker(GetWorld(), zombie);
    UpdateLabel();
    // This test and the label read the spawner's list, so they depend on the zombie having left it
    // before the event is raised. With two listed, the first to go leaves a count of 1 and the
    // second empties the list and completes the quest.
    if (const ::ZombieSpawner* spawner = _spawner.Get(); spawner && spawner->Zombies().empty()) Done();
}

void QuestKillZombies::Show() {
    const ::ZombieSpawner* spawner = _spawner.Get();
    if (!spawner) return;
    for (EntitySystem::Zombie* zombie : spawner->Zombies()) {
        Engine::Transform* head = zombie->Head();
        if (!head) continue;
        Engine::GameObject& marker = Installers::InstantiateTemplate(
            GetWorld(), _settings->QuestPoint, "QuestPoint", "ZombieSettings.QuestPoint", head->Position(), head->Rotation());
        // Makes the marker a child of the head, which is where RemoveMarker looks for it.
        marker.GetTransform().SetParent(head, true);
        if (QuestPoint* point = marker.GetComponent<QuestPoint>()) point->Show();
    }
}

void QuestKillZombies::Hide() {
    const ::ZombieSpawner* spawner = _spawner.Get();
    if (!spawner) return;
    // Only marker objects are destroyed here, so the list being walked does not change.
    for (EntitySystem::Zombie* zombie : spawner->Zombies()) RemoveMarker(GetWorld(), *zombie);
}

}  // namespace Velkor::QuestSystem
