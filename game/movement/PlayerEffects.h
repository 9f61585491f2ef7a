#pragma once
/// The player's own sounds and pulses: death, every hurt, the start of every swing, its blow
/// landing (with a light haptic pulse) or missing, every interaction, and a loop while he runs
/// along a wall. The seven sounds get sources of their own on this object, 3D at its place: put
/// it at the listener (the head) so that they sound near.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/physics/Physics.h"
#include "engine/services/Haptics.h"
#include "game/movement/MovementObserver.h"
#include "game/ui/AudioData.h"

namespace Velkor {
class Interactable;
class InteractableRaycaster;
namespace EntitySystem {
class Entity;
class Player;
}  // namespace EntitySystem
}  // namespace Velkor

namespace Velkor::Movement {

class PlayerEffects final : public Engine::Reflected<MovementObserver> {
    void Construct(EntitySystem::Player& player, InteractableRaycaster& raycaster, Engine::IHaptics& haptics,
                   PlayerMovement& playerMovement);

public:
    static const Engine::DI::Injectable<PlayerEffects> Injection;  // in the .cpp, where Player is complete

    AudioData _deathAudio;
    AudioData _attackAudio;
    AudioData _missAudio;
    AudioData _takeDamageAudio;
    AudioData _hitAudio;
    AudioData _interactAudio;
    AudioData _wallRunAudio;

    void Reflect(Engine::FieldVisitor& v);
    /// Every one of the seven sounds needs its clip.
    void OnValidate() override;
    void Start() override;

private:
    void OnWallRunStart(PlayerMovement::State&);
    void OnWallRunEnd(PlayerMovement::State&);
    void OnDeath(EntitySystem::Entity*);
    void OnTakeDamage(float health, float damage);
    void OnHit(const Engine::RaycastHit&);
    void OnAttack(float speed);
    void OnMiss();
    void OnInteract(Interactable&);

    EntitySystem::Player* _player = nullptr;
    InteractableRaycaster* _raycaster = nullptr;
    Engine::IHaptics* _haptics = nullptr;
    Engine::ScopedConnection _connections[8];
};

}  // namespace Velkor::Movement
