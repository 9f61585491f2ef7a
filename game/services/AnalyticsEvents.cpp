/*
 * Registers the three analytics components and defines when they use the injected service: set-up
 * on start, a scene-qualified design event on request, and that same event from a trigger volume
 * through the inherited SendEvent.
 */
#include "game/services/AnalyticsEvents.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/services/Log.h"
#include "game/entities/Player.h"
#include "game/signals/Interaction.h"

namespace Velkor {
namespace {
const auto kSetup = Engine::RegisterType<AnalyticsSetup>();
const auto kEvent = Engine::RegisterType<AnalyticsCustomEvent>().Method("SendEvent", &AnalyticsCustomEvent::SendEvent);
const auto kTrigger = Engine::RegisterType<AnalyticsCustomEventTrigger>().Base<AnalyticsCustomEvent>();
}  // namespace

void AnalyticsSetup::Start() {
    Engine::Log::Info("AnalyticsSetup: initializing analytics");
    if (_analytics) _analytics->Initialize();
}

std::string AnalyticsCustomEvent::FullEventName() const { return GetWorld().ActiveScene().Name() + ":" + _eventName; }

void AnalyticsCustomEvent::SendEvent() {
    // Without an injected service the event is dropped silently and its name is not even built.
    if (_analytics) _analytics->DesignEvent(FullEventName());
}

void AnalyticsCustomEventTrigger::OnValidate() { RequireCollider(*this, true); }

void AnalyticsCustomEventTrigger::OnTriggerEnter(Engine::Collider& other) {
    if (!Enabled() || !other.GetGameObject().GetComponent<EntitySystem::Player>()) return;
    SendEvent();
    // Once disabled here, the Enabled test above turns later entries away.
    if (disableAfterFirst) SetEnabled(false);
}

}  // namespace Velkor
