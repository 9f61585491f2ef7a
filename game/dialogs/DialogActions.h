#pragma once
/// What a chosen answer does besides leading on: small action records authored inside the dialog,
/// in an answer's `OnClick` or nested in another action. A whole tree runs inside the one
/// `Invoke()` of the answer's action, depth first in slot order; empty slots are skipped. Actions
/// hold no run-time state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/inventory/Item.h"
#include "game/quests/QuestsCollection.h"
#include "game/signals/Signals.h"

namespace Engine {
class FieldVisitor;
}

namespace Velkor::DialogSystem {

class IDialogAction {
public:
    virtual ~IDialogAction() = default;
    virtual void Invoke() = 0;
};

/// Makes the record `_quest` names the one being played and loads its scene.
class StartQuestAction final : public IDialogAction {
public:
    QuestSystem::QuestDataReference _quest;
    void Reflect(Engine::FieldVisitor& v);
    void Invoke() override;
};

/// Sets the state of the record `_quest` names; stored at the next save point.
class ChangeQuestStateAction final : public IDialogAction {
public:
    QuestSystem::QuestDataReference _quest;
    QuestSystem::QuestState _state = QuestSystem::QuestState::None;
    void Reflect(Engine::FieldVisitor& v);
    /// A `_state` outside the five states is refused.
    void OnValidate() const;
    void Invoke() override;
};

/// The item and the count of the actions that give and take items.
class ItemCountAction : public IDialogAction {
public:
    Engine::Ref<InventorySystem::BaseItemData> _itemData;
    std::int32_t _count = 0;
    void Reflect(Engine::FieldVisitor& v);
    /// An empty `_itemData` or a negative `_count` is refused.
    void OnValidate() const;
};

/// Adds `_count` of a new item to the player's inventory, growing it; what does not fit is dropped.
class AddItemAction final : public ItemCountAction {
public:
    void Invoke() override;
};

/// Removes up to `_count` of the item from the player's inventory; a shortfall is no error.
class RemoveItemAction final : public ItemCountAction {
public:
    void Invoke() override;
};

class DebugLogAction final : public IDialogAction {
public:
    std::string _message;
    void Reflect(Engine::FieldVisitor& v);
    void Invoke() override;
};

class SendSignalAction final : public IDialogAction {
public:
    SignalsSystem::IdentifierReference _identifierReference;
    void Reflect(Engine::FieldVisitor& v);
    void Invoke() override;
};

/// Runs each of `_actions` in array order.
class GroupAction final : public IDialogAction {
public:
    std::vector<std::shared_ptr<IDialogAction>> _actions;
    void Reflect(Engine::FieldVisitor& v);
    void Invoke() override;
};

/// Requests an interstitial when the ads facade has one ready, and ignores how it ends.
class InterstitialAction final : public IDialogAction {
public:
    void Reflect(Engine::FieldVisitor&) {}
    void Invoke() override;
};

/// Requests an interstitial: `_onShow` when it ends, `_onFailShow` when it cannot be shown (also
/// at once without a facade or a ready ad).
class InterstitialActionWithActions final : public IDialogAction {
public:
    std::shared_ptr<IDialogAction> _onShow;
    std::shared_ptr<IDialogAction> _onFailShow;
    void Reflect(Engine::FieldVisitor& v);
    void Invoke() override;
};

/// Requests a rewarded ad: `_onShow` on the reward, `_onFailShow` when it cannot be shown (also at
/// once without a facade or a ready ad).
class RewardAction final : public IDialogAction {
public:
    std::shared_ptr<IDialogAction> _onShow;
    std::shared_ptr<IDialogAction> _onFailShow;
    void Reflect(Engine::FieldVisitor& v);
    void Invoke() override;
};

/// Requests a rewarded ad when the facade has one ready, and ignores how it ends.
class RewardActionWithActions final : public IDialogAction {
public:
    void Reflect(Engine::FieldVisitor&) {}
    void Invoke() override;
};

/// Makes the level's upgrade screen the only screen shown; a level without one gets an error line.
class OpenUpgradeAction final : public IDialogAction {
public:
    void Reflect(Engine::FieldVisitor&) {}
    void Invoke() override;
};

/// The world of the level being played, seen through its screen switcher; null (with an error
/// line naming `what`) when no level has one.
Engine::World* LevelWorld(const char* what);

}  // namespace Velkor::DialogSystem
