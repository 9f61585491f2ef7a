/*
 * Runs the menus and notices that lie over the game, built in code under one root that outlives
 * scene changes. Initialize copies the input axes as shipped, reads the saved settings, builds the
 * screens, applies the settings and subscribes to scene and save signals, in that order. From then
 * on Tick runs the timers and hands the keys to the open menu. The setters change m_settings, push
 * it out to input, audio, haptics and scene objects and refresh the screen; closing the settings
 * screen writes it to the store.
 */
#include "game/shell/Shell.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/audio/Audio.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/visual/CameraRig.h"
#include "game/core/GameInstaller.h"
#include "game/entities/Player.h"
#include "game/movement/MovementController.h"
#include "game/movement/RunEffects.h"
#include "game/movement/TouchControls.h"
#include "game/quests/QuestsCollection.h"
#include "game/ui/SceneChanger.h"
#include "game/ui/SceneLoadProgressView.h"

namespace Velkor::Shell {
namespace {
using Engine::Button;
using Engine::Color;
using Engine::GameObject;
using Engine::KeyCode;
using Engine::RectTransform;
using Engine::Text;
using Engine::Vector2;

constexpr int kSortOrder = 200;
constexpr float kSavingSeconds = 1.0f;
constexpr float kMessageSeconds = 6.0f;
const Color kPanel{0.05f, 0.055f, 0.065f, 0.82f};
const Color kOpaque{0.04f, 0.045f, 0.055f, 1.0f};  // screens that replace what is under them
const Color kButton{0.2f, 0.21f, 0.25f, 1.0f};
// Paint gives this colour to the focused button and kButton to the others.
const Color kFocus{0.86f, 0.52f, 0.18f, 1.0f};
const Color kInk{0.92f, 0.9f, 0.86f, 1.0f};
const Color kDim{0.7f, 0.7f, 0.68f, 1.0f};

// ---- Building screens in code: a piece is an object with a rectangle ----------------------------

RectTransform& Piece(Engine::World& world, GameObject& parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject& object = world.CreateObject(name, &parent.GetTransform());
    auto& rect = object.AddComponent<RectTransform>();
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return rect;
}

// Anchors at opposite corners with a size delta of 0 stretch the piece over its whole parent,
// whatever the parent's size.
RectTransform& FullScreen(Engine::World& world, GameObject& parent, const std::string& name) {
    RectTransform& rect = Piece(world, parent, name, {0, 0}, {0, 0});
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    return rect;
}

Text& Label(Engine::World& world, GameObject& parent, const std::string& name, const std::string& text, Vector2 position,
            Vector2 size, float fontSize, int alignment = 4, Color color = kInk) {
    GameObject& object = Piece(world, parent, name, position, size).GetGameObject();
    auto& label = object.AddComponent<Text>();
    label.SetText(text);
    label.SetFontSize(fontSize);
    label.SetAlignment(alignment);
    label.SetColor(color);
    return label;
}

// The caption is a child object named "Caption". SetCaption finds it by that name, so the two must
// agree.
Button& MakeButton(Engine::World& world, GameObject& parent, const std::string& name, const std::string& caption,
                   Vector2 position, Vector2 size, float fontSize = 36) {
    GameObject& object = Piece(world, parent, name, position, size).GetGameObject();
    auto& image = object.AddComponent<Engine::Image>();
    image.SetColor(kButton);
    image.SetCornerRadius(10);
    auto& button = object.AddComponent<Button>();
    Label(world, object, "Caption", caption, {0, 0}, size, fontSize);
    return button;
}

// Does nothing when the button has no such child or the child has no Text.
void SetCaption(Button& button, const std::string& caption) {
    if (Engine::Transform* child = button.GetGameObject().GetTransform().Find("Caption"))
        if (Text* text = child->GetGameObject().GetComponent<Text>()) text->SetText(caption);
}

void OnClick(Button& button, std::function<void()> action) { button.OnClick.AddListener(std::move(action)); }


// ---- The numeric and on/off settings, by stored name ---------------------------------------------

struct NumberSetting {
    // The name SetNumber looks up and writes to the trace; it also names the row's object on the
    // settings screen.
    const char* name;
    const char* label;
    // A pointer to the member lets one setter and one loop serve all the numbers:
    // m_settings.*(s->field) reads or writes the value.
    float UserSettings::*field;
    // SetNumber keeps the value within low and high and rounds it to multiples of step, counted
    // from zero and not from low.
    float low, high, step;
    const char* format;
};
// The order here is the order of the rows on the settings screen and of the focus through them.
// Rows and click handlers keep pointers to these entries, which works because the table has static
// storage.
constexpr NumberSetting kNumbers[] = {
    {"mouseSensitivity", "Mouse look", &UserSettings::mouseSensitivity, UserSettings::kMinSensitivity,
     UserSettings::kMaxSensitivity, 0.1f, "{0:f1}"},
    {"stickSensitivity", "Stick look", &UserSettings::stickSensitivity, UserSettings::kMinSensitivity,
     UserSettings::kMaxSensitivity, 0.1f, "{0:f1}"},
    {"touchSensitivity", "Touch look", &UserSettings::touchSensitivity, UserSettings::kMinSensitivity,
     UserSettings::kMaxSensitivity, 0.1f, "{0:f1}"},
    {"fieldOfView", "Field of view", &UserSettings::fieldOfView, UserSettings::kMinFieldOfView,
     UserSettings::kMaxFieldOfView, 5.0f, "{0:f0}"},
    {"masterVolume", "Master volume", &UserSettings::masterVolume, 0.0f, 1.0f, 0.1f, "{0:f1}"},
    {"effectsVolume", "Effects volume", &UserSettings::effectsVolume, 0.0f, 1.0f, 0.1f, "{0:f1}"},
    {"ambienceVolume", "Ambience volume", &UserSettings::ambienceVolume, 0.0f, 1.0f, 0.1f, "{0:f1}"},
};

// The on/off counterpart of NumberSetting. The toggle shows onText or offText as its caption, so
// "leftHanded" reads as a choice of layout.
struct FlagSetting {
    const char* name;
    const char* label;
    bool UserSettings::*field;
    const char* onText;
    const char* offText;
};
constexpr FlagSetting kFlags[] = {
    {"invertLook", "Invert look", &UserSettings::invertLook, "On", "Off"},
    {"haptics", "Haptics", &UserSettings::haptics, "On", "Off"},
    {"leftHanded", "Touch layout", &UserSettings::leftHanded, "Left-handed", "Right-handed"},
    {"showFrameTime", "Frame time", &UserSettings::showFrameTime, "Shown", "Hidden"},
};

// Null for a name that is not in the table; SetNumber turns that into an exception.
const NumberSetting* FindNumber(std::string_view name) {
    for (const NumberSetting& n : kNumbers)
        if (name == n.name) return &n;
    return nullptr;
}
const FlagSetting* FindFlag(std::string_view name) {
    for (const FlagSetting& f : kFlags)
        if (name == f.name) return &f;
    return nullptr;
}

// The result points into the given axis, so writing through it changes that axis: ApplyInputAxes
// does so, while Bindings only reads. Null for an unknown slot name.
KeyCode* SlotOf(Engine::InputAxis& axis, std::string_view slot) {
    if (slot == "negative") return &axis.negative;
    if (slot == "positive") return &axis.positive;
    if (slot == "altNegative") return &axis.altNegative;
    if (slot == "altPositive") return &axis.altPositive;
    return nullptr;
}
// SlotOf must know each name listed here, because Bindings dereferences its result without a test.
constexpr const char* kSlots[] = {"negative", "positive", "altNegative", "altPositive"};

/// "KeyboardJump" as "Keyboard Jump", "altPositive" as "alt +".
std::string Words(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A space goes in only where a lower-case letter meets an upper-case one, so a run of
        // capitals stays together: "UIBack" comes out unchanged.
        if (i > 0 && name[i] >= 'A' && name[i] <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z') out += ' ';
        out += name[i];
    }
    return out;
}
// Whatever is not one of the first three names falls through to "alt +", so pass only names from
// kSlots.
std::string SlotText(std::string_view slot) {
    if (slot == "negative") return "-";
    if (slot == "positive") return "+";
    if (slot == "altNegative") return "alt -";
    return "alt +";
}

/// Mirrors a touch layout left to right: anchors, pivot and position about the centre.
void Mirror(RectTransform& rect) {
    const Vector2 min = rect.AnchorMin(), max = rect.AnchorMax(), pivot = rect.Pivot();
    // The new minimum comes from the old maximum because mirroring swaps the sides: anchors from 0
    // to 0.25 become 0.75 to 1. All three old values are read before the first write. Mirroring
    // twice gives the start again, which ApplyToScene uses to undo it.
    rect.SetAnchorMin({1.0f - max.x, min.y});
    rect.SetAnchorMax({1.0f - min.x, max.y});
    rect.SetPivot({1.0f - pivot.x, pivot.y});
    const Vector2 at = rect.AnchoredPosition();
    rect.SetAnchoredPosition({-at.x, at.y});
}

}  // namespace

// ---- MenuFocus ------------------------------------------------------------------------------------

void MenuFocus::Set(std::vector<Engine::Button*> buttons) {
    // The buttons are kept as Refs, so one that is destroyed later reads as null and does not
    // dangle.
    m_buttons.clear();
    for (Engine::Button* b : buttons) m_buttons.emplace_back(b);
    m_index = 0;
    // A step of 0 keeps the first button if it can take the focus, otherwise goes forward to the
    // first one that can, and paints the result.
    Move(0);
}

// Null for an empty list and for an entry whose button is gone. TitleAlive reads this null as "no
// title menu".
Engine::Button* MenuFocus::Focused() const {
    if (m_index < 0 || m_index >= static_cast<int>(m_buttons.size())) return nullptr;
    return m_buttons[static_cast<std::size_t>(m_index)].Get();
}

void MenuFocus::Move(int step) {
    const int n = static_cast<int>(m_buttons.size());
    // At most one try per button, so the loop also ends in a menu where no button is usable.
    for (int tries = 0; tries < n; ++tries) {
        // The double modulo keeps the index in range for negative steps: with 4 buttons, index 0
        // and step -1, (-1 % 4 + 4) % 4 is 3, the last one. With step 0 the first try stays where
        // it is and the later ones go forward by one.
        if (tries > 0 || step != 0) m_index = ((m_index + (step == 0 ? 1 : step)) % n + n) % n;
        const Engine::Button* b = Focused();
        if (b && b->Interactable() && b->GetGameObject().ActiveInHierarchy()) break;
    }
    Paint();
}

void MenuFocus::Press() const {
    // The test from Move is made again, because the button may have been disabled or hidden since
    // it took the focus. Invoke runs the same listeners as a click.
    if (Engine::Button* b = Focused(); b && b->Interactable() && b->GetGameObject().ActiveInHierarchy()) b->OnClick.Invoke();
}

// Repaints the whole list from the current index, so it needs no record of which button had the
// focus before.
void MenuFocus::Paint() const {
    for (const auto& ref : m_buttons)
        if (Engine::Button* b = ref.Get())
            if (auto* image = b->GetGameObject().GetComponent<Engine::Image>())
                image->SetColor(b == Focused() ? kFocus : kButton);
}

// ---- Shell ----------------------------------------------------------------------------------------

struct Shell::Ui {
    // The world owns these objects and the shell only refers to them, so test Get() before use.
    Engine::Ref<GameObject> root, pauseButton, pause, settings, confirm, saving, message, frameTime;
    Engine::Ref<Text> messageText, frameTimeText, noteText;
    struct NumberRow {
        const NumberSetting* setting;
        Engine::Ref<Text> value;
    };
    struct FlagRow {
        const FlagSetting* setting;
        Engine::Ref<Button> toggle;
    };
    struct BindingRow {
        // Name and slot identify the row. The key is not kept here, as a rebind changes it; each
        // refresh takes it from Bindings().
        std::string name, slot;
        Engine::Ref<Button> button;
    };
    std::vector<NumberRow> numbers;
    std::vector<FlagRow> flags;
    std::vector<BindingRow> bindings;
    // Each screen has its own focus index, set up once, so a reopened screen has the focus where
    // it was left.
    MenuFocus pauseFocus, settingsFocus, confirmFocus;
};

// The haptics and installer pointers may be null and are tested at their uses. A start without the
// title sets m_skipTitleOnce, which ShowTitle then uses up.
Shell::Shell(Engine::World& world, Engine::PreferenceStore& store, Engine::SwitchedHaptics* haptics,
             GameInstaller* installer, bool titleAtStart)
    : m_world(world), m_store(store), m_haptics(haptics), m_installer(installer), m_skipTitleOnce(!titleAtStart) {}

// Defined here because Ui is complete only in this file, and destroying the pointer that owns it
// needs the complete type.
Shell::~Shell() = default;

void Shell::Trace(std::string_view kind, nlohmann::json fields) const {
    Engine::Trace& trace = m_world.Module<Engine::Trace>();
    // Callers need no test of their own: with no recording running, the record is dropped.
    if (trace.IsRecording()) trace.Write(kind, fields);
}

void Shell::Initialize() {
    // Must come before the first SetAxes. Each later ApplyInputAxes starts from this copy and
    // Bindings lists its slots, so axes read after an Apply would make adjusted values the new
    // base.
    m_shippedAxes = m_world.Module<Engine::Input>().Axes();
    // Needs the shipped axes to sort out old bindings. BuildScreens in turn needs the settings for
    // its captions, and Apply needs the screens for the frame-time display.
    ReadSettings();
    BuildScreens();
    Apply();
    auto& scenes = m_world.Module<Engine::SceneManager>();
    m_connections.push_back(scenes.OnSceneActivated.SubscribeScoped([this](Engine::Scene& s) { OnSceneActivated(s); }));
    m_connections.push_back(m_store.OnSaved.SubscribeScoped([this](const Engine::PreferenceSave& s) { OnSaved(s); }));
    m_connections.push_back(
        m_store.OnSaveFailed.SubscribeScoped([this](const Engine::PreferenceSave& s) { OnSaveFailed(s); }));
}

// The handlers capture this, so their subscriptions have to end before the shell does.
void Shell::Dispose() { m_connections.clear(); }

void Shell::ReadSettings() {
    // With no record stored, m_settings stays as constructed and nothing is written.
    if (!m_store.HasKey(SettingsKey)) return;
    std::string error;
    std::vector<std::string> notes;
    // Asked before any parsing: an integer under this key is kept as an integer, and the || below
    // then skips the parse.
    const bool number = m_store.HoldsInt(SettingsKey);
    const std::string text = m_store.GetString(SettingsKey);
    if (number) error = "it holds an integer, not the text of a record";
    if (number || !ReadUserSettings(text, m_settings, error, notes)) {
        Engine::Log::Error("Settings: the saved settings cannot be read (" + error +
                           "); using the default settings, the saved text is kept under \"Settings.damaged\"");
        // Only remembered here. SaveSettings writes the backup, so until then the damaged record
        // stays where it was found.
        if (number)
            m_damaged = m_store.GetInt(SettingsKey);
        else
            m_damaged = text;
        // Throws away whatever a failed parse may already have filled in.
        m_settings = UserSettings{};
        return;
    }
    for (const std::string& note : notes) Engine::Log::Warning("Settings: " + note);
    // Bindings of slots the input no longer has are dropped, so the next save forgets them.
    std::vector<KeyBinding> kept;
    // Only the name is matched, and only against axes of type Keys. An unknown slot or key text is
    // passed over later, in ApplyInputAxes.
    for (const KeyBinding& b : m_settings.bindings) {
        const bool known = std::any_of(m_shippedAxes.begin(), m_shippedAxes.end(), [&b](const Engine::InputAxis& a) {
            return a.type == Engine::InputAxis::Type::Keys && a.name == b.name;
        });
        if (known)
            kept.push_back(b);
        else
            Engine::Log::Warning("Settings: no keys entry named \"" + b.name + "\" in the input file; its binding is dropped");
    }
    m_settings.bindings = std::move(kept);
}

void Shell::SaveSettings() {
    // The backup is set before the record below is overwritten, and only once: m_damaged is then
    // empty, so later saves leave the backup alone.
    if (m_damaged) {  // kept as it was found, text or integer
        const std::string backup = std::string(SettingsKey) + ".damaged";
        if (const int* number = std::get_if<int>(&*m_damaged))
            m_store.SetInt(backup, *number);
        else
            m_store.SetString(backup, std::get<std::string>(*m_damaged));
        m_damaged.reset();
    }
    m_store.SetString(SettingsKey, WriteUserSettings(m_settings));
    // Whether it worked comes back through OnSaved or OnSaveFailed.
    m_store.Save();
}

// ---- Applying -------------------------------------------------------------------------------------

void Shell::Apply() {
    // Every setting is pushed out again, whichever one changed. Nothing is written to the store
    // here; that is left to SaveSettings.
    ApplyInputAxes();
    Engine::Audio& audio = m_world.Module<Engine::Audio>();
    audio.SetListenerGain(m_settings.masterVolume);
    audio.SetGroupVolume(Engine::AudioGroup::Effects, m_settings.effectsVolume);
    audio.SetGroupVolume(Engine::AudioGroup::Ambience, m_settings.ambienceVolume);
    if (m_haptics) m_haptics->SetEnabled(m_settings.haptics);
    if (m_ui) {
        if (GameObject* f = m_ui->frameTime.Get()) f->SetActive(m_settings.showFrameTime);
    }
    // OnSceneActivated calls this part alone, because a new scene brings new controls and players
    // while input, audio and haptics keep what they were given.
    ApplyToScene();
}

void Shell::ApplyInputAxes() {
    if (m_shippedAxes.empty()) return;  // a world without an input file: nothing to adjust
    // Starting from the shipped axes keeps the factors below from piling up: a shipped sensitivity
    // of 0.1 and a setting of 2 give 0.2 at every call, where starting from the live axes would
    // give 0.4 at the second.
    std::vector<Engine::InputAxis> axes = m_shippedAxes;
    for (const KeyBinding& b : m_settings.bindings)
        for (Engine::InputAxis& axis : axes)
            if (axis.type == Engine::InputAxis::Type::Keys && axis.name == b.name) {
                // An unknown slot, or a key text that ParseKey rejects, leaves the shipped key in
                // place. The break means that only the first Keys axis of a name is changed, the
                // same one that Bindings lists.
                KeyCode key{};
                if (KeyCode* slot = SlotOf(axis, b.slot); slot && Engine::ParseKey(b.key, key)) *slot = key;
                break;
            }
    for (Engine::InputAxis& axis : axes) {
        if (axis.type == Engine::InputAxis::Type::Mouse && (axis.name == "Mouse X" || axis.name == "Mouse Y")) {
            axis.sensitivity *= m_settings.mouseSensitivity;
            // Flipped, not set to true, so an axis shipped as inverted turns normal when the
            // player inverts the look.
            if (axis.name == "Mouse Y" && m_settings.invertLook) axis.invert = !axis.invert;
        }
        if (axis.type == Engine::InputAxis::Type::Gamepad &&
            (axis.name == "RightHorizontal" || axis.name == "RightVertical")) {
            axis.sensitivity *= m_settings.stickSensitivity;
            if (axis.name == "RightVertical" && m_settings.invertLook) axis.invert = !axis.invert;
        }
    }
    m_world.Module<Engine::Input>().SetAxes(std::move(axes));
}

void Shell::ApplyToScene() {
    std::vector<UI::SwipeLook*> looks;
    m_world.FindObjectsOfType(looks, true);
    // Touch look gets its settings directly, since ApplyInputAxes adjusts only the mouse and the
    // right stick.
    for (UI::SwipeLook* look : looks) look->SetPlayerLook(m_settings.touchSensitivity, m_settings.invertLook);

    std::vector<UI::FPSController*> controls;
    m_world.FindObjectsOfType(controls, true);
    for (UI::FPSController* control : controls) {
        GameObject& object = control->GetGameObject();
        // The layout as authored is right-handed; the list holds the ones mirrored now.
        std::erase_if(m_mirrored, [](const Engine::Ref<GameObject>& r) { return !r; });
        // This list is the only record of which layouts are mirrored now, as Mirror leaves no mark
        // on the rectangles.
        const auto found = std::find_if(m_mirrored.begin(), m_mirrored.end(),
                                        [&object](const Engine::Ref<GameObject>& r) { return r.Get() == &object; });
        const bool mirrored = found != m_mirrored.end();
        // Equal means the layout already is as wanted; otherwise one Mirror brings it there, in
        // either direction. Without this test each Apply, even for a volume change, would flip a
        // left-handed layout again.
        if (mirrored == m_settings.leftHanded) continue;
        // Only the direct children are mirrored; what lies deeper goes along with its parent.
        for (int i = 0; i < object.GetTransform().ChildCount(); ++i)
            if (RectTransform* rect = RectTransform::Of(object.GetTransform().GetChild(i).GetGameObject())) Mirror(*rect);
        if (mirrored)
            m_mirrored.erase(found);
        else
            m_mirrored.emplace_back(&object);
    }

    // The run effect holds the player's normal view; a player without one has only the rig.
    std::vector<Movement::RunEffects*> runs;
    m_world.FindObjectsOfType(runs, true);
    for (Movement::RunEffects* run : runs) run->ShiftFov(m_settings.fieldOfView);
    std::vector<EntitySystem::Player*> players;
    m_world.FindObjectsOfType(players, true);
    // The test for runs is on the whole list, so a single RunEffects found in the world keeps this
    // loop from touching the camera rigs.
    for (EntitySystem::Player* player : players)
        if (Engine::Transform* head = player->Head())
            if (auto* rig = head->GetGameObject().GetComponent<Engine::CameraRig>(); rig && runs.empty())
                rig->SetFieldOfView(m_settings.fieldOfView);
}

void Shell::SetNumber(std::string_view name, float value) {
    const NumberSetting* s = FindNumber(name);
    if (!s) throw std::invalid_argument("Shell.SetNumber: no setting \"" + std::string(name) + "\"");
    // Comparisons with NaN are false, so the clamp would let it through and it would end up in the
    // saved settings.
    if (std::isnan(value)) value = s->low;
    value = std::clamp(value, s->low, s->high);
    // With step 0.1, 0.74 gives round(7.4) * 0.1 = 0.7; with step 5, 63 gives round(12.6) * 5 =
    // 65.
    value = std::round(value / s->step) * s->step;  // steps of the screen, without drift
    // Rounding can leave the range when an end is no multiple of the step: a low of 0.22 with step
    // 0.1 rounds to 0.2 and is brought back to 0.22.
    value = std::clamp(value, s->low, s->high);
    m_settings.*(s->field) = value;
    Trace("shell.setting", {{"name", s->name}, {"value", value}});
    // Applied at once, so the player hears or sees the change while the screen is still open.
    Apply();
    RefreshSettingsScreen();
}

void Shell::SetFlag(std::string_view name, bool value) {
    const FlagSetting* s = FindFlag(name);
    // Thrown before anything has changed, so a wrong name leaves the settings as they were.
    if (!s) throw std::invalid_argument("Shell.SetFlag: no setting \"" + std::string(name) + "\"");
    m_settings.*(s->field) = value;
    Trace("shell.setting", {{"name", s->name}, {"value", value}});
    Apply();
    RefreshSettingsScreen();
}

// ---- Bindings -------------------------------------------------------------------------------------

std::vector<Shell::BindingSlot> Shell::Bindings() const {
    // Built anew at each call from the shipped axes, with the player's changes laid over them.
    // Nothing is cached, so the list is up to date right after a rebind.
    std::vector<BindingSlot> out;
    for (const Engine::InputAxis& shipped : m_shippedAxes) {
        if (shipped.type != Engine::InputAxis::Type::Keys) continue;
        if (std::any_of(out.begin(), out.end(), [&](const BindingSlot& s) { return s.name == shipped.name; }))
            continue;  // the first keys entry of a name is the one bound
        // SlotOf wants an axis it could write to, and the shipped ones are const here.
        Engine::InputAxis copy = shipped;
        for (const char* slot : kSlots) {
            const KeyCode key = *SlotOf(copy, slot);
            // A slot shipped without a key is left out, so it gets no row on the screen and Rebind
            // throws for it.
            if (key == KeyCode::None) continue;
            BindingSlot b{shipped.name, slot, key, key};
            // The key starts as the shipped one and is replaced when the settings hold an entry
            // for this slot.
            for (const KeyBinding& changed : m_settings.bindings)
                if (changed.name == b.name && changed.slot == b.slot) Engine::ParseKey(changed.key, b.key);
            out.push_back(b);
        }
    }
    return out;
}

void Shell::StoreBindings(const std::vector<BindingSlot>& slots) {
    // Only differences are stored. A slot put back on its shipped key drops out of the record, and
    // a new default in the input file reaches the players who never changed that slot.
    m_settings.bindings.clear();
    for (const BindingSlot& s : slots)
        if (s.key != s.shipped) m_settings.bindings.push_back({s.name, s.slot, std::string(Engine::KeyName(s.key))});
}

std::string Shell::Rebind(std::string_view name, std::string_view slot, KeyCode key) {
    // Works on a copy of all the slots and stores it whole at the end, so the throw for an unknown
    // slot leaves the bindings untouched.
    std::vector<BindingSlot> slots = Bindings();
    auto chosen = std::find_if(slots.begin(), slots.end(), [&](const BindingSlot& s) { return s.name == name && s.slot == slot; });
    if (chosen == slots.end())
        throw std::invalid_argument("Shell.Rebind: no key slot " + std::string(slot) + " of \"" + std::string(name) + "\"");
    const KeyCode old = chosen->key;
    std::string note;
    nlohmann::json swapped = nlohmann::json::array();
    // Other slots on the new key take over the chosen slot's old one: with Space on jump and F on
    // run, giving F to jump leaves Space on run. When the key does not change there is nothing to
    // trade, and a slot sharing it must not be reported as swapped.
    if (key != old)
        for (BindingSlot& other : slots)
            if (&other != &*chosen && other.key == key) {
                other.key = old;
                swapped.push_back({{"name", other.name}, {"slot", other.slot}, {"key", Engine::KeyName(old)}});
                note += (note.empty() ? "" : "; ") + std::string(Engine::KeyName(key)) + " was on " + Words(other.name) +
                        " " + SlotText(other.slot) + ", which now has " + std::string(Engine::KeyName(old));
            }
    chosen->key = key;
    StoreBindings(slots);
    Trace("shell.rebind", {{"name", std::string(name)}, {"slot", std::string(slot)}, {"key", Engine::KeyName(key)}, {"swapped", swapped}});
    // Bindings affect only the input axes, so the full Apply is not needed.
    ApplyInputAxes();
    RefreshSettingsScreen();
    // Empty when no other slot was affected; CaptureRebind puts it on the screen's note line,
    // which also clears an older note.
    return note;
}

void Shell::ResetBindings() {
    // With no changes left, ApplyInputAxes yields the shipped keys again. Sensitivities and
    // inverted look are kept, as they are not bindings.
    m_settings.bindings.clear();
    // Null for name, slot and key tells a full reset from a single rebind in the trace.
    Trace("shell.rebind", {{"name", nullptr}, {"slot", nullptr}, {"key", nullptr}, {"swapped", nlohmann::json::array()}});
    ApplyInputAxes();
    RefreshSettingsScreen();
}

// ---- Flow -----------------------------------------------------------------------------------------

bool Shell::ShowTitle() {
    // Asking uses the skip up: the first call returns false and the next one true, so a call made
    // just to look would lose it.
    if (m_skipTitleOnce) {
        m_skipTitleOnce = false;
        return false;
    }
    return true;
}

void Shell::SetTitleMenu(std::vector<Engine::Button*> buttons) {
    m_titleFocus.Set(std::move(buttons));
    // An empty list leaves TitleAlive false and opens nothing. m_titleShown keeps a second list
    // for the same title from tracing another opening.
    if (TitleAlive() && !m_titleShown) {
        m_titleShown = true;
        Trace("shell.screen", {{"screen", "title"}, {"op", "open"}});
    }
}

// The shell holds no object for the title. It counts as open while its focused button exists, so
// it closes by itself when its scene is unloaded.
bool Shell::TitleAlive() const { return m_titleFocus.Focused() != nullptr; }

bool Shell::HasProgress() const {
    // One sign is enough. m_levelPlayed covers a level entered in this run that has stored nothing
    // yet.
    if (m_levelPlayed || m_store.HasKey(GameInstaller::PlayerInventoryId) || m_store.HasKey(GameInstaller::PlayerLevelingId))
        return true;
    for (const QuestSystem::QuestsCollection* c : QuestSystem::QuestsCollection::Collections())
        for (const QuestSystem::QuestData& q : c->Quests())
            if (m_store.HasKey(q.PrefsKey())) return true;
    return false;
}

void Shell::Continue() {
    // Takes the first quest in state Applied, in the order of the collections. With none, it goes
    // to the first scene as a new game does, but deletes nothing.
    for (QuestSystem::QuestsCollection* c : QuestSystem::QuestsCollection::Collections())
        for (QuestSystem::QuestData& q : c->Quests())
            if (q.State() == QuestSystem::QuestState::Applied) {
                Trace("shell.flow", {{"op", "continue"}, {"quest", q.PrefsKey()}});
                QuestSystem::QuestsCollection::LoadQuest(&q);
                return;
            }
    Trace("shell.flow", {{"op", "continue"}, {"quest", nullptr}});
    SceneChanger::LoadFirstScene();
}

void Shell::RequestNewGame() {
    // The question is asked only when there is something to lose.
    if (HasProgress())
        ShowScreen(Screen::Confirm, true);
    else
        NewGame();
}

void Shell::NewGame() {
    // Does nothing when NewGame was called without the question.
    ShowScreen(Screen::Confirm, false);
    // These are the stored keys that HasProgress looks at. A new kind of stored progress belongs
    // in both places, or it would survive a new game. The settings are not listed, so they are
    // kept.
    std::vector<std::string> keys{GameInstaller::PlayerInventoryId, GameInstaller::PlayerLevelingId};
    for (const QuestSystem::QuestsCollection* c : QuestSystem::QuestsCollection::Collections())
        for (const QuestSystem::QuestData& q : c->Quests()) keys.push_back(q.PrefsKey());
    for (const std::string& key : keys) m_store.DeleteKey(key);
    Trace("shell.flow", {{"op", "newGame"}, {"deleted", keys}});
    m_store.Save();
    // Comes after the keys are deleted, so a reset that reads the store finds nothing of the old
    // game.
    if (m_installer) m_installer->ResetProgress();
    // Otherwise HasProgress would stay true although the store has been emptied.
    m_levelPlayed = false;
    SceneChanger::LoadFirstScene();
}

void Shell::Quit() {
    Trace("shell.flow", {{"op", "quit"}});
    m_world.RequestQuit();
}

bool Shell::IsOpen(Screen screen) const {
    // Apart from the title, a screen is open when its object is active; there is no second flag to
    // keep in step. Before the screens are built they all read as closed.
    switch (screen) {
        case Screen::Title:
            return TitleAlive();
        case Screen::Pause:
            return m_ui && m_ui->pause.Get() && m_ui->pause->ActiveSelf();
        case Screen::Settings:
            return m_ui && m_ui->settings.Get() && m_ui->settings->ActiveSelf();
        case Screen::Confirm:
            return m_ui && m_ui->confirm.Get() && m_ui->confirm->ActiveSelf();
    }
    return false;
}

void Shell::ShowScreen(Screen screen, bool shown) {
    // Returns when the screen already is as asked, so callers need no test and the trace holds
    // only real changes.
    if (!m_ui || IsOpen(screen) == shown) return;
    // Indexed by the value of Screen, so the order must match the enum's.
    static constexpr const char* kNames[] = {"title", "pause", "settings", "confirm"};
    Engine::Ref<GameObject>* object = screen == Screen::Pause      ? &m_ui->pause
                                      : screen == Screen::Settings ? &m_ui->settings
                                      : screen == Screen::Confirm  ? &m_ui->confirm
                                                                   : nullptr;
    if (!object || !object->Get()) return;
    (*object)->SetActive(shown);
    nlohmann::json fields{{"screen", kNames[static_cast<int>(screen)]}, {"op", shown ? "open" : "close"}};
    // OpenPause stops time before it shows the screen and ClosePause restores it before hiding, so
    // the traced scale is the one that holds from then on.
    if (screen == Screen::Pause) fields["timeScale"] = m_world.GetTime().TimeScale();
    Trace("shell.screen", fields);
    RefocusTopmost();
}

void Shell::RefocusTopmost() {
    if (!m_ui) return;
    // All three menus are repainted, whichever is on top; the focus itself does not move.
    m_ui->pauseFocus.Paint();
    m_ui->settingsFocus.Paint();
    m_ui->confirmFocus.Paint();
}

void Shell::OpenSettings() {
    m_settingsFromTitle = !IsOpen(Screen::Pause);
    RefreshSettingsScreen();
    ShowScreen(Screen::Settings, true);
}

void Shell::CloseSettings() {
    // ClosePause calls this whether or not the settings are open, and without the test each end of
    // a pause would write them to the store.
    if (!IsOpen(Screen::Settings)) return;
    // Drops a rebind still waiting for its key. Otherwise Tick would go on capturing and the next
    // key pressed in play would be bound.
    m_capturing.reset();
    ShowScreen(Screen::Settings, false);
    SaveSettings();
}

// ---- Pause ----------------------------------------------------------------------------------------

void Shell::OpenPause() {
    // A second opening would store the stopped time scale of 0 as the one to restore, and the game
    // would stay frozen after closing.
    if (IsOpen(Screen::Pause) || IsOpen(Screen::Settings) || TitleAlive() || Loading()) return;
    EntitySystem::Player* player = m_world.FindObjectOfType<EntitySystem::Player>();
    if (!player) return;  // the pause belongs to a level with a player
    Engine::Time& time = m_world.GetTime();
    // Stored because the level may be running at a scale other than 1.
    m_pausedTimeScale = time.TimeScale();
    time.SetTimeScale(0.0f);
    m_pausedController = Engine::Ref<Movement::MovementController>(player->MovementController());
    // A controller that was already off must not be switched on by closing the pause.
    m_controllerWasEnabled = m_pausedController && m_pausedController->Enabled();
    if (Movement::MovementController* c = m_pausedController.Get()) c->SetEnabled(false);
    // A locked cursor could not reach the menu.
    Engine::Input& input = m_world.Module<Engine::Input>();
    m_pausedLock = input.CursorLockState();
    m_pausedCursorVisible = input.CursorVisible();
    input.SetCursorLockState(Engine::CursorLockMode::None);
    input.SetCursorVisible(true);
    ShowScreen(Screen::Pause, true);
}

bool Shell::Loading() const {
    // Without a progress view nothing counts as loading.
    const SceneLoadProgressView* view = SceneLoadProgressView::Instance;
    return view && view->IsShown();
}

void Shell::ClosePause() {
    if (!IsOpen(Screen::Pause)) return;
    // Settings opened from the pause menu are hidden and saved along with it.
    CloseSettings();
    m_world.GetTime().SetTimeScale(m_pausedTimeScale);
    Engine::Input& input = m_world.Module<Engine::Input>();
    input.SetCursorLockState(m_pausedLock);
    input.SetCursorVisible(m_pausedCursorVisible);
    ShowScreen(Screen::Pause, false);
    // The Ref is empty if the player was destroyed meanwhile; then there is nothing to give back.
    if (Movement::MovementController* c = m_pausedController.Get()) c->SetEnabled(m_controllerWasEnabled);
    m_pausedController = {};
}

void Shell::RestartLevel() {
    // Gives time scale, cursor and controller back before the scene goes. With no pause open it
    // does nothing.
    ClosePause();
    Trace("shell.flow", {{"op", "restart"}});
    SceneChanger::ReloadScene();
}

void Shell::QuitToTitle() {
    ClosePause();
    Trace("shell.flow", {{"op", "quitToTitle"}});
    // Index 0 is the boot scene, which OnSceneActivated never counts as a level.
    m_world.Module<Engine::SceneManager>().LoadScene(0);
}

GameObject* Shell::Root() const { return m_ui ? m_ui->root.Get() : nullptr; }

// ---- Saving ---------------------------------------------------------------------------------------

void Shell::OnSaved(const Engine::PreferenceSave& save) {
    if (save.written.empty() || !m_ui || m_world.HasQuit()) return;  // quitting: no frame will show it
    // Set afresh at each save, so saves in quick succession keep the mark up until one second
    // after the last.
    m_savingLeft = kSavingSeconds;
    if (GameObject* mark = m_ui->saving.Get()) mark->SetActive(true);
    Trace("shell.saving", {{"keys", save.written}});
}

void Shell::OnSaveFailed(const Engine::PreferenceSave& save) {
    Engine::Log::Error("Progress could not be saved: " + save.error + "; the game goes on, the last save is kept");
    Trace("shell.saveFailed", {{"error", save.error}});
    ShowMessage("Progress could not be saved: " + save.error, kMessageSeconds);
}

void Shell::ShowMessage(const std::string& text, float seconds) {
    if (!m_ui) return;
    // There is one message at a time: a new one replaces the text and starts the countdown again.
    if (Text* t = m_ui->messageText.Get()) t->SetText(text);
    if (GameObject* m = m_ui->message.Get()) m->SetActive(true);
    m_messageLeft = seconds;
}

// ---- Scenes ---------------------------------------------------------------------------------------

void Shell::OnSceneActivated(Engine::Scene& scene) {
    // A pause never outlives its level (a scene change asked for while paused).
    if (IsOpen(Screen::Pause)) ClosePause();

    if (scene.BuildIndex() != 0) m_skipTitleOnce = false;  // the skip is for a run that starts at the boot scene
    // A scene without a player is no level, so it gets no pause button and does not count as
    // progress.
    const bool level = scene.BuildIndex() > 0 && m_world.FindObjectOfType<EntitySystem::Player>(true) != nullptr;
    if (level) m_levelPlayed = true;
    m_inLevel = level;
    ApplyToScene();
}

// ---- Every frame ----------------------------------------------------------------------------------

void Shell::Tick() {
    // Unscaled, because the time scale is 0 during a pause and the saving mark and messages would
    // then never go away.
    const float dt = m_world.GetTime().UnscaledDeltaTime();
    // SetTitleMenu traces the opening, but nothing reports the closing, so it is noticed here by
    // the loss of the focused button.
    if (m_titleShown && !TitleAlive()) {  // its scene went
        m_titleShown = false;
        Trace("shell.screen", {{"screen", "title"}, {"op", "close"}});
    }
    if (m_ui) {
        // The pause button belongs to a level in play: not over the loading screen or the menu.
        if (GameObject* b = m_ui->pauseButton.Get()) {
            const bool shown = m_inLevel && !IsOpen(Screen::Pause) && !Loading();
            if (b->ActiveSelf() != shown) b->SetActive(shown);
        }
        // A timer at or below 0 is not counted down further, so the object is hidden once, in the
        // frame the time runs out: 0.010 left and a frame of 0.016 give -0.006.
        if (m_savingLeft > 0.0f && (m_savingLeft -= dt) <= 0.0f)
            if (GameObject* mark = m_ui->saving.Get()) mark->SetActive(false);
        if (m_messageLeft > 0.0f && (m_messageLeft -= dt) <= 0.0f)
            if (GameObject* m = m_ui->message.Get()) m->SetActive(false);
        if (m_settings.showFrameTime && (m_frameTimeLeft -= dt) <= 0.0f) {
            // Four updates a second keep the figure readable. It is the length of one frame and no
            // average: 0.0167 shows as "16.7 ms".
            m_frameTimeLeft = 0.25f;
            if (Text* t = m_ui->frameTimeText.Get()) t->SetText(Engine::Format("{0:f1} ms", dt * 1000.0f));
        }
    }
    // While a slot waits for a key the menus get none, so Return or an arrow can be bound without
    // also working the menu.
    if (m_capturing)
        CaptureRebind();
    else
        HandleMenuKeys();
}

void Shell::CaptureRebind() {
    Engine::Input& input = m_world.Module<Engine::Input>();
    // Tested before the scan below, so neither of these two can be bound to a slot.
    if (input.GetKeyDown(KeyCode::Escape) || input.GetKeyDown(KeyCode::GamepadBack)) {
        m_capturing.reset();
        if (m_ui)
            if (Text* note = m_ui->noteText.Get()) note->SetText("");
        RefreshSettingsScreen();
        return;
    }
    // If several keys went down in the same frame, the one with the lowest value is taken.
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k) {
        const auto key = static_cast<KeyCode>(k);
        if (key == KeyCode::Mouse0 || !input.GetKeyDown(key)) continue;  // the click that chose the slot
        // Copied because the reset destroys the original. The reset comes before Rebind so that
        // the refresh inside it shows the new key and not the waiting text.
        const BindingSlot slot = *m_capturing;
        m_capturing.reset();
        const std::string note = Rebind(slot.name, slot.slot, key);
        if (m_ui)
            if (Text* t = m_ui->noteText.Get()) t->SetText(note);
        return;
    }
}

