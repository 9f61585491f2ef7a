#pragma once
/// A quest completed by a signal fired while it runs. Signals are not remembered: one fired
/// before the quest began is lost to it.

#include "engine/content/TypeRegistry.h"
#include "game/quests/QuestBase.h"
#include "game/signals/Signals.h"

namespace Velkor::QuestSystem {

class QuestWaitForSignal final : public Engine::Reflected<QuestBase> {
public:
    SignalsSystem::IdentifierReference _signal;

    void Reflect(Engine::FieldVisitor& v);
    /// An empty `_signal` is refused.
    void OnValidate() override;
    void Show() override {}
    void Hide() override {}
    /// The bus outlives the level: a quest unloaded while it runs stops listening.
    void OnDestroy() override { Dispose(); }

protected:
    void Initialize() override;
    void Dispose() override;

private:
    /// A fire that reaches the quest after another listener of the same fire ended it is ignored.
    void Received() {
        if (IsActive()) Done();
    }
    SignalsSystem::SignalHandler Handler() { return SignalsSystem::SignalHandler::Bind(this, &QuestWaitForSignal::Received); }
};

}  // namespace Velkor::QuestSystem
