#pragma once
/// Health bars over enemies. A bar is a small world canvas in the enemy's hierarchy, hanging from
/// an anchor above the enemy's head (its parent), turned towards the camera; it stays hidden until
/// the enemy's health changes. The level's bar group then shows it for a short while: the bar of
/// the enemy hit last, or under the crosshair, in the main style, other recently hit ones in the
/// second. A bar hides when its time is up, when its anchor is behind the camera or behind level
/// geometry, and when its enemy dies.

#include <memory>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/ui/Controls.h"
#include "engine/ui/LookAtConstraint.h"
#include "engine/visual/Camera.h"
#include "game/core/Settings.h"

namespace Velkor::EntitySystem {
class Entity;
}

namespace Velkor::VitalSystem {

class Health;
class EnemyProgressbarGroup;

class EnemyProgressbar final : public Engine::Reflected<> {
public:
    Engine::Ref<Engine::Slider> _mainSlider;
    Engine::Ref<Engine::Slider> _secondSlider;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_mainSlider", _mainSlider, {.required = true});
        v.Field("_secondSlider", _secondSlider, {.required = true});
    }

    void Construct(EnemyProgressbarGroup& group, EntitySystem::Entity& entity);
    static const Engine::DI::Injectable<EnemyProgressbar> Injection;

    /// Listens to the enemy's health, faces the main camera, and starts hidden.
    void Start() override;
    /// Both sliders show the health (value first, then the maximum).
    void UpdateBar();
    /// Shows or hides each slider's object; a bar with neither shown stops turning to the camera.
    void SetVisible(bool main, bool second);
    /// The health changed: the group decides what shows.
    void UpdatedHealth(float value);

    EntitySystem::Entity* Entity() const;
    /// What distances and occlusion aim at: the bar's parent (its own transform without one).
    Engine::Transform& Anchor() const;

private:
    Engine::Ref<EnemyProgressbarGroup> _group;
    Engine::Ref<EntitySystem::Entity> _entity;
    // The bar's own constraint, when it had one enabled at the start.
    Engine::Ref<Engine::LookAtConstraint> _faceCamera;
    Engine::ScopedConnection _onValue;
    Engine::ScopedConnection _onMaxValue;
};

class EnemyProgressbarGroup final : public Engine::Reflected<> {
public:
    /// What the group knows of one bar.
    struct Data {
        Engine::Ref<EnemyProgressbar> Bar;
        /// Seconds since the bar was last (re)shown.
        float Time = 0.0f;
        /// Metres from the camera to the bar's anchor, updated every frame while shown.
        float LastDistance = 0.0f;
        /// To be hidden at the next pass; only `Show` resets it.
        bool PossibleHide = false;
    };

    /// Seconds a bar stays after its enemy's last health change.
    float _viewTime = 0.5f;

    void Reflect(Engine::FieldVisitor& v) { v.Field("_viewTime", _viewTime); }

    void Construct(const Installers::PlayerMovementSettings& movementSettings,
                   const Installers::PlayerCombatSettings& combatSettings);
    static const Engine::DI::Injectable<EnemyProgressbarGroup> Injection;

    /// Takes the main camera.
    void Start() override;
    /// After the frame's updates, so that it sees the frame's damage: ages, picks and hides.
    void LateUpdate() override;

    /// `bar`'s enemy has a new health: show it as the main bar, or hide it for good if dead.
    void View(EnemyProgressbar& bar, const Health& health);
    void Show(Data& data);
    void Hide(Data& data);
    /// Hides what is to be hidden; the main bar in the first style, the rest in the second.
    void UpdateShowed();
    /// The crosshair's pick of the main bar, then each entry aged and tested against the view.
    void UpdateData(std::vector<Data*>& list);

    const Data* Main() const { return _main; }
    const std::vector<Data*>& Showed() const { return _showed; }
    const std::vector<Data*>& Hidden() const { return _hidden; }

private:
    Data* Find(const EnemyProgressbar& bar) const;
    float DistanceTo(const EnemyProgressbar& bar) const;

    const Installers::PlayerMovementSettings* _movementSettings = nullptr;
    const Installers::PlayerCombatSettings* _combatSettings = nullptr;
    std::vector<std::unique_ptr<Data>> _entries;  // owns every entry; the lists point into it
    Data* _main = nullptr;
    std::vector<Data*> _showed;
    std::vector<Data*> _hidden;
    Engine::Ref<Engine::Camera> _camera;
};

}  // namespace Velkor::VitalSystem
