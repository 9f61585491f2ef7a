/*
 * Switches between registered panels by setting their objects active or inactive. EnableUI walks
 * the list so that one panel is left, DisableUI brings in the default when nothing registered is
 * still visible, and DisableAll hides everything. Activating a panel can run handlers that call
 * back into the selector, so the switching methods hold handles, and a shared counter reveals
 * nested switches.
 */
#include "game/ui/UISelector.h"

#include <nlohmann/json.hpp>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"

namespace Velkor {

UISelector* UISelector::Instance = nullptr;

UISelector::UISelector() { Instance = this; }

// Disposal may already have happened through the container; a second Dispose finds Instance no
// longer pointing here and changes nothing.
UISelector::~UISelector() { Dispose(); }

void UISelector::Dispose() {
    if (Instance == this) Instance = nullptr;
}

void UISelector::AddUI(Engine::GameObject& ui) {
    // Compares by identity. The handle of a destroyed panel yields null and so never matches a new
    // one.
    for (const Engine::Ref<Engine::GameObject>& panel : _uis)
        if (panel.Get() == &ui) return;
    _uis.emplace_back(&ui);
}

void UISelector::SetDefaultUI(Engine::GameObject& defaultUI) {
    _defaultUI = Engine::Ref<Engine::GameObject>(&defaultUI);
}

bool UISelector::Walk(const Engine::GameObject* shown) {
    bool met = false;
    // By index over the live list: a handler may register panels meanwhile.
    for (std::size_t i = 0; i < _uis.size(); ++i) {
        // The handle is read at its turn, because a handler run for an earlier panel may have
        // destroyed this one.
        Engine::GameObject* panel = _uis[i].Get();
        if (!panel) continue;
        panel->SetActive(panel == shown);
        met = met || panel == shown;
    }
    return met;
}

void UISelector::EnableUI(Engine::GameObject& enablingUI) {
    // Handlers run below may destroy the panel, which would leave the reference dangling; the
    // handle turns null instead and the later steps are skipped.
    const Engine::Ref<Engine::GameObject> target(&enablingUI);
    // Remembers this switch's number. If a handler starts another switch, the counter moves past
    // it, and the second walk restores this call's panel.
    const unsigned mine = ++_switches;
    // A panel not met is new: the walk has hidden all the others, so it only remains to register
    // and show it.
    if (!Walk(&enablingUI)) {
        AddUI(enablingUI);
        enablingUI.SetActive(true);
    }
    // A switch made by a handler during this one is overruled: this call was asked last.
    if (_switches != mine && target) Walk(target.Get());
    if (target) TraceSwitch("EnableUI", target->Name(), target->GetWorld());
}

void UISelector::DisableUI(Engine::GameObject& disablingUI) {
    const Engine::Ref<Engine::GameObject> target(&disablingUI);
    ++_switches;
    disablingUI.SetActive(false);
    // Asks for activity in the hierarchy: a panel that is itself active under an inactive parent
    // does not count as shown, so the default still comes up.
    for (const Engine::Ref<Engine::GameObject>& panel : _uis)
        if (panel && panel->ActiveInHierarchy()) {
            if (target) TraceSwitch("DisableUI", target->Name(), target->GetWorld());
            return;
        }
    Engine::GameObject* fallback = _defaultUI.Get();
    if (!fallback)
        throw Engine::InvalidOperation("UISelector.DisableUI(" +
                                       (target ? Engine::ObjectPath(*target) : std::string("a destroyed panel")) +
                                       ") hid the last shown panel, and there is no default panel to show instead");
    fallback->SetActive(true);
    if (target) TraceSwitch("DisableUI", target->Name(), target->GetWorld());
}

void UISelector::DisableAll() {
    ++_switches;
    for (std::size_t i = 0; i < _uis.size(); ++i)
        if (Engine::GameObject* panel = _uis[i].Get()) panel->SetActive(false);
    // Hidden separately, because SetDefaultUI does not add the default to the registered panels.
    Engine::GameObject* fallback = _defaultUI.Get();
    if (fallback) fallback->SetActive(false);
    // Any living panel serves to reach the world for the trace. With neither a panel nor a default
    // left, no line is written.
    for (const Engine::Ref<Engine::GameObject>& panel : _uis)
        if (panel) return TraceSwitch("DisableAll", "", panel->GetWorld());
    if (fallback) TraceSwitch("DisableAll", "", fallback->GetWorld());
}

std::vector<Engine::GameObject*> UISelector::Panels() const {
    std::vector<Engine::GameObject*> panels;
    for (const Engine::Ref<Engine::GameObject>& panel : _uis)
        if (panel) panels.push_back(panel.Get());
    return panels;
}

void UISelector::TraceSwitch(std::string_view op, std::string_view panel, Engine::World& world) const {
    Engine::Trace& trace = world.Module<Engine::Trace>();
    if (!trace.IsRecording()) return;
    nlohmann::json active = nlohmann::json::array();
    // Lists registered panels only, so a default that was never registered is not named here even
    // while it shows.
    for (const Engine::Ref<Engine::GameObject>& ui : _uis)
        if (ui && ui->ActiveInHierarchy()) active.push_back(ui->Name());
    trace.Write("ui.screens", {{"op", op}, {"panel", panel}, {"active", std::move(active)}});
}

}  // namespace Velkor
