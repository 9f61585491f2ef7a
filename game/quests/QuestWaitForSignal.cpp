/*
 * Ties a quest's completion to a signal: Initialize subscribes the handler that ends the quest,
 * and Dispose, which destruction also runs, removes it.
 */
#include "game/quests/QuestWaitForSignal.h"

#include <stdexcept>

namespace Velkor::QuestSystem {
namespace {
const auto kRegistered = Engine::RegisterType<QuestWaitForSignal>().Base<QuestBase>();
}

void QuestWaitForSignal::Reflect(Engine::FieldVisitor& v) {
    QuestBase::Reflect(v);
    v.Field("_signal", _signal);
}

void QuestWaitForSignal::OnValidate() {
    if (_signal.IsEmpty()) throw std::invalid_argument("a wait-for-signal quest needs its signal (_signal)");
}

void QuestWaitForSignal::Initialize() { _signal.Subscribe(Handler()); }

// Handler() builds a new delegate on each call, so removal depends on two bindings of the same
// object and method comparing equal.
void QuestWaitForSignal::Dispose() { _signal.UnSubscribe(Handler()); }

}  // namespace Velkor::QuestSystem
