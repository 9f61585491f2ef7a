/*
 * Turns a click into a rewarded-video request: enabling subscribes ShowReward to the button, each
 * call starts a coroutine with an outcome of its own, the ads callbacks set the flags in it, and
 * the coroutine wakes on them to run the event lists.
 */
#include "game/services/RewardButton.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/events/Callback.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Controls.h"
#include "game/services/Ads.h"

namespace Velkor::Ads {
namespace {
const auto kRegistered = Engine::RegisterType<RewardButton>().Method("ShowReward", &RewardButton::ShowReward);
}  // namespace

void RewardButton::OnValidate() {
    if (!_button && !GetGameObject().GetComponent<Engine::Button>())
        throw std::invalid_argument("RewardButton needs a Button on its object, or one named in _button");
}

void RewardButton::Construct(MainAdsManager& adsManager) { _adsManager = &adsManager; }

// A fresh outcome per call keeps overlapping requests apart, so one video's callback cannot end
// another click's wait.
void RewardButton::ShowReward() { Engine::StartRoutine(*this, Request(std::make_shared<Outcome>())); }

Engine::Routine RewardButton::Request(std::shared_ptr<Outcome> outcome) {
    MainAdsManager* ads = _adsManager.Get();
    if (ads && ads->IsRewardLoaded())
        ads->RewardShow([outcome] { outcome->rewarded = true; }, [outcome] { outcome->failed = true; });
    // The frame's own reference keeps the outcome alive; the predicate holds a plain pointer, as
    // the compiler destroys some co_await temporaries twice.
    const Outcome* seen = outcome.get();
    co_await Engine::WaitUntil{[seen] { return seen->rewarded || seen->failed; }};
    // The flags are tested one after the other, so an outcome with both set runs OnReward first.
    if (outcome->rewarded) {
        if (Engine::Trace& trace = GetWorld().Module<Engine::Trace>(); trace.IsRecording())
            trace.Write("reward", {{"object", GetGameObject().Name()}});
        OnReward.Invoke();
    }
    if (outcome->failed) OnFailedShow.Invoke();
}

void RewardButton::OnEnable() {
    // The button found is kept, so OnDisable unsubscribes from the same one.
    if (!_button) _button = GetGameObject().GetComponent<Engine::Button>();
    if (Engine::Button* button = _button.Get())
        button->OnClick.AddListener(Engine::Callback<void()>::Bind(this, &RewardButton::ShowReward));
}

void RewardButton::OnDisable() {
    if (Engine::Button* button = _button.Get())
        button->OnClick.RemoveListener(Engine::Callback<void()>::Bind(this, &RewardButton::ShowReward));
}

}  // namespace Velkor::Ads
