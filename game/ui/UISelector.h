#pragma once
/// The per-level screen switcher: keeps the full-screen panels of a level (the HUD, the inventory,
/// a dialog, ...), shows one and hides the others on request, and falls back to a default panel
/// (the HUD) when the last shown panel closes.
///
/// Panels are held as handles: a destroyed one is skipped. The switches walk the list by index,
/// so a panel's enable or disable handler may itself switch panels meanwhile; the outer call's
/// result stands. After each switch a `ui.screens` trace line names the panels left shown.

#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/di/Lifecycle.h"

namespace Velkor {

class UISelector final : public Engine::DI::IDisposable {
public:
    /// Becomes `Instance`.
    UISelector();
    ~UISelector() override;
    UISelector(const UISelector&) = delete;
    UISelector& operator=(const UISelector&) = delete;

    /// The selector made most recently, until its container disposes it; null then.
    static UISelector* Instance;

    /// Registers a panel once (a second call with it changes nothing).
    void AddUI(Engine::GameObject& ui);
    /// The panel shown when every registered panel is hidden; the last call wins.
    void SetDefaultUI(Engine::GameObject& defaultUI);
    /// Shows `enablingUI` (registering it at the end when new) and hides every other registered
    /// panel.
    void EnableUI(Engine::GameObject& enablingUI);
    /// Hides `disablingUI`; when no registered panel is left active in the hierarchy, shows the
    /// default. With no default that is an InvalidOperation naming the panel (after the hiding).
    void DisableUI(Engine::GameObject& disablingUI);
    /// Hides every registered panel, the default included.
    void DisableAll();

    /// Registered panels still there, in registration order.
    std::vector<Engine::GameObject*> Panels() const;
    Engine::GameObject* DefaultUI() const { return _defaultUI.Get(); }

    void Dispose() override;

private:
    /// Sets every registered panel active exactly when it is `shown`; true when it was met.
    bool Walk(const Engine::GameObject* shown);
    void TraceSwitch(std::string_view op, std::string_view panel, Engine::World& world) const;

    std::vector<Engine::Ref<Engine::GameObject>> _uis;
    Engine::Ref<Engine::GameObject> _defaultUI;
    /// Counts switches, so that an outer switch sees one made inside it.
    unsigned _switches = 0;
};

}  // namespace Velkor
