// The player's settings and key bindings in the game's own project over the shipped content and
// input axes, with a store the test owns.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/di/Container.h"
#include "engine/di/Contexts.h"
#include "engine/input/Input.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/visual/Camera.h"
#include "engine/visual/Screen.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/scenes/SceneWiring.h"
#include "game/entities/Player.h"
#include "game/movement/MovementController.h"
#include "game/movement/TouchControls.h"
#include "game/shell/EndScreen.h"
#include "game/shell/Shell.h"
#include "game/shell/UserSettings.h"
#include "game/ui/SceneChanger.h"
#include "game/ui/SceneLoadProgressView.h"
#include "tests/engine/store/SaveFault.h"
#include "tests/game/ProjectFixture.h"

using namespace Velkor;
using Engine::KeyCode;
using Shell::UserSettings;
namespace fs = std::filesystem;

namespace {

// Gives each test a store file of its own and a project built over it on demand. Start may be
// called again within a test to play a second launch, and Store edits the file between launches.
struct ShellTest : ::testing::Test {
    fs::path path = fs::path(::testing::TempDir()) / ("velkor_shell_" + std::to_string(getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite");
    std::unique_ptr<Testing::Project> project;

    void SetUp() override { Remove(); }
    void TearDown() override {
        // The project goes first, as it holds the store open; its files are removed after that.
        project.reset();
        Remove();
    }
    void Remove() {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
    }
    /// A project over the store as it is now, with the shipped input axes, as a run starts.
    Shell::Shell& Start() {
        // Assigning the new project alone would build it while the old one still had the file
        // open. After this line, references from an earlier Start are dead.
        project.reset();
        project = std::make_unique<Testing::Project>(Testing::Open(path.string()), VELKOR_CONTENT_DIR, [](Engine::World& w) {
            std::string error;
            auto axes = Engine::LoadInputAxes(std::string(VELKOR_CONTENT_DIR) + "/input/InputAxes.json", error);
            // Inside the lambda this returns from the lambda alone: it keeps an unloaded result
            // from being dereferenced below, while Start itself carries on with the failure
            // recorded.
            ASSERT_TRUE(axes) << error;
            w.Module<Engine::Input>().SetAxes(std::move(*axes));
        });
        return project->world.Module<Engine::DI::Contexts>().Project().Resolve<Shell::Shell>();
    }
    void Store(const std::string& key, const std::string& text) {
        // Ends the running project before writing, so it can neither hold the file nor write its
        // own settings over the text. The test has to call Start again afterwards.
        project.reset();
        Engine::PreferenceStore store = Testing::Open(path.string());
        store.SetString(key, text);
        ASSERT_TRUE(store.Save().Ok());
    }
    Engine::Input& Input() { return project->world.Module<Engine::Input>(); }
    /// The project started, `level` loaded and one frame played in it.
    Engine::World& StartIn(const char* level) {
        Start();
        Engine::World& world = project->world;
        world.Module<Engine::SceneWiring>();
        EXPECT_TRUE(world.Module<Engine::SceneManager>().LoadSceneNow(level)->IsDone());
        world.Step(1.0f / 60.0f);
        return world;
    }
    /// One frame of input with `key` going down (and up again).
    void Tap(KeyCode key) {
        // The order is that of a real frame: the frame opens, the key changes, then the axes are
        // worked out from it. The press belongs to this frame, so GetButtonDown has to be asked
        // before the next BeginFrame. The key stays down until Lift.
        Input().BeginFrame();
        Input().PressKey(key);
        Input().UpdateAxes(1.0f / 60.0f);
    }
    void Lift(KeyCode key) {
        Input().BeginFrame();
        Input().ReleaseKey(key);
        Input().UpdateAxes(1.0f / 60.0f);
    }
};

TEST(UserSettings, OutOfRangeValuesAreClampedAndUnusableBindingsDroppedEachWithANote) {
    struct Case {
        const char* text;
        const char* field;  // what the note names
        // A pointer to member, so that one loop can check a different setting in each case.
        float UserSettings::*number;
        float expected;
    } cases[] = {
        {R"({"mouseSensitivity": 9})", "mouseSensitivity", &UserSettings::mouseSensitivity, 5.0f},
        {R"({"stickSensitivity": 0})", "stickSensitivity", &UserSettings::stickSensitivity, 0.1f},
        {R"({"touchSensitivity": -3})", "touchSensitivity", &UserSettings::touchSensitivity, 0.1f},
        {R"({"fieldOfView": 140})", "fieldOfView", &UserSettings::fieldOfView, 100.0f},
        {R"({"fieldOfView": null})", "fieldOfView", &UserSettings::fieldOfView, 60.0f},
        {R"({"masterVolume": 1.5})", "masterVolume", &UserSettings::masterVolume, 1.0f},
        {R"({"ambienceVolume": -0.5})", "ambienceVolume", &UserSettings::ambienceVolume, 0.0f},
    };
    for (const Case& c : cases) {
        UserSettings s;
        std::string error;
        std::vector<std::string> notes;
        ASSERT_TRUE(Shell::ReadUserSettings(c.text, s, error, notes)) << c.text << ": " << error;
        EXPECT_EQ(s.*(c.number), c.expected) << c.text;
        // Settings and notes are fresh for each case, so exactly one note means that the other
        // fields raised none.
        ASSERT_EQ(notes.size(), 1u) << c.text;
        // rfind with position 0 tests for a prefix: the note has to begin with the field's name.
        EXPECT_EQ(notes[0].rfind(c.field, 0), 0u) << notes[0];
    }

    UserSettings s;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(Shell::ReadUserSettings(R"({"bindings": [
        {"name": "KeyboardJump", "slot": "positive", "key": "J"},
        {"name": "KeyboardJump", "slot": "sideways", "key": "K"},
        {"name": "Interact", "slot": "positive", "key": "Banana"},
        {"name": "", "slot": "positive", "key": "L"}], "haptics": false, "unknown": 3})",
                                        s, error, notes));
    // Of four bindings the first survives; a slot that does not exist, an unknown key and an empty
    // name are dropped.
    ASSERT_EQ(s.bindings.size(), 1u);
    EXPECT_EQ(s.bindings[0], (Shell::KeyBinding{"KeyboardJump", "positive", "J"}));
    EXPECT_FALSE(s.haptics);
    // One note for each dropped binding. The unknown member of the text is passed over without a
    // note.
    ASSERT_EQ(notes.size(), 3u);
    // Notes count the list from 0, so bindings/1 is the second entry, the one with the bad slot.
    EXPECT_NE(notes[0].find("bindings/1"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("\"Banana\" is not a key"), std::string::npos) << notes[1];

    // These refuse the whole text instead of mending it: no JSON, JSON that is not an object, and
    // a known field of the wrong type. A null or a number out of range, as in the cases above,
    // costs just that one value.
    for (const char* damaged : {"not json", "[1, 2]", R"({"haptics": "yes"})"}) {
        UserSettings kept;
        kept.fieldOfView = 90;
        EXPECT_FALSE(Shell::ReadUserSettings(damaged, kept, error, notes)) << damaged;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(kept.fieldOfView, 90.0f) << "a refused text changes nothing";
    }
}

TEST_F(ShellTest, InvertedLookAndSensitivityReachTheLookAxesAndTheVolumesAndHapticsFollow) {
    Shell::Shell& shell = Start();
    // Plays one frame with the same mouse movement and stick position each time, so two results
    // differ by the settings alone.
    auto lookY = [this] {
        Input().BeginFrame();
        Input().MoveMouseBy({0.0f, 10.0f});
        Input().SetGamepadAxis(Engine::GamepadAxis::RightY, 1.0f);
        Input().UpdateAxes(1.0f / 60.0f);
        return std::pair(Input().GetAxis("Mouse Y"), Input().GetAxis("RightVertical"));
    };
    const auto [mouse, stick] = lookY();
    ASSERT_GT(mouse, 0.0f);
    ASSERT_GT(stick, 0.0f);

    shell.SetFlag("invertLook", true);
    shell.SetNumber("mouseSensitivity", 2.0f);
    const auto [mouseInverted, stickInverted] = lookY();
    // Inversion gives the sign and the sensitivity of 2 the factor. The stick changes its sign
    // only, since it has a sensitivity of its own.
    EXPECT_FLOAT_EQ(mouseInverted, -2.0f * mouse) << "the mouse moved up, so the view turns down: pitch the other way";
    EXPECT_FLOAT_EQ(stickInverted, -stick);

    shell.SetNumber("masterVolume", 0.3f);
    shell.SetNumber("ambienceVolume", 7.0f);  // clamped to its range
    Engine::Audio& audio = project->world.Module<Engine::Audio>();
    EXPECT_FLOAT_EQ(audio.ListenerGain(), 0.3f);
    EXPECT_FLOAT_EQ(audio.GroupVolume(Engine::AudioGroup::Ambience), 1.0f);
    EXPECT_EQ(shell.Settings().ambienceVolume, 1.0f);

    // Pulses go in through the project's service and are read at the recorder behind it, so the
    // setting between the two is what is tested.
    Engine::IHaptics& haptics = project->world.Module<Engine::DI::Contexts>().Project().Resolve<Engine::IHaptics>();
    shell.SetFlag("haptics", false);
    haptics.Play(Engine::HapticImpact::Heavy);
    EXPECT_TRUE(project->haptics.Played().empty()) << "haptics off: the device is sent nothing";
    shell.SetFlag("haptics", true);
    haptics.Play(Engine::HapticImpact::Heavy);
    // Exactly one: the pulse played while haptics were off was dropped, not saved up for later.
    EXPECT_EQ(project->haptics.Played().size(), 1u);
    // A setting is addressed by name, and an unknown name throws, so a misspelt one cannot pass
    // unnoticed.
    EXPECT_THROW(shell.SetNumber("loudness", 1.0f), std::invalid_argument);
}

TEST_F(ShellTest, ARebindMovesTheKeySwapsWithTheSlotThatHadItAndResetRestoresTheFile) {
    Shell::Shell& shell = Start();
    // The returned text tells the player about a swap; it is empty here because no other slot had
    // J.
    EXPECT_EQ(shell.Rebind("KeyboardJump", "positive", KeyCode::J), "");
    Tap(KeyCode::J);
    EXPECT_TRUE(Input().GetButtonDown("KeyboardJump"));
    Lift(KeyCode::J);
    Tap(KeyCode::Space);
    EXPECT_FALSE(Input().GetButtonDown("KeyboardJump")) << "Space no longer jumps";
    Lift(KeyCode::Space);

    // E is Interact's: it comes to jump, and Interact takes J, jump's key before.
    const std::string note = shell.Rebind("KeyboardJump", "positive", KeyCode::E);
    // The keys so far: jump went from Space to J and now to E, and Interact, which had E, receives
    // J. Space is left without an action.
    EXPECT_NE(note.find("E was on Interact +, which now has J"), std::string::npos) << note;
    Tap(KeyCode::E);
    EXPECT_TRUE(Input().GetButtonDown("KeyboardJump"));
    EXPECT_FALSE(Input().GetButtonDown("Interact"));
    Lift(KeyCode::E);
    Tap(KeyCode::J);
    EXPECT_TRUE(Input().GetButtonDown("Interact")) << "both actions stay bound";

    // Stored as the slots that differ from the file, and applied over it at the next start.
    shell.SaveSettings();
    // A second launch over the same file. It destroys the first project, so `shell` must not be
    // used from here on.
    Shell::Shell& again = Start();
    Tap(KeyCode::E);
    EXPECT_TRUE(Input().GetButtonDown("KeyboardJump"));
    again.ResetBindings();
    EXPECT_TRUE(again.Settings().bindings.empty());
    // Each slot knows the key the file gave it, so the reset can be checked without naming keys
    // here.
    for (const Shell::Shell::BindingSlot& slot : again.Bindings()) EXPECT_EQ(slot.key, slot.shipped) << slot.name;
    Lift(KeyCode::E);
    Tap(KeyCode::Space);
    EXPECT_TRUE(Input().GetButtonDown("KeyboardJump"));
}

TEST_F(ShellTest, StoredSettingsAreClampedAndReportedAndADamagedRecordIsKeptAside) {
    Store(Shell::Shell::SettingsKey, R"({"fieldOfView": 30, "invertLook": true})");
    {
        // The capture has to exist before Start, since the settings are read and reported while
        // the project starts.
        Engine::LogCapture log;
        Shell::Shell& shell = Start();
        EXPECT_EQ(shell.Settings().fieldOfView, 60.0f);
        EXPECT_TRUE(shell.Settings().invertLook);
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Settings: fieldOfView: 30 is outside [60, 100], using 60"));
    }
    // Valid up to the point where it breaks off, as a damaged record might be.
    Store(Shell::Shell::SettingsKey, "{\"haptics\": ");
    {
        Engine::LogCapture log;
        Shell::Shell& shell = Start();
        EXPECT_TRUE(shell.Settings().haptics);
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Settings.damaged"));
        // After the save the two keys part: the unreadable text stays under Settings.damaged, and
        // the usual key holds plain defaults that the next start can read.
        shell.SaveSettings();
        EXPECT_EQ(project->store.GetString("Settings.damaged"), "{\"haptics\": ");
        EXPECT_EQ(project->store.GetString(Shell::Shell::SettingsKey), Shell::WriteUserSettings(UserSettings{}));
    }
}

}  // namespace

