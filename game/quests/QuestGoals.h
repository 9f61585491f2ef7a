#pragma once
/// What the quest kinds share about their goals. "Its collider" is the first collider on the
/// quest's object.

namespace Engine {
class Collider;
class Component;
}  // namespace Engine

namespace Velkor::QuestSystem {

/// Whether `other` belongs to the player: its object carries a `Player`.
bool IsPlayer(const Engine::Collider& other);
/// Makes `quest`'s collider a trigger and switches it on.
void OpenTrigger(const Engine::Component& quest);
/// Switches `quest`'s collider off.
void CloseTrigger(const Engine::Component& quest);
/// The player entered while `quest`'s collider is on.
bool PlayerEnteredOpenTrigger(const Engine::Component& quest, const Engine::Collider& other);
/// Throws std::invalid_argument naming `quest` unless its object carries a `QuestPoint`.
void RequireQuestPoint(const Engine::Component& quest);

}  // namespace Velkor::QuestSystem
