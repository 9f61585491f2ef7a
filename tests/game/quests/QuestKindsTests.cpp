// The quest kinds in a real level: the player's capsule walking into their colliders, signals on
// the project's bus, a spawner's pooled zombies, a timeline on a door, the HUD's timer bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/services/Log.h"
#include "engine/timeline/TimelinePlayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "game/entities/ZombieSpawner.h"
#include "game/quests/OldQuestSystem/QuestPoint.h"
#include "game/quests/QuestCollideTrigger.h"
#include "game/quests/QuestFinding.h"
#include "game/quests/QuestGoTo.h"
#include "game/quests/QuestInteractForObject.h"
#include "game/quests/QuestKillZombies.h"
#include "game/quests/QuestWaitForSignal.h"
#include "game/signals/Signals.h"
#include "game/ui/GameUI.h"
#include "tests/game/quests/QuestLevel.h"

using namespace Velkor;
using namespace Velkor::QuestSystem;
using Velkor::OldQuestSystem::Visuals::QuestPoint;
using Strings = std::vector<std::string>;

namespace {

// Adds shortcuts to the shared level; both dereference what they find, so the object and component
// must exist. The tests read two records of an ending: "heard" holds what reached the manager,
// Completes() the Complete events. They differ when a quest ends before a manager began it or is
// skipped, because then only the event appears.
struct QuestKinds : Testing::QuestLevel {
    QuestPoint& PointOn(std::string_view name) const { return *Named(name).GetComponent<QuestPoint>(); }
    Engine::Slider& TimerBar() const { return *Named("HUD").GetComponent<UI::GameUI>()->TimerProgressBar(); }
};

// A fragment to paste into a component list. Several quest kinds refuse to load without this
// component on their object.
constexpr const char* kPoint = R"({"$type": "QuestPoint", "_iconScreenTemplate": {"$template": "templates/quests/QuestIcon.json"}})";

// A box 10 m ahead of the player, with a kinematic crate inside it.
std::string Stone(const std::string& kind, bool colliderEnabled) {
    // The quest is loaded disabled and the trigger spans z from 9 to 11. The crate, half a metre
    // wide, lies wholly inside it from the start, so it gives the trigger something to ignore.
    return R"({"name": "Stone", "transform": {"position": [0, 1, 10]}, "components": [
        {"$type": "BoxCollider", "Size": [2, 2, 2], "IsTrigger": true, "$enabled": )" +
           std::string(colliderEnabled ? "true" : "false") + "}, " + kPoint + R"(, {"$type": ")" + kind +
           R"(", "$enabled": false}]},
        {"name": "Crate", "transform": {"position": [0, 1, 10]}, "components": [{"$type": "BoxCollider", "Size": [0.5, 0.5, 0.5]}, {"$type": "Rigidbody", "IsKinematic": true}]})";
}

