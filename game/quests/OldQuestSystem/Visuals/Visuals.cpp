/*
 * Drives several visuals as one and keeps a countdown label on the HUD. For the label, OnValidate
 * tries the formats and the template in advance, OnShow attaches a fresh copy of the template,
 * SetTime rewrites its text and OnHide takes it away. _label is an element inside the tree held by
 * _element, so the two are set and cleared together.
 */
#include "game/quests/OldQuestSystem/Visuals/Visuals.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "game/quests/OldQuestSystem/QuestBase.h"

namespace Velkor::OldQuestSystem::Visuals {
namespace {
const auto kCombine = Engine::RegisterType<CombineVisuals>().Base<QuestVisual>();
const auto kEvent = Engine::RegisterType<InvokeVisualEvent>().Base<QuestVisual>();
const auto kTimer = Engine::RegisterType<TimerView>().Base<QuestVisual>();

constexpr const char* kLabelName = "timer_label";

// The label element among the copy's elements, depth first.
std::shared_ptr<Engine::UIElements::Label> FindLabel(Engine::UIElements::VisualElement& root) {
    return root.Q<Engine::UIElements::Label>(kLabelName);
}
}  // namespace

// ---- CombineVisuals -----------------------------------------------------------------------------

void CombineVisuals::OnValidate() { RefuseEmptyEntries(_visuals, "_visuals"); }

void CombineVisuals::OnShow() {
    // Calls Show rather than OnShow, so each entry's own IsShow flag follows the group.
    for (const Engine::Ref<QuestVisual>& visual : _visuals)
        if (QuestVisual* each = visual.Get()) each->Show();
}

void CombineVisuals::OnHide() {
    for (const Engine::Ref<QuestVisual>& visual : _visuals)
        if (QuestVisual* each = visual.Get()) each->Hide();
}

// ---- TimerView ----------------------------------------------------------------------------------

void TimerView::Reflect(Engine::FieldVisitor& v) {
    v.Field("_labelTemplate", _labelTemplate, {.required = true});
    v.Field("_format", _format);
    v.Field("_formatOnlySeconds", _formatOnlySeconds);
}

void TimerView::OnValidate() {
    std::string sample;
    try {
        // The samples match SetTime's calls in number and type of arguments, two here and one
        // below, so a format that does not fit them is reported as an error of its field instead
        // of failing during a countdown.
        Engine::FormatTo(sample, _format, 1.25f, 15.0f);
    } catch (const std::invalid_argument& e) {
        throw Engine::FieldError("_format", e.what());
    }
    try {
        Engine::FormatTo(sample, _formatOnlySeconds, 9.5f);
    } catch (const std::invalid_argument& e) {
        throw Engine::FieldError("_formatOnlySeconds", e.what());
    }
    if (const Engine::LayoutDocument* layout = _labelTemplate.Get()) {
        // A trial copy, dropped at the end of the block: the label is searched for just as OnShow
        // will do it. An empty template skips this check, as the field is already marked required.
        const auto copy = layout->Instantiate();
        if (!FindLabel(*copy))
            throw Engine::FieldError("_labelTemplate", "the label template " + layout->AssetPath() +
                                                           " has no Label named \"timer_label\"");
    }
}

void TimerView::OnShow() {
    const Engine::LayoutDocument* layout = _labelTemplate.Get();
    Engine::UIDocument* document = _document.Get();
    // Without a template or a document a first show leaves _label empty, and SetTime then does
    // nothing.
    if (!layout || !document) return;
    if (_element) _element->RemoveFromHierarchy();  // shown twice: one label only
    _element = layout->Instantiate();
    document->rootVisualElement()->Add(_element);
    // Has to follow Add, since the order is one among the children of the same parent.
    _element->SendToBack();
    _label = FindLabel(*_element);
}

void TimerView::OnHide() {
    if (_element) _element->RemoveFromHierarchy();
    _element.reset();
    _label.reset();
}

void TimerView::SetTime(float seconds) {
    if (!_label) return;
    std::string& text = _label->text;
    text.clear();
    // 75 s passes 1.25 and 15, and exactly 60 s passes 1 and 0. Below that, fmod returns the time
    // unchanged, and a negative time keeps its sign.
    if (seconds >= 60.0f)
        Engine::FormatTo(text, _format, seconds / 60.0f, std::fmod(seconds, 60.0f));
    else
        Engine::FormatTo(text, _formatOnlySeconds, std::fmod(seconds, 60.0f));
}

}  // namespace Velkor::OldQuestSystem::Visuals