namespace {

TEST_F(ShellTest, ASaveShowsTheSavingMarkForASecondAndAFailedOneSaysWhyAndTheGameGoesOn) {
    Shell::Shell& shell = Start();
    Engine::GameObject& saving = shell.Root()->GetTransform().Find("Saving")->GetGameObject();
    Engine::GameObject& message = shell.Root()->GetTransform().Find("Message")->GetGameObject();
    Engine::World& world = project->world;
    EXPECT_FALSE(saving.ActiveSelf());
    project->store.SetString("PlayerLeveling", "{}");
    ASSERT_TRUE(project->store.Save().Ok());
    // The mark is up as soon as Save returns, before any frame has been played.
    EXPECT_TRUE(saving.ActiveSelf());
    world.GetTime().SetTimeScale(0.0f);  // a second of the player's time, paused or not
    // 55 frames are about 0.92 seconds and the 10 after them make about 1.08, so the two checks
    // stand on either side of one second.
    for (int i = 0; i < 55; ++i) world.Step(1.0f / 60.0f);
    EXPECT_TRUE(saving.ActiveSelf());
    for (int i = 0; i < 10; ++i) world.Step(1.0f / 60.0f);
    EXPECT_FALSE(saving.ActiveSelf());

    // Files may not grow now, so the commit fails; the store keeps the changes for the next save.
    Engine::LogCapture log;
    // 200 values of 4096 characters, about 800 KB, so that the commit cannot fit into the space
    // the files already have.
    for (int i = 0; i < 200; ++i) project->store.SetString("bulk" + std::to_string(i), std::string(4096, 'b'));
    const Engine::PreferenceSave failed = Engine::Testing::SaveWithFilesCapped(project->store);
    ASSERT_FALSE(failed.Ok());
    EXPECT_FALSE(saving.ActiveSelf()) << "nothing was saved";
    ASSERT_TRUE(message.ActiveSelf());
    const std::string text = message.GetTransform().Find("Text")->GetGameObject().GetComponent<Engine::Text>()->GetText();
    // Just the beginning is compared: the store's own error has to follow the message, and more
    // text may come after it.
    EXPECT_EQ(text.rfind("Progress could not be saved: " + failed.error, 0), 0u) << text;
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Progress could not be saved"));
    EXPECT_TRUE(project->store.HasUnsavedChanges());
    // A frame passes between the failure and the next attempt, to show that the game runs on.
    world.Step(1.0f / 60.0f);
    EXPECT_TRUE(project->store.Save().Ok()) << "the next save writes what the failed one kept";
}

}  // namespace