void Shell::HandleMenuKeys() {
    Engine::Input& input = m_world.Module<Engine::Input>();
    const bool back = input.GetKeyDown(KeyCode::Escape) || input.GetKeyDown(KeyCode::GamepadEast);
    const bool start = input.GetKeyDown(KeyCode::GamepadStart);
    // The stick moves the focus once per push, like the d-pad.
    const float stick = input.GetGamepadAxis(Engine::GamepadAxis::LeftY);
    int step = 0;
    if (input.GetKeyDown(KeyCode::UpArrow) || input.GetKeyDown(KeyCode::GamepadDPadUp)) step = -1;
    if (input.GetKeyDown(KeyCode::DownArrow) || input.GetKeyDown(KeyCode::GamepadDPadDown)) step = 1;
    // Counts only when the stick crosses 0.6 outwards: -0.2 in the last frame and -0.8 now give
    // one step up, and holding it there gives no more until it has come back to 0.6 or less.
    if (std::abs(stick) > 0.6f && std::abs(m_stickHeld) <= 0.6f) step = stick < 0.0f ? -1 : 1;  // the pad's y is down
    // Stored even when no menu is open, so a stick already pushed when one opens does not move its
    // focus.
    m_stickHeld = stick;
    const bool confirm = input.GetKeyDown(KeyCode::Return) || input.GetKeyDown(KeyCode::GamepadSouth);

    MenuFocus* focus = nullptr;
    // The order follows how the screens lie over one another, and the topmost open one gets the
    // keys. Each return ends the handling for this frame, so one press of Escape closes the
    // settings but not the pause under them.
    if (IsOpen(Screen::Confirm)) {
        focus = &m_ui->confirmFocus;
        if (back) return ShowScreen(Screen::Confirm, false);
    } else if (IsOpen(Screen::Settings)) {
        focus = &m_ui->settingsFocus;
        if (back) return CloseSettings();
    } else if (IsOpen(Screen::Pause)) {
        focus = &m_ui->pauseFocus;
        if (back || start) return ClosePause();
    } else if (TitleAlive()) {
        // Back has no effect here, as there is nothing under the title to return to.
        focus = &m_titleFocus;
    } else if (back || start) {
        // OpenPause makes its own tests, so a press while loading or without a player does
        // nothing.
        return OpenPause();
    }
    if (!focus) return;
    // With both in one frame the move comes first, so the press goes to the newly focused button.
    if (step != 0) focus->Move(step);
    if (confirm) focus->Press();
}

