#pragma once
/// The legacy, component-built quests: a quest object names its parts, placed on scene objects as
/// components — an optional start rule, a completion and an optional failure condition, a result
/// for each outcome and an optional visual. Legacy quests chain only through their results; they
/// store nothing, report no analytics and know no quest manager.

#include <functional>
#include <string>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

namespace Velkor::OldQuestSystem {

class QuestVisual;

/// What ends a quest: it runs between `Initialize` and `Dissolve` and calls `Done()` when met.
class QuestCondition : public Engine::Reflected<> {
public:
    /// Shows the visual, keeps `onDone`, enables the condition and starts it.
    void Initialize(std::function<void()> onDone);
    /// Hides the visual, disables the condition and stops it.
    void Dissolve();
    /// Reports the condition met (to whoever initialized it last).
    void Done();
    bool Enabled() const { return _enabled; }

    QuestVisual* Visual() const;

protected:
    void ReflectBase(Engine::FieldVisitor& v);
    virtual void OnInit() = 0;
    virtual void OnDissolve() {}

    Engine::Ref<QuestVisual> _visual;

private:
    std::function<void()> _onDone;
    bool _enabled = false;
};

/// What happens after an outcome.
class QuestResult : public Engine::Reflected<> {
public:
    void Result() { OnResult(); }

protected:
    virtual void OnResult() = 0;
};

/// Whether a quest may start.
class QuestStartRule : public Engine::Reflected<> {
public:
    virtual bool StartPossible() const = 0;
};

class QuestBase final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor& v);

    /// Starts the quest unless its rule refuses: shows the visual and initializes the conditions.
    /// A quest may be started again; its conditions are then initialized again.
    void StartQ();
    /// Ends the quest without a result: hides the visual and dissolves the conditions.
    void EndQ();
    /// Set on completion, never cleared.
    bool IsCompleted() const { return _isCompleted; }

    void Start() override;

    bool _enableOnStart = false;
    Engine::Ref<QuestVisual> _visual;
    Engine::Ref<QuestStartRule> _startRule;
    Engine::Ref<QuestCondition> _completeCondition;
    Engine::Ref<QuestCondition> _failCondition;
    Engine::Ref<QuestResult> _completeResult;
    Engine::Ref<QuestResult> _failResult;

private:
    void Completed();
    void Failed();

    bool _isCompleted = false;
};

/// For the parts' `OnValidate`: an empty entry in a list of parts is a content error at the entry.
template <class T>
void RefuseEmptyEntries(const std::vector<Engine::Ref<T>>& entries, const char* field) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].IsEmpty())
            throw Engine::FieldError(std::string(field) + "/" + std::to_string(i),
                                     std::string("an entry of ") + field + " must not be empty");
}

}  // namespace Velkor::OldQuestSystem
