#include <functional>
#include <stdexcept>

#include "engine/physics/Rigidbody.h"
#include "engine/services/Log.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

using Log = std::vector<std::string>;

// A trigger volume "zone" (2 m cube at the origin) and a character capsule "player" 10 m away;
// both objects carry a disabled component that logs every trigger message it gets.
struct TriggerTest : PhysicsTest {
    Log log;
    GameObject* zone = nullptr;
    BoxCollider* zoneCollider = nullptr;
    CharacterController* player = nullptr;

    void SetUp() override {
        zone = &Box("zone", {0, 0, 0}, {2, 2, 2});
        zoneCollider = zone->GetComponent<BoxCollider>();
        zoneCollider->SetIsTrigger(true);
        player = &Character({10, -0.5f, 0}, 1.0f, 0.3f);
        Listen(*zone).SetEnabled(false);
        Listen(player->GetGameObject()).SetEnabled(false);
    }
    TriggerLog& Listen(GameObject& go) {
        auto& l = go.AddComponent<TriggerLog>();
        l.log = &log;
        return l;
    }
    void Put(float x) { player->GetTransform().SetPosition({x, -0.5f, 0}); }
    Log Take() { return std::exchange(log, {}); }
    const Log kEnter{"zone:enter:player", "player:enter:zone"};
    const Log kExit{"zone:exit:player", "player:exit:zone"};
};

TEST_F(TriggerTest, EnterAndLeaveReachEveryComponentOfBothObjectsOncePerPair) {
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    Put(0.5f);
    EXPECT_EQ(Take(), Log{}) << "nothing before the fixed step";
    FixedStep();
    EXPECT_EQ(Take(), kEnter);
    Put(0.2f);
    FixedStep();
    FixedStep();
    EXPECT_EQ(Take(), Log{}) << "staying inside sends nothing more";
    Put(1.25f);  // the capsule's radius still reaches into the zone
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    Put(1.35f);
    FixedStep();
    EXPECT_EQ(Take(), kExit);
}

struct FailingTrigger final : Behaviour {
    std::string TypeName() const override { return "FailingTrigger"; }
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("no door here"); }
};

TEST_F(TriggerTest, AnEnterThatThrowsIsLoggedAndTheOtherComponentsStillHearIt) {
    zone->GetComponent<TriggerLog>()->GetGameObject().AddComponent<FailingTrigger>();
    Listen(*zone);  // after the failing one on the same object
    LogCapture lines;
    Put(0.5f);
    FixedStep();
    EXPECT_EQ(Take(), (Log{"zone:enter:player", "zone:enter:player", "player:enter:zone"}));
    EXPECT_EQ(lines.Texts(),
              (std::vector<std::string>{"Error in OnTriggerEnter of FailingTrigger on \"zone\": no door here"}));
}

TEST_F(TriggerTest, MessagesArriveInTheFixedStepBeforeFixedUpdate) {
    TriggerLog& ticker = Listen(world.CreateObject("ticker"));
    ticker.logFixedUpdate = true;
    Put(0);
    world.Step(0.01f);  // no fixed step in this frame
    EXPECT_EQ(Take(), Log{});
    world.Step(0.01f);
    EXPECT_EQ(Take(), (Log{"zone:enter:player", "player:enter:zone", "ticker:FixedUpdate"}));
}

TEST_F(TriggerTest, EnablingOrMakingATriggerAroundSomethingInsideSendsAnEnterAtTheNextFixedStep) {
    zoneCollider->SetEnabled(false);
    Put(0);
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    zoneCollider->SetEnabled(true);
    EXPECT_EQ(Take(), Log{});
    FixedStep();
    EXPECT_EQ(Take(), kEnter);

    zoneCollider->SetIsTrigger(false);  // a solid box around the capsule: no pair
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    zoneCollider->SetIsTrigger(true);
    FixedStep();
    EXPECT_EQ(Take(), kEnter);
}

