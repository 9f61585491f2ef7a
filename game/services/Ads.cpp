/*
 * Answers ad requests at once while keeping the mediation SDK connected behind them.
 * MainAdsManager gathers the adapters beneath its object, registers for SDK events and initialises
 * each adapter; the SDK must be injected before that. Requests and SDK events share the stored
 * callbacks: a request runs its success callback directly, while an event raises a flag that
 * Update turns into a call.
 */
#include "game/services/Ads.h"

#include <nlohmann/json.hpp>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"

namespace Velkor::Ads {
namespace {
const auto kFacade = Engine::RegisterType<MainAdsManager>();
const auto kAdapter = Engine::RegisterType<AdNetworkManager>();

void Run(AdCallback callback) {  // by value: a callback may replace the one it was kept in
    // Calling an empty std::function throws std::bad_function_call, so an omitted callback is
    // skipped.
    if (callback) callback();
}
}  // namespace

void AdNetworkReward::LoadAd(AdCallback completeLoadAd, AdCallback /*failedLoadAd*/) {
    // Set first, so a callback that asks IsLoaded gets true.
    _loaded = true;
    Run(completeLoadAd);
}

void AdNetworkReward::ShowAd(AdCallback /*rewardAd*/, AdCallback showErrorAd) { Run(showErrorAd); }

void AdNetworkInterstitial::LoadAd(AdCallback completeLoadAd, AdCallback /*failedLoadAd*/) {
    _loaded = true;
    Run(completeLoadAd);
}

void AdNetworkInterstitial::ShowAd(AdCallback /*endAd*/, AdCallback showErrorAd) { Run(showErrorAd); }

void AdNetworkManager::InitializeAds(AdCallback completeInitialize, AdCallback failInitialize) {
    _completeInitialize = std::move(completeInitialize);
    _failInitialize = std::move(failInitialize);
    // Until this point Reward() and Interstitial() return null.
    _reward = std::make_shared<AdNetworkReward>();
    _interstitial = std::make_shared<AdNetworkInterstitial>();
    if (!_sdk)
        throw Engine::InvalidOperation("AdNetworkManager on " + GetGameObject().Name() +
                                       " was not given the ad-mediation SDK");
    _sdk->Initialize(_applicationKey, Engine::AdType::Interstitial | Engine::AdType::RewardedVideo);
}

MainAdsManager::~MainAdsManager() {
    if (_sdk) _sdk->SetEventReceiver(nullptr);
}

void MainAdsManager::Start() {
    _managers.clear();
    std::vector<IAdsManager*> found;
    GetGameObject().GetComponentsInChildren(found);
    _managers = std::move(found);
    // Registered before the adapters start, so events raised during their initialisation are
    // received.
    if (_sdk) _sdk->SetEventReceiver(this);
    for (IAdsManager* manager : _managers) manager->Initializer()->InitializeAds(nullptr, nullptr);
}

void MainAdsManager::OnDestroy() {
    if (_sdk) _sdk->SetEventReceiver(nullptr);
    // Cleared so that the destructor does not call the SDK again after this.
    _sdk = nullptr;
}

void MainAdsManager::TraceRequest(const char* type) const {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write("ads.request", {{"type", type}});
}

void MainAdsManager::InterstitialShow(AdCallback endAd, AdCallback failedShowAd) {
    TraceRequest("interstitial");
    _interstitialShowed = endAd;
    _interstitialfailShow = std::move(failedShowAd);
    Run(endAd);  // our copy: the callback may make a new request, replacing the kept one
}

void MainAdsManager::RewardShow(AdCallback rewardAd, AdCallback failedShowAd) {
    TraceRequest("rewarded");
    _showed = rewardAd;
    _failShow = std::move(failedShowAd);
    Run(rewardAd);
}

// Each flag is lowered before its callback runs, so an event raised inside the callback is kept
// for a later check instead of being erased. Several events of one kind between two frames lead to
// a single call.
void MainAdsManager::Update() {
    if (interstitalClosed) {
        interstitalClosed = false;
        Run(_interstitialShowed);
    }
    if (interstitalFail) {
        interstitalFail = false;
        Run(_interstitialfailShow);
    }
    if (rewardGood) {
        rewardGood = false;
        Run(_showed);
    }
    if (rewardFail) {
        rewardFail = false;
        Run(_failShow);
    }
}

}  // namespace Velkor::Ads