namespace {

TEST_F(ShellTest, TheTouchLayoutMirrorsTheHudsControlsAndTheSwipeTakesTheTouchLookChoices) {
    Shell::Shell& shell = Start();
    Engine::World& world = project->world;
    Engine::GameObject* hudTemplate = world.Module<Engine::ContentLibrary>().LoadTemplate("templates/HUD.json");
    ASSERT_NE(hudTemplate, nullptr);
    // The HUD's touch controls on a canvas of their own (the HUD itself wants a player).
    Engine::GameObject& camera = world.CreateObject("Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<Engine::Camera>();
    Engine::GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Engine::RectTransform>();
    canvas.AddComponent<Engine::Canvas>();
    Engine::Transform& controls =
        world.Instantiate(hudTemplate->GetTransform().Find("TouchControls")->GetGameObject(), &canvas.GetTransform()).GetTransform();
    // Looks the control up on each call, so the checks read its present layout.
    auto rectOf = [&controls](const char* name) { return Engine::RectTransform::Of(controls.Find(name)->GetGameObject()); };
    // Copies taken before any change; the last checks of the layout compare against them for an
    // exact return.
    const Engine::Vector2 stickMin = rectOf("Joystick Area")->AnchorMin(), stickMax = rectOf("Joystick Area")->AnchorMax();
    const Engine::Vector2 jumpAt = rectOf("Jump")->AnchoredPosition();

    shell.SetFlag("leftHanded", true);
    // Mirroring swaps the two edges: the new left anchor is 1 minus the old right one. An area
    // from 0 to 0.4 would come to lie from 0.6 to 1.
    EXPECT_FLOAT_EQ(rectOf("Joystick Area")->AnchorMin().x, 1.0f - stickMax.x) << "the joystick goes right";
    EXPECT_FLOAT_EQ(rectOf("Joystick Area")->AnchorMax().x, 1.0f - stickMin.x);
    EXPECT_FLOAT_EQ(rectOf("Jump")->AnchoredPosition().x, -jumpAt.x) << "the buttons go left";
    shell.SetFlag("leftHanded", true);  // unchanged: not mirrored back
    EXPECT_FLOAT_EQ(rectOf("Jump")->AnchoredPosition().x, -jumpAt.x);
    shell.SetFlag("leftHanded", false);
    EXPECT_EQ(rectOf("Joystick Area")->AnchorMin(), stickMin);
    EXPECT_EQ(rectOf("Jump")->AnchoredPosition(), jumpAt);

    // The same drag on the look area, before and after: twice as far, and the other way up.
    auto* look = controls.Find("Look Area")->GetGameObject().GetComponent<UI::SwipeLook>();
    ASSERT_NE(look, nullptr);
    controls.GetGameObject().SetActive(true);  // shown on a phone
    world.Step(1.0f / 60.0f);
    Engine::Vector2 raised{0.0f};
    // The listener writes to `raised` by reference. The connection is declared after it, so it is
    // cut before the variable goes.
    const Engine::ScopedConnection heard = look->OnValueChanged.SubscribeScoped([&raised](Engine::Vector2 v) { raised = v; });
    const auto& screen = world.Module<Engine::Screen>();
    const Engine::Vector2 at(0.75f * static_cast<float>(screen.Width()), 0.5f * static_cast<float>(screen.Height()));
    // Presses, moves by (20, 30) and releases. The value is read before the release, so anything
    // that the release raises does not replace it.
    const auto drag = [&] {
        look->PointerDown({3, at, {0.0f, 0.0f}, at});
        look->PointerMove({3, at + Engine::Vector2(20.0f, 30.0f), {20.0f, 30.0f}, at});
        const Engine::Vector2 value = raised;
        look->PointerUp({3, at + Engine::Vector2(20.0f, 30.0f), {0.0f, 0.0f}, at});
        return value;
    };
    const Engine::Vector2 before = drag();
    ASSERT_LT(before.y, 0.0f) << "dragging up looks up";
    shell.SetNumber("touchSensitivity", 2.0f);
    shell.SetFlag("invertLook", true);
    const Engine::Vector2 after = drag();
    // The sensitivity doubles both directions, while the inversion turns the vertical one alone.
    EXPECT_FLOAT_EQ(after.x, 2.0f * before.x);
    EXPECT_FLOAT_EQ(after.y, -2.0f * before.y);
}

}  // namespace

namespace {

TEST_F(ShellTest, ThePauseGivesBackTimeAndControlAsTheyWereSoADeadPlayerStaysWithoutControl) {
    Shell::Shell& shell = Start();
    Engine::World& world = project->world;
    world.Module<Engine::SceneWiring>();
    ASSERT_TRUE(world.Module<Engine::SceneManager>().LoadSceneNow("levels/TrainingYard.json")->IsDone());
    world.Step(1.0f / 60.0f);
    auto* player = world.FindObjectOfType<EntitySystem::Player>();
    ASSERT_NE(player, nullptr);
    Movement::MovementController& controller = *player->MovementController();
    // A scale other than 1, so that a pause which simply set time back to 1 on closing would fail.
    world.GetTime().SetTimeScale(0.5f);

    // The living player comes first, because nothing in the loop gives control back once it has
    // been taken from him.
    for (const bool alive : {true, false}) {
        if (!alive) player->DisableControl();  // as a death leaves him
        shell.OpenPause();
        ASSERT_TRUE(shell.IsOpen(Shell::Shell::Screen::Pause));
        EXPECT_EQ(world.GetTime().TimeScale(), 0.0f);
        EXPECT_FALSE(controller.Enabled());
        world.Step(1.0f / 60.0f);
        shell.ClosePause();
        EXPECT_EQ(world.GetTime().TimeScale(), 0.5f);
        // Control returns to the living player; for the dead one the pause found it off and leaves
        // it off.
        EXPECT_EQ(controller.Enabled(), alive);
    }
    EXPECT_FALSE(project->store.HasKey("PlayerLeveling")) << "the player's pause is not the application's: nothing saved";
}

}  // namespace

namespace {

TEST_F(ShellTest, TheRooftopsEndScreenTakesControlAwayFreesTheCursorAndLeavesForTheTitle) {
    Engine::World& world = StartIn("levels/Rooftops.json");
    auto* player = world.FindObjectOfType<EntitySystem::Player>();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->MovementController()->Enabled());
    // Set as during play, so that the checks below can only pass if the screen itself frees the
    // cursor and shows it.
    Input().SetCursorLockState(Engine::CursorLockMode::Locked);
    Input().SetCursorVisible(false);

