/*
 * Shows health bars on entities whose health changes and hides them again after a while or when
 * they are out of sight. A health event goes from the bar to the group's View, which keeps one
 * Data entry per bar and moves it between the shown and hidden lists. Each late update first marks
 * the entries to hide and picks the main one, then applies this to the sliders. The entries are
 * owned by _entries; the lists and _main only point to them.
 */
#include "game/vitals/EnemyProgressbar.h"

#include <algorithm>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/ui/LookAtConstraint.h"
#include "game/entities/Entity.h"
#include "game/vitals/Health.h"

namespace Velkor::VitalSystem {
namespace {
const auto kBar = Engine::RegisterType<EnemyProgressbar>();
const auto kGroup = Engine::RegisterType<EnemyProgressbarGroup>();

// The crosshair's look: a fat ray, so that a bar is picked without aiming at a bone exactly.
constexpr float kPickRadius = 0.25f;
constexpr float kPickDistance = 10.0f;
}  // namespace

// ---- EnemyProgressbar ---------------------------------------------------------------------------

const Engine::DI::Injectable<EnemyProgressbar> EnemyProgressbar::Injection{&EnemyProgressbar::Construct};

void EnemyProgressbar::Construct(EnemyProgressbarGroup& group, EntitySystem::Entity& entity) {
    _group = Engine::Ref<EnemyProgressbarGroup>(&group);
    _entity = Engine::Ref<EntitySystem::Entity>(&entity);
}

EntitySystem::Entity* EnemyProgressbar::Entity() const { return _entity.Get(); }

// The point used for distance and sight tests: the parent's transform, or the bar's own when it
// has no parent.
Engine::Transform& EnemyProgressbar::Anchor() const {
    Engine::Transform* parent = GetTransform().Parent();
    return parent ? *parent : GetTransform();
}

void EnemyProgressbar::Start() {
    EntitySystem::Entity* entity = _entity.Get();
    if (!entity || !_group)
        throw Engine::InvalidOperation("EnemyProgressbar on \"" + GetGameObject().Name() +
                                       "\" was not injected (it needs the level's EnemyProgressbarGroup and its entity)");
    // The scoped subscriptions are kept in members, so they last as long as the bar that the
    // lambdas capture.
    _onValue = entity->Health().OnValueChanged.SubscribeScoped([this](float value) { UpdatedHealth(value); });
    _onMaxValue = entity->Health().OnMaxValueChanged.SubscribeScoped([this](float value) { UpdatedHealth(value); });
    if (auto* constraint = GetGameObject().GetComponent<Engine::LookAtConstraint>()) {
        if (Engine::Camera* camera = Engine::Camera::Main(GetWorld()))
            constraint->AddSource({Engine::Ref<Engine::Transform>(&camera->GetTransform()), 1.0f});
        // Only a constraint that starts enabled is remembered. One switched off in the content is
        // therefore never turned on by SetVisible.
        if (constraint->Enabled()) _faceCamera = Engine::Ref<Engine::LookAtConstraint>(constraint);
    }
    UpdateBar();
    // Filled but hidden: the bar first appears when a health event reaches the group.
    SetVisible(false, false);
}

void EnemyProgressbar::UpdateBar() {
    const EntitySystem::Entity* entity = _entity.Get();
    if (!entity) return;
    const Health& health = entity->Health();
    // Both sliders are kept up to date, although at most one is shown, so changing between them
    // needs no refresh.
    for (const Engine::Ref<Engine::Slider>& ref : {_mainSlider, _secondSlider})
        if (Engine::Slider* slider = ref.Get()) {
            slider->SetValue(health.Value());
            slider->SetMaxValue(health.MaxValue());
        }
}

void EnemyProgressbar::SetVisible(bool main, bool second) {
    if (Engine::Slider* slider = _mainSlider.Get()) slider->GetGameObject().SetActive(main);
    if (Engine::Slider* slider = _secondSlider.Get()) slider->GetGameObject().SetActive(second);
    // Turning a hidden bar every frame would lay its canvas out again for nothing: a horde's worth.
    // Shown again before the late tick ends, it faces the camera in that frame.
    if (Engine::LookAtConstraint* constraint = _faceCamera.Get()) constraint->SetEnabled(main || second);
}

// The argument is ignored because two events with different meanings, value and maximum, share
// this handler. The current numbers are read from Health instead.
void EnemyProgressbar::UpdatedHealth(float) {
    EnemyProgressbarGroup* group = _group.Get();
    EntitySystem::Entity* entity = _entity.Get();
    if (group && entity) group->View(*this, entity->Health());
    UpdateBar();
}

// ---- EnemyProgressbarGroup ----------------------------------------------------------------------

const Engine::DI::Injectable<EnemyProgressbarGroup> EnemyProgressbarGroup::Injection{&EnemyProgressbarGroup::Construct};

void EnemyProgressbarGroup::Construct(const Installers::PlayerMovementSettings& movementSettings,
                                      const Installers::PlayerCombatSettings& combatSettings) {
    _movementSettings = &movementSettings;
    _combatSettings = &combatSettings;
}

void EnemyProgressbarGroup::Start() {
    _showed.clear();
    _hidden.clear();
    _camera = Engine::Ref<Engine::Camera>(Engine::Camera::Main(GetWorld()));
}

void EnemyProgressbarGroup::LateUpdate() {
    // Construct sets both settings together, so this test also covers the movement settings that
    // UpdateData reads.
    if (!_camera || !_combatSettings) return;
    // Marking comes before applying, so a bar that expires or goes behind a wall is hidden in the
    // same frame.
    UpdateData(_showed);
    UpdateShowed();
}

// Searches both lists, since a bar keeps its entry while hidden. Returns null for a bar that has
// not been shown yet.
EnemyProgressbarGroup::Data* EnemyProgressbarGroup::Find(const EnemyProgressbar& bar) const {
    for (const std::vector<Data*>* list : {&_showed, &_hidden})
        for (Data* data : *list)
            if (data->Bar.Get() == &bar) return data;
    return nullptr;
}

float EnemyProgressbarGroup::DistanceTo(const EnemyProgressbar& bar) const {
    const Engine::Camera* camera = _camera.Get();
    return camera ? glm::length(bar.GetTransform().Position() - camera->GetTransform().Position()) : 0.0f;
}

void EnemyProgressbarGroup::View(EnemyProgressbar& bar, const Health& health) {
    Data* data = Find(bar);
    if (!data) {
        // A dead entity without an entry has no shown bar to hide, so none is created.
        if (health.IsDeath()) return;
        // Each entry is allocated separately: its address stays the same when the vector grows,
        // which the pointers in the lists and in _main rely on.
        _entries.push_back(std::make_unique<Data>());
        data = _entries.back().get();
        data->Bar = Engine::Ref<EnemyProgressbar>(&bar);
        data->LastDistance = DistanceTo(bar);
    }
    if (health.IsDeath()) {
        Hide(*data);
        return;
    }
    Show(*data);
    // Demotes the previous main bar at once. If A was main and B is hit, Show makes B main, and
    // this pass gives A the second slider without waiting for the late update.
    UpdateShowed();
}

void EnemyProgressbarGroup::Show(Data& data) {
    data.Time = 0.0f;
    // Hide leaves this mark set, so it has to be cleared here; otherwise the UpdateShowed that
    // follows in View would hide the bar straight away.
    data.PossibleHide = false;
    _main = &data;
    if (EnemyProgressbar* bar = data.Bar.Get()) bar->SetVisible(true, false);
    // An entry belongs to one list at a time. Erasing does nothing for a bar already shown, and
    // the search below prevents a duplicate.
    std::erase(_hidden, &data);
    if (std::find(_showed.begin(), _showed.end(), &data) == _showed.end()) _showed.push_back(&data);
}

void EnemyProgressbarGroup::Hide(Data& data) {
    data.Time = 0.0f;
    data.LastDistance = 0.0f;
    if (EnemyProgressbar* bar = data.Bar.Get()) bar->SetVisible(false, false);
    std::erase(_showed, &data);
    // A dead enemy's bar may be hidden again (its kill after the death): one entry is enough.
    if (std::find(_hidden.begin(), _hidden.end(), &data) == _hidden.end()) _hidden.push_back(&data);
}

void EnemyProgressbarGroup::UpdateShowed() {
    // Runs backwards because Hide erases from this list. With A, B, C and B hidden at index 1, C
    // moves to index 1, was already handled, and A follows at index 0.
    for (std::size_t i = _showed.size(); i-- > 0;) {
        Data& data = *_showed[i];
        if (data.PossibleHide) {
            Hide(data);
            continue;
        }
        const bool main = &data == _main;
        if (EnemyProgressbar* bar = data.Bar.Get()) bar->SetVisible(main, !main);
    }
}

// Only marks entries and picks _main; it moves nothing between lists, so the pointers and the
// iteration over the list stay valid.
void EnemyProgressbarGroup::UpdateData(std::vector<Data*>& list) {
    const Engine::Camera* camera = _camera.Get();
    if (!camera) return;
    const Engine::Transform& eye = camera->GetTransform();
    const Engine::Vector3 from = eye.Position();
    const Engine::Vector3 forward = eye.Forward();
    Engine::Physics& physics = GetWorld().Module<Engine::Physics>();

    Engine::RaycastHit hit;
    if (physics.SphereCast(from, kPickRadius, forward, kPickDistance, hit, _combatSettings->CollideLayer,
                           Engine::QueryTriggers::Collide)) {
        const auto* entity = hit.GetGameObject().GetComponentInParent<EntitySystem::Entity>(true);
        // Something on the combat layers that is no enemy (a wall): nothing ages while it is aimed at.
        if (!entity) return;
        // Aiming changes which bar is main only among those in the list. It neither opens a hidden
        // bar nor restarts its time.
        if (const auto* bar = entity->GetGameObject().GetComponentInChildren<EnemyProgressbar>(true))
            for (Data* data : list)
                if (data->Bar.Get() == bar) _main = data;
    }

    const float step = GetWorld().GetTime().DeltaTime();
    for (Data* data : list) {
        data->Time += step;
        const EnemyProgressbar* bar = data->Bar.Get();
        if (!bar) continue;  // its enemy is gone; the entry stays
        const Engine::Vector3 towards = bar->Anchor().Position() - from;
        data->LastDistance = glm::length(towards);
        // Time restarts at each health event. With _viewTime at 3 and steps of 0.5, a bar stays at
        // 3.0 and is marked at 3.5.
        if (data->Time > _viewTime) {
            data->PossibleHide = true;
            continue;
        }
        // A bar practically at the camera has no usable direction, and dividing by its distance
        // could give invalid numbers; the zero vector gives a dot product of 0, which passes the
        // next test.
        const Engine::Vector3 direction = data->LastDistance > 0.00001f ? towards / data->LastDistance : Engine::Vector3(0.0f);
        // Negative means behind the camera. With forward (0, 0, 1), a direction of (0.6, 0, -0.8)
        // gives -0.8 and is marked, while one exactly to the side gives 0 and stays.
        if (glm::dot(direction, forward) < 0.0f) {
            data->PossibleHide = true;
            continue;
        }
        Engine::RaycastHit wall;
        // Looks for an obstacle on the movement layers between the camera and the anchor, ignoring
        // triggers. A hit nearer than the bar marks it even when its time is not up.
        if (physics.Raycast(from, direction, data->LastDistance, wall, _movementSettings->CollideLayer,
                            Engine::QueryTriggers::Ignore) &&
            wall.distance < data->LastDistance)
            data->PossibleHide = true;
    }
}

}  // namespace Velkor::VitalSystem
