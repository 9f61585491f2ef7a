#pragma once
/// The dependency container.
///
/// Containers nest: the project container (for the run), one per loaded scene, one per object
/// context (the player, each zombie, each target). A request is answered by the nearest container
/// that binds the contract under the identifier, walking up; two such bindings in that container
/// make the request an error. Every error is a `ResolveError` that names the contract, the
/// identifier and the container.
///
///     container.Bind<Stats>("PlayerStats").FromCopyOf(settings.Stats).AsShared();
///     container.Bind<PlayerBuffing>().FromInstance(buffing).WithInterfaces().Eager();
///     container.Bind<Entity>().FromResolve<Player>().AsPerRequest();
///     container.Bind<PlayerCombat>().FromNew().WithArguments(startWeaponId).WithInterfaces();
///     Health& health = container.Resolve<Health>();
///
/// Sources: given (`FromInstance`; not injected unless `InjectGiven`), new (`FromNew`,
/// `FromFactory`), copy of a data asset (`FromCopyOf`), new object from a template
/// (`FromTemplate`), component on an object (`FromComponentOn`), component added to an object
/// (`FromNewComponentOn`), first component in the container's hierarchy, inactive objects included
/// (`FromHierarchy`), resolved from another binding (`FromResolve`), a factory served by a pool
/// (`FromPool`). What the container makes (new, copies, added components) is injected through its
/// type's `Injection` (see Injection.h); objects from templates are injected with their tree.
///
/// Scopes: shared (one instance per container, made on first request; the default) or per request
/// (the source is asked again on every request; a given object is always the same object).
/// Flags: eager (made when the container is wired), interfaces too (also registered as each
/// lifecycle interface it implements; such objects are made at wiring), moved into all
/// sub-containers (bound in every container below this one, as if installed there, and not
/// usable in this one).
///
/// Lifetime: a container is installed (bindings added), then wired once (`Wire`: eager objects
/// made in binding order, then the initialisables initialised in binding order), ticked, and torn
/// down (`Dispose`, or its destruction): children first, then its disposables in reverse binding
/// order. Objects it made are destroyed with it. Scene objects it found or made are not.
/// Engine objects (components, game objects) are held by handle: one that was destroyed is
/// reported, never used. Plain given objects must outlive the container.
///
/// A shared object is registered before it is injected, so a request made during its own
/// injection (directly or through other objects) gets it; a request for an object whose factory
/// is still running is a circular dependency.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/di/Errors.h"
#include "engine/di/Injection.h"
#include "engine/di/Installer.h"
#include "engine/di/Lifecycle.h"
#include "engine/di/TypeInfo.h"

