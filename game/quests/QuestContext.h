#pragma once
/// A quest banner of the HUD: the quest's title and task texts and the timing of its swap and
/// pop-up. The HUD holds two (`GameUI::QuestContext`, `GameUI::BigQuestContext`); the quest
/// manager drives them.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"

namespace Engine {
class Text;
}

namespace Velkor::UI {

class QuestContext final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor& v);
    /// Negative waits are refused.
    void OnValidate() override;

    /// The quest's title (null when the banner has none).
    Engine::Text* Title() const { return _title.Get(); }
    /// The quest's task text; the quest manager also writes it directly.
    Engine::Text* Label() const { return _label.Get(); }

    /// Seconds between the two halves of a swap.
    float _pauseTime = 0.0f;
    /// Seconds before a swap starts.
    float _delayTime = 0.0f;

private:
    Engine::Ref<Engine::Text> _title;
    Engine::Ref<Engine::Text> _label;
};

}  // namespace Velkor::UI
