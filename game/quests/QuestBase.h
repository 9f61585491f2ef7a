#pragma once
/// The common life of a level's quest: begun (possibly hidden, listening without markers), shown,
/// done, ended. Each kind supplies `Initialize`/`Dispose` (listening for its goal) and
/// `Show`/`Hide` (its markers) and calls `Done()` when the goal is reached; the quest manager
/// hears the completion through the handler it began the quest with.

#include <functional>
#include <string>

#include "engine/content/Reflection.h"
#include "engine/core/Component.h"
#include "engine/di/Injection.h"
#include "engine/events/EventList.h"
#include "engine/services/Analytics.h"

namespace Velkor::QuestSystem {

class QuestBase : public Engine::Behaviour {
public:
    using Completed = std::function<void(QuestBase&)>;
    using LabelChanged = std::function<void()>;

    void Reflect(Engine::FieldVisitor& v);
    void Construct(Engine::IAnalytics& analytics) { _analytics = &analytics; }
    static inline const Engine::DI::Injectable<QuestBase> Injection{&QuestBase::Construct};

    /// Starts listening without showing anything; `completed` hears `Done()`.
    void BeginHidden(Completed completed);
    /// Shows the quest, beginning it first unless it already runs (a quest begun hidden keeps its
    /// completion handler and is not initialized again).
    void Begin(Completed completed, LabelChanged labelChanged);
    /// The goal is reached: ends the quest, then tells the manager.
    void Done();
    /// Ends the quest and invokes `OnComplete`.
    void End();
    /// Ends the quest without `OnComplete` (a quest skipped by a later one completing early).
    void SilentEnd();
    virtual void Show() = 0;
    virtual void Hide() = 0;

    bool ViewBigQuestContext() const { return _viewBigQuestContext; }
    bool MustPreviousComplete() const { return _mustPreviousComplete; }
    const std::string& Title() const { return _title; }
    const std::string& Label() const { return _label; }
    bool IsActive() const { return _isActive; }

    Engine::EventList<> OnComplete;
    Engine::EventList<> OnShow;
    Engine::EventList<> OnHide;

protected:
    virtual void Initialize() = 0;
    virtual void Dispose() = 0;
    /// Every write tells the manager, which shows the current quest's label.
    void SetLabel(std::string label);

    bool _viewBigQuestContext = false;
    bool _mustPreviousComplete = true;
    std::string _title;
    std::string _label;

private:
    void Finish(bool silent);

    Engine::IAnalytics* _analytics = nullptr;
    Completed _completed;
    LabelChanged _labelChanged;
    bool _isActive = false;
};

}  // namespace Velkor::QuestSystem
