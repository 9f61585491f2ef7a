#pragma once
/// Named, argument-less signals: identifiers authored in signal-collection assets, referenced by
/// (collection, number), travelling over the project's signal bus under the key
/// "<collection>:<number>:<name>" ("Outpost:2:FlareLit").
///
/// A signal is transient: a fire reaches the handlers subscribed at that moment and is gone.
/// Authoring errors (a reference that resolves to none, a collection that was never declared) are
/// logged, naming the collection, the number and the operation, and the operation does nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/EventListField.h"
#include "engine/content/Reflection.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/di/SignalBus.h"
#include "engine/events/Callback.h"

namespace Engine {
class Trace;
}

namespace Velkor::SignalsSystem {

/// The one signal type: signals are told apart by their key alone.
struct Signal {};

using SignalHandler = Engine::Callback<void()>;

class Identifier {
public:
    std::int32_t _id = 0;
    std::string _name;
    /// The collection's name; filled from its file name when the collection loads.
    std::string _parentName;

    std::int32_t Id() const { return _id; }
    const std::string& Name() const { return _name; }
    /// "{parent}:{id}:{name}". Kept between reads while the parts stay the same, so that a fire
    /// builds no text.
    const std::string& Key() const;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_id", _id);
        v.Field("_name", _name);
        v.Field("_parentName", _parentName);
    }

private:
    friend class SignalsCollection;
    mutable std::string m_key;
    mutable Engine::DI::SignalBus::SignalHandle m_signal = nullptr;  // the bus's signal of m_key
    mutable const Engine::DI::SignalBus* m_signalBus = nullptr;
    mutable std::int32_t m_keyId = 0;
    mutable std::string m_keyParent;  // the parts the key was built from
    mutable std::string m_keyName;
};

class IdentifierReference;

class SignalsCollection final : public Engine::DataAsset {
public:
    /// Declares every signal collection of the content when constructed (the project container
    /// makes it once, eagerly, after the bus). A collection that fails to load stops start-up:
    /// std::invalid_argument with its errors.
    class Controller {
    public:
        Controller(Engine::DI::SignalBus& signalBus, Engine::World& world);
    };

    std::vector<Identifier> _indentifiers;

    void Reflect(Engine::FieldVisitor& v) { v.Field("_indentifiers", _indentifiers); }
    /// Fills `_parentName` from the file name; a different one, or a repeated `_id`, is refused.
    void OnValidate() override;

    /// The collection's name: its file name without the extension.
    std::string CollectionName() const;
    const std::vector<Identifier>& Identifiers() const { return _indentifiers; }

    /// Keeps the bus (and the trace, for `signal` lines) and declares one signal per identifier.
    void Declare(Engine::DI::SignalBus& signalBus, Engine::Trace* trace = nullptr);
    bool IsDeclared() const { return _signalBus != nullptr; }

    void Fire(const Identifier& identifier);
    void Fire(const IdentifierReference& reference);
    /// The same, `referenced` being the reference's collection already looked up.
    void Fire(const IdentifierReference& reference, const SignalsCollection* referenced);
    void Subscribe(const Identifier& identifier, SignalHandler callback);
    void Subscribe(const IdentifierReference& reference, SignalHandler callback);
    /// Removing what is not subscribed does nothing.
    void UnSubscribe(const Identifier& identifier, const SignalHandler& callback);
    void UnSubscribe(const IdentifierReference& reference, const SignalHandler& callback);

private:
    bool CheckDeclared(std::int32_t id, const char* operation) const;

    Engine::DI::SignalBus* _signalBus = nullptr;
    Engine::Trace* _trace = nullptr;
};

/// A signal named by (collection, number). In content:
/// {"SignalsCollection": "signals/Outpost.json", "IdentifierId": 2}; empty (none) is valid.
class IdentifierReference {
public:
    IdentifierReference() = default;
    IdentifierReference(SignalsSystem::SignalsCollection* collection, std::int32_t id)
        : _signalsCollection(collection), _identifierId(id) {}

    SignalsSystem::SignalsCollection* SignalsCollection() const { return _signalsCollection.Get(); }
    void SetSignalsCollection(SignalsSystem::SignalsCollection* collection) { _signalsCollection = collection; }
    std::int32_t IdentifierId() const { return _identifierId; }
    void SetIdentifierId(std::int32_t id) { _identifierId = id; }
    bool IsEmpty() const { return _signalsCollection.IsEmpty(); }

    /// The collection's first identifier with this number; when none matches, the one found last
    /// time (none if never). Without a collection: none.
    const SignalsSystem::Identifier* Identifier() const;

    void Fire() const;
    void Subscribe(SignalHandler callback) const;
    void UnSubscribe(const SignalHandler& callback) const;

    Engine::Ref<SignalsSystem::SignalsCollection> _signalsCollection;
    std::int32_t _identifierId = 0;

    /// `Identifier()` for `collection`, the reference's collection already looked up.
    const SignalsSystem::Identifier* ResolveIn(const SignalsSystem::SignalsCollection* collection) const;

private:
    mutable const SignalsSystem::Identifier* _identifier = nullptr;
    mutable const SignalsSystem::SignalsCollection* _resolvedIn = nullptr;
};

}  // namespace Velkor::SignalsSystem

template <>
struct Engine::FieldTypeFor<Velkor::SignalsSystem::IdentifierReference> {
    static const FieldType& Get();
};

namespace Velkor::SignalsSystem {

/// The base of the two signal components.
class SignalsInteraction : public Engine::Behaviour {
public:
    SignalsSystem::IdentifierReference identifierReference;
    const SignalsSystem::IdentifierReference& IdentifierReference() const { return identifierReference; }
    void Reflect(Engine::FieldVisitor& v) { v.Field("identifierReference", identifierReference); }
};

/// Fires its signal when an event list calls `Dispense`, or from the debug command
/// "Dispence <scene path of its object>" while enabled.
class SignalDispenser final : public Engine::Reflected<SignalsInteraction> {
public:
    void Dispense() { identifierReference.Fire(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::ScopedConnection _command;
};

/// Runs `_onReceive` whenever its signal is fired while it is enabled.
class SignalReceiver final : public Engine::Reflected<SignalsInteraction> {
public:
    Engine::EventList<> _onReceive;

    void Reflect(Engine::FieldVisitor& v) {
        SignalsInteraction::Reflect(v);
        v.Field("_onReceive", _onReceive);
    }
    void AddOnReceive(Engine::EventList<>::Handler handler) { _onReceive.AddListener(std::move(handler)); }
    void RemoveOnReceive(const Engine::EventList<>::Handler& handler) { _onReceive.RemoveListener(handler); }
    void Receive() { _onReceive.Invoke(); }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Velkor::SignalsSystem