// The three cases differ in what an entry before Begin() does. A go-to ignores it even with its
// collider on, a collide trigger with its collider off cannot notice it, and one with its collider
// on completes at once.
TEST_F(QuestKinds, TriggerQuestsHearOnlyThePlayerAndOnlyOnceAndAGoToOnlyOnceBegun) {
    const struct {
        const char* kind;
        bool colliderEnabled;
        bool endsEarly;  // an entry before the quest began ends it
    } cases[] = {
        {"QuestGoTo", true, false},
        {"QuestCollideTrigger", false, false},
        {"QuestCollideTrigger", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.colliderEnabled ? ", collider authored on" : ", collider authored off"));
        // The cases share one fixture, so names heard in the case before have to go.
        heard.clear();
        ASSERT_EQ(Load(Stone(c.kind, c.colliderEnabled)), Strings{});
        auto& quest = *Named("Stone").GetComponent<QuestBase>();
        const auto& collider = *Named("Stone").GetComponent<Engine::Collider>();
        int completions = 0;
        // Listens to the quest directly and so counts completions that no manager is told about.
        quest.OnComplete.AddListener([&] { ++completions; });
        Step(0.1f);
        EXPECT_EQ(completions, 0) << "the crate inside is not the player";
        // Puts the player into the middle of the trigger before the quest has begun.
        MovePlayer({0, 0.08f, 10});
        Step(0.1f);
        EXPECT_EQ(completions, c.endsEarly ? 1 : 0);
        if (c.endsEarly) {
            EXPECT_EQ(Completes(), Strings{"Stone"});
            EXPECT_EQ(heard, Strings{}) << "no manager listens yet";
            continue;
        }
        // The second argument is called when the quest's label changes, which these kinds have no
        // use for.
        quest.Begin(Manager(), [] {});
        // Begin() turns the collider on even where the content has it off.
        EXPECT_TRUE(collider.Enabled());
        Step(0.1f);  // he stands inside: switching the collider on lets him in
        EXPECT_EQ(heard, Strings{"Stone"});
        EXPECT_FALSE(collider.Enabled());
        EXPECT_FALSE(PointOn("Stone").IsShow());
        // Walking out and in again must change nothing, since the end of the quest switched the
        // collider off.
        MovePlayer({0, 0.08f, 0});
        Step(0.1f);
        MovePlayer({0, 0.08f, 10});
        Step(0.1f);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(heard, Strings{"Stone"});
    }
}

// The quest point follows the visible state: a hidden begin leaves it off and a normal begin turns
// it on.
TEST_F(QuestKinds, AGoToShowsItsQuestPointWhileItIsVisible) {
    ASSERT_EQ(Load(Stone("QuestGoTo", false)), Strings{});
    auto& quest = Quest<QuestGoTo>("Stone");
    Step(0.1f);
    quest.BeginHidden(Manager());
    EXPECT_FALSE(PointOn("Stone").IsShow());
    // Begun a second time without ending first: the running hidden quest becomes visible.
    quest.Begin(Manager(), [] {});
    EXPECT_TRUE(PointOn("Stone").IsShow());
    EXPECT_TRUE(PointOn("Stone").ScreenIcon());
    // Ending takes the icon off the screen as well, not just the point's own flag.
    quest.SilentEnd();
    EXPECT_FALSE(PointOn("Stone").ScreenIcon());
}

