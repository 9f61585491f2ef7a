#include "engine/di/SignalBus.h"

#include "engine/core/CallbackGuard.h"
#include "engine/di/Container.h"
#include "engine/services/Log.h"

namespace Engine::DI {

void SignalBus::Declare(std::string_view key) {
    if (!IsDeclared(key)) m_signals.emplace(std::string(key), Event<>());
}

bool SignalBus::IsDeclared(std::string_view key) const { return m_signals.find(key) != m_signals.end(); }

namespace {
using Node = std::pair<const std::string, Event<>>;
}

SignalBus::SignalHandle SignalBus::Find(std::string_view key) const {
    const auto it = m_signals.find(key);
    return it == m_signals.end() ? nullptr : &*it;  // map nodes stay put
}

bool SignalBus::Fire(std::string_view key) {
    const SignalHandle signal = Find(key);
    if (!signal) {
        Log::Error("signal \"" + std::string(key) + "\" was never declared: fire abandoned");
        return false;
    }
    FireFound(signal);
    return true;
}

void SignalBus::FireFound(SignalHandle signal) {
    if (!signal) return;
    // Safe if a handler declares a key and the map rehashes: the raise keeps its state. Each handler
    // is a boundary of its own, so one that throws leaves the others their signal.
    auto& node = *static_cast<Node*>(const_cast<void*>(signal));
    const std::string_view key = node.first;
    node.second.RaiseThrough(
        [&key](const Handler& handler) { GuardCall(key, "SignalHandler", "Fire", [&handler] { handler(); }); });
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