namespace Engine::DI {

enum class Scope { Shared, PerRequest };

class Container;
template <class Contract>
class BindingBuilder;

namespace Internal {

struct Lifecycle {
    IInitializable* initializable = nullptr;
    ITickable* tickable = nullptr;
    ILateTickable* lateTickable = nullptr;
    IDisposable* disposable = nullptr;
    bool Any() const { return initializable || tickable || lateTickable || disposable; }
};

template <class T>
Lifecycle LifecycleOf(void* concrete) {
    Lifecycle found;
    if constexpr (std::is_polymorphic_v<T>) {
        T* object = static_cast<T*>(concrete);
        found.initializable = dynamic_cast<IInitializable*>(object);
        found.tickable = dynamic_cast<ITickable*>(object);
        found.lateTickable = dynamic_cast<ILateTickable*>(object);
        found.disposable = dynamic_cast<IDisposable*>(object);
    }
    return found;
}

/// What a binding yields: the object as the contract and as its own type, and for engine objects
/// a handle that tells when it is gone.
struct Instance {
    void* object = nullptr;
    void* concrete = nullptr;
    Ref<Object> guard;
    bool guarded = false;
    bool Alive() const { return object != nullptr && (!guarded || static_cast<bool>(guard)); }
};

template <class Contract, class T>
Instance MakeInstance(T& object) {
    Instance instance;
    instance.concrete = static_cast<void*>(&object);
    instance.object = static_cast<void*>(static_cast<Contract*>(&object));
    if constexpr (std::is_base_of_v<Object, T>) {
        instance.guard = Ref<Object>(static_cast<Object*>(&object));
        instance.guarded = true;
    }
    return instance;
}

/// Keeps an object across the life of a binding: by handle for engine objects, else by address.
template <class T>
class Keep {
public:
    explicit Keep(T& object) : m_handle(&object) {}
    T* Get() const {
        if constexpr (std::is_base_of_v<Object, T>)
            return m_handle.Get();
        else
            return m_handle;
    }

private:
    std::conditional_t<std::is_base_of_v<Object, T>, Ref<T>, T*> m_handle;
};

struct Slot {
    enum class State : std::uint8_t { Empty, Making, Ready };
    Instance instance;
    State state = State::Empty;
    bool injected = false;
};

enum class InjectWhen : std::uint8_t { Never, EveryMade, GivenOnce };

struct Binding {
    const TypeInfo* contract = nullptr;
    std::string id;
    Scope scope = Scope::Shared;
    bool eager = false;
    bool interfaces = false;
    bool moved = false;
    bool readOnly = false;
    bool injectGiven = false;
    const char* source = nullptr;  // "given", "new", ...; null until a source is set
    InjectWhen injectWhen = InjectWhen::Never;
    std::function<Instance(Container& home)> make;
    void (*inject)(void* concrete, Container& home, const std::vector<ExtraArgument>* extras) = nullptr;
    Lifecycle (*lifecycle)(void* concrete) = nullptr;
    std::vector<ExtraArgument> extras;
    Slot slot;  // the shared instance in the binding's own container
};

template <class T>
void InjectObject(T& object, Container& container, const std::vector<ExtraArgument>* extras);

template <class T>
void InjectThunk(void* concrete, Container& home, const std::vector<ExtraArgument>* extras) {
    InjectObject(*static_cast<T*>(concrete), home, extras);
}

/// Instantiates `original` for `home` (in its home scene, injected by it); see Contexts.
GameObject& InstantiateTemplate(Container& home, const GameObject& original);

}  // namespace Internal

/// Where a container lives. `scene` is its home scene (objects made from templates go there, and
/// its objects are the hierarchy when there is no context object); `object` is the context object
/// (its subtree is the hierarchy, and the container runs only while it is active in the hierarchy).
struct ContainerPlace {
    World* world = nullptr;
    Scene* scene = nullptr;
    GameObject* object = nullptr;
};

class Container {
public:
    using Place = ContainerPlace;

    explicit Container(std::string name, Container* parent = nullptr, Place place = {});
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    const std::string& Name() const { return m_name; }
    Container* Parent() const { return m_parent; }
    World* GetWorld() const { return m_place.world; }
    Scene* HomeScene() const { return m_place.scene; }
    /// The context object, or null (none, or destroyed).
    GameObject* ContextObject() const { return m_contextObject.Get(); }

    // ---- Installing ---------------------------------------------------------------------------
    /// A new binding of `Contract` under `id`; give it a source. Only before `Wire`.
    template <class Contract>
    BindingBuilder<Contract> Bind(std::string id = {});

    /// Injects `installer` from the parent container (a container without a parent: from itself,
    /// as far as it is installed), then runs it on this one.
    void Install(Installer& installer);

    /// Makes the eager objects and those with interfaces too (binding order; the moved bindings of
    /// containers above first), then initialises the initialisables in the same order. Once.
    void Wire();

    // ---- Requests -----------------------------------------------------------------------------
    /// The instance bound to `T` under `id` here or above; a `ResolveError` when none is, when two
    /// are, or when it cannot be made. `T` may be const to ask for a read-only binding.
    template <class T>
    T& Resolve(std::string_view id = {}) {
        return *static_cast<T*>(ResolveRaw(TypeOf<T>(), id, std::is_const_v<T>, false));
    }
    /// As `Resolve`, but null when nothing binds it (other failures still throw).
    template <class T>
    T* TryResolve(std::string_view id = {}) {
        return static_cast<T*>(ResolveRaw(TypeOf<T>(), id, std::is_const_v<T>, true));
    }