// The quest controls an interactable on another object. It switches the lever and its collider off
// while waiting, on when it begins and the lever off again after one use.
TEST_F(QuestKinds, AnInteractQuestKeepsItsObjectUnusableUntilBegunAndAfterOneUse) {
    ASSERT_EQ(Load(std::string(R"({"name": "Lever", "transform": {"position": [0, 1, 3]}, "components": [{"$type": "BoxCollider"}, {"$type": "Interactable", "Type": 1}]},
        {"name": "Chest", "components": [)") + kPoint + R"(, {"$type": "QuestInteractForObject", "$enabled": false, "_interactable": {"$ref": "Lever", "$component": "Interactable"}}]})"),
              Strings{});
    // The quest component is loaded disabled, yet after this step it has already locked the lever.
    Step(0.1f);
    auto& quest = Quest<QuestInteractForObject>("Chest");
    auto& lever = *Named("Lever").GetComponent<Interactable>();
    EXPECT_FALSE(lever.Enabled()) << "the quest waits, so the lever cannot be used";
    EXPECT_FALSE(Named("Lever").GetComponent<Engine::Collider>()->Enabled());
    EXPECT_FALSE(PointOn("Chest").Enabled());

    quest.Begin(Manager(), [] {});
    EXPECT_TRUE(lever.Enabled());
    EXPECT_TRUE(PointOn("Chest").IsShow());
    // The quest ends within the call, with no step in between. The second call below meets a
    // disabled lever and does nothing.
    lever.Interact();
    EXPECT_EQ(heard, Strings{"Chest"});
    EXPECT_FALSE(lever.Enabled());
    lever.Interact();
    EXPECT_EQ(heard, Strings{"Chest"});
}

// The quest listens only between its begin and its end. A fire before, after or once the object is
// destroyed must not reach the manager.
TEST_F(QuestKinds, AWaitForSignalCompletesOnlyOnAFireWhileItRuns) {
    ASSERT_EQ(Load(R"({"name": "Report", "components": [{"$type": "QuestWaitForSignal", "$enabled": false,
        "_signal": {"SignalsCollection": "signals/tests/QuestTest.json", "IdentifierId": 0}}]})"),
              Strings{});
    auto& quest = Quest<QuestWaitForSignal>("Report");
    Step(0.05f);
    quest._signal.Fire();
    EXPECT_FALSE(quest.IsActive());
    EXPECT_EQ(Completes(), Strings{}) << "a fire before the quest began is not remembered";

    // A hidden begin is enough to listen, and the very next fire completes the quest.
    quest.BeginHidden(Manager());
    quest._signal.Fire();
    EXPECT_EQ(heard, Strings{"Report"});
    quest._signal.Fire();
    EXPECT_EQ(heard, Strings{"Report"}) << "an ended quest no longer listens";

    // Begins the ended quest once more, so that it is listening when its object is destroyed.
    quest.BeginHidden(Manager());
    // Copied out because the quest that holds the reference is about to go.
    const SignalsSystem::IdentifierReference signal = quest._signal;
    World().Destroy(&Named("Report"));
    // Gives the destruction a step to take effect before the signal fires.
    Step(0.05f);
    signal.Fire();
    EXPECT_EQ(heard, Strings{"Report"}) << "a quest destroyed while it runs no longer listens";
}

// A barn 10 m ahead: two overlapping zones and a door that a 2 s timeline swings open.
std::string Barn(bool directorEnabled) {
    // With the barn at z 10 the zones reach from 7.5 to 10.5 and from 9.5 to 12.5. A player at 8.5
    // is in the first only, one at 10 is in both. A disabled director stands for a timeline that
    // does not play.
    return std::string(R"({"name": "Barn", "transform": {"position": [0, 0, 10]}, "components": [
            {"$type": "BoxCollider", "Center": [0, 1, -1], "Size": [4, 2, 3]},
            {"$type": "BoxCollider", "Center": [0, 1, 1], "Size": [4, 2, 3]}, )") +
           kPoint + R"(,
            {"$type": "QuestFinding", "$enabled": false, "_playableDirector": {"$ref": "Barn/Director", "$component": "TimelinePlayer"}}],
         "children": [{"name": "Door", "transform": {"position": [0, 1, 3]}},
                      {"name": "Director", "components": [{"$type": "TimelinePlayer", "$enabled": )" +
           (directorEnabled ? "true" : "false") + R"(, "Timeline": "timelines/tests/BarnDoor.json",
                          "Bindings": [{"track": "Door", "object": {"$ref": "Barn/Door"}}]}]}]})";
}

