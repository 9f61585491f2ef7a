#pragma once
/// The ads facade. This game shows no ads: every readiness query answers yes and every request
/// completes at once, inside the call. The ad-mediation SDK is still initialised through the
/// ad-network adapter, so that callers use the interface of a real ad service and rely only on
/// their callbacks.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/content/Reflection.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/services/AdMediation.h"

namespace Velkor::Ads {

using AdCallback = std::function<void()>;

class IAdsInitializer {
public:
    virtual ~IAdsInitializer() = default;
    virtual void InitializeAds(AdCallback completeInitialize, AdCallback failInitialize) = 0;
};

class IAdsReward {
public:
    virtual ~IAdsReward() = default;
    virtual void LoadAd(AdCallback completeLoadAd, AdCallback failedLoadAd) = 0;
    virtual void ShowAd(AdCallback rewardAd, AdCallback showErrorAd) = 0;
    virtual bool IsLoaded() const = 0;
};

class IAdsInterstitial {
public:
    virtual ~IAdsInterstitial() = default;
    virtual void LoadAd(AdCallback completeLoadAd, AdCallback failedLoadAd) = 0;
    virtual void ShowAd(AdCallback endAd, AdCallback showErrorAd) = 0;
    virtual bool IsLoaded() const = 0;
};

/// One ad network.
class IAdsManager {
public:
    virtual ~IAdsManager() = default;
    virtual IAdsInitializer* Initializer() = 0;
    virtual IAdsReward* Reward() = 0;
    virtual IAdsInterstitial* Interstitial() = 0;
};

/// The rewarded videos of the ad network. No video is ever shown by this build: a show reports
/// failure, and the facade never asks for one.
class AdNetworkReward final : public IAdsReward {
public:
    void LoadAd(AdCallback completeLoadAd, AdCallback failedLoadAd) override;
    void ShowAd(AdCallback rewardAd, AdCallback showErrorAd) override;
    bool IsLoaded() const override { return _loaded; }

private:
    bool _loaded = false;
};

class AdNetworkInterstitial final : public IAdsInterstitial {
public:
    void LoadAd(AdCallback completeLoadAd, AdCallback failedLoadAd) override;
    void ShowAd(AdCallback endAd, AdCallback showErrorAd) override;
    bool IsLoaded() const override { return _loaded; }

private:
    bool _loaded = false;
};

/// The ad-network adapter, a child of the facade's object. Its application key is a setting.
class AdNetworkManager final : public Engine::Cloneable<AdNetworkManager>, public IAdsManager, public IAdsInitializer {
public:
    std::string TypeName() const override { return "AdNetworkManager"; }

    /// The ad-mediation application key, authored on the adapter.
    std::string _applicationKey;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_applicationKey", _applicationKey); }

    IAdsInitializer* Initializer() override { return this; }
    IAdsReward* Reward() override { return _reward.get(); }
    IAdsInterstitial* Interstitial() override { return _interstitial.get(); }

    /// Keeps the callbacks, makes the reward and interstitial objects and initialises the SDK for
    /// interstitials and rewarded videos.
    void InitializeAds(AdCallback completeInitialize, AdCallback failInitialize) override;

    void Construct(Engine::IAdMediation& sdk) { _sdk = &sdk; }
    static inline const Engine::DI::Injectable<AdNetworkManager> Injection{&AdNetworkManager::Construct};

private:
    Engine::IAdMediation* _sdk = nullptr;
    AdCallback _completeInitialize;
    AdCallback _failInitialize;
    std::shared_ptr<AdNetworkReward> _reward;
    std::shared_ptr<AdNetworkInterstitial> _interstitial;
};

/// The facade every ad request goes through.
class MainAdsManager final : public Engine::Cloneable<MainAdsManager>, public Engine::IAdEventReceiver {
public:
    std::string TypeName() const override { return "MainAdsManager"; }
    MainAdsManager() = default;
    MainAdsManager(const MainAdsManager& other) : Cloneable(other) {}
    ~MainAdsManager() override;

    bool IsInterstitialLoaded() const { return true; }
    bool IsRewardLoaded() const { return true; }
    /// Runs `endAd` (when given) at once; `failedShowAd` never runs.
    void InterstitialShow(AdCallback endAd, AdCallback failedShowAd);
    /// Runs `rewardAd` (when given) at once; `failedShowAd` never runs.
    void RewardShow(AdCallback rewardAd, AdCallback failedShowAd);

    void Construct(Engine::IAdMediation& sdk) { _sdk = &sdk; }
    static inline const Engine::DI::Injectable<MainAdsManager> Injection{&MainAdsManager::Construct};

    /// First frame: collect the adapters, receive the SDK's events, initialise every adapter.
    void Start() override;
    /// Relays SDK events that arrived since the last frame to the kept callbacks.
    void Update() override;
    void OnDestroy() override;

    // SDK events only set the relay flags; the callbacks run at the next frame.
    void OnInterstitialClosed() override { interstitalClosed = true; }
    void OnInterstitialShowFailed() override { interstitalFail = true; }
    void OnRewardedVideoRewarded() override { rewardGood = true; }
    void OnRewardedVideoShowFailed() override { rewardFail = true; }

    const std::vector<IAdsManager*>& Managers() const { return _managers; }
    void Reflect(Engine::FieldVisitor&) {}

    bool interstitalClosed = false;
    bool interstitalFail = false;
    bool rewardGood = false;
    bool rewardFail = false;

private:
    /// "ads.request", before the request's callback runs.
    void TraceRequest(const char* type) const;

    Engine::IAdMediation* _sdk = nullptr;
    std::vector<IAdsManager*> _managers;  // components of our own subtree, gathered on the first frame
    AdCallback _interstitialShowed;
    AdCallback _interstitialfailShow;
    AdCallback _showed;
    AdCallback _failShow;
};

}  // namespace Velkor::Ads