    /// Calls the injection of `object` with dependencies from this container: the dynamic type's
    /// for components, the static type's for other objects. Nothing when it declares none.
    template <class T>
    void Inject(T& object) {
        Internal::InjectObject(object, *this, nullptr);
    }
    void InjectComponent(Component& component, const std::vector<Internal::ExtraArgument>* extras = nullptr);

    // ---- Running ------------------------------------------------------------------------------
    bool IsWired() const { return m_state == State::Wired; }
    bool IsDisposed() const { return m_state == State::Disposed; }
    /// Wired, not torn down, its context object (if any) active, its scene (if any) activated.
    bool IsRunning() const;
    /// Ticks its tickables / late tickables in binding order (nothing unless wired).
    void Tick();
    void LateTick();
    /// Tears down: children first, then its disposables in reverse binding order. Further
    /// requests fail. Once; later calls do nothing. The first error of a disposable is rethrown
    /// after all were disposed.
    void Dispose();

    /// The containers below this one, oldest first; an entry is null while a walk is under way
    /// (see `Walk`) when its container went away during the walk.
    const std::vector<Container*>& Children() const { return m_children; }
    /// Held while walking the tree of containers, so that containers that go away during the
    /// walk leave a null entry instead of moving the others.
    class Walk {
    public:
        Walk() { ++s_walking; }
        ~Walk() { --s_walking; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
    };

    // ---- For the binding builders and contexts -----------------------------------------------
    /// Type-erased request; see `Resolve` / `TryResolve`.
    void* ResolveRaw(const TypeInfo& contract, std::string_view id, bool readOnly, bool optional);
    template <class T>
    T& Own(std::unique_ptr<T> object) {
        T& ref = *object;
        m_owned.emplace_back(object.release(), [](void* p) { delete static_cast<T*>(p); });
        return ref;
    }
    /// A `ResolveError` about `contract` / `id` here: "<what>: <contract> (<identifier>) in container "<name>"".
    ResolveError Error(const TypeInfo& contract, std::string_view id, const std::string& what) const;
    /// Visits the hierarchy pre-order, inactive objects included, while `visit` returns true.
    template <class F>
    void ForEachHierarchyObject(F&& visit) const;

private:
    template <class Contract>
    friend class BindingBuilder;

    enum class State : std::uint8_t { Installing, Wiring, Wired, Disposed };

    struct MovedSlot {
        const Internal::Binding* binding;
        Internal::Slot slot;
    };
    struct Found {
        Internal::Binding* binding = nullptr;
        Internal::Slot* slot = nullptr;
        Container* home = nullptr;
        int count = 0;
    };
    template <class I>
    struct LifecycleEntry {
        I* target;
        Ref<Object> guard;
        bool guarded;
        const TypeInfo* type;  // for the message when it throws
        I* Get() const { return guarded && !guard ? nullptr : target; }
    };

    template <class I>
    void GuardedCall(const LifecycleEntry<I>& entry, std::string_view callback, void (I::*method)());
    Found FindForRequest(const TypeInfo& contract, std::string_view id);
    Found FindOwn(const TypeInfo& contract, std::string_view id);
    Internal::Slot& MovedSlotFor(const Internal::Binding& binding);
    Internal::Instance Produce(Internal::Binding& binding, Internal::Slot& slot, bool readOnly);
    Internal::Binding& AddBinding(const TypeInfo& contract, std::string id);
    void Register(const Internal::Binding& binding, const Internal::Instance& instance);
    void RemoveChild(Container* child);

    static int s_walking;

