/*
 * Drives the old quest system from a bare quest up to whole levels. The first tests wire one quest
 * to a trigger and an alarm in an otherwise empty world and call its parts directly, so the
 * outcome can be read on the next line without stepping frames. Start rules, combined conditions,
 * interactions and field validation reuse that fixture. The later tests need time to pass: they
 * load a level or a HUD layout and step the world frame by frame until a clock runs out, a player
 * reaches a pad or a wave is cleared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/di/Contexts.h"
#include "engine/physics/Collider.h"
#include "engine/services/Log.h"
#include "engine/ui/UIDocument.h"
#include "game/entities/ZombieSpawner.h"
#include "game/quests/OldQuestSystem/Conditions/Conditions.h"
#include "game/quests/OldQuestSystem/QuestBase.h"
#include "game/quests/OldQuestSystem/Results/Results.h"
#include "game/quests/OldQuestSystem/Rules/Rules.h"
#include "game/quests/OldQuestSystem/Visuals/Visuals.h"
#include "game/signals/Interaction.h"
#include "tests/game/entities/LevelRun.h"

using namespace Velkor;
using namespace Velkor::OldQuestSystem;
using namespace Velkor::OldQuestSystem::Conditions;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A quest on its own object, ended by a trigger (completion) or an event condition (failure),
// whose results count how often they ran.
struct LegacyQuest : ::testing::Test {
    // Owns the objects behind the raw pointers below, which stay valid as long as it does.
    Engine::World world;
    QuestBase* quest = nullptr;
    CollideTrigger* gate = nullptr;
    EventCondition* alarm = nullptr;
    Engine::Collider* visitor = nullptr;
    // Raised by the result events, so they show that a result ran and how often, which
    // IsCompleted() alone can't.
    int completed = 0, failed = 0;

    LegacyQuest() {
        Engine::GameObject& gateObject = world.CreateObject("Gate");
        gateObject.AddComponent<Engine::BoxCollider>().SetIsTrigger(true);
        gate = &gateObject.AddComponent<CollideTrigger>();
        alarm = &world.CreateObject("Alarm").AddComponent<EventCondition>();
        // Anything that enters: a crate, not the player.
        visitor = &world.CreateObject("Crate").AddComponent<Engine::BoxCollider>();
        Engine::GameObject& questObject = world.CreateObject("Quest");
        auto& onComplete = questObject.AddComponent<Results::InvokeResultEvent>();
        onComplete._event.AddListener([this] { ++completed; });
        auto& onFail = world.CreateObject("Fail").AddComponent<Results::InvokeResultEvent>();
        onFail._event.AddListener([this] { ++failed; });
        quest = &questObject.AddComponent<QuestBase>();
        // StartQ() works with whatever these fields hold, so a test that needs another condition
        // or a rule swaps it in before starting.
        quest->_completeCondition = gate;
        quest->_failCondition = alarm;
        quest->_completeResult = &onComplete;
        quest->_failResult = &onFail;
    }
    // Calls the trigger's handler directly instead of moving the crate into the gate, so no
    // physics step is needed and the effect is there on return.
    void Enter() { gate->OnTriggerEnter(*visitor); }
};

// Follows one quest through two runs, a completed one and a failed one. The log capture is made
// after the first entry, so the expected texts cover the start and the second entry alone.
TEST_F(LegacyQuest, AnyColliderCompletesItAndTheFailurePathLeavesIsCompleted) {
    Enter();  // not started: heard, not reported
    EXPECT_EQ(completed, 0);
    Engine::LogCapture log;
    quest->StartQ();
    EXPECT_TRUE(gate->Enabled());
    EXPECT_TRUE(alarm->Enabled());
    Enter();
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"quest started?", "quest started!", "enabled collide trigger",
                                                    "on trigger enter", "quest completed"}));
    EXPECT_TRUE(quest->IsCompleted());
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(gate->Enabled()) << "both conditions dissolved";
    EXPECT_FALSE(alarm->Enabled());

    // The same conditions serve the second run. IsCompleted() stays true from the first, so after
    // a restart it doesn't tell how the latest run ended; the two counters do.
    quest->StartQ();  // again, and this time it fails
    alarm->InvokeDone();
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(quest->IsCompleted()) << "never cleared";
    Enter();
    EXPECT_EQ(completed, 1) << "ended: the trigger no longer reports";
}

// The refusal falls between "quest started?" and "quest started!": the rule is asked after the
// first text, and on a no the conditions are left switched off.
TEST_F(LegacyQuest, AStartRefusedByItsRuleLogsOnlyTheQuestion) {
    auto& rule = world.CreateObject("Rule").AddComponent<Rules::AnyCompleted>();
    // IsSet tells an absent array from an empty one. Left unset, the rule would allow the start;
    // set and empty, it has no completed quest to find and refuses.
    rule._quests.IsSet = true;  // an empty array
    quest->_startRule = &rule;
    Engine::LogCapture log;
    quest->StartQ();
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"quest started?"});
    EXPECT_FALSE(gate->Enabled());
}

// Compares both rules over the same lists. One quest is completed through its condition's Done(),
// while the fixture's own quest is never started and stands for the uncompleted one.
TEST_F(LegacyQuest, RulesReadTheCompletionOfOtherQuests) {
    auto& done = world.CreateObject("Done").AddComponent<QuestBase>();
    done._completeCondition = &world.CreateObject("Door").AddComponent<EventCondition>();
    done.StartQ();
    done._completeCondition->Done();
    ASSERT_TRUE(done.IsCompleted());
    QuestBase* open = quest;
    // The rules differ on two rows. An empty list satisfies "all", having nothing to contradict
    // it, but not "any"; one completed quest out of two satisfies "any" but not "all".
    struct Case {
        const char* name;
        bool set;
        std::vector<QuestBase*> quests;
        bool all, any;
    } cases[] = {
        {"not set", false, {}, true, true},
        {"empty", true, {}, true, false},
        {"one completed", true, {&done}, true, true},
        {"one of two completed", true, {&done, open}, false, true},
        {"none completed", true, {open}, false, false},
    };
    auto& all = world.CreateObject("All").AddComponent<Rules::AllCompleted>();
    auto& any = world.CreateObject("Any").AddComponent<Rules::AnyCompleted>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Rules::QuestsRule* rule : std::initializer_list<Rules::QuestsRule*>{&all, &any}) {
            // The two rule components live through all the cases, so both fields are overwritten
            // each time or the previous list would leak in.
            rule->_quests.IsSet = c.set;
            rule->_quests.Quests.assign(c.quests.begin(), c.quests.end());
        }
        EXPECT_EQ(all.StartPossible(), c.all);
        EXPECT_EQ(any.StartPossible(), c.any);
    }
}

// Two conditions are combined but the second gate is never entered: two reports from the first
// gate are enough to reach the count of two and complete the quest.
TEST_F(LegacyQuest, CombinedConditionsCountReportsNotConditionsAndKeepTheirCountForGood) {
    auto& second = world.CreateObject("Second Gate").AddComponent<CollideTrigger>();
    auto& both = world.CreateObject("Both").AddComponent<CombineConditions>();
    both._conditions = {gate, &second};
    quest->_completeCondition = &both;
    quest->_failCondition = nullptr;
    quest->StartQ();
    Enter();
    EXPECT_EQ(completed, 0);
    Enter();  // the same trigger twice is two reports
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(both.Completed(), 2);

    // The count goes on from 2 to 3 and 4. Completion came on reaching 2, the number of
    // conditions, and going past it doesn't complete the quest again, so a combined condition
    // works for one run.
    quest->StartQ();  // the count survives a new start and runs past the number of conditions
    Enter();
    Enter();
    EXPECT_EQ(both.Completed(), 4);
    EXPECT_EQ(completed, 1);
}

// The interactable is used three times: before the start, during the run and after the end. The
// middle one alone is counted, and the object's enabled state follows the condition's.
TEST_F(LegacyQuest, AnInteractionCountsOnlyWhileItsConditionRunsAndTheObjectIsUsableOnlyThen) {
    Engine::GameObject& lever = world.CreateObject("Lever");
    lever.AddComponent<Engine::BoxCollider>();
    auto& interactable = lever.AddComponent<Interactable>();
    auto& use = world.CreateObject("Use").AddComponent<InteractiveForObject>();
    use._interactable = &interactable;
    quest->_completeCondition = &use;
    world.Step(kFrame);  // its first frame
    EXPECT_FALSE(interactable.Enabled()) << "not usable before the quest starts";
    interactable.Interact();
    EXPECT_EQ(completed, 0);
    quest->StartQ();
    EXPECT_TRUE(interactable.Enabled());
    interactable.Interact();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(interactable.Enabled()) << "switched off with its condition";
    interactable.Interact();
    EXPECT_EQ(completed, 1);
}

// OnValidate() has to throw a FieldError that names the bad field. Inside an array the name
// carries a zero-based index, so the null second condition is reported as "_conditions/1".
TEST_F(LegacyQuest, BrokenPartsAreRefusedAtTheirField) {
    auto& waves = world.CreateObject("Waves").AddComponent<ZombieWavesKilled>();
    auto& both = world.CreateObject("Both").AddComponent<CombineConditions>();
    both._conditions = {gate, nullptr};
    auto& timer = world.CreateObject("Clock").AddComponent<Visuals::TimerView>();
    auto& seconds = world.CreateObject("Seconds").AddComponent<Visuals::TimerView>();
    // One format uses a placeholder number and the other a format letter that the view rejects;
    // they sit in separate views so that each error is seen on its own field.
    timer._format = "{0:f0}m {2}s";
    seconds._formatOnlySeconds = "{0:q}s";
    struct Case {
        Engine::Component* part;
        const char* field;
    } cases[] = {{&waves, "_spawner"}, {&both, "_conditions/1"}, {&timer, "_format"}, {&seconds, "_formatOnlySeconds"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            // Returning normally is the failure here, hence the ADD_FAILURE straight after the
            // call.
            c.part->OnValidate();
            ADD_FAILURE() << "accepted";
        } catch (const Engine::FieldError& e) {
            EXPECT_EQ(e.Field(), c.field) << e.what();
        }
    }
}

// ---- The countdown and its label --------------------------------------------------------------------

TEST(TimerView, ShowsMinutesFromSixtySecondsAndSecondsBelowInTheHUDsTree) {
    Engine::World world;
    world.Module<Engine::ContentLibrary>().SetRoot(VELKOR_CONTENT_DIR);
    Engine::GameObject& hud = world.CreateObject("HUD");
    // The object stays inactive until Source is assigned, so the document becomes active with its
    // layout already in place.
    hud.SetActive(false);
    auto& document = hud.AddComponent<Engine::UIDocument>();
    document.Source = world.Module<Engine::ContentLibrary>().LoadAsset<Engine::LayoutDocument>("ui/HUD.layout.json");
    hud.SetActive(true);
    auto& view = world.CreateObject("Clock").AddComponent<Visuals::TimerView>();
    view._labelTemplate = world.Module<Engine::ContentLibrary>().LoadAsset<Engine::LayoutDocument>("ui/TimerLabel.layout.json");
    // Hands the view the document whose tree takes the label, so it has to come before Show().
    view.Construct(document);
    view.Show();
    ASSERT_TRUE(view.LabelElement());
    const auto& root = document.rootVisualElement();
    EXPECT_EQ(root->Q<Engine::UIElements::Label>("timer_label").get(), view.LabelElement()) << "in the HUD's tree";
    // Sixty seconds is the switch between the two forms: 60 already reads "1m 0s", while 59.75 is
    // shown as seconds with two decimals.
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {{75.0f, "1m 15s"}, {60.0f, "1m 0s"}, {90.0f, "2m 30s"}, {59.75f, "59.75s"}, {9.5f, "9.50s"}, {0.0f, "0.00s"}};
    for (const Case& c : cases) {
        view.SetTime(c.seconds);
        EXPECT_EQ(view.LabelElement()->text, c.text) << c.seconds;
    }
    view.Hide();
    EXPECT_FALSE(root->Q<Engine::UIElements::Label>("timer_label")) << "removed with its copy";
    view.SetTime(5.0f);  // hidden: nothing to write
}

// ---- The time trial, played -------------------------------------------------------------------------

struct TimeTrial : ::testing::Test {
    // Declared before the reference below, which is bound to its world.
    Testing::LevelRun run{"levels/tests/TimeTrial.json", "timetrial"};
    Engine::World& world = run.world;
    void Seconds(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world.Step(kFrame);
    }
    // Reads the lamp's own active flag. Neither lookup is checked, so the level must keep a "Lamp
    // Post" with children of these names.
    bool Lit(const char* lamp) const {
        return world.Find("Lamp Post")->GetTransform().Find(lamp)->GetGameObject().ActiveSelf();
    }
    // "(none)" means the label is missing from the tree, which a label with empty text would not
    // give.
    std::string Label() const {
        const auto* document = world.Find("HUD")->GetComponent<Engine::UIDocument>();
        const auto label = document->rootVisualElement()->Q<Engine::UIElements::Label>("timer_label");
        return label ? label->text : "(none)";
    }
};

// After one second the label shows 39, so the clock started at 40. The red lamp is still dark at
// 39.5 seconds and lit by 40.5.
TEST_F(TimeTrial, StandingStillTheClockRunsOutAndTheRedLampLights) {
    Seconds(1.0f);
    EXPECT_EQ(Label(), "39.00s");
    Seconds(38.5f);
    EXPECT_FALSE(Lit("Red Lamp"));
    Seconds(1.0f);
    EXPECT_TRUE(Lit("Red Lamp"));
    EXPECT_FALSE(Lit("Green Lamp"));
    EXPECT_EQ(Label(), "(none)") << "the label goes with its quest";
}

TEST_F(TimeTrial, ReachingTheFarPadInTimeLightsTheGreenLamp) {
    Seconds(0.5f);
    auto* player = world.Find("Player");
    // Puts the player on the pad instead of running there; the half second of frames that follows
    // lets the level notice him.
    player->GetTransform().SetPosition({0, 0.08f, 42});
    Seconds(0.5f);
    EXPECT_TRUE(Lit("Green Lamp"));
    EXPECT_FALSE(Lit("Red Lamp"));
    // Takes the total to 41 seconds, past the 40 of the clock, so a timer still running would have
    // lit the red lamp by now.
    Seconds(40.0f);
    EXPECT_FALSE(Lit("Red Lamp")) << "the clock ended with the quest";
}

// ---- Spawner conditions, in the zombie arena --------------------------------------------------------

// The arena's spawner of three and a second one over the same points, both emptied, each counting
// its spawns into one story.
struct LegacyArena : ::testing::Test {
    Testing::LevelRun run{"levels/tests/ZombieArena.json", "legacy-arena"};
    Engine::World& world = run.world;
    ::ZombieSpawner* first = nullptr;
    ::ZombieSpawner* second = nullptr;
    std::string spawned;  // "1" or "2" per wave
    // Declared last and so destroyed first: the handlers are disconnected before the string they
    // write to and the world are gone.
    std::vector<Engine::ScopedConnection> counting;

    void SetUp() override {
        world.Step(kFrame);
        first = world.FindObjectOfType<::ZombieSpawner>();
        ASSERT_TRUE(first);
        first->DisposeAll();
        Engine::GameObject& object = world.CreateObject("Second Spawner");
        second = &object.AddComponent<::ZombieSpawner>();
        // A spawner added from code has no zombie factory yet, so it gets one from the container
        // that serves the arena's own spawner.
        second->Construct(world.Module<Engine::DI::Contexts>()
                              .NearestContainer(first->GetGameObject())
                              .Resolve<EntitySystem::Zombie::Factory>());
        second->_spawnPoints = first->_spawnPoints;
        world.Step(kFrame);
        for (auto [spawner, mark] : {std::pair{first, '1'}, std::pair{second, '2'}})
            counting.push_back(spawner->OnSpawnE.SubscribeScoped([this, spawner, mark](EntitySystem::Zombie&) {
                // Relies on the event being raised before the new zombie joins Zombies(): the list
                // is empty for the first of a wave and filled for the rest, so a wave of three
                // leaves one mark. A wave must be cleared before the next for this to hold.
                if (spawner->Zombies().empty()) spawned += mark;  // once per wave
            }));
    }
    void Seconds(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world.Step(kFrame);
    }
    // Empties both spawners, so the caller needn't know which of them holds the current wave.
    void ClearWave() {
        first->DisposeAll();
        second->DisposeAll();
        Seconds(0.6f);  // seen at the next frame, then the pause between waves
    }
};

// With three waves over two spawners, the third wave tells the modes apart: looping goes back to
// the first spawner and gives "121", otherwise the second is used again and gives "122".
TEST_F(LegacyArena, WavesTakeTheirSpawnerInTurnLoopingOrStayingOnTheLast) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looping" : "not looping");
        spawned.clear();
        auto& waves = world.CreateObject("Waves").AddComponent<ZombieWavesKilled>();
        waves._spawner = {first, second};
        waves._wavesCount = 3;
        waves._loopSpawners = loop;
        int done = 0;
        // Runs the condition without a quest. The first wave is under way when this returns, as
        // the loop expects wave 1 before it clears anything.
        waves.Initialize([&done] { ++done; });
        for (int wave = 1; wave <= 3; ++wave) {
            EXPECT_EQ(waves.CurrentWave(), wave);
            EXPECT_EQ(done, 0);
            ClearWave();
        }
        EXPECT_EQ(spawned, loop ? "121" : "122");
        EXPECT_EQ(done, 1);
        // Longer than the 0.6 seconds that bring on the next wave, so a fourth would have shown
        // up.
        Seconds(1.0f);
        EXPECT_EQ(spawned.size(), 3u) << "no fourth wave";
        // Both passes share the spawners, so the first pass's condition has to let go of them
        // before the second begins.
        waves.Dissolve();
    }
}

// Ends the quest by hand while its three zombies are alive, then kills them. The few frames
// afterwards give a late despawn the chance to be reported.
TEST_F(LegacyArena, AnEndedQuestNoLongerHearsItsSpawnersDespawns) {
    auto& killed = world.CreateObject("Killed").AddComponent<SpawnedZombiesKilled>();
    killed._spawner = first;
    killed._spawnOnInit = true;
    auto& quest = world.CreateObject("Clear the arena").AddComponent<QuestBase>();
    quest._completeCondition = &killed;
    quest.StartQ();
    ASSERT_EQ(first->Zombies().size(), 3u);
    quest.EndQ();
    first->KillAll();
    Seconds(0.1f);
    EXPECT_FALSE(quest.IsCompleted());

    quest.StartQ();  // spawns again, and this time the last despawn completes it
    first->KillAll();
    EXPECT_TRUE(quest.IsCompleted());
}

}  // namespace
