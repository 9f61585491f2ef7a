#include "engine/di/SignalBus.h"

#include "engine/core/CallbackGuard.h"
#include "engine/di/Container.h"
#include "engine/services/Log.h"

namespace Engine::DI {

void SignalBus::Declare(std::string_view key) {
    if (!IsDeclared(key)) m_signals.emplace(std::string(key), Event<>());
}

bool SignalBus::IsDeclared(std::string_view key) const { return m_signals.find(key) != m_signals.end(); }

bool SignalBus::Fire(std::string_view key) {
    auto it = m_signals.find(key);
    if (it == m_signals.end()) {
        Log::Error("signal \"" + std::string(key) + "\" was never declared: fire abandoned");
        return false;
    }
    // Safe if a handler declares a key and the map rehashes: the raise keeps its state. Each handler
    // is a boundary of its own, so one that throws leaves the others their signal.
    const std::string_view signal = it->first;  // map nodes stay put
    it->second.RaiseThrough(
        [&signal](const Handler& handler) { GuardCall(signal, "SignalHandler", "Fire", [&handler] { handler(); }); });
    return true;
}

bool SignalBus::Subscribe(std::string_view key, Handler handler) {
    auto it = m_signals.find(key);
    if (it == m_signals.end()) {
        Log::Error("signal \"" + std::string(key) + "\" was never declared: subscribe abandoned");
        return false;
    }
    it->second.Subscribe(std::move(handler));
    return true;
}

void SignalBus::Unsubscribe(std::string_view key, const Handler& handler) {
    auto it = m_signals.find(key);
    if (it != m_signals.end()) it->second.Unsubscribe(handler);
}

std::size_t SignalBus::SubscriberCount(std::string_view key) const {
    auto it = m_signals.find(key);
    return it == m_signals.end() ? 0 : it->second.ListenerCount();
}

void InstallSignalBus(Container& container) { container.Bind<SignalBus>().FromNew().AsShared(); }

}  // namespace Engine::DI
