/*
 * Carries a quest from start to outcome. StartQ asks the optional rule, shows the visual and hands
 * each condition a callback; when a condition calls Done, that callback leads to Completed or
 * Failed, and both pass through EndQ before running their result. Parts are looked up through
 * their handles at each use, and one that yields null is skipped.
 */
#include "game/quests/OldQuestSystem/QuestBase.h"

#include "engine/services/Log.h"
#include "game/quests/OldQuestSystem/QuestVisual.h"

namespace Velkor::OldQuestSystem {
namespace {
const auto kCondition = Engine::RegisterType<QuestCondition>().NotCreatable();
const auto kResult = Engine::RegisterType<QuestResult>().NotCreatable().Method("Result", &QuestResult::Result);
const auto kRule = Engine::RegisterType<QuestStartRule>().NotCreatable();
const auto kQuest = Engine::RegisterType<QuestBase>().Method("StartQ", &QuestBase::StartQ).Method("EndQ", &QuestBase::EndQ);
}  // namespace

// ---- Condition ----------------------------------------------------------------------------------

void QuestCondition::ReflectBase(Engine::FieldVisitor& v) { v.Field("_visual", _visual); }

QuestVisual* QuestCondition::Visual() const { return _visual.Get(); }

void QuestCondition::Initialize(std::function<void()> onDone) {
    if (QuestVisual* visual = _visual.Get()) visual->Show();
    // The handler and the flag are set before OnInit, so a condition whose goal is already met can
    // call Done from inside OnInit and still reach this handler.
    _onDone = std::move(onDone);
    _enabled = true;
    OnInit();
}

// EndQ calls this without checking that the quest was started, so a kind's OnDissolve must cope
// with a condition that was not initialized.
void QuestCondition::Dissolve() {
    if (QuestVisual* visual = _visual.Get()) visual->Hide();
    _enabled = false;
    OnDissolve();
}

void QuestCondition::Done() {
    // A copy: the handler may end the quest, which may initialize this condition again.
    if (const std::function<void()> onDone = _onDone) onDone();
}

// ---- Quest --------------------------------------------------------------------------------------

void QuestBase::Reflect(Engine::FieldVisitor& v) {
    v.Field("_enableOnStart", _enableOnStart);
    v.Field("_visual", _visual);
    v.Field("_startRule", _startRule);
    // The one required part: Completed is reached only through this condition's callback, while a
    // quest without the other parts just skips their step.
    v.Field("_completeCondition", _completeCondition, {.required = true});
    v.Field("_failCondition", _failCondition);
    v.Field("_completeResult", _completeResult);
    v.Field("_failResult", _failResult);
}

void QuestBase::Start() {
    if (_enableOnStart) StartQ();
}

void QuestBase::StartQ() {
    Engine::Log::Info("quest started?");
    // No rule means the start is allowed. A refusal leaves before the visual or a condition is
    // touched, and nothing is queued: StartQ has to be called again.
    if (const QuestStartRule* rule = _startRule.Get(); rule && !rule->StartPossible()) return;
    Engine::Log::Info("quest started!");
    if (QuestVisual* visual = _visual.Get()) visual->Show();
    // Handles: a condition on another object may outlive the quest.
    const Engine::Ref<QuestBase> self(this);
    if (QuestCondition* complete = _completeCondition.Get())
        complete->Initialize([self] { if (QuestBase* quest = self.Get()) quest->Completed(); });
    if (QuestCondition* fail = _failCondition.Get())
        fail->Initialize([self] { if (QuestBase* quest = self.Get()) quest->Failed(); });
}

void QuestBase::Completed() {
    Engine::Log::Info("quest completed");
    // Set before the result runs, so a quest started by that result, with a rule that counts
    // completed quests, already finds this one completed.
    _isCompleted = true;
    EndQ();
    // Runs after EndQ: a result that starts this same quest again would otherwise have its fresh
    // conditions dissolved straight away.
    if (QuestResult* result = _completeResult.Get()) result->Result();
}

// Leaves _isCompleted as it was: a failure does not count for the start rules, but a completion
// from an earlier run still does.
void QuestBase::Failed() {
    EndQ();
    if (QuestResult* result = _failResult.Get()) result->Result();
}

void QuestBase::EndQ() {
    if (QuestVisual* visual = _visual.Get()) visual->Hide();
    if (QuestCondition* complete = _completeCondition.Get()) complete->Dissolve();
    if (QuestCondition* fail = _failCondition.Get()) fail->Dissolve();
}

}  // namespace Velkor::OldQuestSystem
