/*
 * Gives the identifiers of collection assets string keys on a signal bus and routes firing and
 * subscribing through them. The Controller declares the collections first; until then a collection
 * has no bus, and a fire or subscribe is logged and abandoned. Components hold a reference made of
 * a collection and a number, which resolves to an identifier, whose key names the signal on the
 * bus. Keys, resolved identifiers and bus signals are cached, and each cache is checked against
 * what it came from before it is used again.
 */
#include "game/signals/Signals.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/content/ContentLibrary.h"
#include "engine/content/CustomField.h"
#include "engine/content/Validation.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"

namespace Velkor::SignalsSystem {
namespace {

const auto kIdentifier = Engine::RegisterType<Identifier>();
const auto kCollection = Engine::RegisterType<SignalsCollection>();
const auto kInteraction = Engine::RegisterType<SignalsInteraction>().NotCreatable();
const auto kDispenser =
    Engine::RegisterType<SignalDispenser>().Base<SignalsInteraction>().Method("Dispense", &SignalDispenser::Dispense);
const auto kReceiver =
    Engine::RegisterType<SignalReceiver>().Base<SignalsInteraction>().Method("Receive", &SignalReceiver::Receive);

// Serves the error for an unknown number, giving for example "1, 2, 5", or "none" for an empty
// collection.
std::string Numbers(const SignalsCollection& collection) {
    std::string text;
    for (const Identifier& identifier : collection.Identifiers())
        text += (text.empty() ? "" : ", ") + std::to_string(identifier.Id());
    return text.empty() ? "none" : text;
}

std::string Describe(const IdentifierReference& reference) {
    const SignalsCollection* collection = reference.SignalsCollection();
    return "identifier " + std::to_string(reference.IdentifierId()) + " of " +
           (collection ? collection->AssetPath() : std::string("no collection"));
}

// Two collections of one name would give their identifiers the same keys.
const auto kSameNames = Engine::RegisterContentCheck("signal collection names", [](Engine::ContentCheckContext& c) {
    // The first collection seen under a name keeps the map entry and later ones are reported
    // against it, so three files of one name give two errors.
    std::map<std::string, const SignalsCollection*> byName;
    for (const SignalsCollection* collection : c.Assets<SignalsCollection>()) {
        const auto [first, added] = byName.emplace(collection->CollectionName(), collection);
        if (!added)
            c.Error(c.PlaceOfAsset(*collection),
                    "signal collection \"" + collection->CollectionName() + "\" has the name of " +
                        first->second->AssetPath() + ": their identifiers would share keys; rename one file");
    }
});

class IdentifierReferenceField final : public Engine::CustomFieldType {
public:
    IdentifierReferenceField()
        : CustomFieldType("a signal reference {\"SignalsCollection\": asset path, \"IdentifierId\": number}",
                          sizeof(IdentifierReference), typeid(IdentifierReference)) {}

