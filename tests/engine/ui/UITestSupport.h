/*
 * Supplies the two pieces the UI tests are built on: a fixture with a ready canvas, and a content
 * folder on disk. Tests of drawing and input derive from the fixture and place rectangles in
 * canvas units, then convert to pixels to press them; tests of loading write files into the folder
 * and point the content library at it.
 */
#pragma once
// A small world with a screen canvas, and helpers that build UI objects and press fingers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/visual/Screen.h"

namespace UITests {

using namespace Engine;

// The references and pointers lead into the world, which owns the objects, so the world has to be
// declared first.
struct UIWorld : ::testing::Test {
    World world;
    Input& input = world.Module<Input>();
    UISystem& ui = world.Module<UISystem>();
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    UIWorld() {
        world.Module<Screen>().SetSize(1280, 720);
        canvasObject = &world.CreateObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = &canvasObject->AddComponent<Canvas>();
    }

    /// A rectangle under `parent` (the canvas by default), anchored at its centre.
    RectTransform& Rect(const std::string& name, Vector2 position, Vector2 size, GameObject* parent = nullptr) {
        GameObject& go = world.CreateObject(name, &(parent ? *parent : *canvasObject).GetTransform());
        RectTransform& rect = go.AddComponent<RectTransform>();
        rect.SetAnchoredPosition(position);
        // Both anchors sit at one point, so the size delta is the size itself.
        rect.SetSizeDelta(size);
        return rect;
    }
    Button& MakeButton(const std::string& name, Vector2 position, Vector2 size, GameObject* parent = nullptr) {
        GameObject& go = Rect(name, position, size, parent).GetGameObject();
        go.AddComponent<Image>();
        return go.AddComponent<Button>();
    }
    /// Screen pixels of a canvas point (canvas units from the screen centre).
    Vector2 Pixel(Vector2 canvasUnits) const {
        const float k = canvas->ScaleFactor();
        // Half of the 1280 × 720 set in the constructor is written out here, so the result holds
        // for that size alone. With a scale of 2/3, canvas point (300, 0) is pixel (840, 360).
        return Vector2(640.0f, 360.0f) + canvasUnits * k;
    }
    void Down(int finger, Vector2 pixel) { input.FingerDown(finger, pixel); }
    void Move(int finger, Vector2 pixel) { input.FingerMove(finger, pixel); }
    void Up(int finger, Vector2 pixel) { input.FingerUp(finger, pixel); }
};

/// A content folder of its own, removed afterwards.
class TempContent {
public:
    TempContent() {
        // The object's address keeps folders that exist at the same time apart within one run.
        m_root = std::filesystem::temp_directory_path() /
                 ("velkor-ui-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(m_root);
    }
    ~TempContent() { std::filesystem::remove_all(m_root); }
    const std::filesystem::path& Root() const { return m_root; }
    // Parent folders are created first because a file stream does not make them. An existing file
    // is replaced, and the temporary stream closes at the end of the statement, so the text can be
    // read back at once.
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories((m_root / path).parent_path());
        std::ofstream(m_root / path) << text;
    }

private:
    std::filesystem::path m_root;
};

}  // namespace UITests