    std::string m_name;
    Container* m_parent;
    Place m_place;
    Ref<GameObject> m_contextObject;
    State m_state = State::Installing;
    std::vector<std::unique_ptr<Internal::Binding>> m_bindings;
    int m_movedBindings = 0;  // lets a request skip the containers above that move nothing down
    std::vector<std::unique_ptr<MovedSlot>> m_movedSlots;
    std::vector<Container*> m_children;
    std::vector<LifecycleEntry<IInitializable>> m_initializables;
    std::vector<LifecycleEntry<ITickable>> m_tickables;
    std::vector<LifecycleEntry<ILateTickable>> m_lateTickables;
    std::vector<LifecycleEntry<IDisposable>> m_disposables;
    std::vector<std::unique_ptr<void, void (*)(void*)>> m_owned;
};

/// Returned by `Container::Bind`: sets the source, scope, identifier, flags and extra arguments of
/// one binding. Each setter returns the builder; a second source is an error.
template <class Contract>
class BindingBuilder {
    static_assert(std::is_same_v<Contract, std::remove_cvref_t<Contract>>,
                  "bind the plain type; ask for const T to get a read-only binding");

public:
    BindingBuilder(Internal::Binding& binding, Container& container) : m_binding(&binding), m_container(&container) {}

    BindingBuilder& WithId(std::string id) {
        m_binding->id = std::move(id);
        return *this;
    }

    // ---- Sources ------------------------------------------------------------------------------
    /// Given: an object the installer holds. Bound read-only when it is const.
    template <class T>
    BindingBuilder& FromInstance(T& instance) {
        using U = std::remove_const_t<T>;
        static_assert(std::is_base_of_v<Contract, U>, "the instance must be of the contract type");
        Source("given", [keep = Internal::Keep<U>(const_cast<U&>(instance)), this_ = m_binding](Container& home) {
            U* object = keep.Get();
            if (!object) throw home.Error(*this_->contract, this_->id, "the given object has been destroyed");
            return Internal::MakeInstance<Contract>(*object);
        });
        m_binding->readOnly = std::is_const_v<T>;
        m_binding->injectWhen = Internal::InjectWhen::GivenOnce;
        Types<U>();
        return *this;
    }

    /// New: `T()` (T defaults to the contract), then its injection.
    template <class T = Contract>
    BindingBuilder& FromNew() {
        static_assert(std::is_base_of_v<Contract, T>, "the new object must be of the contract type");
        return FromFactory([](Container&) { return std::make_unique<T>(); });
    }

    /// New through `factory(Container&) -> std::unique_ptr<T>`, then its injection.
    template <class F>
    BindingBuilder& FromFactory(F factory) {
        using Made = std::invoke_result_t<F&, Container&>;
        using T = typename Made::element_type;
        static_assert(std::is_base_of_v<Contract, T>, "the factory must make the contract type");
        static_assert(!std::is_base_of_v<Component, T>, "components live on objects: use FromNewComponentOn");
        Source("new", [factory = std::move(factory), this_ = m_binding](Container& home) mutable {
            std::unique_ptr<T> made = factory(home);
            if (!made) throw home.Error(*this_->contract, this_->id, "the factory made nothing");
            return Internal::MakeInstance<Contract>(home.Own(std::move(made)));
        });
        m_binding->injectWhen = Internal::InjectWhen::EveryMade;
        Types<T>();
        return *this;
    }

    /// Copy of a data asset: a new copy, independent of `asset`, made by `copy(asset) ->
    /// std::unique_ptr<T>` (the copy constructor by default). The asset must outlive the binding.
    template <class T>
    BindingBuilder& FromCopyOf(const T& asset) {
        return FromCopyOf(asset, [](const T& original) { return std::make_unique<T>(original); });
    }
    template <class T, class F>
    BindingBuilder& FromCopyOf(const T& asset, F copy) {
        static_assert(std::is_base_of_v<Contract, T>, "the copy must be of the contract type");
        Source("copy of", [asset = &asset, copy = std::move(copy), this_ = m_binding](Container& home) mutable {
            std::unique_ptr<T> made = copy(*asset);
            if (!made) throw home.Error(*this_->contract, this_->id, "the copy function made nothing");
            return Internal::MakeInstance<Contract>(home.Own(std::move(made)));
        });
        m_binding->injectWhen = Internal::InjectWhen::EveryMade;
        Types<T>();
        return *this;
    }