// ---- The screens ----------------------------------------------------------------------------------

void Shell::BuildScreens() {
    m_ui = std::make_unique<Ui>();
    Ui& ui = *m_ui;
    Engine::World& w = m_world;
    GameObject& root = w.CreateObject("Shell");
    root.AddComponent<RectTransform>();
    root.AddComponent<Engine::Canvas>().SetSortOrder(kSortOrder);
    // The screens are built once and have to survive the scene loads.
    w.DontDestroyOnLoad(root);
    ui.root = Engine::Ref<GameObject>(&root);

    // The pause button, top right, in a level.
    Button& pauseButton = MakeButton(w, root, "PauseButton", "II", {0, 0}, {96, 96}, 40);
    RectTransform& pb = *RectTransform::Of(pauseButton.GetGameObject());
    // With both anchors in the top right corner the offset counts from there: 80 to the left and
    // 80 down.
    pb.SetAnchorMin({1, 1});
    pb.SetAnchorMax({1, 1});
    pb.SetAnchoredPosition({-80, -80});
    OnClick(pauseButton, [this] { OpenPause(); });
    pauseButton.GetGameObject().SetActive(false);
    ui.pauseButton = Engine::Ref<GameObject>(&pauseButton.GetGameObject());

    // The pause menu.
    {
        RectTransform& panel = FullScreen(w, root, "Pause");
        GameObject& p = panel.GetGameObject();
        p.AddComponent<Engine::Image>().SetColor(kPanel);
        Label(w, p, "Heading", "Paused", {0, 300}, {900, 110}, 80);
        // The click handlers below are attached by index, so a change of order here must be
        // followed there.
        const std::pair<const char*, const char*> items[] = {
            {"Resume", "Resume"}, {"Settings", "Settings"}, {"Restart", "Restart level"}, {"QuitToTitle", "Quit to title"}};
        std::vector<Button*> buttons;
        float y = 140;
        for (const auto& [name, caption] : items) {
            buttons.push_back(&MakeButton(w, p, name, caption, {0, y}, {560, 90}));
            // The four buttons stand at 140, 20, -100 and -220.
            y -= 120;
        }
        OnClick(*buttons[0], [this] { ClosePause(); });
        OnClick(*buttons[1], [this] { OpenSettings(); });
        OnClick(*buttons[2], [this] { RestartLevel(); });
        OnClick(*buttons[3], [this] { QuitToTitle(); });
        // Must come before the panel is hidden. Move passes over buttons that are not active in
        // the hierarchy, so on a hidden panel it would run through all four and leave the focus on
        // the last. The other two screens keep the same order.
        ui.pauseFocus.Set(buttons);
        p.SetActive(false);
        ui.pause = Engine::Ref<GameObject>(&p);
    }

    // The new-game question.
    {
        RectTransform& panel = FullScreen(w, root, "Confirm");
        GameObject& p = panel.GetGameObject();
        p.AddComponent<Engine::Image>().SetColor(kOpaque);
        Label(w, p, "Question", "Start a new game? Your saved progress will be deleted.", {0, 160}, {1400, 120}, 48);
        Button& yes = MakeButton(w, p, "Yes", "New game", {-200, -40}, {340, 90});
        Button& no = MakeButton(w, p, "No", "Cancel", {200, -40}, {340, 90});
        OnClick(yes, [this] { NewGame(); });
        OnClick(no, [this] { ShowScreen(Screen::Confirm, false); });
        // Cancel is first in the list and so has the focus at the start, although it stands to the
        // right of the other.
        ui.confirmFocus.Set({&no, &yes});
        p.SetActive(false);
        ui.confirm = Engine::Ref<GameObject>(&p);
    }

    // The settings screen: settings on the left, keys on the right.
    {
        RectTransform& panel = FullScreen(w, root, "Settings");
        GameObject& p = panel.GetGameObject();
        p.AddComponent<Engine::Image>().SetColor(kOpaque);
        Label(w, p, "Heading", "Settings", {0, 480}, {900, 90}, 64);
        // Filled as the rows are built, which gives the order of the focus: minus before plus for
        // each number, then the flags, the keys, Reset and Back.
        std::vector<Button*> focusable;
        // Runs on through both loops, so the flags follow below the numbers: seven rows of 62 go
        // from 370 down to -2, and the first flag stands at -64.
        float y = 370;
        constexpr float kRow = 62;
        for (const NumberSetting& n : kNumbers) {
            GameObject& row = Piece(w, p, n.name, {-480, y}, {840, 56}).GetGameObject();
            Label(w, row, "Label", n.label, {-200, 0}, {420, 56}, 30, 3);
            Button& minus = MakeButton(w, row, "Minus", "-", {80, 0}, {64, 52}, 36);
            Text& value = Label(w, row, "Value", "", {190, 0}, {140, 56}, 30);
            Button& plus = MakeButton(w, row, "Plus", "+", {300, 0}, {64, 52}, 36);
            // A pointer into the static table, copied into the handlers, so it is still valid when
            // they run long after this loop.
            const NumberSetting* s = &n;
            // No range test is needed, as SetNumber clamps: at the low end this sets the same
            // value again.
            OnClick(minus, [this, s] { SetNumber(s->name, m_settings.*(s->field) - s->step); });
            OnClick(plus, [this, s] { SetNumber(s->name, m_settings.*(s->field) + s->step); });
            focusable.push_back(&minus);
            focusable.push_back(&plus);
            ui.numbers.push_back({s, Engine::Ref<Text>(&value)});
            y -= kRow;
        }
        for (const FlagSetting& f : kFlags) {
            GameObject& row = Piece(w, p, f.name, {-480, y}, {840, 56}).GetGameObject();
            Label(w, row, "Label", f.label, {-200, 0}, {420, 56}, 30, 3);
            Button& toggle = MakeButton(w, row, "Toggle", "", {190, 0}, {284, 52}, 30);
            const FlagSetting* s = &f;
            // The setting is read at the click, so it flips what is in force then.
            OnClick(toggle, [this, s] { SetFlag(s->name, !(m_settings.*(s->field))); });
            focusable.push_back(&toggle);
            ui.flags.push_back({s, Engine::Ref<Button>(&toggle)});
            y -= kRow;
        }
        GameObject& keys = Piece(w, p, "Bindings", {470, 0}, {820, 900}).GetGameObject();
        Label(w, keys, "Heading", "Keys (choose one, then press a key; Escape cancels)", {0, 400}, {820, 50}, 26);
        float ky = 350;
        // One row per slot, made once. Rebinding changes only the captions, since the set of slots
        // comes from the shipped axes and stays the same.
        for (const BindingSlot& b : Bindings()) {
            const std::string id = b.name + "." + b.slot;
            GameObject& row = Piece(w, keys, id, {0, ky}, {820, 40}).GetGameObject();
            Label(w, row, "Label", Words(b.name) + " " + SlotText(b.slot), {-200, 0}, {400, 40}, 24, 3, kDim);
            Button& key = MakeButton(w, row, "Key", "", {210, 0}, {360, 38}, 24);
            // The handler outlives the list this loop runs over, so it needs copies of the
            // strings.
            const std::string name = b.name, slot = b.slot;
            // Looks the slot up again at the click, as its key may have changed since the screen
            // was built. Setting m_capturing makes Tick wait for a key, and the refresh puts the
            // prompt on this button.
            OnClick(key, [this, name, slot] {
                for (const BindingSlot& s : Bindings())
                    if (s.name == name && s.slot == slot) m_capturing = s;
                RefreshSettingsScreen();
            });
            focusable.push_back(&key);
            ui.bindings.push_back({name, slot, Engine::Ref<Button>(&key)});
            ky -= 44;
        }
        ui.noteText = Engine::Ref<Text>(&Label(w, p, "Note", "", {0, -400}, {1700, 50}, 28, 4, kFocus));
        Button& reset = MakeButton(w, p, "Reset", "Reset keys to defaults", {-260, -475}, {480, 80}, 32);
        Button& back = MakeButton(w, p, "Back", "Back", {260, -475}, {480, 80}, 32);
        OnClick(reset, [this] { ResetBindings(); });
        OnClick(back, [this] { CloseSettings(); });
        focusable.push_back(&reset);
        focusable.push_back(&back);
        ui.settingsFocus.Set(focusable);
        p.SetActive(false);
        ui.settings = Engine::Ref<GameObject>(&p);
    }

    // The saving mark (bottom right), the message (top), the frame time (top left).
    {
        Text& saving = Label(w, root, "Saving", "Saving\u2026", {0, 0}, {300, 60}, 32, 5, kDim);
        RectTransform& r = saving.GetRectTransform();
        r.SetAnchorMin({1, 0});
        r.SetAnchorMax({1, 0});
        r.SetAnchoredPosition({-190, 60});
        saving.GetGameObject().SetActive(false);
        ui.saving = Engine::Ref<GameObject>(&saving.GetGameObject());

        RectTransform& box = Piece(w, root, "Message", {0, -90}, {1500, 100});
        box.SetAnchorMin({0.5f, 1});
        box.SetAnchorMax({0.5f, 1});
        box.GetGameObject().AddComponent<Engine::Image>().SetColor({0.45f, 0.1f, 0.08f, 0.9f});
        // Lets clicks through to what lies under the box while a message is shown.
        box.GetGameObject().GetComponent<Engine::Image>()->SetRaycastTarget(false);
        ui.messageText = Engine::Ref<Text>(&Label(w, box.GetGameObject(), "Text", "", {0, 0}, {1460, 96}, 28));
        box.GetGameObject().SetActive(false);
        ui.message = Engine::Ref<GameObject>(&box.GetGameObject());

        Text& frame = Label(w, root, "FrameTime", "", {0, 0}, {260, 50}, 28, 3, kDim);
        RectTransform& f = frame.GetRectTransform();
        f.SetAnchorMin({0, 1});
        f.SetAnchorMax({0, 1});
        f.SetAnchoredPosition({150, -40});
        frame.GetGameObject().SetActive(m_settings.showFrameTime);
        ui.frameTime = Engine::Ref<GameObject>(&frame.GetGameObject());
        ui.frameTimeText = Engine::Ref<Text>(&frame);
    }
    // The values, toggles and key buttons were made with empty captions; this fills them in.
    RefreshSettingsScreen();
}

void Shell::RefreshSettingsScreen() {
    if (!m_ui) return;
    for (const Ui::NumberRow& row : m_ui->numbers)
        if (Text* t = row.value.Get()) t->SetText(Engine::Format(row.setting->format, m_settings.*(row.setting->field)));
    for (const Ui::FlagRow& row : m_ui->flags)
        if (Button* b = row.toggle.Get())
            SetCaption(*b, m_settings.*(row.setting->field) ? row.setting->onText : row.setting->offText);
    const std::vector<BindingSlot> slots = Bindings();
    for (const Ui::BindingRow& row : m_ui->bindings) {
        Button* b = row.button.Get();
        if (!b) continue;
        // At most one row is waiting, the one m_capturing names. It shows the prompt in place of
        // its key until the capture ends.
        const bool waiting = m_capturing && m_capturing->name == row.name && m_capturing->slot == row.slot;
        for (const BindingSlot& s : slots)
            if (s.name == row.name && s.slot == row.slot)
                SetCaption(*b, waiting ? std::string("press a key\u2026") : std::string(Engine::KeyName(s.key)));
    }
}

}  // namespace Velkor::Shell