// The player has to stay inside for the length of the timeline, and the bar shows the timeline's
// time. Leaving early resets the bar, the timeline and the door, and a new entry counts from zero.
TEST_F(QuestKinds, AFindingQuestFillsTheBarWhileThePlayerStaysAndStartsOverWhenHeLeaves) {
    ASSERT_EQ(Load(Barn(true)), Strings{});
    Step(0.1f);
    auto& quest = Quest<QuestFinding>("Barn");
    auto& director = *Named("Director").GetComponent<Engine::TimelinePlayer>();
    Engine::Slider& bar = TimerBar();
    const auto doorYaw = [&] { return Named("Door").GetTransform().LocalEulerAngles().y; };
    quest.Begin(Manager(), [] {});
    ASSERT_TRUE(PointOn("Barn").IsShow());

    MovePlayer({0, 0.08f, 8.5f});  // in the first zone only
    // Half of the 2 s timeline, so the bar stands at 1 of 2. The quest point is hidden as long as
    // the bar is open.
    Step(1.0f);
    EXPECT_TRUE(director.IsPlaying());
    EXPECT_TRUE(bar.GetGameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(bar.MaxValue(), 2.0f);
    EXPECT_NEAR(bar.Value(), 1.0f, 0.05f);
    EXPECT_FALSE(PointOn("Barn").IsShow());
    EXPECT_GT(doorYaw(), 200.0f) << "the door swings";

    // Outside both zones. Stopping the timeline is not enough: it must also be set back to 0 and
    // applied, or the door would stay half open.
    MovePlayer({0, 0.08f, 0});
    Step(0.1f);
    EXPECT_FALSE(bar.GetGameObject().ActiveSelf());
    EXPECT_FALSE(director.IsPlaying());
    EXPECT_FLOAT_EQ(director.Time(), 0.0f);
    EXPECT_NEAR(doorYaw(), 0.0f, 0.01f) << "back to its first frame";
    EXPECT_TRUE(PointOn("Barn").IsShow());
    EXPECT_EQ(heard, Strings{});

    MovePlayer({0, 0.08f, 8.5f});
    // The earlier second must not count. If it did, the time would be 2.9 s and the quest would
    // have ended already.
    Step(1.9f);
    EXPECT_EQ(heard, Strings{}) << "the timeline started over from 0";
    // 2.2 s since the second entry, just past the end of the timeline.
    Step(0.3f);
    EXPECT_EQ(heard, Strings{"Barn"});
    EXPECT_FLOAT_EQ(bar.Value(), 2.0f) << "the bar ends full";
    EXPECT_FALSE(bar.GetGameObject().ActiveSelf());
    EXPECT_FALSE(PointOn("Barn").IsShow());
}

// Both zones report the player in the same move. The quest must take that as one entry, or it
// would complete twice.
TEST_F(QuestKinds, AFindingQuestEnteredThroughTwoZonesAtOnceCompletesOnce) {
    ASSERT_EQ(Load(Barn(true)), Strings{});
    Step(0.1f);
    auto& quest = Quest<QuestFinding>("Barn");
    // Begun hidden, so its point was never up. Closing the bar normally brings the point back, and
    // this checks that it does so only for a visible quest.
    quest.BeginHidden(Manager());
    MovePlayer({0, 0.08f, 10});  // where the zones overlap
    // Well past the 2 s timeline, so a late second completion would show.
    Step(3.0f);
    EXPECT_EQ(heard, Strings{"Barn"});
    EXPECT_EQ(Completes(), Strings{"Barn"});
    EXPECT_FALSE(PointOn("Barn").IsShow()) << "a point that was not shown is not shown when the bar closes";
}

// A skip must stop the running countdown. The player stays in the zone, so without that the
// timeline would reach its end and complete the quest a second time.
TEST_F(QuestKinds, AFindingQuestSkippedWhileThePlayerStandsInsideNeverCompletes) {
    ASSERT_EQ(Load(Barn(true)), Strings{});
    Step(0.1f);
    auto& quest = Quest<QuestFinding>("Barn");
    quest.Begin(Manager(), [] {});
    MovePlayer({0, 0.08f, 8.5f});
    Step(1.0f);
    ASSERT_TRUE(TimerBar().GetGameObject().ActiveSelf());
    quest.SilentEnd();
    // One second had run before the skip, so two more go past the point where the quest would have
    // ended.
    Step(2.0f);
    EXPECT_EQ(heard, Strings{});
    EXPECT_EQ(Completes(), Strings{"Barn"}) << "one Complete event, from the skip";
    // Bar and point are both gone. Unlike a player who leaves, a skip does not bring the point
    // back.
    EXPECT_FALSE(TimerBar().GetGameObject().ActiveSelf());
    EXPECT_FALSE(PointOn("Barn").IsShow());
}

// With nothing to wait for, the quest must not hang. It ends as soon as the player enters, with
// the bar full and closed.
TEST_F(QuestKinds, AFindingQuestWhoseTimelineDoesNotPlayCompletesOnEntry) {
    ASSERT_EQ(Load(Barn(false)), Strings{});
    Step(0.1f);
    auto& quest = Quest<QuestFinding>("Barn");
    quest.Begin(Manager(), [] {});
    MovePlayer({0, 0.08f, 8.5f});
    Step(0.05f);
    EXPECT_EQ(heard, Strings{"Barn"});
    EXPECT_FLOAT_EQ(TimerBar().Value(), 2.0f);
    EXPECT_FALSE(TimerBar().GetGameObject().ActiveSelf());
}

// Three pooled walkers, brains off, spawned when the quest begins.
constexpr const char* kPool = R"(, "_zombieTemplates": [{"$template": "templates/Walker.json"}], "_zombiePoolCapacity": 3)";
// Three spawn points match the pool's capacity of three, and the quest spawns the zombies itself
// when it begins. It needs no collider or quest point of its own, since the markers sit on the
// zombies.
constexpr const char* kHorde = R"(
    {"name": "Bake", "components": [{"$type": "NavMeshBake", "Settings": {"AgentRadius": 0.4, "AgentHeight": 1.8, "AgentClimb": 0.4, "CellSize": 0.2}}]},
    {"name": "Spawner", "components": [{"$type": "ZombieSpawner", "_spawnPoints": [{"$ref": "Spawner/A"}, {"$ref": "Spawner/B"}, {"$ref": "Spawner/C"}]}],
     "children": [{"name": "A", "transform": {"position": [-3, 0, 10]}, "components": [{"$type": "ZombieSpawnPoint"}]},
                  {"name": "B", "transform": {"position": [0, 0, 12]}, "components": [{"$type": "ZombieSpawnPoint"}]},
                  {"name": "C", "transform": {"position": [3, 0, 10]}, "components": [{"$type": "ZombieSpawnPoint"}]}]},
    {"name": "Horde", "components": [{"$type": "QuestKillZombies", "$enabled": false, "_spawner": {"$ref": "Spawner", "$component": "ZombieSpawner"}, "_spawnOnStartQuest": true}]})";

