/*
 * Keeps a training target alive and draws its health bar in screen space. Awake fills the health
 * and hooks up the heal on death, Start builds the bar and connects it to the health, and Update
 * places it every frame. Health events write the bar's numbers while Update writes its position
 * and visibility, so neither depends on the other once Start has made the bar.
 */
#include "game/entities/Target.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/services/Log.h"

namespace Velkor {

namespace {
const auto kRegistered = Engine::RegisterType<Target>();
constexpr float kHealOnDeath = 100.0f;
}  // namespace

const Engine::DI::Injectable<Target> Target::Injection{EntitySystem::Entity::Injection, &Target::Construct};

void Target::Construct(EntitySystem::Player* player) {
    _player = player ? Engine::Ref<EntitySystem::Player>(player) : Engine::Ref<EntitySystem::Player>();
}

void Target::Awake() {
    ENGINE_ASSERT(IsWired(), "the target on " + GetGameObject().Name() + " was not injected before it woke up");
    Health().Initialize();
    _onDeath = Health().OnDeath.SubscribeScoped([this](EntitySystem::Entity*) { Health().ApplyHeal(kHealOnDeath); });
    // Answers whether the player is missing: "true" when none was injected, "false" when one was.
    Engine::Log::Info(_player ? "false" : "true");
}

void Target::Start() {
    Engine::UIDocument* document = _document.Get();
    if (!document || !document->rootVisualElement())
        throw Engine::InvalidOperation("the target on \"" + GetGameObject().Name() + "\" has no document to put its bar on");
    _progressbar = std::make_shared<UI::Progressbar>();
    _progressbar->style.position = Engine::UIElements::Position::Absolute;
    document->rootVisualElement()->Add(_progressbar);
    _bounds = Engine::Bounds::FromCenterSize(Engine::Vector3(0.0f), {_size.x, _size.y, _size.x});
    // Connected only after the bar exists, because OnHealthChanged uses it unchecked.
    _onValue = Health().OnValueChanged.SubscribeScoped([this](float value) { OnHealthChanged(value); });
    _onMaxValue = Health().OnMaxValueChanged.SubscribeScoped([this](float value) { OnHealthChanged(value); });
    // Otherwise a full target would show an empty bar until its first hit.
    OnHealthChanged(Health().Value());
}

void Target::Update() {
    Engine::Camera* camera = _camera.Get();
    Engine::UIDocument* document = _document.Get();
    if (!_progressbar || !camera || !document) return;
    _bounds.center = GetTransform().Position() + 2.0f * Engine::Math::kUp;
    if (!camera->IsVisible(_bounds)) {
        SetBarShown(false);
        return;
    }
    SetBarShown(true);
    // The shift of half a bar width to the camera's left (0.375 at the default 0.75) follows the
    // visibility test, which needs the centred box. It does not add up over frames, since the
    // centre is set anew above.
    _bounds.center -= 0.5f * _size.x * camera->GetTransform().Right();
    const Engine::Rect rect = Engine::WorldRectToPanel(*document, *camera, _bounds.center, _size);
    using Engine::UIElements::Length;
    _progressbar->style.left = Length::Pixels(rect.x);
    _progressbar->style.top = Length::Pixels(rect.y);
    _progressbar->style.width = Length::Pixels(rect.width);
    // Height follows from the projected width to keep the bar's proportions: at the default size a
    // width of 150 pixels gives 0.1 * 150 / 0.75 = 20. The width in _size must therefore not be
    // zero.
    _progressbar->style.height = Length::Pixels(_size.y * rect.width / _size.x);
}

// The argument is ignored and both numbers are read afresh, so one handler serves value and
// maximum changes alike.
void Target::OnHealthChanged(float) {
    _progressbar->SetHighValue(Health().MaxValue());
    _progressbar->SetValue(Health().Value());
}

void Target::SetBarShown(bool shown) {
    const auto display = shown ? Engine::UIElements::DisplayStyle::Flex : Engine::UIElements::DisplayStyle::None;
    if (_progressbar->style.display != display) _progressbar->style.display = display;
}

}  // namespace Velkor
