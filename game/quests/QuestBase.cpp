/*
 * Takes a quest through its beginning, showing and end, calling the kind's virtual methods at
 * fixed points. Begin and BeginHidden store the handlers and initialize the kind; Done ends the
 * quest and then reports it; End and SilentEnd share Finish, which switches off, hides, disposes
 * and records the end.
 */
#include "game/quests/QuestBase.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/content/Reflection.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/content/EventListField.h"
#include "engine/trace/Trace.h"

namespace Velkor::QuestSystem {

void QuestBase::Reflect(Engine::FieldVisitor& v) {
    v.Field("ViewBigQuestContext", _viewBigQuestContext);
    v.Field("MustPreviousComplete", _mustPreviousComplete);
    v.Field("Title", _title);
    v.Field("_label", _label);
    v.Field("OnComplete", OnComplete);
    v.Field("OnShow", OnShow);
    v.Field("OnHide", OnHide);
}

void QuestBase::BeginHidden(Completed completed) {
    _completed = std::move(completed);
    SetEnabled(true);
    _isActive = true;
    // Comes last because a goal that is already reached may call Done from inside it: the handler
    // must be in place by then, and the inactive state left by Finish must not be overwritten.
    Initialize();
}

void QuestBase::Begin(Completed completed, LabelChanged labelChanged) {
    // Set even when the quest already runs, since BeginHidden takes no label handler, and before
    // Initialize, so that a label written there is reported.
    _labelChanged = std::move(labelChanged);
    if (!_isActive) BeginHidden(std::move(completed));
    Show();
    OnShow.Invoke();
}

void QuestBase::Done() {
    // Ending first means the quest is already inactive and disposed when the handler runs.
    End();
    // A copy: the handler may begin the next quest, which may end this one's manager.
    if (Completed completed = _completed) completed(*this);
}

void QuestBase::End() { Finish(false); }

void QuestBase::SilentEnd() { Finish(true); }

void QuestBase::Finish(bool silent) {
    SetEnabled(false);
    _isActive = false;
    // Also reached by a quest begun hidden, so a kind's Hide must cope with markers that were
    // never shown.
    Hide();
    OnHide.Invoke();
    Dispose();
    Engine::World& world = GetWorld();
    const std::string& name = GetGameObject().Name();
    // Silent ends are sent as well, with the same status; the trace entry below is what tells the
    // two apart. The pointer is null until Construct has run.
    if (_analytics) _analytics->ProgressionEvent(Engine::ProgressionStatus::Complete, world.ActiveScene().Name(), name);
    if (Engine::Trace& trace = world.Module<Engine::Trace>(); trace.IsRecording())
        trace.Write("quest.end", nlohmann::json{{"quest", name}, {"silent", silent}});
    if (silent) return;
    // Dropped before OnComplete, so a label written by one of its listeners no longer calls the
    // handler.
    _labelChanged = nullptr;
    OnComplete.Invoke();
}

void QuestBase::SetLabel(std::string label) {
    _label = std::move(label);
    if (_labelChanged) _labelChanged();
}

}  // namespace Velkor::QuestSystem