    // The argument makes the search include inactive objects; the screen is hidden until it is
    // needed.
    auto* end = world.FindObjectOfType<Shell::EndScreen>(true);
    ASSERT_NE(end, nullptr);
    Engine::GameObject* screen = &end->GetGameObject();
    ASSERT_FALSE(screen->ActiveSelf()) << "authored hidden: the last quest shows it";
    // Switching the object on is all it takes: control and cursor change within this call, without
    // a frame.
    screen->SetActive(true);
    EXPECT_FALSE(player->MovementController()->Enabled());
    EXPECT_EQ(Input().CursorLockState(), Engine::CursorLockMode::None);
    EXPECT_TRUE(Input().CursorVisible());

    end->QuitToTitle();
    // The title is checked after a frame has been played; it is the scene with build index 0.
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(world.ActiveScene().BuildIndex(), 0);
}

TEST(LoadingScreen, NamesTheLevelByItsFileNameWithItsWordsApart) {
    // Folders and the extension go, and `_` and `-` become spaces. A capital after a small letter
    // or a digit starts a new word, while a digit after a letter does not: Level2Boss becomes
    // "Level2 Boss".
    const std::pair<const char*, const char*> cases[] = {{"levels/TrainingYard.json", "Training Yard"},
                                                         {"levels/tests/Road.json", "Road"},
                                                         {"levels/first.json", "first"},
                                                         {"levels/old_mill-2.json", "old mill 2"},
                                                         {"Level2Boss", "Level2 Boss"}};
    for (const auto& [path, name] : cases) EXPECT_EQ(SceneLoadProgressView::LevelNameOf(path), name) << path;
}

TEST_F(ShellTest, TheLoadingScreenShowsTheNameOfTheLevelItLoads) {
    StartIn("levels/TrainingYard.json");
    SceneChanger::ChangeScene("levels/tests/Road.json");
    // Read right after ChangeScene, with no frame between: the screen must already be up and carry
    // the name of the level to come, not of the yard being left.
    SceneLoadProgressView* view = SceneLoadProgressView::Instance;
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsShown());
    ASSERT_TRUE(view->_levelNameLabel);
    EXPECT_EQ(view->_levelNameLabel->GetText(), "Road");
}

}  // namespace
