#include <gtest/gtest.h>

#include "engine/di/Contexts.h"
#include "game/core/AdsInstaller.h"

using namespace Velkor;
using namespace Velkor::Ads;

namespace {

// The project context of a real world with the facade, its adapter on a child and the installer.
struct AdsFixture : ::testing::Test {
    Engine::RecordingAdMediation sdk;  // outlives the world, as the app's services do
    Engine::World world;
    MainAdsManager* facade = nullptr;
    Engine::DI::Container* project = nullptr;

    // Binds the fixture's own recorder by reference, so what the container hands out is the object
    // whose calls the tests read back.
    struct SdkInstaller : Engine::DI::Installer {
        Engine::RecordingAdMediation* sdk = nullptr;
        void InstallBindings(Engine::DI::Container& c) override { c.Bind<Engine::IAdMediation>().FromInstance(*sdk); }
    } sdkInstaller;

    void SetUp() override {
        sdkInstaller.sdk = &sdk;
        Engine::GameObject& root = world.CreateObject("ProjectContext");
        // The root stays held while its children, components and project are put together, and is
        // released once the installers have run.
        world.Hold(root);
        Engine::GameObject& ads = world.CreateObject("Ads", &root.GetTransform());
        facade = &ads.AddComponent<MainAdsManager>();
        Engine::GameObject& network = world.CreateObject("Network", &ads.GetTransform());
        network.AddComponent<AdNetworkManager>()._applicationKey = "app-key-from-settings";
        auto& installer = root.AddComponent<Installers::AdsInstaller>();
        installer._mainAdsManager = *facade;
        auto& context = root.AddComponent<Engine::DI::ProjectContext>();
        context.AssetInstallers.push_back(&sdkInstaller);
        context.Installers.emplace_back(&installer);
        project = &world.Module<Engine::DI::Contexts>().InstallProject(&root);
        world.Release(root);
        world.Step(1.0f / 60.0f);  // the facade's first frame
    }
};

TEST_F(AdsFixture, TheFacadeIsPublishedAndStartsTheSdkThroughItsAdapter) {
    EXPECT_EQ(Installers::AdsInstaller::AdsInstance, facade);
    EXPECT_EQ(&project->Resolve<MainAdsManager>(), facade);
    ASSERT_EQ(sdk.Initializations().size(), 1u);
    EXPECT_EQ(sdk.Initializations()[0].applicationKey, "app-key-from-settings");
    EXPECT_TRUE(Engine::HasAdType(sdk.Initializations()[0].types, Engine::AdType::Interstitial));
    EXPECT_TRUE(Engine::HasAdType(sdk.Initializations()[0].types, Engine::AdType::RewardedVideo));
    EXPECT_EQ(sdk.EventReceiver(), facade);
    ASSERT_EQ(facade->Managers().size(), 1u);
    EXPECT_TRUE(facade->Managers()[0]->Reward());
}

TEST_F(AdsFixture, EveryRequestCompletesInsideTheCallAndNeverFails) {
    int ended = 0, rewarded = 0, failed = 0;
    EXPECT_TRUE(facade->IsInterstitialLoaded());
    EXPECT_TRUE(facade->IsRewardLoaded());
    facade->InterstitialShow([&] { ++ended; }, [&] { ++failed; });
    EXPECT_EQ(ended, 1);
    facade->RewardShow([&] { ++rewarded; }, [&] { ++failed; });
    EXPECT_EQ(rewarded, 1);
    // A request without an end callback has to be accepted too; it adds nothing to the counts, so
    // the sum below stays at 1 + 1 = 2.
    facade->InterstitialShow(nullptr, [&] { ++failed; });
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(ended + rewarded, 2);
    EXPECT_EQ(failed, 0);
}

TEST_F(AdsFixture, SdkEventsAreRelayedToTheKeptCallbacksAtTheNextFrame) {
    int rewarded = 0, failed = 0;
    facade->RewardShow([&] { ++rewarded; }, [&] { ++failed; });
    sdk.DeliverRewardedVideoRewarded();
    sdk.DeliverRewardedVideoShowFailed();
    // Still the 1 from the request itself: the delivered event has not reached the callback yet.
    // The step brings it to 2 and relays the failure once, and a further step leaves the sum at 2
    // + 1 = 3.
    EXPECT_EQ(rewarded, 1);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(rewarded, 2);
    EXPECT_EQ(failed, 1);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(rewarded + failed, 3);  // flags cleared once relayed
}

}  // namespace
