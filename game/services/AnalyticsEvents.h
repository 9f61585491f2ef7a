#pragma once
/// The analytics components of a level: `AnalyticsSetup` initialises the SDK on the project's
/// context object; `AnalyticsCustomEvent` sends a design event named "<active scene>:<name>" when
/// an event list calls `SendEvent`; `AnalyticsCustomEventTrigger` sends it when the player walks
/// into its trigger volume.

#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/services/Analytics.h"

namespace Engine {
class Collider;
}

namespace Velkor {

class AnalyticsSetup final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}
    void Construct(Engine::IAnalytics& analytics) { _analytics = &analytics; }
    static inline const Engine::DI::Injectable<AnalyticsSetup> Injection{&AnalyticsSetup::Construct};
    /// Logs "AnalyticsSetup: initializing analytics" and initialises the SDK.
    void Start() override;

private:
    Engine::IAnalytics* _analytics = nullptr;
};

class AnalyticsCustomEvent : public Engine::Reflected<> {
public:
    std::string _eventName;

    void Reflect(Engine::FieldVisitor& v) { v.Field("_eventName", _eventName); }
    void Construct(Engine::IAnalytics& analytics) { _analytics = &analytics; }
    static inline const Engine::DI::Injectable<AnalyticsCustomEvent> Injection{&AnalyticsCustomEvent::Construct};

    const std::string& ShortEventName() const { return _eventName; }
    /// The active scene's name, ":", the event's name; built on every read.
    std::string FullEventName() const;
    void SendEvent();

private:
    Engine::IAnalytics* _analytics = nullptr;
};

/// Sends its event when a collider carrying the player enters its trigger volume; quiet while
/// disabled, and disabled after the first event when `disableAfterFirst`.
class AnalyticsCustomEventTrigger final : public AnalyticsCustomEvent {
public:
    bool disableAfterFirst = false;

    void Reflect(Engine::FieldVisitor& v) {
        AnalyticsCustomEvent::Reflect(v);
        v.Field("disableAfterFirst", disableAfterFirst);
    }
    /// Needs a trigger collider.
    void OnValidate() override;
    void OnTriggerEnter(Engine::Collider& other) override;
};

}  // namespace Velkor