// Looks for the marker below the zombie's head and returns null when there is none, which is how
// the test sees that a marker was removed.
const QuestPoint* Marker(const EntitySystem::Zombie& zombie) {
    return zombie.Head()->GetGameObject().GetComponentInChildren<QuestPoint>(true);
}

// Walks through a whole kill quest: the spawn at the begin, the countdown in the label, the
// markers and the time after the end, when the pooled zombies come back.
TEST_F(QuestKinds, AKillQuestCountsTheSpawnersZombiesDownAndTheDeadLoseTheirMarkersAtOnce) {
    ASSERT_EQ(Load(kHorde, kPool), Strings{});
    Step(0.1f);
    auto& quest = Quest<QuestKillZombies>("Horde");
    auto& spawner = *Named("Spawner").GetComponent<ZombieSpawner>();
    Strings labels;
    // Collects the label at every change. Begin() already reports once, so three kills give four
    // labels.
    quest.Begin(Manager(), [&] { labels.push_back(quest.Label()); });
    // A copy of the list, so the three zombies keep their places here while the spawner's own list
    // changes.
    const std::vector<EntitySystem::Zombie*> zombies = spawner.Zombies();
    ASSERT_EQ(zombies.size(), 3u);
    // Checked before a single step: the markers are attached and shown within Begin().
    for (const EntitySystem::Zombie* zombie : zombies) {
        ASSERT_TRUE(Marker(*zombie));
        EXPECT_TRUE(Marker(*zombie)->IsShow());
    }
    Step(0.1f);
    zombies[0]->Health().Kill();
    Step(0.1f);
    EXPECT_FALSE(Marker(*zombies[0])) << "killed while shown: its marker went with it";
    EXPECT_TRUE(Marker(*zombies[1]));
    // Two deaths without a step between them must still count one by one, 1 and then 0. The
    // manager hears of the end right after the last.
    zombies[1]->Health().Kill();
    zombies[2]->Health().Kill();
    EXPECT_EQ(labels, (Strings{"Kill 3 zombies.", "Kill 2 zombies.", "Kill 1 zombies.", "Kill 0 zombies."}));
    EXPECT_EQ(heard, Strings{"Horde"});

    // Time for the dead to go back to the pool, which has room for just three, so the next spawn
    // has to use them again.
    Step(0.5f);
    spawner.Spawn();
    for (const EntitySystem::Zombie* zombie : spawner.Zombies())
        EXPECT_FALSE(Marker(*zombie)) << "back from the pool without a marker";
    // Three more deaths after the end. A quest still subscribed would add labels or report itself
    // a second time.
    spawner.KillAll();
    EXPECT_EQ(heard, Strings{"Horde"}) << "an ended quest no longer counts the spawner";
    EXPECT_EQ(labels.size(), 4u);
}