TEST_F(TriggerTest, DisablingDeactivatingOrDestroyingInsideSendsNoLeaveAndALaterEnableEntersAfresh) {
    struct Reset {
        const char* name;
        std::function<void(TriggerTest&)> off, on;
        bool backAtOnce;  // `off` switches it back on too
    };
    const Reset resets[] = {
        {"zone collider disabled", [](TriggerTest& t) { t.zoneCollider->SetEnabled(false); },
         [](TriggerTest& t) { t.zoneCollider->SetEnabled(true); }, false},
        {"zone deactivated", [](TriggerTest& t) { t.zone->SetActive(false); },
         [](TriggerTest& t) { t.zone->SetActive(true); }, false},
        {"player capsule disabled", [](TriggerTest& t) { t.player->SetEnabled(false); },
         [](TriggerTest& t) { t.player->SetEnabled(true); }, false},
        {"disabled and enabled between two steps",
         [](TriggerTest& t) {
             t.zoneCollider->SetEnabled(false);
             t.zoneCollider->SetEnabled(true);
         },
         [](TriggerTest&) {}, true},
    };
    for (const Reset& reset : resets) {
        SCOPED_TRACE(reset.name);
        Put(0);
        FixedStep();
        EXPECT_EQ(Take(), kEnter);
        reset.off(*this);
        FixedStep();
        EXPECT_EQ(Take(), reset.backAtOnce ? kEnter : Log{}) << "no leave";
        reset.on(*this);
        FixedStep();
        EXPECT_EQ(Take(), reset.backAtOnce ? Log{} : kEnter) << "a fresh enter";
        Put(10);
        FixedStep();
        EXPECT_EQ(Take(), kExit);
    }

    Put(0);
    FixedStep();
    Take();
    world.Destroy(zone);
    FixedStep();  // the zone goes at the end of this frame
    FixedStep();
    EXPECT_EQ(Take(), Log{});
}

TEST_F(TriggerTest, OnlyATriggerAndASolidColliderOfABodyPair) {
    // A solid static box and a second trigger overlap the zone; neither is a body inside it.
    Listen(Box("crate", {0.5f, 0, 0}, {1, 1, 1}));
    GameObject& other = Box("other zone", {-0.5f, 0, 0}, {1, 1, 1});
    other.GetComponent<Collider>()->SetIsTrigger(true);
    Listen(other);
    // A trigger on the player's own object does not pair with its own capsule.
    player->GetGameObject().AddComponent<SphereCollider>().SetIsTrigger(true);
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    Put(-0.2f);  // the capsule enters both zones; the player's own trigger sphere enters neither
    FixedStep();
    EXPECT_EQ(Take(), (Log{"zone:enter:player", "player:enter:zone", "other zone:enter:player", "player:enter:other zone"}));
}

TEST_F(TriggerTest, ARigidBodysColliderIsABodyWhetherKinematicOrNot) {
    GameObject& crate = Box("crate", {0, 5, 0}, {0.5f, 0.5f, 0.5f});  // above the zone
    Listen(crate).SetEnabled(false);
    auto& body = crate.AddComponent<Rigidbody>();
    body.SetIsKinematic(true);
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    crate.GetTransform().SetPosition({0, 0, 0});
    FixedStep();
    EXPECT_EQ(Take(), (Log{"zone:enter:crate", "crate:enter:zone"}));
    body.SetUseGravity(false);
    body.SetIsKinematic(false);  // simulated now, still inside: the pair goes on
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    body.SetEnabled(false);  // a static box now: the pair ends without a leave
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    body.SetEnabled(true);
    FixedStep();
    EXPECT_EQ(Take(), (Log{"zone:enter:crate", "crate:enter:zone"}));
}

// A zombie's hit volume: a trigger carried by a kinematic body walks onto a character that stands
// still, and off it again; the character does not move at all.
TEST_F(TriggerTest, AMovingTriggerOnAKinematicBodyEntersAndLeavesACharacterStandingStill) {
    zone->AddComponent<Rigidbody>().SetIsKinematic(true);
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    for (const float x : {4.0f, 8.0f, 9.5f}) {
        zone->GetTransform().SetPosition({x, 0, 0});
        FixedStep();
    }
    EXPECT_EQ(Take(), kEnter);
    zone->GetTransform().SetPosition({9.6f, 0, 0});
    FixedStep();
    EXPECT_EQ(Take(), Log{}) << "still inside";
    zone->GetTransform().SetPosition({12.0f, 0, 0});
    FixedStep();
    EXPECT_EQ(Take(), kExit);
}

TEST_F(TriggerTest, ACallbackThatSwitchesTheTriggerOffEndsThePairWithoutLeave) {
    // Like a route marker: it disarms itself when entered.
    struct Disarm final : Component {
        void OnTriggerEnter(Collider&) override { GetGameObject().GetComponent<BoxCollider>()->SetEnabled(false); }
    };
    zone->AddComponent<Disarm>();
    Put(0);
    FixedStep();
    EXPECT_EQ(Take(), kEnter) << "both objects still hear of the enter";
    Put(10);
    FixedStep();
    EXPECT_EQ(Take(), Log{});
    Put(0);
    zoneCollider->SetEnabled(true);
    FixedStep();
    EXPECT_EQ(Take(), kEnter);
}

}  // namespace
}  // namespace PhysicsTesting
