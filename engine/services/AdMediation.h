#pragma once
/// The ad-mediation SDK as the game sees it: initialised once with the application key (a setting
/// of the build) for the ad types it will request, and a receiver for the SDK's ad events.
/// This game never shows an ad, so no show call exists here.

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// Ad types, as flags.
enum class AdType : unsigned { Interstitial = 1u << 0, RewardedVideo = 1u << 1 };
constexpr AdType operator|(AdType a, AdType b) {
    return static_cast<AdType>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasAdType(AdType set, AdType type) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(type)) != 0;
}

/// What the SDK reports about interstitials and rewarded videos. Called on the main thread.
class IAdEventReceiver {
public:
    virtual ~IAdEventReceiver() = default;
    virtual void OnInterstitialClosed() = 0;
    virtual void OnInterstitialShowFailed() = 0;
    virtual void OnRewardedVideoRewarded() = 0;
    virtual void OnRewardedVideoShowFailed() = 0;
};

class IAdMediation {
public:
    virtual ~IAdMediation() = default;
    virtual void Initialize(std::string_view applicationKey, AdType types) = 0;
    /// The receiver of ad events, or null. The SDK keeps the pointer: clear it before the receiver
    /// goes away.
    virtual void SetEventReceiver(IAdEventReceiver* receiver) = 0;
};

/// Keeps what the game asked for, and lets a test deliver SDK events to the receiver.
class RecordingAdMediation final : public IAdMediation {
public:
    struct Initialization {
        std::string applicationKey;
        AdType types;
    };

    void Initialize(std::string_view applicationKey, AdType types) override;
    void SetEventReceiver(IAdEventReceiver* receiver) override { m_receiver = receiver; }

    const std::vector<Initialization>& Initializations() const { return m_initializations; }
    IAdEventReceiver* EventReceiver() const { return m_receiver; }

    /// Deliver an SDK event to the receiver (nothing when there is none).
    void DeliverInterstitialClosed();
    void DeliverInterstitialShowFailed();
    void DeliverRewardedVideoRewarded();
    void DeliverRewardedVideoShowFailed();

private:
    std::vector<Initialization> m_initializations;
    IAdEventReceiver* m_receiver = nullptr;
};

}  // namespace Engine