// Two kinds of message appear. An empty required field is reported at the component's own path,
// while a missing neighbour on the same object is found by OnValidate and reported at the object.
TEST_F(QuestKinds, MissingPartsAreContentErrors) {
    // The index 6 counts from zero, so the test's object comes after six others in the level.
    // Adding objects to that shared level would change these paths.
    const struct {
        std::string objects;
        const char* error;
    } cases[] = {
        {R"({"name": "A", "components": [{"$type": "QuestCollideTrigger"}]})",
         "/objects/6: OnValidate of QuestCollideTrigger failed: QuestCollideTrigger needs a collider on its object \"A\""},
        {R"({"name": "A", "components": [{"$type": "BoxCollider"}, {"$type": "QuestGoTo"}]})",
         "/objects/6: OnValidate of QuestGoTo failed: QuestGoTo needs a QuestPoint on its object \"A\""},
        {std::string(R"({"name": "A", "components": [)") + kPoint + R"(, {"$type": "QuestGoTo"}]})",
         "/objects/6: OnValidate of QuestGoTo failed: QuestGoTo needs a collider on its object \"A\""},
        {std::string(R"({"name": "A", "components": [)") + kPoint + R"(, {"$type": "QuestInteractForObject"}]})",
         "/objects/6/components/1: field \"_interactable\" must not be empty"},
        {R"({"name": "A", "components": [{"$type": "BoxCollider"}, {"$type": "Interactable"},
            {"$type": "QuestInteractForObject", "_interactable": {"$ref": "A", "$component": "Interactable"}}]})",
         "/objects/6: OnValidate of QuestInteractForObject failed: QuestInteractForObject needs a QuestPoint on its object \"A\""},
        {std::string(R"({"name": "A", "components": [{"$type": "BoxCollider"}, )") + kPoint + R"(, {"$type": "QuestFinding"}]})",
         "/objects/6/components/2: field \"_playableDirector\" must not be empty"},
        {R"({"name": "A", "components": [{"$type": "QuestKillZombies"}]})",
         "/objects/6/components/0: field \"_spawner\" must not be empty"},
        {R"({"name": "A", "components": [{"$type": "QuestWaitForSignal"}]})",
         "/objects/6: OnValidate of QuestWaitForSignal failed: a wait-for-signal quest needs its signal (_signal)"},
    };
    for (const auto& c : cases) {
        const Engine::LogCapture quiet;
        // Load() returns the content errors, and the comparison is with the full list, so a second
        // message for the same mistake would fail too.
        EXPECT_EQ(Load(c.objects), Strings{c.error}) << c.objects;
    }
}

}  // namespace
