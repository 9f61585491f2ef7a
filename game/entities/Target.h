#pragma once
/// A training dummy: an entity that never stays dead (every drop to zero heals it by 100), with a
/// health bar on a screen document that follows a box above it through the camera. Kept for older
/// levels; zombies carry their own bars.

#include <memory>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/ui/UIDocument.h"
#include "engine/visual/Camera.h"
#include "engine/visual/Geometry.h"
#include "game/entities/Entity.h"
#include "game/entities/Player.h"
#include "game/ui/Progressbar.h"

namespace Velkor {

class Target final : public Engine::Reflected<EntitySystem::Entity> {
public:
    /// The screen document whose root receives the bar.
    Engine::Ref<Engine::UIDocument> _document;
    /// Width and height of the bar in world units.
    Engine::Vector2 _size{0.75f, 0.1f};
    /// The camera through which the bar is placed.
    Engine::Ref<Engine::Camera> _camera;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_document", _document, {.required = true});
        v.Field("_size", _size);
        v.Field("_camera", _camera, {.required = true});
    }

    /// Injection: the player is only logged, and may be missing.
    void Construct(EntitySystem::Player* player);
    static const Engine::DI::Injectable<Target> Injection;

    /// Alive and full, healed whenever it drops to zero.
    void Awake() override;
    /// Creates the bar and starts following the health.
    void Start() override;
    /// Places the bar over the target, or hides it when the box above it is out of view.
    void Update() override;
    void OnHealthChanged(float value);

    UI::Progressbar* Bar() const { return _progressbar.get(); }
    const Engine::Bounds& Box() const { return _bounds; }

private:
    void SetBarShown(bool shown);

    std::shared_ptr<UI::Progressbar> _progressbar;
    Engine::Bounds _bounds;
    Engine::Ref<EntitySystem::Player> _player;
    Engine::ScopedConnection _onDeath;
    Engine::ScopedConnection _onValue;
    Engine::ScopedConnection _onMaxValue;
};

}  // namespace Velkor
