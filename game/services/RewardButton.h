#pragma once
/// A button that grants something once a rewarded video counts as watched. Its users subscribe to
/// `OnReward` (the respawn button on the same object, the upgrade screen's apply button, the
/// roulette's roll button).

#include <memory>

#include "engine/content/EventListField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Controls.h"
#include "game/services/Ads.h"

namespace Velkor::Ads {

/// Each click runs one request of its own: it asks the facade for a rewarded video and, from the
/// next frame on, runs `OnReward` once the video counts as watched and `OnFailedShow` once it
/// failed. The facade of this game rewards at once, so `OnReward` runs in the frame after the
/// click, once per click, and `OnFailedShow` never. The button listens while this is enabled.
///
/// An error out of `OnReward`'s run-time listeners ends that click's request (it is logged); the
/// next click works.
class RewardButton final : public Engine::Reflected<> {
public:
    Engine::EventList<> OnReward;
    Engine::EventList<> OnFailedShow;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("OnReward", OnReward);
        v.Field("OnFailedShow", OnFailedShow);
        v.Field("_button", _button);
    }
    /// Without `_button`, its own object must carry a Button.
    void OnValidate() override;

    void Construct(MainAdsManager& adsManager);
    static inline const Engine::DI::Injectable<RewardButton> Injection{&RewardButton::Construct};

    /// Starts one request (see the class notes).
    void ShowReward();

    /// Takes the button on its own object when none is set, and listens to its clicks.
    void OnEnable() override;
    void OnDisable() override;

    /// The button clicked; the one on its own object unless content names another.
    Engine::Ref<Engine::Button> _button;

private:
    struct Outcome {
        bool rewarded = false;
        bool failed = false;
    };
    // The outcome is shared with the facade's callbacks, which the facade keeps after the request
    // and may run after this request ended.
    Engine::Routine Request(std::shared_ptr<Outcome> outcome);

    Engine::Ref<MainAdsManager> _adsManager;
};

}  // namespace Velkor::Ads
