/*
 * Drives the Input module with made-up keys, sticks, mouse moves and fingers, and checks what it
 * reports as axes, buttons, touches and pointer events. The fixture owns a World and loads the
 * shipped axes file, so the expected numbers depend on that file as well as on the code. Its Frame
 * helper plays one input frame in a fixed order, and the tests read the results between frames.
 * Later tests send SDL events through SdlInputTranslator into the same module, and the last one
 * feeds broken JSON to the axes parser.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/trace/Trace.h"

using namespace Engine;

namespace {

// At 60 frames a second, an axis with sensitivity 3 moves 3 / 60 = 0.05 per frame and needs 20
// frames to go from 0 to 1.
constexpr float kDt = 1.0f / 60.0f;

// Reads the real content file. A load error is recorded as a non-fatal failure and an empty list
// comes back, so the test carries on and its axis lookups then fail as unknown names.
std::vector<InputAxis> ShippedAxes() {
    std::string error;
    auto axes = LoadInputAxes(std::string(VELKOR_CONTENT_DIR) + "/input/InputAxes.json", error);
    EXPECT_TRUE(axes) << error;
    return axes ? *axes : std::vector<InputAxis>{};
}

// Input driven by hand, one frame at a time, outside a world frame.
struct InputTest : ::testing::Test {
    World world;
    // Refers to the module inside world, so world must stay declared before it.
    Input& input = world.Module<Input>();
    InputTest() { input.SetAxes(ShippedAxes()); }
    // BeginFrame comes first because it ends the previous frame's edges; after the feed it would
    // wipe the new ones. Gathered moves are sent once the feed is done, and the axes are updated
    // last so that they see this frame's keys. An empty feed is skipped, since calling an empty
    // std::function throws.
    void Frame(const std::function<void()>& feed = {}) {
        input.BeginFrame();
        if (feed) feed();
        input.FlushPointerMoves();
        input.UpdateAxes(kDt);
    }
};

TEST_F(InputTest, ShippedAxesHaveTheConventionalSigns) {
    // The raw stick Y is negative when pushed up. Vertical has to turn that round, -1 giving a
    // positive value, while RightVertical keeps the raw sign and is positive when the stick is
    // pulled down.
    struct Case {
        const char* what;
        std::function<void(Input&)> feed;
        const char* axis;
        float sign;
    } cases[] = {
        {"W", [](Input& i) { i.PressKey(KeyCode::W); }, "Vertical", +1},
        {"S", [](Input& i) { i.PressKey(KeyCode::S); }, "Vertical", -1},
        {"D", [](Input& i) { i.PressKey(KeyCode::D); }, "Horizontal", +1},
        {"left arrow", [](Input& i) { i.PressKey(KeyCode::LeftArrow); }, "Horizontal", -1},
        {"left stick pushed up", [](Input& i) { i.SetGamepadAxis(GamepadAxis::LeftY, -1); }, "Vertical", +1},
        {"left stick right", [](Input& i) { i.SetGamepadAxis(GamepadAxis::LeftX, 1); }, "Horizontal", +1},
        {"mouse right",
         [](Input& i) {
             i.MoveMouseBy({10, 0});
         },
         "Mouse X", +1},
        {"mouse up",
         [](Input& i) {
             i.MoveMouseBy({0, 10});
         },
         "Mouse Y", +1},
        {"right stick right", [](Input& i) { i.SetGamepadAxis(GamepadAxis::RightX, 1); }, "RightHorizontal", +1},
        {"right stick pulled down", [](Input& i) { i.SetGamepadAxis(GamepadAxis::RightY, 1); }, "RightVertical", +1},
    };
    // Each row gets its own World, so a key or stick held by one row can't add to the next.
    // FlushPointerMoves is left out: the mouse axes must not depend on pointer events having been
    // sent.
    for (const Case& c : cases) {
        World fresh;
        Input& in = fresh.Module<Input>();
        in.SetAxes(ShippedAxes());
        in.BeginFrame();
        c.feed(in);
        in.UpdateAxes(kDt);
        // Multiplying by the expected sign makes a correct value positive: -0.05 * -1 = 0.05. An
        // axis that stayed at 0 fails too.
        EXPECT_GT(in.GetAxis(c.axis) * c.sign, 0.0f) << c.what << " on " << c.axis;
        EXPECT_GT(in.GetAxisRaw(c.axis) * c.sign, 0.0f) << c.what << " on " << c.axis;
    }
}

TEST_F(InputTest, KeyAxesWalkTowardsTheHeldDirectionSnapAcrossAndFallBack) {
    Frame([&] { input.PressKey(KeyCode::D); });
    EXPECT_NEAR(input.GetAxis("Horizontal"), 3.0f * kDt, 1e-6f);  // sensitivity 3 per second
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    // The axis stands at 0.05, and 30 more steps of 0.05 would take it to 1.55, so exact equality
    // with 1 also checks the clamp.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);
    // The opposite key starts from zero rather than walking back through it.
    Frame([&] {
        input.ReleaseKey(KeyCode::D);
        input.PressKey(KeyCode::A);
    });
    // Coming from +1, the value snaps to 0 and takes one step to -0.05. Without the snap it would
    // be 1 - 0.05 = 0.95.
    EXPECT_NEAR(input.GetAxis("Horizontal"), -3.0f * kDt, 1e-6f);
    Frame([&] { input.ReleaseKey(KeyCode::A); });
    // One frame is enough to fall back from -0.05, and the fall must stop exactly at 0 instead of
    // overshooting.
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, StickDeadZoneIsRescaledAndTheStrongestEntryOfANameWins) {
    // The numbers follow from a dead zone of 0.19: (0.595 - 0.19) / (1 - 0.19) = 0.405 / 0.81 =
    // 0.5, negated because the axis is inverted. Rescaling lets the value grow from 0 at the edge
    // of the zone instead of jumping to 0.19.
    struct Case {
        float stick;
        float axis;
    } cases[] = {{0.1f, 0.0f}, {-0.19f, 0.0f}, {0.595f, -0.5f}, {1.0f, -1.0f}, {-1.0f, 1.0f}};
    // The rows share one Input, and the last goes from -1 to +1 in a single frame, so stick values
    // must be taken as they are and not smoothed like keys.
    for (const Case& c : cases) {
        Frame([&] { input.SetGamepadAxis(GamepadAxis::LeftY, c.stick); });
        EXPECT_NEAR(input.GetAxis("Vertical"), c.axis, 1e-5f) << c.stick;
    }
    // Key and stick on one name: the larger magnitude is the value.
    Frame([&] {
        input.SetGamepadAxis(GamepadAxis::LeftY, -0.595f);
        input.PressKey(KeyCode::S);
    });
    // After one frame the key has only walked to -0.05, so the stick's 0.5 wins. The raw value is
    // chosen separately: there the key counts as a full -1 and beats the stick.
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.5f, 1e-5f);
    EXPECT_EQ(input.GetAxisRaw("Vertical"), -1.0f);
}

TEST_F(InputTest, KeysAndButtonsHaveDownAndUpEdgesForOneFrameOnly) {
    Frame([&] { input.PressKey(KeyCode::Space); });
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.GetButton("Jump"));
    // A frame without events clears the down edge but leaves the key held.
    Frame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.GetKey(KeyCode::Space));
    Frame([&] { input.ReleaseKey(KeyCode::Space); });
    EXPECT_TRUE(input.GetButtonUp("Jump"));
    EXPECT_FALSE(input.GetButton("Jump"));
    // A tap inside one frame is both a press and a release.
    Frame([&] {
        input.PressKey(KeyCode::GamepadEast);
        input.ReleaseKey(KeyCode::GamepadEast);
    });
    // Both edges must be kept as they happen. Comparing the held state at the start and end of the
    // frame would see no change and miss the tap.
    EXPECT_TRUE(input.GetButtonDown("Crouch"));
    EXPECT_TRUE(input.GetButtonUp("Crouch"));
    EXPECT_FALSE(input.GetButton("Crouch"));
}

TEST_F(InputTest, UnknownAxesAreErrorsThatNameThem) {
    // The message is checked as well as the type: it must hold the misspelt name in quotes, so
    // that a typo in game code can be found from the error.
    try {
        (void)input.GetAxis("Horizontel");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("\"Horizontel\""), std::string::npos);
    }
    EXPECT_THROW((void)input.GetButtonDown("Fire"), std::invalid_argument);
    EXPECT_THROW(input.SetAxisOverride("Fire", 1.0f), std::invalid_argument);
}

TEST_F(InputTest, PointerEventsArriveInOrderWithMovesGatheredPerFrameAndFinger) {
    std::vector<std::string> log;
    // The returned subscriber copies kind, because the parameter is gone by the time an event
    // arrives, but refers to log, which must outlive the subscriptions below. Positions are cut to
    // whole numbers so that the lines compare exactly.
    auto record = [&log](const char* kind) {
        return [&log, kind](const PointerEvent& e) {
            log.push_back(std::string(kind) + " " + std::to_string(e.pointerId) + " at " +
                          std::to_string(int(e.position.x)) + "," + std::to_string(int(e.position.y)) + " d " +
                          std::to_string(int(e.delta.x)) + "," + std::to_string(int(e.delta.y)) + " from " +
                          std::to_string(int(e.pressPosition.x)));
        };
    };
    auto down = input.OnPointerDown.SubscribeScoped(record("down"));
    auto move = input.OnPointerMove.SubscribeScoped(record("move"));
    auto up = input.OnPointerUp.SubscribeScoped(record("up"));

    // Finger 0's second gathered move starts at 105,100, where its first was sent: 5,20 plus 40,0
    // gives 45,20. Finger 1 moved first after its down, so its move goes out ahead of that one.
    Frame([&] {
        input.FingerDown(0, {100, 100});
        input.FingerMove(0, {105, 100});
        input.FingerDown(1, {900, 300});  // the move so far goes out before this down
        input.FingerMove(1, {880, 300});
        input.FingerMove(0, {110, 120});
        input.FingerMove(0, {150, 120});
        EXPECT_EQ(input.GetTouch(0).position, Vector2(150, 120));  // touches follow at once
    });
    EXPECT_EQ(input.TouchCount(), 2);
    // The finger also moved in this frame, but Began takes precedence until the next one.
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    // The up carries the last stretch itself, from 150,120 to 160,100, so its delta is 10,-20 and
    // no separate move is sent.
    Frame([&] { input.FingerUp(0, {160, 100}); });
    // A lifted finger stays listed for the rest of its frame so that its end can be read; the next
    // BeginFrame drops it and finger 1 slides down to index 0.
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Stationary);
    EXPECT_FALSE(input.FingerMove(0, {0, 0}));  // lifted: ignored, no event
    EXPECT_EQ(input.FreeFingerId(), 0);         // the number is free again

    // One move per finger and frame, the deltas summed, in the order of the first moves.
    const std::vector<std::string> expected{"down 0 at 100,100 d 0,0 from 100",   "move 0 at 105,100 d 5,0 from 100",
                                            "down 1 at 900,300 d 0,0 from 900",   "move 1 at 880,300 d -20,0 from 900",
                                            "move 0 at 150,120 d 45,20 from 100", "up 0 at 160,100 d 10,-20 from 100"};
    EXPECT_EQ(log, expected);
    Frame();
    EXPECT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 1);
}

TEST_F(InputTest, TheMouseActsAsAFingerWhenAsked) {
    std::vector<std::string> log;
    auto down = input.OnPointerDown.SubscribeScoped([&log](const PointerEvent& e) { log.push_back("down" + std::to_string(e.pointerId)); });
    auto move = input.OnPointerMove.SubscribeScoped([&log](const PointerEvent& e) {
        log.push_back("move" + std::to_string(e.pointerId) + " " + std::to_string(int(e.delta.x)));
    });
    auto up = input.OnPointerUp.SubscribeScoped([&log](const PointerEvent& e) { log.push_back("up" + std::to_string(e.pointerId)); });
    input.SetMouseActsAsFinger(true);
    // Finger 0 is already taken, so the mouse press becomes finger 1. The mouse is placed first so
    // that the finger goes down at 10,10.
    Frame([&] {
        input.FingerDown(0, {500, 500});
        input.SetMousePosition({10, 10});
        input.PressKey(KeyCode::Mouse0);  // the smallest free number
    });
    // The two calls give one move with the finger's net travel, 20 - 10 = 10. Adding the relative
    // 3 on top would give 13.
    Frame([&] {
        input.MoveMouseBy({3, 0});
        input.MoveMouseTo({20, 10});
    });
    Frame([&] { input.ReleaseKey(KeyCode::Mouse0); });
    Frame([&] { input.MoveMouseTo({40, 10}); });  // released: no finger
    EXPECT_EQ(log, (std::vector<std::string>{"down0", "down1", "move1 10", "up1"}));
}

TEST_F(InputTest, LiftingAllFingersSendsAnUpForEachWhereItIs) {
    std::ostringstream trace;
    world.Module<Trace>().SetOutput(&trace);
    std::vector<std::string> log;
    auto up = input.OnPointerUp.SubscribeScoped([&log](const PointerEvent& e) {
        log.push_back(std::to_string(e.pointerId) + "@" + std::to_string(int(e.position.x)));
    });
    Frame([&] {
        input.FingerDown(0, {10, 0});
        input.FingerDown(1, {20, 0});
        input.FingerMove(1, {25, 0});
        input.LiftAllFingers("pause");
    });
    // Finger 1 is reported at 25, not at 20 where it went down, so a move made earlier in the same
    // frame counts.
    EXPECT_EQ(log, (std::vector<std::string>{"0@10", "1@25"}));
    EXPECT_FALSE(input.FingerMove(1, {30, 0}));  // unknown after the lift
    // The match is on raw text, so the order of the fields in the trace line matters too.
    EXPECT_NE(trace.str().find(R"("kind":"input.lifted","fingers":[0,1],"reason":"pause")"), std::string::npos)
        << trace.str();
    input.LiftAllFingers("focus");  // nothing down: nothing written
    EXPECT_EQ(trace.str().find("focus"), std::string::npos);
    // The stream is local to this test while world lives on until the fixture is destroyed, so the
    // trace must let go of it here.
    world.Module<Trace>().SetOutput(nullptr);
}

// ---- SDL translation ----------------------------------------------------------------------------

SDL_Event MouseMotion(int x, int y, int dx, int dy) {
    // SDL gives a position in window pixels and a relative step, both with y growing downwards.
    // They are separate arguments so that a test can make them disagree.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y, e.motion.xrel = dx, e.motion.yrel = dy;
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1 from the top left, unlike the
// mouse's pixels. A finger is identified by device and id together.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device, e.tfinger.fingerId = id, e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

TEST_F(InputTest, SdlEventsAreTurnedIntoScreenCoordinatesWithYUp) {
    SdlInputTranslator sdl;
    constexpr int w = 800, h = 600;
    Frame([&] {
        SDL_Event e = MouseMotion(0, 0, 0, 0);  // SDL's top-left pixel
        sdl.Handle(e, input, w, h);
    });
    // Mouse positions are pixel indices, so y turns into h - 1 - y: 600 - 1 - 0 = 599.
    EXPECT_EQ(input.MousePosition(), Vector2(0, h - 1));
    Frame([&] {
        SDL_Event e = MouseMotion(10, 10, 5, -8);  // SDL's y shrinks as the mouse goes up
        sdl.Handle(e, input, w, h);
    });
    // The delta comes from SDL's relative fields with y negated. The difference of the two
    // positions would be 10,-10 instead.
    EXPECT_EQ(input.MouseDelta(), Vector2(5, 8));
    EXPECT_GT(input.GetAxis("Mouse Y"), 0.0f);

    // SDL's finger ids are arbitrary; ours are the smallest free numbers.
    std::vector<PointerEvent> downs;
    auto c = input.OnPointerDown.SubscribeScoped([&downs](const PointerEvent& e) { downs.push_back(e); });
    // Id 9001 becomes 0 and 42 becomes 1; lifting 9001 frees 0 within the frame, so 7 gets it.
    Frame([&] {
        sdl.Handle(FingerEvent(SDL_FINGERDOWN, 9001, 0.25f, 0.25f), input, w, h);
        sdl.Handle(FingerEvent(SDL_FINGERDOWN, 42, 0.5f, 1.0f), input, w, h);
        sdl.Handle(FingerEvent(SDL_FINGERUP, 9001, 0.25f, 0.25f), input, w, h);
        sdl.Handle(FingerEvent(SDL_FINGERDOWN, 7, 0.0f, 0.0f), input, w, h);
    });
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].pointerId, 0);
    // Fractions scale with the full size, not h - 1: 0.25 * 800 = 200 and (1 - 0.25) * 600 = 450.
    EXPECT_EQ(downs[0].position, Vector2(200, 450));  // a quarter down from the top
    EXPECT_EQ(downs[1].pointerId, 1);
    EXPECT_EQ(downs[1].position, Vector2(400, 0));  // the bottom edge
    EXPECT_EQ(downs[2].pointerId, 0);
    // Fingers are told apart by device too; motion of a finger not down is dropped.
    std::vector<PointerEvent> moves;
    auto m = input.OnPointerMove.SubscribeScoped([&moves](const PointerEvent& e) { moves.push_back(e); });
    // Id 42 is still down on device 1 as finger 1, so the same id on device 2 is a new finger, 2.
    // The second up for 9001 must not lift finger 0, which now belongs to id 7.
    Frame([&] {
        sdl.Handle(FingerEvent(SDL_FINGERDOWN, 42, 0.5f, 0.5f, 2), input, w, h);
        sdl.Handle(FingerEvent(SDL_FINGERMOTION, 42, 0.75f, 0.5f, 2), input, w, h);
        sdl.Handle(FingerEvent(SDL_FINGERMOTION, 5, 0.1f, 0.1f), input, w, h);
        sdl.Handle(FingerEvent(SDL_FINGERUP, 9001, 0.1f, 0.1f), input, w, h);
    });
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[3].pointerId, 2);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].pointerId, 2);
    EXPECT_EQ(input.TouchCount(), 3);
    // Focus loss lifts them all; their later SDL motion is dropped.
    sdl.ReleaseAll(input);
    Frame([&] { sdl.Handle(FingerEvent(SDL_FINGERMOTION, 42, 0.1f, 0.5f, 2), input, w, h); });
    EXPECT_EQ(moves.size(), 1u);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // Only the scancode is filled in, so the key is found by its physical place and not by the
    // layout's symbol.
    key.key.keysym.scancode = SDL_SCANCODE_W;
    Frame([&] { EXPECT_TRUE(sdl.Handle(key, input, w, h)); });
    EXPECT_TRUE(input.GetKeyDown(KeyCode::W));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(sdl.Handle(quit, input, w, h));  // not input: left to the window
}

// ---- The axes file -------------------------------------------------------------------------------

TEST(InputAxesFile, BadEntriesAreRejectedWithTheirPlace) {
    // Messages give the place as a JSON pointer. The first row puts its bad entry second, after a
    // valid one, to show that the index is right: /axes/1/type.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"axes": [{"name": "X", "type": "keys", "positive": "Q"}, {"name": "Y", "type": "pedal"}]})",
         "axes.json: /axes/1/type: expected \"keys\", \"mouse\" or \"gamepad\""},
        {R"({"axes": [{"name": "X", "type": "keys", "positive": "Kw"}]})", "/axes/0/positive: expected a key name"},
        {R"({"axes": [{"name": "X", "type": "keys"}]})", "/axes/0: a \"keys\" axis needs at least one"},
        {R"({"axes": [{"name": "X", "type": "gamepad", "axis": "LeftX", "dead": 1.5}]})", "/axes/0/dead"},
        {R"({"axes": [{"name": "X", "type": "mouse", "axis": "X", "sensitivity": 1, "inverted": true}]})",
         "/axes/0/inverted: unknown field"},
        {R"({"axes": [{"type": "mouse", "axis": "X"}]})", "/axes/0: missing \"name\""},
        {R"({"axis": []})", "/axis: unknown field"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The strings must be well-formed JSON, as json::parse throws otherwise; the errors tested
        // here are about content. The file name is just a label for the message.
        EXPECT_FALSE(ParseInputAxes(nlohmann::json::parse(c.json), "axes.json", error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(LoadInputAxes("no/such/axes.json", error));
    EXPECT_NE(error.find("no/such/axes.json"), std::string::npos);
}

}  // namespace