    bool Read(const nlohmann::json& json, void* value, Engine::ReadContext& context) const override {
        auto& reference = *static_cast<IdentifierReference*>(value);
        // Reset first, so that null or an absent member leaves the default and not what the value
        // held before.
        reference = IdentifierReference();
        if (json.is_null()) return true;
        if (!json.is_object()) return context.Expected(json);
        // Failures are gathered here instead of returned at once, so one load can report an
        // unknown member and a bad number together. That is also why context.Read stands to the
        // left of "&& ok": on the right it would be skipped after an earlier failure. Unknown
        // members are refused in content only; other records may carry them.
        bool ok = true;
        for (auto it = json.begin(); it != json.end(); ++it)
            if (it.key() != "SignalsCollection" && it.key() != "IdentifierId" && context.IsContent())
                ok = context.FailAt(it.key(), "a signal reference has no member \"" + it.key() +
                                                  "\" (it takes SignalsCollection and IdentifierId)");
        if (const auto it = json.find("SignalsCollection"); it != json.end())
            ok = context.Read(*it, "SignalsCollection", reference._signalsCollection) && ok;
        if (const auto it = json.find("IdentifierId"); it != json.end())
            ok = context.Read(*it, "IdentifierId", reference._identifierId) && ok;
        if (!ok) return false;
        // Saved records may name a number that content has since dropped: that resolves to none.
        const SignalsCollection* collection = reference.SignalsCollection();
        // A reference without a collection is accepted whatever its number; using it to fire or
        // subscribe is what gets logged.
        if (collection && context.IsContent() && !reference.Identifier())
            return context.FailAt("IdentifierId", "no identifier " + std::to_string(reference.IdentifierId()) +
                                                      " in " + collection->AssetPath() + " (it has " +
                                                      Numbers(*collection) + ")");
        return true;
    }
    void Write(const void* value, Engine::WriteContext& context) const override {
        const auto& reference = *static_cast<const IdentifierReference*>(value);
        Engine::JsonWriter& out = context.Out();
        out.BeginObject();
        out.Key("SignalsCollection");
        context.Write(reference._signalsCollection);
        out.Key("IdentifierId");
        out.Int(reference._identifierId);
        out.EndObject();
    }
    // Hands over only the collection and the number, not the identifier the source has cached.
    void Copy(const void* from, void* to) const override {
        const auto& source = *static_cast<const IdentifierReference*>(from);
        *static_cast<IdentifierReference*>(to) = IdentifierReference(source.SignalsCollection(), source.IdentifierId());
    }
};

}  // namespace

// ---- Identifier ---------------------------------------------------------------------------------

const std::string& Identifier::Key() const {
    // Rebuilt when any of its parts has changed: parent "Doors", number 3 and name "Open" give
    // "Doors:3:Open". The cached signal is dropped along with the old key, because it was found
    // under that key. The caller gets a reference to the cached string, which a later rebuild
    // overwrites.
    if (m_key.empty() || m_keyId != _id || m_keyParent != _parentName || m_keyName != _name) {
        m_key = _parentName + ":" + std::to_string(_id) + ":" + _name;
        m_signal = nullptr;
        m_keyId = _id;
        m_keyParent = _parentName;
        m_keyName = _name;
    }
    return m_key;
}

// ---- SignalsCollection --------------------------------------------------------------------------

std::string SignalsCollection::CollectionName() const { return std::filesystem::path(AssetPath()).stem().string(); }

// The name comes from the asset's file name, so "signals/Doors.json" gives "Doors". Renaming the
// file therefore means changing the stored _parentName values too, or the load is refused. An
// empty _parentName is filled in, and a collection without a name skips the comparison.
void SignalsCollection::OnValidate() {
    const std::string name = CollectionName();
    for (std::size_t i = 0; i < _indentifiers.size(); ++i) {
        Identifier& identifier = _indentifiers[i];
        if (identifier._parentName.empty())
            identifier._parentName = name;
        else if (!name.empty() && identifier._parentName != name)
            throw Engine::FieldError("_indentifiers/" + std::to_string(i) + "/_parentName",
                                     "\"" + identifier._parentName + "\" must be the collection's name \"" + name + "\"");
        // Looks only at earlier entries, so the error lands on the later duplicate: for the
        // numbers 1, 2, 1 it names _indentifiers/2/_id and points back to entry 0.
        for (std::size_t j = 0; j < i; ++j)
            if (_indentifiers[j]._id == identifier._id)
                throw Engine::FieldError("_indentifiers/" + std::to_string(i) + "/_id",
                                         std::to_string(identifier._id) + " is already the number of _indentifiers/" +
                                             std::to_string(j) + " (\"" + _indentifiers[j]._name + "\")");
    }
}

// Keeps plain pointers to the bus and the trace without owning them, so both must live as long as
// the collection is used with them. Declaring again on another bus replaces the first.
void SignalsCollection::Declare(Engine::DI::SignalBus& signalBus, Engine::Trace* trace) {
    _signalBus = &signalBus;
    _trace = trace;
    for (const Identifier& identifier : _indentifiers) signalBus.Declare(identifier.Key());
}

bool SignalsCollection::CheckDeclared(std::int32_t id, const char* operation) const {
    if (_signalBus) return true;
    Engine::Log::Error("signal collection " + AssetPath() + " was never declared: " + operation + " of identifier " +
                       std::to_string(id) + " abandoned");
    return false;
}

void SignalsCollection::Fire(const Identifier& identifier) {
    if (!CheckDeclared(identifier.Id(), "fire")) return;
    // Has to come before m_signal is tested: Key() clears the cached signal when the identifier
    // has changed, so a renamed identifier is not fired under its old key.
    const std::string& key = identifier.Key();
    if (_trace && _trace->IsRecording())
        _trace->Write("signal", {{"key", key}, {"receivers", _signalBus->SubscriberCount(key)}});
    // The bus's signal is looked up once per key and bus, so a fire is one raise.
    if (!identifier.m_signal || identifier.m_signalBus != _signalBus) {
        // The bus is remembered beside the signal because a collection can be declared again on
        // another bus, where a signal found on the first one must not be raised.
        identifier.m_signal = _signalBus->Find(key);
        identifier.m_signalBus = _signalBus;
        // A failed search leaves m_signal null, so the next fire searches again and finds a key
        // declared in the meantime.
        if (!identifier.m_signal) {
            _signalBus->Fire(key);  // never declared under this key: the bus reports it
            return;
        }
    }
    _signalBus->FireFound(identifier.m_signal);
}

void SignalsCollection::Subscribe(const Identifier& identifier, SignalHandler callback) {
    if (CheckDeclared(identifier.Id(), "subscribe")) _signalBus->Subscribe(identifier.Key(), std::move(callback));
}

// Silent without a bus, unlike Subscribe: nothing could have been subscribed through this
// collection, so there is nothing to remove.
void SignalsCollection::UnSubscribe(const Identifier& identifier, const SignalHandler& callback) {
    if (_signalBus) _signalBus->Unsubscribe(identifier.Key(), callback);
}

void SignalsCollection::Fire(const IdentifierReference& reference) { Fire(reference, reference.SignalsCollection()); }

// Takes the collection already resolved, which spares IdentifierReference::Fire a second lookup.
// The identifier comes from the referenced collection, but the bus and the trace used are this
// collection's own.
void SignalsCollection::Fire(const IdentifierReference& reference, const SignalsCollection* referenced) {
    if (const Identifier* identifier = reference.ResolveIn(referenced))
        Fire(*identifier);
    else
        Engine::Log::Error("fire through " + Describe(reference) + " abandoned: it names no identifier");
}

void SignalsCollection::Subscribe(const IdentifierReference& reference, SignalHandler callback) {
    if (const Identifier* identifier = reference.Identifier())
        Subscribe(*identifier, std::move(callback));
    else
        Engine::Log::Error("subscribe through " + Describe(reference) + " abandoned: it names no identifier");
}

void SignalsCollection::UnSubscribe(const IdentifierReference& reference, const SignalHandler& callback) {
    if (const Identifier* identifier = reference.Identifier()) UnSubscribe(*identifier, callback);
}

// Constructing this is what declares the signals, so it must happen before receivers are enabled:
// a subscribe to an undeclared collection is logged and lost, not kept for later.
SignalsCollection::Controller::Controller(Engine::DI::SignalBus& signalBus, Engine::World& world) {
    Engine::LoadStatus status;
    const std::vector<SignalsCollection*> all =
        world.Module<Engine::ContentLibrary>().AllAssetsOfType<SignalsCollection>(&status);
    // Thrown before the first Declare, so a failed load does not leave some collections declared
    // and others not.
    if (!status.Ok()) throw std::invalid_argument("the signal collections cannot be declared:\n" + status.Message());
    for (SignalsCollection* collection : all) collection->Declare(signalBus, &world.Module<Engine::Trace>());
}

// ---- IdentifierReference ------------------------------------------------------------------------

const Identifier* IdentifierReference::Identifier() const { return ResolveIn(SignalsCollection()); }

// Searches by number on every call, because the identifiers live in the collection's vector and
// may move or be renumbered. If the number is not found, the earlier answer stands as long as its
// address still lies inside that vector: an identifier renumbered in place from 3 to 7 still
// answers a reference that says 3, provided it was resolved before.
const Identifier* IdentifierReference::ResolveIn(const SignalsSystem::SignalsCollection* collection) const {
    if (!collection) {
        _identifier = nullptr;
        return nullptr;
    }
    if (_resolvedIn != collection) _identifier = nullptr;  // what was found elsewhere is no answer here
    const std::vector<SignalsSystem::Identifier>& all = collection->Identifiers();
    for (const SignalsSystem::Identifier& identifier : all)
        if (identifier.Id() == _identifierId) {
            _identifier = &identifier;
            _resolvedIn = collection;
            return _identifier;
        }
    // The one found before, if the collection still holds it where it was.
    if (_identifier && (all.empty() || _identifier < all.data() || _identifier >= all.data() + all.size()))
        _identifier = nullptr;
    return _identifier;
}

void IdentifierReference::Fire() const {
    if (SignalsSystem::SignalsCollection* collection = SignalsCollection())
        collection->Fire(*this, collection);
    else
        Engine::Log::Error("fire through " + Describe(*this) + " abandoned: it names no collection");
}

void IdentifierReference::Subscribe(SignalHandler callback) const {
    if (SignalsSystem::SignalsCollection* collection = SignalsCollection())
        collection->Subscribe(*this, std::move(callback));
    else
        Engine::Log::Error("subscribe through " + Describe(*this) + " abandoned: it names no collection");
}

void IdentifierReference::UnSubscribe(const SignalHandler& callback) const {
    if (SignalsSystem::SignalsCollection* collection = SignalsCollection()) collection->UnSubscribe(*this, callback);
}

// ---- Components ---------------------------------------------------------------------------------

namespace {
// Puts each parent in front in turn, so "Button" under "Door" under "Level" becomes
// "Level/Door/Button".
std::string ScenePath(const Engine::GameObject& object) {
    std::string path = object.Name();
    for (const Engine::Transform* t = object.GetTransform().Parent(); t; t = t->Parent())
        path = t->GetGameObject().Name() + "/" + path;
    return path;
}
}  // namespace

void SignalDispenser::OnEnable() {
    auto& commands = GetWorld().Module<Engine::DebugCommands>();
    const std::string base = "Dispence " + ScenePath(GetGameObject());
    std::string name = base;
    // Objects of the same path would claim the same command name, so the second dispenser gets "
    // (2)" and the third " (3)".
    for (int n = 2; commands.Has(name); ++n) name = base + " (" + std::to_string(n) + ")";
    // The command captures this, so it must not outlast the dispenser; OnDisable disconnects it.
    _command = commands.Add(name, [this] { Dispense(); });
}

void SignalDispenser::OnDisable() { _command.Disconnect(); }

void SignalReceiver::OnEnable() { identifierReference.Subscribe(SignalHandler::Bind(this, &SignalReceiver::Receive)); }

void SignalReceiver::OnDisable() {
    // Binds a new handler instead of keeping the one from OnEnable, so removal depends on two
    // binds of the same object and method counting as equal.
    identifierReference.UnSubscribe(SignalHandler::Bind(this, &SignalReceiver::Receive));
}

}  // namespace Velkor::SignalsSystem

// One instance, built on first use and shared by later calls. A static inside the function does
// not depend on the order in which files initialize their globals, which matters because types are
// registered by namespace-scope constants.
const Engine::FieldType& Engine::FieldTypeFor<Velkor::SignalsSystem::IdentifierReference>::Get() {
    static const Velkor::SignalsSystem::IdentifierReferenceField type;
    return type;
}
