#pragma once
/// Synchronous multicast events.
///
/// Listeners are called in subscription order. A raise reaches exactly the listeners present when
/// it began: one removed during a raise is still called in that raise, one added is not. Listeners
/// may subscribe, unsubscribe, raise the same event again (re-entrantly) and destroy the event's
/// owner; a raise in progress finishes over the listeners it started with.
///
/// An exception thrown by a listener leaves the raise at once (the later listeners are not called)
/// and propagates to whoever raised the event; the event stays usable.
///
/// Copying an event gives an empty event: listeners belong to the instance they subscribed to.
/// Main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/events/Callback.h"

namespace Engine {

/// Names one subscription of one event; 0 names none.
using ConnectionId = std::uint64_t;

namespace Internal {
struct EventStateBase {
    virtual ~EventStateBase() = default;
    virtual void Disconnect(ConnectionId id) = 0;
};
}  // namespace Internal

/// Disconnects on destruction. Safe to outlive the event it came from.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(std::weak_ptr<Internal::EventStateBase> state, ConnectionId id)
        : m_state(std::move(state)), m_id(id) {}
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ScopedConnection(ScopedConnection&& other) noexcept
        : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0)) {}
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            m_state = std::move(other.m_state);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~ScopedConnection() { Disconnect(); }

    /// Removes the listener now (a raise in progress still calls it); nothing if already done.
    void Disconnect() {
        if (m_id != 0) {
            if (auto state = m_state.lock()) state->Disconnect(m_id);
            m_id = 0;
        }
    }
    /// False once disconnected or once the event is gone.
    bool Connected() const { return m_id != 0 && !m_state.expired(); }

private:
    std::weak_ptr<Internal::EventStateBase> m_state;
    ConnectionId m_id = 0;
};

namespace Internal {

/// The listeners of one event, shared with its raises in progress and its scoped connections.
template <class... Args>
class ListenerList final : public EventStateBase {
public:
    using Handler = Callback<void(Args...)>;

    ConnectionId Add(Handler handler) {
        const ConnectionId id = m_nextId++;
        m_entries.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), m_serial, kNever}));
        return id;
    }
    void Disconnect(ConnectionId id) override {
        for (auto& e : m_entries)
            if (e->id == id && e->removedAt == kNever) return MarkRemoved(*e);
    }
    void RemoveLastEqual(const Handler& handler) {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
            if ((*it)->removedAt == kNever && (*it)->handler == handler) return MarkRemoved(**it);
    }
    void RemoveAllEqual(const Handler& handler) {
        for (auto& e : m_entries)
            if (e->removedAt == kNever && e->handler == handler) {
                e->removedAt = m_serial;
                m_hasRemoved = true;
            }
        Compact();
    }
    void RemoveAll() {
        for (auto& e : m_entries)
            if (e->removedAt == kNever) {
                e->removedAt = m_serial;
                m_hasRemoved = true;
            }
        Compact();
    }
    std::size_t LiveCount() const {
        std::size_t n = 0;
        for (const auto& e : m_entries) n += e->removedAt == kNever ? 1 : 0;
        return n;
    }

    /// Calls `before()`, then the listeners present when this call began. Whatever `before` adds
    /// or removes takes effect from the next raise, as for a listener.
    template <class Before>
    void Raise(Before&& before, Args&... args) {
        RaiseThrough(
            std::forward<Before>(before), [](const Handler& h, Args&... a) { h(a...); }, args...);
    }
    /// As `Raise`, with every listener called as `call(listener, args...)`.
    template <class Before, class Call>
    void RaiseThrough(Before&& before, Call&& call, Args&... args) {
        const std::uint64_t mine = ++m_serial;
        const std::size_t count = m_entries.size();  // entries added during the raise lie beyond
        ++m_depth;
        struct DepthGuard {
            ListenerList& list;
            ~DepthGuard() {
                --list.m_depth;
                list.Compact();
            }
        } guard{*this};
        before();
        for (std::size_t i = 0; i < count; ++i) {
            const Entry* e = m_entries[i].get();  // re-read: a listener may have grown the vector
            if (e->addedAt < mine && mine <= e->removedAt) call(e->handler, args...);
        }
    }

private:
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

    // Serials order adds and removes against raises: a raise sees an entry added before it began
    // and not removed before it began. Entries are boxed so that the one being called stays put
    // while its listener subscribes others.
    struct Entry {
        ConnectionId id;
        Handler handler;
        std::uint64_t addedAt;    // raises with a later serial see it
        std::uint64_t removedAt;  // raises with this serial or an earlier one still see it
    };

    void MarkRemoved(Entry& e) {
        e.removedAt = m_serial;
        m_hasRemoved = true;
        Compact();
    }
    void Compact() {
        if (m_depth != 0 || !m_hasRemoved) return;
        std::erase_if(m_entries, [](const auto& e) { return e->removedAt != kNever; });
        m_hasRemoved = false;
    }

    std::vector<std::unique_ptr<Entry>> m_entries;
    std::uint64_t m_serial = 0;  // the serial of the latest raise that began
    int m_depth = 0;             // raises in progress; entries are erased only at 0
    bool m_hasRemoved = false;
    ConnectionId m_nextId = 1;
};

}  // namespace Internal

template <class... Args>
class Event {
public:
    using Handler = Callback<void(Args...)>;

    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event& other) {
        if (this != &other) m_state.reset();
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    /// Adds a listener at the end; returns its id for `Disconnect`.
    ConnectionId Subscribe(Handler handler) { return State().Add(std::move(handler)); }

    /// Adds a listener that is removed when the returned connection goes away.
    [[nodiscard]] ScopedConnection SubscribeScoped(Handler handler) {
        const ConnectionId id = Subscribe(std::move(handler));
        return ScopedConnection(m_state, id);
    }

    /// Removes the most recently added listener equal to `handler`; nothing if there is none.
    void Unsubscribe(const Handler& handler) {
        if (m_state) m_state->RemoveLastEqual(handler);
    }
    void Disconnect(ConnectionId id) {
        if (m_state) m_state->Disconnect(id);
    }
    void Clear() {
        if (m_state) m_state->RemoveAll();
    }

    Event& operator+=(Handler handler) {
        Subscribe(std::move(handler));
        return *this;
    }
    Event& operator-=(const Handler& handler) {
        Unsubscribe(handler);
        return *this;
    }

    /// Calls every listener present now, in subscription order.
    void Raise(Args... args) const {
        if (!m_state) return;
        std::shared_ptr<List> keep = m_state;  // a listener may destroy the event's owner
        keep->Raise([] {}, args...);
    }
    void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }
    /// As `Raise`, with every listener called as `call(listener, args...)`: how a boundary that
    /// must reach every listener even when one throws (the signal bus) wraps each call.
    template <class Call>
    void RaiseThrough(Call&& call, Args... args) const {
        if (!m_state) return;
        std::shared_ptr<List> keep = m_state;
        keep->RaiseThrough([] {}, std::forward<Call>(call), args...);
    }

    /// Listeners currently subscribed (removed ones excluded).
    std::size_t ListenerCount() const { return m_state ? m_state->LiveCount() : 0; }

private:
    using List = Internal::ListenerList<Args...>;

    List& State() {
        if (!m_state) m_state = std::make_shared<List>();
        return *m_state;
    }

    std::shared_ptr<List> m_state;
};

}  // namespace Engine
