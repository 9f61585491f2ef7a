#pragma once
/// What the player sees of damage and death: the respawn button, which brings the dead player back
/// once its reward is granted, and the full-screen overlay that flashes at every hit.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/tween/Tween.h"

namespace Engine {
class IHaptics;
class Image;
}  // namespace Engine

namespace Velkor::EntitySystem {
class Player;
}

namespace Velkor::VitalSystem {

class PlayerRespawn;

/// Respawns the player whenever the reward button on its own object grants its reward (from its
/// first frame on). A living player makes `Respawn` fail ("Player don't death, what revive?!"):
/// the error goes to the reward button's request, which ends; the next click works.
class PlayerRespawnButton final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}
    /// Its object must carry a RewardButton.
    void OnValidate() override;

    void Construct(PlayerRespawn& playerRespawn) { _playerRespawn = &playerRespawn; }
    static inline const Engine::DI::Injectable<PlayerRespawnButton> Injection{&PlayerRespawnButton::Construct};

    void Start() override;
    /// `Respawn()` of the level's respawn.
    void OnClick();

private:
    Engine::Ref<PlayerRespawn> _playerRespawn;
    Engine::ScopedConnection _rewarded;  // a destroyed button is not called
};

/// Flashes the image on its object at every damage application to the player (0 damage and a dead
/// player included) and pulses the phone: the image fades in to `_maxAlpha` over `_fadeDuration`,
/// from wherever it stands, then fades out again. A revive clears it the same way.
class PlayerTakeDamageEffect final : public Engine::Reflected<> {
public:
    /// Opacity at the peak of a flash.
    float _maxAlpha = 0.25f;
    /// Seconds of scaled time to fade in, and to fade out.
    float _fadeDuration = 1.0f;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_maxAlpha", _maxAlpha);
        v.Field("_fadeDuration", _fadeDuration);
    }
    /// Its object must carry an Image.
    void OnValidate() override;

    void Construct(EntitySystem::Player& player, Engine::IHaptics& haptics);
    static inline const Engine::DI::Injectable<PlayerTakeDamageEffect> Injection{&PlayerTakeDamageEffect::Construct};

    /// Clears the image and makes the fade, paused, once for good; follows the player's damage and
    /// revive.
    void Start() override;
    /// Fades in from where the fade stands, and pulses (medium).
    void TakeDamage(float health, float damage);
    /// Fades out from where the fade stands.
    void Revive();

    /// The opacity fade of the image; inactive before the first frame.
    const Engine::TweenHandle& Fade() const { return _fade; }

private:
    Engine::Ref<EntitySystem::Player> _player;
    Engine::IHaptics* _haptics = nullptr;
    Engine::Ref<Engine::Image> _image;
    Engine::TweenHandle _fade;
    Engine::ScopedConnection _damaged;  // a destroyed overlay is not called
    Engine::ScopedConnection _revived;
};

}  // namespace Velkor::VitalSystem
