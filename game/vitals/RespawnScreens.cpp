/*
 * Connects a granted reward to the player's respawn, and the player's damage to a flash of an
 * overlay image. Both components look up their partner on their own object in `Start` and
 * subscribe through scoped connections. The overlay keeps a single tween for its whole life:
 * damage plays it forward, while its completion and a revive play it backwards.
 */
#include "game/vitals/RespawnScreens.h"

#include <stdexcept>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/Haptics.h"
#include "engine/ui/Graphics.h"
#include "game/entities/Player.h"
#include "game/services/RewardButton.h"
#include "game/vitals/Health.h"
#include "game/vitals/Respawn.h"

namespace Velkor::VitalSystem {
namespace {
const auto kRespawnButton =
    Engine::RegisterType<PlayerRespawnButton>().Method("OnClick", &PlayerRespawnButton::OnClick);
const auto kTakeDamageEffect = Engine::RegisterType<PlayerTakeDamageEffect>();
}  // namespace

void PlayerRespawnButton::OnValidate() {
    if (!GetGameObject().GetComponent<Ads::RewardButton>())
        throw std::invalid_argument("PlayerRespawnButton needs a RewardButton on its object");
}

void PlayerRespawnButton::Start() {
    auto* reward = GetGameObject().GetComponent<Ads::RewardButton>();
    // `OnValidate` makes the same demand, but the lookup is tested again here because the result
    // is dereferenced just below.
    if (!reward)
        throw Engine::InvalidOperation("PlayerRespawnButton on " + Engine::ObjectPath(GetGameObject()) +
                                       " has no RewardButton on its object");
    _rewarded = reward->OnReward.AddListenerScoped(Engine::Callback<void()>::Bind(this, &PlayerRespawnButton::OnClick));
}

void PlayerRespawnButton::OnClick() {
    if (PlayerRespawn* respawn = _playerRespawn.Get()) respawn->Respawn();
}

void PlayerTakeDamageEffect::OnValidate() {
    if (!GetGameObject().GetComponent<Engine::Image>())
        throw std::invalid_argument("PlayerTakeDamageEffect needs an Image on its object");
}

void PlayerTakeDamageEffect::Construct(EntitySystem::Player& player, Engine::IHaptics& haptics) {
    _player = &player;
    _haptics = &haptics;
}

void PlayerTakeDamageEffect::Start() {
    Engine::Image* image = GetGameObject().GetComponent<Engine::Image>();
    if (!image)
        throw Engine::InvalidOperation("PlayerTakeDamageEffect on " + Engine::ObjectPath(GetGameObject()) +
                                       " has no Image on its object");
    _image = image;
    Engine::Color color = image->GetColor();
    color.a = 0.0f;
    image->SetColor(color);
    // The tween's setter holds this reference instead of `this` and resolves it at every step, so
    // a step without an image does nothing.
    Engine::Ref<Engine::Image> target = *image;
    // The tween runs from 0 to `_maxAlpha`. Turning auto-kill off keeps it after it completes,
    // which lets later hits replay it; it starts paused, so nothing flashes before the first hit.
    _fade = Engine::Tweens::To(GetWorld(), color.a, _maxAlpha, _fadeDuration,
                               [target](float alpha) {
                                   if (Engine::Image* shown = target.Get()) {
                                       Engine::Color c = shown->GetColor();
                                       c.a = alpha;
                                       shown->SetColor(c);
                                   }
                               })
                .SetEase(Engine::Ease::Linear)
                .SetAutoKill(false)
                .BindTo(*this)
                .Pause();
    // A flash fades out as soon as it has peaked.
    _fade.OnCompleteForward([fade = _fade] { fade.PlayBackwards(); });
    // The subscriptions come last, so a hit or a revive finds `_fade` already built.
    if (EntitySystem::Player* player = _player.Get()) {
        _damaged = player->Health().OnTakeDamage.SubscribeScoped(
            Engine::Callback<void(float, float)>::Bind(this, &PlayerTakeDamageEffect::TakeDamage));
        _revived = player->OnRevive.SubscribeScoped(Engine::Callback<void()>::Bind(this, &PlayerTakeDamageEffect::Revive));
    }
}

void PlayerTakeDamageEffect::TakeDamage(float /*health*/, float /*damage*/) {
    // A hit during a fade-out turns the fade around instead of restarting it. With the default
    // 0.25 over 1 second, a hit at opacity 0.1 peaks after another 0.15 / 0.25 = 0.6 seconds.
    _fade.PlayForward();
    if (_haptics) _haptics->Play(Engine::HapticImpact::Medium);
}

void PlayerTakeDamageEffect::Revive() { _fade.PlayBackwards(); }

}  // namespace Velkor::VitalSystem
