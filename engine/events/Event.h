#pragma once
/// Synchronous multicast events.
///
/// Listeners are called in subscription order. A raise reaches exactly the listeners present when
/// it began: one removed during a raise is still called in that raise, one added is not. Listeners
/// may subscribe, unsubscribe, raise the same event again (re-entrantly) and destroy the event's
/// owner; a raise in progress finishes over the listeners it started with.
///
/// Copying an event gives an empty event: listeners belong to the instance they subscribed to.

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/events/Callback.h"

namespace Engine {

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
    ScopedConnection(ScopedConnection&& other) noexcept : m_state(std::move(other.m_state)), m_id(other.m_id) {
        other.m_id = 0;
    }
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            m_state = std::move(other.m_state);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~ScopedConnection() { Disconnect(); }

    void Disconnect() {
        if (m_id != 0) {
            if (auto state = m_state.lock()) state->Disconnect(m_id);
            m_id = 0;
        }
    }
    bool Connected() const { return m_id != 0 && !m_state.expired(); }

private:
    std::weak_ptr<Internal::EventStateBase> m_state;
    ConnectionId m_id = 0;
};

template <class... Args>
class Event {
public:
    using Handler = Callback<void(Args...)>;

    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) {
        m_state.reset();
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    /// Adds a listener at the end; returns its id for `Disconnect`.
    ConnectionId Subscribe(Handler handler) { return State().Add(std::move(handler)); }

    /// Adds a listener that is removed when the returned connection goes away.
    [[nodiscard]] ScopedConnection SubscribeScoped(Handler handler) {
        ConnectionId id = Subscribe(std::move(handler));
        return ScopedConnection(m_state, id);
    }

    /// Removes the most recently added listener equal to `handler` (as C#'s `-=` does); nothing if none.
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
        std::shared_ptr<StateImpl> keep = m_state;  // a listener may destroy the event's owner
        keep->Raise(args...);
    }
    void operator()(Args... args) const { Raise(args...); }

    /// Listeners currently subscribed (removed ones excluded).
    std::size_t ListenerCount() const { return m_state ? m_state->LiveCount() : 0; }

private:
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

    struct Entry {
        ConnectionId id;
        Handler handler;
        std::uint64_t addedAt;    // raises that began after this serial see it
        std::uint64_t removedAt;  // raises that began at or before this serial still see it
    };

    struct StateImpl final : Internal::EventStateBase {
        std::vector<std::unique_ptr<Entry>> entries;  // stable: a listener runs while others subscribe
        std::uint64_t serial = 0;  // the serial of the latest raise that began
        int depth = 0;
        bool hasRemoved = false;
        ConnectionId nextId = 1;

        ConnectionId Add(Handler handler) {
            ConnectionId id = nextId++;
            entries.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), serial, kNever}));
            return id;
        }
        void MarkRemoved(Entry& e) {
            e.removedAt = serial;
            hasRemoved = true;
            Compact();
        }
        void Disconnect(ConnectionId id) override {
            for (auto& e : entries)
                if (e->id == id && e->removedAt == kNever) return MarkRemoved(*e);
        }
        void RemoveLastEqual(const Handler& handler) {
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if ((*it)->removedAt == kNever && (*it)->handler == handler) return MarkRemoved(**it);
        }
        void RemoveAll() {
            for (auto& e : entries)
                if (e->removedAt == kNever) e->removedAt = serial;
            hasRemoved = true;
            Compact();
        }
        std::size_t LiveCount() const {
            std::size_t n = 0;
            for (const auto& e : entries) n += e->removedAt == kNever ? 1 : 0;
            return n;
        }
        void Compact() {
            if (depth != 0 || !hasRemoved) return;
            std::erase_if(entries, [](const auto& e) { return e->removedAt != kNever; });
            hasRemoved = false;
        }
        void Raise(Args&... args) {
            const std::uint64_t mine = ++serial;
            const std::size_t count = entries.size();  // entries added during the raise lie beyond
            ++depth;
            struct DepthGuard {
                StateImpl& s;
                ~DepthGuard() {
                    --s.depth;
                    s.Compact();
                }
            } guard{*this};
            for (std::size_t i = 0; i < count; ++i) {
                Entry* e = entries[i].get();  // re-read: a listener may have grown the vector
                if (e->addedAt < mine && mine <= e->removedAt) e->handler(args...);
            }
        }
    };

    StateImpl& State() {
        if (!m_state) m_state = std::make_shared<StateImpl>();
        return *m_state;
    }

    std::shared_ptr<StateImpl> m_state;
};

}  // namespace Engine