    /// A new object from `original` (a template object) in the container's home scene, injected
    /// by this container; the instance is the first `T` on its root or below.
    template <class T = Contract>
    BindingBuilder& FromTemplate(const GameObject& original) {
        static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<Contract, T>,
                      "a template yields a component of the contract type");
        Source("from template", [keep = Internal::Keep<GameObject>(const_cast<GameObject&>(original)),
                                 this_ = m_binding](Container& home) {
            const GameObject* templ = keep.Get();
            if (!templ) throw home.Error(*this_->contract, this_->id, "its template has been destroyed");
            GameObject& root = Internal::InstantiateTemplate(home, *templ);
            T* found = root.GetComponentInChildren<T>(true);
            if (!found)
                throw home.Error(*this_->contract, this_->id,
                                 "template \"" + templ->Name() + "\" has no " + TypeOf<T>().Name());
            return Internal::MakeInstance<Contract>(*found);
        });
        Types<T>();
        return *this;
    }

    /// The `T` component on `object`.
    template <class T = Contract>
    BindingBuilder& FromComponentOn(GameObject& object) {
        static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<Contract, T>,
                      "FromComponentOn yields a component of the contract type");
        Source("component on", [keep = Internal::Keep<GameObject>(object), this_ = m_binding](Container& home) {
            GameObject* go = keep.Get();
            if (!go) throw home.Error(*this_->contract, this_->id, "its object has been destroyed");
            T* found = go->GetComponent<T>();
            if (!found)
                throw home.Error(*this_->contract, this_->id,
                                 "no " + TypeOf<T>().Name() + " on object \"" + go->Name() + "\"");
            return Internal::MakeInstance<Contract>(*found);
        });
        Types<T>();
        return *this;
    }

    /// A new `T` component added to `object`, then injected (with the extra arguments). On an
    /// object that is active, `Awake` / `OnEnable` run before the injection: contexts wire their
    /// trees while they are held, so there the injection comes first.
    template <class T = Contract>
    BindingBuilder& FromNewComponentOn(GameObject& object) {
        static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<Contract, T>,
                      "FromNewComponentOn adds a component of the contract type");
        Source("added to", [keep = Internal::Keep<GameObject>(object), this_ = m_binding](Container& home) {
            GameObject* go = keep.Get();
            if (!go) throw home.Error(*this_->contract, this_->id, "its object has been destroyed");
            return Internal::MakeInstance<Contract>(go->AddComponent<T>());
        });
        m_binding->injectWhen = Internal::InjectWhen::EveryMade;
        Types<T>();
        return *this;
    }

    /// The first `T` in the container's hierarchy (its context object's subtree, or its scene's
    /// objects in creation order), depth first, inactive objects included.
    template <class T = Contract>
    BindingBuilder& FromHierarchy() {
        static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<Contract, T>,
                      "FromHierarchy yields a component of the contract type");
        Source("found in hierarchy", [this_ = m_binding](Container& home) {
            T* found = nullptr;
            home.ForEachHierarchyObject([&found](const GameObject& go) {
                found = go.GetComponent<T>();
                return found == nullptr;
            });
            if (!found)
                throw home.Error(*this_->contract, this_->id,
                                 "no " + TypeOf<T>().Name() + " in its hierarchy (inactive objects included)");
            return Internal::MakeInstance<Contract>(*found);
        });
        Types<T>();
        return *this;
    }

    /// Whatever a request for `T` under `id` yields from this container (walking up as usual).
    template <class T>
    BindingBuilder& FromResolve(std::string id = {}) {
        using U = std::remove_const_t<T>;
        static_assert(std::is_base_of_v<Contract, U>, "the resolved type must be of the contract type");
        Source("resolved", [id = std::move(id)](Container& home) {
            T& found = home.Resolve<T>(id);
            return Internal::MakeInstance<Contract>(const_cast<U&>(found));
        });
        m_binding->readOnly = std::is_const_v<T>;
        Types<U>();
        return *this;
    }

    /// A factory (the contract, made from `Pool&`) served by a new `Pool` that starts with
    /// `initialSize` waiting objects and grows without limit. `create(Container& home)` makes one
    /// pooled object (see `PooledObjectsFromTemplate`). The pool lives with this container.
    template <class Pool>
    BindingBuilder& FromPool(int initialSize, std::function<typename Pool::Value&(Container&)> create) {
        static_assert(std::is_constructible_v<Contract, Pool&>, "the factory type must be constructible from the pool");
        Source("pool", [initialSize, create = std::move(create), this_ = m_binding](Container& home) {
            if (!create) throw home.Error(*this_->contract, this_->id, "its pool has nothing to make objects with");
            Pool& pool =
                home.Own(std::make_unique<Pool>([create, &home]() -> typename Pool::Value& { return create(home); }));
            pool.Prewarm(initialSize);
            return Internal::MakeInstance<Contract>(home.Own(std::make_unique<Contract>(pool)));
        });
        Types<Contract>();
        return *this;
    }

    // ---- Scope and flags ----------------------------------------------------------------------
    BindingBuilder& AsShared() {
        m_binding->scope = Scope::Shared;
        return *this;
    }
    BindingBuilder& AsPerRequest() {
        m_binding->scope = Scope::PerRequest;
        return *this;
    }
    /// Made when the container is wired rather than on first request.
    BindingBuilder& Eager() {
        m_binding->eager = true;
        return *this;
    }
    /// Also registered as each of IInitializable, ITickable, ILateTickable, IDisposable it
    /// implements (made when the container is wired; implementing none is an error then).
    BindingBuilder& WithInterfaces() {
        m_binding->interfaces = true;
        return *this;
    }
    /// Bound in every container below this one instead of this one.
    BindingBuilder& MoveIntoSubContainers() {
        if (!m_binding->moved) ++m_container->m_movedBindings;
        m_binding->moved = true;
        return *this;
    }
    /// A given object is injected too, once, when first made available.
    BindingBuilder& InjectGiven() {
        m_binding->injectGiven = true;
        return *this;
    }
    /// Values for the injection of what this binding makes; a parameter of the same type takes
    /// the first unused one before the container is asked. Each must be used.
    template <class... A>
    BindingBuilder& WithArguments(A&&... args) {
        (m_binding->extras.push_back(Internal::ExtraArgument{&TypeOf<std::decay_t<A>>(),
                                                             std::make_shared<std::decay_t<A>>(std::forward<A>(args))}),
         ...);
        return *this;
    }

