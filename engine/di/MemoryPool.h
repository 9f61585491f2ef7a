#pragma once
/// Factories with arguments, and the memory pools that serve them.
///
/// A pool makes its objects once and hands them out (`Spawn`) and back (`Despawn`) many times. It
/// starts with `Prewarm(n)` waiting objects and makes a new one whenever none waits (no upper
/// limit). For component objects (`TValue` derives from `Component`) a waiting object's game
/// object is inactive: `Spawn` activates it, then calls `OnSpawned`; `Despawn` calls
/// `OnDespawned`, then deactivates it. A pooled object keeps everything it was made with (its own
/// context, its stat copy, its template) for its whole life.
///
///     using ZombieFactory = DI::Factory<Zombie, IZombieLiveListener*>;
///     class ZombiePool : public DI::MemoryPool<Zombie, IZombieLiveListener*> {
///         using MemoryPool::MemoryPool;
///         void OnSpawned(Zombie& zombie, IZombieLiveListener* listener) override { zombie.OnSpawned(listener, this); }
///     };
///     container.Bind<ZombieFactory>().FromPool<ZombiePool>(capacity, DI::PooledObjectsFromTemplate<Zombie>(...));
///
/// `Spawn` passes over waiting objects that are not `IsReady` (still busy after their last life)
/// and makes a new one when no ready object waits.
///
/// Hooks may spawn and despawn (also the object they are called for: an object despawned inside
/// its `OnSpawned` is back in the pool when `Spawn` returns). A spawn from a pool that has a
/// waiting object allocates nothing.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/di/TypeInfo.h"

namespace Engine::DI {

/// Makes (or hands out) a `TValue` for `TArgs`: what is bound in a container, and injected into
/// whoever requests objects of that kind (a spawner asks the zombie factory).
template <class TValue, class... TArgs>
class Factory {
public:
    using Value = TValue;

    /// What serves the factory (a pool).
    class Source {
    public:
        virtual ~Source() = default;
        virtual TValue& Create(TArgs... args) = 0;
    };

    explicit Factory(Source& source) : m_source(&source) {}
    virtual ~Factory() = default;

    TValue& Create(TArgs... args) { return m_source->Create(args...); }

private:
    Source* m_source;
};

template <class TValue, class... TArgs>
class MemoryPool : public Factory<TValue, TArgs...>::Source {
public:
    using Value = TValue;
    /// Makes one new object (for a component, on an inactive object).
    using Creator = std::function<TValue&()>;

    explicit MemoryPool(Creator create) : m_create(std::move(create)) {
        ENGINE_ASSERT(static_cast<bool>(m_create), "a pool needs a way to make its objects");
    }
    ~MemoryPool() override = default;
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    /// Makes `count` more waiting objects.
    void Prewarm(int count) {
        for (int i = 0; i < count; ++i) m_waiting.push_back(Make());
    }

    /// A ready waiting object (a new one when none waits), activated, then `OnSpawned(item, args...)`.
    TValue& Spawn(TArgs... args) {
        std::size_t index = TakeWaiting();
        Item& item = m_items[index];
        item.spawned = true;
        ++m_active;
        TValue& value = *item.value;
        if constexpr (kComponents) value.GetGameObject().SetActive(true);
        OnSpawned(value, args...);
        return value;
    }

    /// `OnDespawned(item)`, then deactivated and waiting. An object that is not spawned from this
    /// pool is an `InvalidOperation` naming it.
    void Despawn(TValue& value) {
        auto it = m_index.find(&value);
        if (it == m_index.end())
            throw InvalidOperation("despawning a " + TypeOf<TValue>().Name() + NameOf(value) +
                                   " that this pool did not make");
        Item& item = m_items[it->second];
        if (!item.spawned)
            throw InvalidOperation("despawning a " + TypeOf<TValue>().Name() + NameOf(value) + " that is not spawned");
        item.spawned = false;
        --m_active;
        const std::size_t index = it->second;
        OnDespawned(value);
        if constexpr (kComponents) {
            if (Alive(m_items[index])) value.GetGameObject().SetActive(false);
        }
        m_waiting.push_back(index);  // capacity is kept for every object made
    }

    TValue& Create(TArgs... args) override { return Spawn(args...); }

    /// Objects made and still alive, spawned, and waiting.
    int NumTotal() const { return static_cast<int>(m_items.size() - m_dead); }
    int NumActive() const { return m_active; }
    int NumInactive() const { return static_cast<int>(m_waiting.size()); }

protected:
    /// Whether a waiting object may be handed out now.
    virtual bool IsReady(const TValue& /*value*/) const { return true; }
    /// After an object was made, before it first waits.
    virtual void OnCreated(TValue& /*value*/) {}
    /// By default calls `value.OnSpawned(args...)` when it has one.
    virtual void OnSpawned(TValue& value, TArgs... args) {
        if constexpr (requires { value.OnSpawned(args...); }) value.OnSpawned(args...);
    }
    /// By default calls `value.OnDespawned()` when it has one.
    virtual void OnDespawned(TValue& value) {
        if constexpr (requires { value.OnDespawned(); }) value.OnDespawned();
    }

private:
    static constexpr bool kComponents = std::is_base_of_v<Component, TValue>;

    struct Item {
        TValue* value;
        Ref<Object> guard;
        bool spawned = false;
    };

    static bool Alive(const Item& item) {
        if constexpr (kComponents)
            return static_cast<bool>(item.guard);
        else
            return true;
    }
    static std::string NameOf(TValue& value) {
        if constexpr (kComponents)
            return " on \"" + value.GetGameObject().Name() + "\"";
        else
            return "";
    }

    std::size_t Make() {
        TValue& value = m_create();
        if constexpr (kComponents) {
            if (value.GetGameObject().ActiveSelf()) value.GetGameObject().SetActive(false);
        }
        Item item{&value, {}, false};
        if constexpr (kComponents) item.guard = Ref<Object>(&value);
        m_items.push_back(item);
        const std::size_t index = m_items.size() - 1;
        m_index.emplace(&value, index);
        m_waiting.reserve(m_items.size());
        OnCreated(value);
        return index;
    }

    std::size_t TakeWaiting() {
        // From the most recently returned, as a stack; waiting order is kept for those passed over.
        for (std::size_t i = m_waiting.size(); i-- > 0;) {
            const std::size_t index = m_waiting[i];
            if (!Alive(m_items[index])) {
                // Destroyed while it waited (its scene went, or someone destroyed it): forget it.
                m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(i));
                m_index.erase(m_items[index].value);
                ++m_dead;
                continue;
            }
            if (!IsReady(*m_items[index].value)) continue;
            m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(i));
            return index;
        }
        return Make();
    }

    Creator m_create;
    std::vector<Item> m_items;
    std::vector<std::size_t> m_waiting;
    std::unordered_map<const TValue*, std::size_t> m_index;
    int m_active = 0;
    std::size_t m_dead = 0;
};

}  // namespace Engine::DI
