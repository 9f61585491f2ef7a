/*
 * Runs a tree of dependency containers: bindings are recorded while a container is installed,
 * turned into objects at wiring or on request, and let go at teardown. A request searches this
 * container and then its ancestors, and the object is made by the container where the search ends,
 * so its own dependencies are looked up from there. Wiring takes the same production step directly
 * and collects lifecycle interfaces into lists that initialising, ticking and disposal later go
 * through. The container's state gates these phases, while a slot per binding and container
 * remembers whether an object is absent, being made or ready.
 */
#include "engine/di/Container.h"

#include <algorithm>
#include <exception>

#include "engine/core/CallbackGuard.h"
#include "engine/services/Log.h"

namespace Engine::DI {
namespace {

std::string Describe(const TypeInfo& contract, std::string_view id) {
    if (id.empty()) return contract.Name() + " (no identifier)";
    return contract.Name() + " (identifier \"" + std::string(id) + "\")";
}

// Contracts are compared by address, so this relies on one TypeInfo object per type. An empty
// identifier matches only a binding without one; it is no wildcard.
bool Matches(const Internal::Binding& binding, const TypeInfo& contract, std::string_view id) {
    return binding.contract == &contract && binding.id == id;
}

}  // namespace

Container::Container(std::string name, Container* parent, Place place)
    : m_name(std::move(name)), m_parent(parent), m_place(place), m_contextObject(place.object) {
    if (m_parent) {
        // Thrown before the container is added to its parent's children, so a failed construction
        // leaves no dangling entry there.
        if (m_parent->IsDisposed())
            throw InvalidOperation("container \"" + m_name + "\" cannot be made below torn-down container \"" +
                                   m_parent->m_name + "\"");
        if (!m_place.world) m_place.world = m_parent->m_place.world;
        // Drops the null entries that removals during earlier walks left behind. While a walk is
        // under way they must stay, because erasing would shift the positions it is using.
        if (s_walking == 0) std::erase(m_parent->m_children, nullptr);
        m_parent->m_children.push_back(this);
    }
}

Container::~Container() {
    try {
        // Dispose rethrows the first error it met, and an exception leaving a destructor would end
        // the program, so it is logged here instead.
        Dispose();
    } catch (const std::exception& e) {
        Log::Error("tearing down container \"" + m_name + "\": " + e.what());
    }
    // A child may outlive this container. Clearing its parent pointer stops its lookups from
    // walking into freed memory and its destructor from calling RemoveChild on it.
    for (Container* child : m_children)
        if (child) child->m_parent = nullptr;
    if (m_parent) m_parent->RemoveChild(this);
    while (!m_owned.empty()) m_owned.pop_back();  // the newest first: it may use the older ones
}

// One count for all containers: a walk begun anywhere makes removals in every container leave null
// entries.
int Container::s_walking = 0;

void Container::RemoveChild(Container* child) {
    // Nulled rather than erased while a walk over the tree is under way.
    if (s_walking > 0)
        std::replace(m_children.begin(), m_children.end(), child, static_cast<Container*>(nullptr));
    else
        std::erase(m_children, child);
}

ResolveError Container::Error(const TypeInfo& contract, std::string_view id, const std::string& what) const {
    return ResolveError(what + ": " + Describe(contract, id) + " in container \"" + m_name + "\"", contract.Name(),
                        std::string(id), m_name);
}

// ---- Installing ---------------------------------------------------------------------------------

Internal::Binding& Container::AddBinding(const TypeInfo& contract, std::string id) {
    // Wiring counts as too late as well, so a factory or injection that tries to bind while Wire
    // is making objects gets this error.
    if (m_state != State::Installing)
        throw Error(contract, id,
                    m_state == State::Disposed ? "cannot bind in a torn-down container"
                                               : "cannot bind after the container was wired");
    // Allocated singly so that its address survives growth of the vector: builders, source
    // functions and slot pointers refer to it.
    auto binding = std::make_unique<Internal::Binding>();
    binding->contract = &contract;
    binding->id = std::move(id);
    m_bindings.push_back(std::move(binding));
    return *m_bindings.back();
}

void Container::Install(Installer& installer) {
    if (m_state != State::Installing)
        throw InvalidOperation("container \"" + m_name + "\" can only be installed before it is wired");
    if (const Internal::InjectionEntry* entry = Internal::FindInjection(installer)) {
        // The top container has no parent: its installers see what the earlier ones bound.
        Internal::InjectionScope scope(m_parent ? *m_parent : *this, nullptr, *entry->type);
        entry->inject(entry->injectable, entry->fromInstaller(&installer), scope);
    }
    // Runs after the injection, so the installer can use its injected values to decide what to
    // bind.
    installer.InstallBindings(*this);
}

// Adds one entry per interface found, carrying the handle along so that a destroyed engine object
// can be skipped later. The order of these calls in Wire becomes the order of initialising and
// ticking, and reversed, that of disposal.
void Container::Register(const Internal::Binding& binding, const Internal::Instance& instance) {
    const Internal::Lifecycle found = binding.lifecycle ? binding.lifecycle(instance.concrete) : Internal::Lifecycle{};
    if (!found.Any())
        throw Error(*binding.contract, binding.id,
                    "bound with interfaces too, but it implements none of IInitializable, ITickable, ILateTickable, "
                    "IDisposable");
    const TypeInfo* type = binding.contract;
    if (found.initializable) m_initializables.push_back({found.initializable, instance.guard, instance.guarded, type});
    if (found.tickable) m_tickables.push_back({found.tickable, instance.guard, instance.guarded, type});
    if (found.lateTickable) m_lateTickables.push_back({found.lateTickable, instance.guard, instance.guarded, type});
    if (found.disposable) m_disposables.push_back({found.disposable, instance.guard, instance.guarded, type});
}

void Container::Wire() {
    if (m_state != State::Installing)
        throw InvalidOperation("container \"" + m_name + "\" is wired once; it is already " +
                               (m_state == State::Disposed ? "torn down" : "wired"));
    m_state = State::Wiring;

    // The moved bindings of the containers above act as if installed here, before our own.
    struct Entry {
        // The binding may belong to a container above while the slot is always this container's,
        // which gives each sub-container its own shared instance of a moved binding.
        Internal::Binding* binding;
        Internal::Slot* slot;
    };
    std::vector<Entry> order;
    std::vector<Container*> above;
    // Collected nearest first and then read backwards, so the topmost container's moved bindings
    // come first: for an object context below a scene below a project, the project's precede the
    // scene's.
    for (Container* c = m_parent; c; c = c->m_parent) above.push_back(c);
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        for (auto& binding : (*it)->m_bindings)
            if (binding->moved) order.push_back({binding.get(), &MovedSlotFor(*binding)});
    for (auto& binding : m_bindings)
        if (!binding->moved) order.push_back({binding.get(), &binding->slot});

    // Checked for all own bindings, the moved ones included, before the loop below makes anything,
    // so a misconfigured binding fails before wiring runs any factory.
    for (auto& binding : m_bindings) {
        if (!binding->source) throw Error(*binding->contract, binding->id, "binding has no source");
        // For example, FromInstance with WithArguments but without InjectGiven ends in the error
        // below, since nothing would ever take the arguments.
        const bool injects = binding->injectWhen == Internal::InjectWhen::EveryMade ||
                             (binding->injectWhen == Internal::InjectWhen::GivenOnce && binding->injectGiven);
        if (!binding->extras.empty() && !injects)
            throw Error(*binding->contract, binding->id,
                        std::string("extra arguments need a source that is injected, not \"") + binding->source + "\"");
    }
    for (const Entry& entry : order) {
        if (!entry.binding->eager && !entry.binding->interfaces) continue;
        // Passing true for read-only lets objects bound as const be made here too. A shared object
        // already requested during installation comes back from its slot and is not made twice.
        const Internal::Instance instance = Produce(*entry.binding, *entry.slot, true);
        if (entry.binding->interfaces) Register(*entry.binding, instance);
    }
    // Set before initialising so that the loop can notice a Dispose called from an Initialize and
    // stop. Unlike in ticking, an exception from Initialize reaches the caller of Wire.
    m_state = State::Wired;
    for (std::size_t i = 0; i < m_initializables.size() && m_state == State::Wired; ++i)
        if (IInitializable* target = m_initializables[i].Get()) target->Initialize();
}

// ---- Requests -----------------------------------------------------------------------------------

Internal::Slot& Container::MovedSlotFor(const Internal::Binding& binding) {
    // The slot is created on first use and separately allocated, because Wire and Found keep
    // pointers to slots while more are added.
    for (auto& moved : m_movedSlots)
        if (moved->binding == &binding) return moved->slot;
    m_movedSlots.push_back(std::make_unique<MovedSlot>(MovedSlot{&binding, {}}));
    return m_movedSlots.back()->slot;
}

Container::Found Container::FindOwn(const TypeInfo& contract, std::string_view id) {
    Found found;
    for (auto& binding : m_bindings) {
        if (binding->moved || !Matches(*binding, contract, id)) continue;
        // Keeps the first match but goes on counting: a second match leaves the first binding in
        // place with a count of 2, which ResolveRaw reports as ambiguous.
        if (found.count++ == 0) found = {binding.get(), &binding->slot, this, 1};
    }
    return found;
}

Container::Found Container::FindForRequest(const TypeInfo& contract, std::string_view id) {
    // Here: our own bindings and every moved binding from above, which counts as installed here.
    Found found = FindOwn(contract, id);
    for (Container* c = m_parent; c; c = c->m_parent) {
        if (c->m_movedBindings == 0) continue;
        for (auto& binding : c->m_bindings) {
            if (!binding->moved || !Matches(*binding, contract, id)) continue;
            // Home is this container, not the one that declared the binding, so dependencies are
            // resolved from here. One own binding plus one moved down from above gives a count of
            // 2.
            if (found.count++ == 0) found = {binding.get(), &MovedSlotFor(*binding), this, 1};
        }
    }
    // Goes up only when nothing matched here, so a nearer binding hides those above it. FindOwn
    // skips moved bindings, which were already considered above.
    for (Container* c = m_parent; c && found.count == 0; c = c->m_parent) found = c->FindOwn(contract, id);
    return found;
}

void* Container::ResolveRaw(const TypeInfo& contract, std::string_view id, bool readOnly, bool optional) {
    if (m_state == State::Disposed) throw Error(contract, id, "cannot resolve in a torn-down container");
    const Found found = FindForRequest(contract, id);
    if (found.count == 0) {
        // Optional forgives only a missing binding; ambiguity and failures while making the object
        // still throw.
        if (optional) return nullptr;
        for (auto& binding : m_bindings)
            if (binding->moved && Matches(*binding, contract, id))
                throw Error(contract, id, "it is moved into the sub-containers and not usable");
        throw Error(contract, id, "nothing binds it here or above");
    }
    if (found.count > 1)
        throw found.home->Error(
            contract, id,
            "ambiguous request: " + std::to_string(found.count) + " bindings of one contract and identifier");
    // The pointer was already converted to the contract type when the instance was built; the
    // concrete address can differ under multiple inheritance.
    return found.home->Produce(*found.binding, *found.slot, readOnly).object;
}

Internal::Instance Container::Produce(Internal::Binding& binding, Internal::Slot& slot, bool readOnly) {
    using SlotState = Internal::Slot::State;
    // Tested before the slot, so an instance that already exists is not handed out as mutable
    // either.
    if (binding.readOnly && !readOnly)
        throw Error(*binding.contract, binding.id, "it is bound read-only: ask for const " + binding.contract->Name());
    if (binding.scope == Scope::Shared && slot.state == SlotState::Ready) {
        // A destroyed shared object is an error rather than a reason to make a new one.
        if (!slot.instance.Alive()) throw Error(*binding.contract, binding.id, "the bound object has been destroyed");
        return slot.instance;
    }
    if (slot.state == SlotState::Making)
        throw Error(*binding.contract, binding.id, "circular dependency: requested while it is being made");

    const bool given = binding.injectWhen == Internal::InjectWhen::GivenOnce;
    // A given object is not made, so asking for it again while it is injected is no cycle.
    if (!given) slot.state = SlotState::Making;
    Internal::Instance instance;
    try {
        instance = binding.make(*this);
    } catch (...) {
        slot.state = SlotState::Empty;
        throw;
    }
    // Shared objects become ready before injection, so objects that refer to each other can be
    // injected. A made per-request object stays in Making until its injection ends, so asking for
    // itself there is reported as a cycle instead of recursing endlessly.
    if (binding.scope == Scope::Shared) {
        slot.instance = instance;
        slot.state = SlotState::Ready;
    }
    const bool inject =
        binding.injectWhen == Internal::InjectWhen::EveryMade || (given && binding.injectGiven && !slot.injected);
    if (inject) {
        // Set before the call so that a given object requested during its own injection is not
        // injected again. With a given object bound per request and asked for three times, only
        // the first request injects it.
        slot.injected = true;
        try {
            binding.inject(instance.concrete, *this, &binding.extras);
        } catch (...) {
            // Not half-injected next time: a later request starts again.
            slot.state = SlotState::Empty;
            slot.injected = false;
            throw;
        }
    }
    if (binding.scope == Scope::PerRequest) slot.state = SlotState::Empty;
    return instance;
}

void Container::InjectComponent(Component& component, const std::vector<Internal::ExtraArgument>* extras) {
    const Internal::InjectionEntry* entry = Internal::FindInjection(component);
    if (!entry) {
        if (extras && !extras->empty()) {
            // With no injection to consume them, the scope exists only to have the leftover
            // arguments checked.
            Internal::InjectionScope scope(*this, extras, TypeOf<Component>());
            scope.CheckAllUsed();
        }
        return;
    }
    Internal::InjectionScope scope(*this, extras, *entry->type);
    entry->inject(entry->injectable, entry->fromComponent(&component), scope);
    scope.CheckAllUsed();
}

// ---- Running ------------------------------------------------------------------------------------

bool Container::IsRunning() const {
    if (m_state != State::Wired) return false;
    // The stored pointer only tells whether a context object was set; the handle tells whether it
    // still exists. Once it is destroyed the container stops running and does not fall back to the
    // scene.
    if (m_place.object) {
        const GameObject* object = m_contextObject.Get();
        return object && object->ActiveInHierarchy();
    }
    return !m_place.scene || m_place.scene->IsActivated();
}

// Ticks are the callback boundary for the container's objects: one that throws is reported (by the
// component it is, or by its type and this container) and the others still tick.
template <class I>
void Container::GuardedCall(const LifecycleEntry<I>& entry, std::string_view callback, void (I::*method)()) {
    I* target = entry.Get();
    if (!target) return;
    try {
        (target->*method)();
    } catch (...) {
        if (entry.guarded)
            ReportCallbackError(entry.guard.Get(), callback);
        else
            ReportCallbackError(m_name, entry.type->Name(), callback);
    }
}

void Container::Tick() {
    // Size and state are read again each round, so a tick that tears the container down ends the
    // loop. IsRunning is not consulted here.
    for (std::size_t i = 0; i < m_tickables.size() && m_state == State::Wired; ++i)
        GuardedCall(m_tickables[i], "Tick", &ITickable::Tick);
}

void Container::LateTick() {
    for (std::size_t i = 0; i < m_lateTickables.size() && m_state == State::Wired; ++i)
        GuardedCall(m_lateTickables[i], "LateTick", &ILateTickable::LateTick);
}

void Container::Dispose() {
    if (m_state == State::Disposed) return;
    // Set first, so that a nested Dispose returns at once and requests made by disposables are
    // refused.
    m_state = State::Disposed;
    std::exception_ptr first;
    for (std::size_t i = m_children.size(); i-- > 0;) {
        // Disposing one child may remove others: with three children, if the last one's teardown
        // leaves a single entry, index 1 is skipped and index 0 is still disposed.
        if (i >= m_children.size() || !m_children[i]) continue;
        try {
            m_children[i]->Dispose();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    // Taken out of the member first, so the loop runs over a list that nothing called from a
    // disposable can reach.
    auto disposables = std::move(m_disposables);
    for (auto it = disposables.rbegin(); it != disposables.rend(); ++it) {
        if (IDisposable* target = it->Get()) {
            try {
                target->Dispose();
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
    }
    // Only the lists are emptied; objects the container owns stay alive until its destructor.
    m_initializables.clear();
    m_tickables.clear();
    m_lateTickables.clear();
    if (first) std::rethrow_exception(first);
}

}  // namespace Engine::DI