private:
    template <class F>
    void Source(const char* name, F make) {
        if (m_binding->source)
            throw m_container->Error(*m_binding->contract, m_binding->id,
                                     std::string("a second source (") + name +
                                         ") for a binding that already has one (" + m_binding->source + ")");
        m_binding->source = name;
        m_binding->make = std::move(make);
    }
    template <class T>
    void Types() {
        m_binding->inject = &Internal::InjectThunk<T>;
        m_binding->lifecycle = &Internal::LifecycleOf<T>;
    }

    Internal::Binding* m_binding;
    Container* m_container;
};

template <class Contract>
BindingBuilder<Contract> Container::Bind(std::string id) {
    return BindingBuilder<Contract>(AddBinding(TypeOf<Contract>(), std::move(id)), *this);
}

template <class F>
void Container::ForEachHierarchyObject(F&& visit) const {
    if (m_place.object) {
        if (const GameObject* object = m_contextObject.Get()) object->VisitHierarchy(true, visit);
        return;
    }
    if (!m_place.world || !m_place.scene) return;
    for (const GameObject* go : m_place.world->Objects()) {
        if (!go || go->GetScene() != m_place.scene || go->GetTransform().Parent()) continue;
        if (!go->VisitHierarchy(true, visit)) return;
    }
}

namespace Internal {

template <class T>
void InjectObject(T& object, Container& container, const std::vector<ExtraArgument>* extras) {
    if constexpr (std::is_base_of_v<Component, T>) {
        container.InjectComponent(object, extras);
    } else if constexpr (DeclaresInjection<T>) {
        using Declaring = typename std::remove_cvref_t<decltype(T::Injection)>::Class;
        InjectionScope scope(container, extras, TypeOf<T>());
        T::Injection.Inject(static_cast<Declaring&>(object), scope);
        scope.CheckAllUsed();
    } else {
        if (extras && !extras->empty()) {
            InjectionScope scope(container, extras, TypeOf<T>());
            scope.CheckAllUsed();
        }
    }
}

}  // namespace Internal

}  // namespace Engine::DI
