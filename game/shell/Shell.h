#pragma once
/// The frame around the levels: the player's settings and key bindings, the pause menu, the
/// settings screen, the "Saving…" mark and the save-failure message, and the title screen's
/// choices (continue, new game, quit). One for the run, made by the shell installer in the project
/// container; its screens live in the persistent scene, over every level (sort order 200).
///
/// Menus are driven by pointer (mouse, touch), and by keys and the game pad: up / down (arrows,
/// d-pad, left stick) move the focus, Return or the pad's south button presses the focused button,
/// Escape or the pad's east button goes back. Escape, the pad's start button or the pause button
/// opens the pause menu in a level.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Object.h"
#include "engine/di/Lifecycle.h"
#include "engine/events/Event.h"
#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "game/shell/UserSettings.h"

namespace Engine {
class Button;
class GameObject;
class PreferenceStore;
class SwitchedHaptics;
class Text;
class World;
class Scene;
struct PreferenceSave;
}  // namespace Engine

namespace Velkor {
class GameInstaller;
namespace Movement {
class MovementController;
}
}  // namespace Velkor

namespace Velkor::Shell {

/// Buttons of one menu, with the one that keys and the pad act on.
class MenuFocus {
public:
    void Set(std::vector<Engine::Button*> buttons);
    /// Moves by `step` (wrapping), skipping buttons that are hidden or not interactable.
    void Move(int step);
    void Press() const;
    Engine::Button* Focused() const;
    /// Shows which button has the focus.
    void Paint() const;

private:
    std::vector<Engine::Ref<Engine::Button>> m_buttons;
    int m_index = 0;
};

class Shell final : public Engine::DI::IInitializable, public Engine::DI::ITickable, public Engine::DI::IDisposable {
public:
    static constexpr const char* SettingsKey = "Settings";
    /// The screens, as traced ("shell.screen").
    enum class Screen { Title, Pause, Settings, Confirm };

    /// `haptics`: the switch the player's choice turns (none: the choice changes nothing).
    /// `installer`: whose run progress a new game resets (none: only the store is cleared).
    Shell(Engine::World& world, Engine::PreferenceStore& store, Engine::SwitchedHaptics* haptics,
          GameInstaller* installer, bool titleAtStart);
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    /// Reads "Settings", takes the shipped input axes and applies everything; builds the screens.
    void Initialize() override;
    void Tick() override;
    void Dispose() override;

    // ---- Settings ------------------------------------------------------------------------------
    const UserSettings& Settings() const { return m_settings; }
    /// Changes one setting by its stored name ("mouseSensitivity", "invertLook"), clamped to its
    /// range, applies it at once and traces "shell.setting". An unknown name is invalid_argument.
    void SetNumber(std::string_view name, float value);
    void SetFlag(std::string_view name, bool value);
    /// Writes "Settings" and saves the store.
    void SaveSettings();

    // ---- Bindings ------------------------------------------------------------------------------
    /// A key of a named keys entry of the input file.
    struct BindingSlot {
        std::string name;
        std::string slot;
        Engine::KeyCode key = Engine::KeyCode::None;
        Engine::KeyCode shipped = Engine::KeyCode::None;
    };
    /// Every key slot of the shipped keys entries that holds a key, in file order, with its key now.
    std::vector<BindingSlot> Bindings() const;
    /// Puts `key` on the slot; a slot that had it already gets the slot's old key (a swap). Answers
    /// the note shown on screen (empty when nothing was swapped). An unknown slot is invalid_argument.
    std::string Rebind(std::string_view name, std::string_view slot, Engine::KeyCode key);
    /// The shipped file's keys again.
    void ResetBindings();

    // ---- Flow ----------------------------------------------------------------------------------
    /// Asked by the title screen on its first frame: false once, at start-up, when the run skips
    /// the title (the title screen then loads the first level).
    bool ShowTitle();
    /// The title's buttons, for keys and the pad; the title counts as closed once they are gone.
    void SetTitleMenu(std::vector<Engine::Button*> buttons);
    /// Progress stored, or made in this run (a level was played).
    bool HasProgress() const;
    /// The first quest record that is Applied, in collection and array order, loaded through its
    /// collection; none: the first scene.
    void Continue();
    /// Asks first when there is progress.
    void RequestNewGame();
    /// Deletes the stored progress in one save, resets the run's, loads the first scene.
    void NewGame();
    /// Application quit: the run ends through its save points.
    void Quit();
    void OpenSettings();
    void CloseSettings();
    bool IsOpen(Screen screen) const;

    // ---- Pause ---------------------------------------------------------------------------------
    /// Only in a level with a player; nothing while another shell screen is open.
    void OpenPause();
    void ClosePause();
    void RestartLevel();
    void QuitToTitle();

    /// The shell's root object ("Shell"), in the persistent scene.
    Engine::GameObject* Root() const;

private:
    struct Ui;

    void Apply();
    void ApplyToScene();
    void ApplyInputAxes();
    void StoreBindings(const std::vector<BindingSlot>& slots);
    void ReadSettings();
    void BuildScreens();
    void RefreshSettingsScreen();
    void ShowScreen(Screen screen, bool shown);
    void RefocusTopmost();
    void HandleMenuKeys();
    void CaptureRebind();
    void OnSceneActivated(Engine::Scene& scene);
    void OnSaved(const Engine::PreferenceSave& save);
    void OnSaveFailed(const Engine::PreferenceSave& save);
    void Trace(std::string_view kind, nlohmann::json fields) const;
    void ShowMessage(const std::string& text, float seconds);

    Engine::World& m_world;
    Engine::PreferenceStore& m_store;
    Engine::SwitchedHaptics* m_haptics;
    GameInstaller* m_installer;
    bool m_skipTitleOnce;
    UserSettings m_settings;
    std::optional<std::variant<int, std::string>> m_damaged;  // as stored; to "Settings.damaged" at the next save
    std::vector<Engine::InputAxis> m_shippedAxes;
    std::unique_ptr<Ui> m_ui;
    MenuFocus m_titleFocus;
    bool m_titleShown = false;  // as last traced
    bool TitleAlive() const;
    bool m_levelPlayed = false;
    bool m_inLevel = false;  // the active scene is a level with a player
    bool Loading() const;
    // The pause: what it changed, to give back as it was.
    float m_pausedTimeScale = 1.0f;
    Engine::Ref<Movement::MovementController> m_pausedController;
    bool m_controllerWasEnabled = false;
    Engine::CursorLockMode m_pausedLock = Engine::CursorLockMode::None;
    bool m_pausedCursorVisible = true;
    // A rebind waits for its key.
    std::optional<BindingSlot> m_capturing;
    bool m_settingsFromTitle = false;
    float m_savingLeft = 0.0f, m_messageLeft = 0.0f, m_frameTimeLeft = 0.0f;
    float m_stickHeld = 0.0f;
    std::vector<Engine::Ref<Engine::GameObject>> m_mirrored;  // touch layouts turned left-handed
    std::vector<Engine::ScopedConnection> m_connections;
};

}  // namespace Velkor::Shell
