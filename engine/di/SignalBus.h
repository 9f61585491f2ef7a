#pragma once
/// The signal bus: named, argument-less signals, declared once and then fired and subscribed by
/// their text key.
///
/// A fire reaches, at once and before `Fire` returns, the handlers subscribed under the key when
/// the fire began, in subscription order; nothing is queued or kept, so a later subscriber never
/// sees it. A fire with no subscriber does nothing. Handlers may subscribe, unsubscribe (also
/// themselves), declare and fire during delivery; those changes apply from the next fire.
/// Handlers are compared as `Callback`s: one made again from the same object and method
/// unsubscribes the first.
///
/// Firing or subscribing under a key that was never declared is an authoring error: it is written
/// to the debug log and the operation is abandoned (the call returns false). Unsubscribing what is
/// not subscribed, under any key, does nothing.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/events/Callback.h"
#include "engine/events/Event.h"

namespace Engine::DI {

class Container;

class SignalBus {
public:
    using Handler = Callback<void()>;

    /// Declares `key`; declaring it again changes nothing.
    void Declare(std::string_view key);
    bool IsDeclared(std::string_view key) const;

    /// A declared key, found once so that later fires skip the lookup; valid for the bus's life.
    /// Null when the key was never declared.
    using SignalHandle = const void*;
    SignalHandle Find(std::string_view key) const;

    /// False (and a logged error) when `key` was never declared.
    bool Fire(std::string_view key);
    /// Fires the signal `Find` gave, exactly as `Fire(key)` does; null does nothing.
    void FireFound(SignalHandle signal);
    bool Subscribe(std::string_view key, Handler handler);
    void Unsubscribe(std::string_view key, const Handler& handler);

    std::size_t SubscriberCount(std::string_view key) const;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, Event<>, KeyHash, std::equal_to<>> m_signals;
};

/// Binds one shared `SignalBus` in `container`.
void InstallSignalBus(Container& container);

}  // namespace Engine::DI
