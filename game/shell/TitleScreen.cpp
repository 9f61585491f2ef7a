/*
 * Decides at start-up between loading the first level and showing the title menu, which it builds
 * in code on its own object. Start asks the Shell whether to show the title; if so, Build creates
 * the canvas, the texts and the buttons. Each button's click goes straight to a Shell method, and
 * the finished list is handed to the Shell for keys and the pad.
 */
#include "game/shell/TitleScreen.h"

#include "engine/content/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/Shell.h"

namespace Velkor::Shell {
namespace {
const auto kRegistered = Engine::RegisterType<TitleScreen>();
}

void TitleScreen::Start() {
    if (!_shell) throw Engine::InvalidOperation("TitleScreen on " + GetGameObject().Name() + " has no shell");
    // ShowTitle uses up its one-time skip when it answers false, so ask it just once per start.
    if (!_shell->ShowTitle()) {
        // A failure is logged and traced by the scene manager; the boot scene stays meanwhile.
        GetWorld().Module<Engine::SceneManager>().LoadScene(NextBuildIndex);
        return;
    }
    Build();
}

void TitleScreen::Build() {
    Engine::World& w = GetWorld();
    Engine::GameObject& root = GetGameObject();
    if (!root.GetComponent<Engine::RectTransform>()) root.AddComponent<Engine::RectTransform>();
    // Below the shell's sort order of 200, so its settings and confirm screens draw over the
    // title.
    root.AddComponent<Engine::Canvas>().SetSortOrder(10);
    auto piece = [&w](Engine::GameObject& parent, const std::string& name, Engine::Vector2 at, Engine::Vector2 size) -> Engine::GameObject& {
        Engine::GameObject& object = w.CreateObject(name, &parent.GetTransform());
        auto& rect = object.AddComponent<Engine::RectTransform>();
        rect.SetAnchoredPosition(at);
        rect.SetSizeDelta(size);
        return object;
    };
    auto text = [](Engine::GameObject& object, const std::string& value, float size, bool bold, Engine::Color color) {
        auto& t = object.AddComponent<Engine::Text>();
        t.SetText(value);
        t.SetFontSize(size);
        t.SetBold(bold);
        t.SetColor(color);
    };
    // Anchors from 0 to 1 with a zero size delta stretch the backdrop over the whole root,
    // whatever its size.
    Engine::GameObject& backdrop = piece(root, "Backdrop", {0, 0}, {0, 0});
    auto* rect = backdrop.GetComponent<Engine::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    backdrop.AddComponent<Engine::Image>().SetColor({0.06f, 0.07f, 0.06f, 1});
    text(piece(root, "Name", {0, 300}, {1400, 180}), "VELKOR", 150, true, {0.86f, 0.52f, 0.18f, 1});
    text(piece(root, "Tagline", {0, 190}, {1400, 60}), "Survive the dead. Find the way out.", 36, false, {0.7f, 0.7f, 0.68f, 1});

    // Read once here: the menu keeps its set of buttons until it is built again.
    const bool progress = _shell->HasProgress();
    struct Item {
        const char* name;
        const char* caption;
        bool shown;
    };
    const Item items[] = {{"Continue", "Continue", progress}, {"NewGame", "New game", true}, {"Settings", "Settings", true}, {"Quit", "Quit", true}};
    std::vector<Engine::Button*> buttons;
    // Only shown items take a row, 96 high with a gap of 28. With progress the four sit at 60,
    // -64, -188 and -312; without it, New game moves up to 60 and Quit ends at -188.
    float y = 60;
    for (const Item& item : items) {
        if (!item.shown) continue;
        Engine::GameObject& b = piece(root, item.name, {0, y}, {560, 96});
        b.AddComponent<Engine::Image>().SetColor({0.2f, 0.21f, 0.25f, 1});
        b.GetComponent<Engine::Image>()->SetCornerRadius(10);
        auto& button = b.AddComponent<Engine::Button>();
        text(piece(b, "Caption", {0, 0}, {560, 96}), item.caption, 40, false, {0.92f, 0.9f, 0.86f, 1});
        buttons.push_back(&button);
        y -= 124;
    }
    Shell* shell = _shell;
    // Matched by object name, so a name changed in the items table must change here too, or that
    // button does nothing when pressed.
    for (Engine::Button* b : buttons) {
        const std::string& name = b->GetGameObject().Name();
        if (name == "Continue") b->OnClick.AddListener([shell] { shell->Continue(); });
        if (name == "NewGame") b->OnClick.AddListener([shell] { shell->RequestNewGame(); });
        if (name == "Settings") b->OnClick.AddListener([shell] { shell->OpenSettings(); });
        if (name == "Quit") b->OnClick.AddListener([shell] { shell->Quit(); });
    }
    _shell->SetTitleMenu(buttons);
}

}  // namespace Velkor::Shell
