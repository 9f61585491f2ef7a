#pragma once
/// A zombie's brain, ticked every frame by its context while the zombie is active: notice the
/// player (always, near, or by sight), path to him, and hand over to combat within reach.

#include <cstdint>

#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "engine/di/Injection.h"
#include "engine/di/Lifecycle.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/core/Settings.h"
#include "game/entities/Player.h"
#include "game/entities/ZombieCombat.h"

namespace Velkor::EntitySystem {

class ZombieAI final : public Engine::DI::IInitializable, public Engine::DI::ITickable {
public:
    /// The animation bool "Move".
    static const std::uint32_t Move;

    /// The animator must have "Move" (InvalidOperation otherwise).
    void Construct(Player& player, Engine::Transform& head, Engine::NavMeshAgent& agent,
                   const Installers::ZombieSettings& settings, ZombieCombat& combat, Engine::Animator& animator);
    static inline const Engine::DI::Injectable<ZombieAI> Injection{&ZombieAI::Construct,
                                                                   {"", "ZombieHead", "", "", "", ""}};

    /// At container build and at every spawn: no remembered path, no rest, a new number.
    void Initialize() override;
    void Tick() override;

    /// Paths to the player's body, then rests for `UpdateTime`.
    void GoToPlayer();
    /// Hands the agent a path to `position`, unless both it and the remembered path are partial
    /// and this zombie keeps its old one (odd numbers always, even ones while the target moved
    /// less than a metre).
    void Go(const Engine::Vector3& position);

    bool AlwaysView() const { return _alwaysView; }
    void SetAlwaysView(bool always) { _alwaysView = always; }
    void EnableAlwaysView() { _alwaysView = true; }
    void DisableAlwaysView() { _alwaysView = false; }
    bool EnabledBrain() const { return _enabledBrain; }
    void SetEnabledBrain(bool enabled) { _enabledBrain = enabled; }
    std::int32_t Id() const { return _id; }

    /// Seconds until the brain may act again after a path update.
    float Timer = 0.0f;

private:
    enum class Notice { Always, Near, Seen };
    void Noticed(Notice how);

    Player* _player = nullptr;
    Engine::Ref<Engine::Transform> _head;
    Engine::Ref<Engine::NavMeshAgent> _agent;
    const Installers::ZombieSettings* _settings = nullptr;
    ZombieCombat* _combat = nullptr;
    Engine::Ref<Engine::Animator> _animator;
    // Of the agent's path just before the last one was handed over, only what the odd/even rule
    // reads: whether it existed and was partial (a whole path is 1.8 KB).
    bool _prevPathExists = false;
    bool _prevPathPartial = false;
    Engine::Vector3 _prevPosition{0.0f};
    bool _alwaysView = false;
    bool _enabledBrain = false;
    // Whether it is chasing: a path update since the spawn, and none missed since.
    bool _chasing = false;
    std::int32_t _id = 0;
    static std::int32_t _nextId;
};

}  // namespace Velkor::EntitySystem
