#pragma once
/// An event list wired in the editor: the hook of level scripting (a quest's `OnComplete`, a reward
/// button's `OnReward`). It holds persistent calls, authored in content and bound when the content
/// is loaded, and run-time listeners that code adds and removes.
///
/// `Invoke` runs the persistent calls in authored order, then the run-time listeners in the order
/// they were added. One invoke reaches exactly the calls and listeners present when it began, as an
/// `Event` raise does: calls may add and remove listeners, invoke the list again and destroy the
/// list's owner.
///
/// An authored call is content code: an exception it throws is caught and reported at the callback
/// boundary (engine/core/CallbackGuard.h) with its target, type and method, and the next call
/// runs. A run-time listener is code like an event's subscriber: its exception leaves the invoke
/// at once and propagates to whoever invoked the list. The list stays usable.
///
/// Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Object.h"
#include "engine/events/Callback.h"
#include "engine/events/Event.h"

namespace Engine {

/// The constant argument an authored call passes to its method: none, a flag, a whole number, a
/// number, a text or a reference to a scene object or component (empty for none).
using PersistentArgument = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;

/// One authored call: the method `method` of the component of type `componentType` (empty: of the
/// object itself) on the object at path `target`, with `argument`. The description is kept for
/// saving, validation and the inspector; `invoke` is what runs, bound by the loader from it.
struct PersistentCall {
    std::string target;         ///< path of the target object inside its file; empty for none
    std::string componentType;  ///< registered type name, or empty for the object itself
    std::string method;         ///< method name as registered for that type
    PersistentArgument argument;
    Ref<Object> bound;        ///< the target object or component; empty for none
    Callback<void()> invoke;  ///< empty when the target is none: the call is skipped
};

template <class... Args>
class EventList {
public:
    using Handler = Callback<void(Args...)>;

    EventList() = default;
    /// A copy keeps the persistent calls (whoever copies their owner rebinds them to the copy's
    /// targets) and drops the run-time listeners, which belong to the instance they were added to.
    EventList(const EventList& other) : m_calls(other.m_calls) {}
    EventList& operator=(const EventList& other) {
        if (this != &other) {
            m_calls = other.m_calls;
            m_listeners.reset();
        }
        return *this;
    }
    EventList(EventList&&) noexcept = default;
    EventList& operator=(EventList&&) noexcept = default;

    /// Runs the persistent calls, then the run-time listeners (see the header notes).
    void Invoke(Args... args) const {
        // Local owners: a call may destroy this list, and may replace the persistent calls.
        const std::shared_ptr<const std::vector<PersistentCall>> calls = m_calls;
        const std::shared_ptr<List> listeners = m_listeners;
        auto runCalls = [&calls] {
            if (!calls) return;
            for (const PersistentCall& call : *calls)
                if (call.invoke)
                    GuardCall(call.target, call.componentType.empty() ? "GameObject" : call.componentType, call.method,
                              call.invoke);
        };
        if (listeners)
            listeners->Raise(runCalls, args...);
        else
            runCalls();
    }

    /// Adds a run-time listener after the others.
    void AddListener(Handler handler) { Listeners().Add(std::move(handler)); }
    /// Adds a run-time listener that is removed when the returned connection goes away.
    [[nodiscard]] ScopedConnection AddListenerScoped(Handler handler) {
        const ConnectionId id = Listeners().Add(std::move(handler));
        return ScopedConnection(m_listeners, id);
    }
    /// Removes every run-time listener equal to `handler`; nothing if there is none.
    void RemoveListener(const Handler& handler) {
        if (m_listeners) m_listeners->RemoveAllEqual(handler);
    }
    /// Removes the run-time listeners; the persistent calls stay.
    void RemoveAllListeners() {
        if (m_listeners) m_listeners->RemoveAll();
    }
    std::size_t ListenerCount() const { return m_listeners ? m_listeners->LiveCount() : 0; }

    /// The authored calls in order (empty until content sets them).
    const std::vector<PersistentCall>& PersistentCalls() const { return m_calls ? *m_calls : Empty(); }
    /// Replaces the authored calls; an invoke in progress finishes over the ones it began with.
    void SetPersistentCalls(std::vector<PersistentCall> calls) {
        m_calls = calls.empty() ? nullptr : std::make_shared<const std::vector<PersistentCall>>(std::move(calls));
    }

private:
    using List = Internal::ListenerList<Args...>;

    static const std::vector<PersistentCall>& Empty() {
        static const std::vector<PersistentCall> none;
        return none;
    }
    List& Listeners() {
        if (!m_listeners) m_listeners = std::make_shared<List>();
        return *m_listeners;
    }

    // Immutable once set, so copies of the list and invokes in progress share it safely.
    std::shared_ptr<const std::vector<PersistentCall>> m_calls;
    std::shared_ptr<List> m_listeners;
};

}  // namespace Engine
