#pragma once
/// The legacy quests' own visuals, beside the quest point.

#include <memory>
#include <string>
#include <vector>

#include "engine/content/EventListField.h"
#include "engine/di/Injection.h"
#include "engine/ui/UIDocument.h"
#include "game/quests/OldQuestSystem/QuestVisual.h"

namespace Velkor::OldQuestSystem::Visuals {

/// Shows and hides each of `_visuals` in array order.
class CombineVisuals final : public Engine::Reflected<QuestVisual> {
public:
    std::vector<Engine::Ref<QuestVisual>> _visuals;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_visuals", _visuals); }
    /// Refuses an empty entry.
    void OnValidate() override;

protected:
    void OnShow() override;
    void OnHide() override;
};

/// Runs `_show` when shown and `_hide` when hidden.
class InvokeVisualEvent final : public Engine::Reflected<QuestVisual> {
public:
    Engine::EventList<> _show;
    Engine::EventList<> _hide;
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_show", _show);
        v.Field("_hide", _hide);
    }

protected:
    void OnShow() override { _show.Invoke(); }
    void OnHide() override { _hide.Invoke(); }
};

/// A countdown label on the HUD: a copy of `_labelTemplate` behind the HUD's other elements while
/// shown, its element "timer_label" holding the time left. Formatting reuses the label's text, so
/// a running countdown allocates nothing once its text has been as long.
class TimerView final : public Engine::Reflected<QuestVisual> {
public:
    void Reflect(Engine::FieldVisitor& v);
    /// Needs a label template with a "timer_label" text element; tries both formats with sample
    /// times, refusing one the formatter does not take.
    void OnValidate() override;

    void Construct(Engine::UIDocument& document) { _document = &document; }
    static inline const Engine::DI::Injectable<TimerView> Injection{&TimerView::Construct};

    /// Shows `seconds` with `_format` from 60 s up ({0} minutes, unrounded, {1} seconds of the
    /// minute), below with `_formatOnlySeconds`; nothing while hidden.
    void SetTime(float seconds);
    /// The label's text element while shown.
    const Engine::UIElements::Label* LabelElement() const { return _label.get(); }

    Engine::Ref<Engine::LayoutDocument> _labelTemplate;
    std::string _format = "{0:f0}m {1}s";
    std::string _formatOnlySeconds = "{0:f2}s";

protected:
    void OnShow() override;
    void OnHide() override;

private:
    Engine::Ref<Engine::UIDocument> _document;
    std::shared_ptr<Engine::UIElements::VisualElement> _element;
    std::shared_ptr<Engine::UIElements::Label> _label;
};

}  // namespace Velkor::OldQuestSystem::Visuals
