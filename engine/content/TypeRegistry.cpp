/*
 * Keeps the table of types that content can name, and copies and remaps objects through their
 * field descriptions. Types are added during static initialisation and then found by C++ type,
 * full name or short name; base links lead from a type to its inherited methods and adjust
 * pointers on the way. Copying and remapping both let Reflect visit an object's fields and then
 * act on each field's kind, recursing into arrays, records and polymorphic values. Cloning a
 * component takes two passes: CloneByReflection copies the fields with their references unchanged,
 * and RemapByReflection then passes those references through the clone map.
 */
#include "engine/content/TypeRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <typeindex>
#include <unordered_map>

#include "engine/content/CustomField.h"
#include "engine/content/internal/ArgumentKinds.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {

// The vector owns the entries and the maps only point to them. Each TypeInfo has its own
// allocation, so these pointers stay valid as the vector grows.
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::unordered_map<std::string, TypeInfo*> byFullName;
    std::unordered_map<std::string, std::vector<TypeInfo*>> byName;
};

// Filled during static initialisation, from whichever translation unit runs first.
Registry& TheRegistry() {
    // Built on the first call, so a registration that runs before this file's own statics still
    // finds a usable table.
    static Registry registry;
    return registry;
}

// The case numbers are positions in the MethodArgument variant, so reordering its alternatives
// means changing them here too. Index 0 ends in the default.
ArgumentKind KindOf(const MethodArgument& argument) {
    switch (argument.index()) {
        case 1:
            return ArgumentKind::Bool;
        case 2:
            return ArgumentKind::Int;
        case 3:
            return ArgumentKind::Float;
        case 4:
            return ArgumentKind::String;
        case 5:
            return ArgumentKind::Object;
        default:
            return ArgumentKind::None;
    }
}

// Copies nothing itself: it notes the type and address of each described field, so that two
// objects of one type can be matched field by field.
class AddressCollector final : public FieldVisitor {
public:
    std::vector<std::pair<const FieldType*, void*>> fields;

protected:
    void Visit(std::string_view, const FieldOptions&, const FieldType& type, void* value) override {
        fields.emplace_back(&type, value);
    }
};

// Describes both objects, then copies field i of one to field i of the other. This relies on
// Reflect visiting the same fields in the same order for both, whatever their values.
template <class Describe>
void CopyDescribed(Describe&& describe, const void* from, void* to) {
    AddressCollector source;
    AddressCollector target;
    // The const is dropped only because Reflect takes a mutable object; on this side the collector
    // just records addresses.
    describe(const_cast<void*>(from), source);
    describe(to, target);
    ENGINE_ASSERT(source.fields.size() == target.fields.size(), "a Reflect must describe the same fields every time");
    for (std::size_t i = 0; i < source.fields.size(); ++i)
        ContentDetail::CopyValue(*source.fields[i].first, source.fields[i].second, target.fields[i].second);
}

// Declared ahead because Remapper and RemapValue call each other for nested values.
void RemapValue(const FieldType& type, void* value, const CloneMap& map);

class Remapper final : public FieldVisitor {
public:
    explicit Remapper(const CloneMap& map) : m_map(map) {}

protected:
    void Visit(std::string_view, const FieldOptions&, const FieldType& type, void* value) override {
        RemapValue(type, value, m_map);
    }

private:
    const CloneMap& m_map;
};

// Walks down to every object or component reference inside a value and remaps it in place. For an
// array of records, each element is visited by a new Remapper, which comes back here for each of
// its fields.
void RemapValue(const FieldType& type, void* value, const CloneMap& map) {
    switch (type.Kind()) {
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
            static_cast<const RefFieldType&>(type).Remap(value, map);
            return;
        case FieldKind::Array: {
            const auto& array = static_cast<const ArrayFieldType&>(type);
            const std::size_t length = array.Length(value);
            for (std::size_t i = 0; i < length; ++i) RemapValue(array.Element(), array.At(value, i), map);
            return;
        }
        case FieldKind::Record: {
            Remapper remapper(map);
            static_cast<const RecordFieldType&>(type).Reflect(value, remapper);
            return;
        }
        case FieldKind::Polymorphic: {
            // Get reports the class actually held, since the field's declared type may be a base
            // that lacks some of the fields. Null holds no references, and a class without a
            // registration has no description to walk.
            const std::type_info* dynamicType = nullptr;
            void* held = static_cast<const PolymorphicFieldType&>(type).Get(value, dynamicType);
            if (!held) return;
            if (const TypeInfo* info = TypeRegistry::Find(*dynamicType)) {
                Remapper remapper(map);
                info->Reflect(held, remapper);
            }
            return;
        }
        case FieldKind::Custom:
            static_cast<const CustomFieldType&>(type).Remap(value, map);
            return;
        // Plain values hold nothing to remap. Asset references end here as well, so a clone keeps
        // using the same asset as its original.
        default:
            return;
    }
}

// Engine classes that content names: objects and behaviours for their methods, the transform so
// that references may say "$component": "Transform".
const auto kGameObject = RegisterType<GameObject>().Method("SetActive", &GameObject::SetActive);
// Registered once here, SetEnabled is also found for derived types, because FindMethod follows
// their base links.
const auto kBehaviour = RegisterType<Behaviour>().NotCreatable().Method("SetEnabled", &Behaviour::SetEnabled);
const auto kTransform = RegisterType<Transform>().NotCreatable();

}  // namespace

// ---- MethodInfo ---------------------------------------------------------------------------------

bool MethodInfo::Accepts(const MethodArgument& argument) const {
    // The kinds must match exactly: an integer is not accepted where a number is expected.
    if (KindOf(argument) != m_argument) return false;
    if (m_argument != ArgumentKind::Object) return true;
    Object* target = std::get<Ref<Object>>(argument).Get();
    // A null reference is accepted for any object parameter, and without an m_acceptsObject check
    // so is every object.
    return !target || !m_acceptsObject || m_acceptsObject(target);
}

void MethodInfo::Invoke(Object& target, const MethodArgument& argument) const {
    if (!Accepts(argument)) {
        const ArgumentKind given = KindOf(argument);
        // Equal kinds get this far only when an object has the wrong class, since "takes an
        // object, not an object" would explain nothing. Otherwise the text reads like "takes a
        // boolean, not a number".
        throw std::invalid_argument(m_owner + "." + m_name + " takes " + std::string(Internal::KindName(m_argument)) + ", not " +
                                    std::string(given == m_argument ? "an object of that class" : Internal::KindName(given)));
    }
    // A false result means that the target does not fit the method, so the message names the
    // target's own class.
    if (!m_call(m_method.get(), target, argument))
        throw std::invalid_argument(m_owner + "." + m_name + " cannot be called on a " +
                                    TypeRegistry::NameOf(typeid(target)));
}

// ---- TypeInfo -----------------------------------------------------------------------------------

const std::string& TypeInfo::ContentName() const { return m_nameShared ? m_fullName : m_name; }

// The instance arrives as void* to the registered class. Upcast has to turn it into the address of
// its Component part before the static_cast, because the two can differ under multiple
// inheritance.
std::unique_ptr<Component> TypeInfo::CreateComponent() const {
    ENGINE_ASSERT(m_category == TypeCategory::Component && m_create, m_name + " cannot be created as a component");
    return std::unique_ptr<Component>(static_cast<Component*>(Upcast(m_create(), typeid(Component))));
}

std::unique_ptr<DataAsset> TypeInfo::CreateAsset() const {
    ENGINE_ASSERT(m_category == TypeCategory::DataAsset && m_create, m_name + " cannot be created as a data asset");
    return std::unique_ptr<DataAsset>(static_cast<DataAsset*>(Upcast(m_create(), typeid(DataAsset))));
}

// Returns a raw pointer to an instance of this exact type, which the caller must take over.
void* TypeInfo::CreateRecord() const {
    ENGINE_ASSERT(m_create, m_name + " cannot be created");
    return m_create();
}

// Searches the base links depth first, adjusting the pointer at each step. If C derives from B and
// B from A, a C* becomes a B* and then an A*. The instance must point to an object of this type as
// such; null means that no path leads to the base.
void* TypeInfo::Upcast(void* instance, const std::type_info& base) const {
    if (*m_type == base) return instance;
    for (const BaseLink& link : m_bases) {
        void* seen = link.upcast(instance);
        if (*link.type == base) return seen;
        if (const TypeInfo* next = TypeRegistry::Find(*link.type))
            if (void* found = next->Upcast(seen, base)) return found;
    }
    return nullptr;
}

// A type does not count as deriving from itself, so callers that want "is or derives from" compare
// the types first. A direct base matches even if it is not registered, but the search cannot go
// beyond it.
bool TypeInfo::DerivesFrom(const std::type_info& base) const {
    for (const BaseLink& link : m_bases) {
        if (*link.type == base) return true;
        if (const TypeInfo* next = TypeRegistry::Find(*link.type))
            if (next->DerivesFrom(base)) return true;
    }
    return false;
}

// The type's own methods come first, so a method registered on a derived type hides one of the
// same name on its bases.
const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const MethodInfo& method : m_methods)
        if (method.Name() == name) return &method;
    for (const BaseLink& link : m_bases)
        if (const TypeInfo* next = TypeRegistry::Find(*link.type))
            if (const MethodInfo* found = next->FindMethod(name)) return found;
    return nullptr;
}

// ---- TypeRegistry -------------------------------------------------------------------------------

TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    Registry& r = TheRegistry();
    // Both checks come before the first insertion, and info is moved away only at the end, after
    // its names have served as keys.
    ENGINE_ASSERT(!r.byType.contains(std::type_index(*info->m_type)), info->m_fullName + " is registered twice");
    ENGINE_ASSERT(!r.byFullName.contains(info->m_fullName), "two registered types are named " + info->m_fullName);
    TypeInfo& added = *info;
    r.byType.emplace(std::type_index(*added.m_type), &added);
    r.byFullName.emplace(added.m_fullName, &added);
    auto& sameName = r.byName[added.m_name];
    sameName.push_back(&added);
    // The second type with a short name marks the first one as well. After A.Item and B.Item are
    // added, ContentName gives the full name for both.
    if (sameName.size() > 1)
        for (TypeInfo* t : sameName) t->m_nameShared = true;
    r.types.push_back(std::move(info));
    return added;
}

void TypeRegistry::AddMethod(TypeInfo& info, MethodInfo method) {
    // Only the type's own methods are compared, so a name already used by a base may be registered
    // again.
    for (const MethodInfo& m : info.m_methods)
        ENGINE_ASSERT(m.Name() != method.Name(), info.m_name + "." + method.Name() + " is registered twice");
    info.m_methods.push_back(std::move(method));
}

// Matches the exact type only and never falls back to a base. Null is an ordinary answer for an
// unregistered type.
const TypeInfo* TypeRegistry::Find(const std::type_info& type) {
    const Registry& r = TheRegistry();
    const auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindByName(std::string_view name, std::string* whyNot) {
    const Registry& r = TheRegistry();
    const std::string key(name);
    // A full name is unique and wins at once. A short name works only while a single type bears
    // it; otherwise the answer is null and whyNot lists the full names to choose from.
    if (const auto it = r.byFullName.find(key); it != r.byFullName.end()) return it->second;
    const auto it = r.byName.find(key);
    if (it == r.byName.end()) {
        if (whyNot) *whyNot = "unknown type \"" + key + "\"";
        return nullptr;
    }
    if (it->second.size() == 1) return it->second.front();
    if (whyNot) {
        *whyNot = "type \"" + key + "\" is ambiguous: write ";
        for (std::size_t i = 0; i < it->second.size(); ++i) *whyNot += (i ? " or " : "") + it->second[i]->m_fullName;
    }
    return nullptr;
}

// The base only narrows short names: if a component and a record are both called Item, asking for
// a kind of Component finds the first. A full name is returned whatever its kind.
const TypeInfo* TypeRegistry::FindByName(std::string_view name, const std::type_info& base, std::string* whyNot) {
    const Registry& r = TheRegistry();
    const std::string key(name);
    if (const auto it = r.byFullName.find(key); it != r.byFullName.end()) return it->second;
    const auto it = r.byName.find(key);
    if (it == r.byName.end()) {
        if (whyNot) *whyNot = "unknown type \"" + key + "\"";
        return nullptr;
    }
    std::vector<const TypeInfo*> kinds;
    for (const TypeInfo* t : it->second)
        if (t->Type() == base || t->DerivesFrom(base)) kinds.push_back(t);
    if (kinds.size() == 1) return kinds.front();
    if (whyNot) {
        // Tells a name that exists but has no type of the wanted kind from one that still fits
        // several.
        if (kinds.empty()) {
            *whyNot = key + " is not a kind of " + NameOf(base);
        } else {
            *whyNot = "type \"" + key + "\" is ambiguous: write ";
            for (std::size_t i = 0; i < kinds.size(); ++i) *whyNot += (i ? " or " : "") + kinds[i]->m_fullName;
        }
    }
    return nullptr;
}

// Lists the types in the order they were registered.
std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> all;
    for (const auto& t : TheRegistry().types) all.push_back(t.get());
    return all;
}

std::string TypeRegistry::NameOf(const std::type_info& type) {
    if (const TypeInfo* info = Find(type)) return info->Name();
    // For an unregistered type, keeps what follows the last dot: "A.B.Item" becomes "Item".
    std::string full = ContentDetail::QualifiedName(type);
    const auto dot = full.rfind('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

// ---- Copies -------------------------------------------------------------------------------------

std::string ContentDetail::QualifiedName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates the buffer with malloc, hence the free below, which also accepts
    // null. If demangling fails, the raw type name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Must run before "::" is replaced, because the searched text contains it. "A::(anonymous
    // namespace)::Item" becomes "A::Item" and then "A.Item".
    for (std::size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;)
        name.erase(at, std::strlen("(anonymous namespace)::"));
    for (std::size_t at; (at = name.find("::")) != std::string::npos;) name.replace(at, 2, ".");
    return name;
}

// Both pointers must refer to live values of the given type, as most cases assign to an existing
// target.
void ContentDetail::CopyValue(const FieldType& type, const void* from, void* to) {
    switch (type.Kind()) {
        case FieldKind::Bool:
        case FieldKind::Int:
        case FieldKind::Enum:
        case FieldKind::Float:
        case FieldKind::Vec2:
        case FieldKind::Vec3:
        case FieldKind::Vec4:
        case FieldKind::Rotation:
        case FieldKind::Rgba:
            std::memcpy(to, from, type.Size());
            return;
        case FieldKind::String:
            *static_cast<std::string*>(to) = *static_cast<const std::string*>(from);
            return;
        case FieldKind::Scene:
            *static_cast<SceneReference*>(to) = *static_cast<const SceneReference*>(from);
            return;
        case FieldKind::Array: {
            const auto& array = static_cast<const ArrayFieldType&>(type);
            const std::size_t length = array.Length(from);
            // Resized first so that every target element exists: copying three elements over five
            // leaves three.
            array.Resize(to, length);
            for (std::size_t i = 0; i < length; ++i) CopyValue(array.Element(), array.At(from, i), array.At(to, i));
            return;
        }
        case FieldKind::Record: {
            const auto& record = static_cast<const RecordFieldType&>(type);
            CopyDescribed([&record](void* p, FieldVisitor& v) { record.Reflect(p, v); }, from, to);
            return;
        }
        case FieldKind::Polymorphic: {
            const auto& poly = static_cast<const PolymorphicFieldType&>(type);
            const std::type_info* dynamicType = nullptr;
            const void* held = poly.Get(from, dynamicType);
            if (!held) {
                poly.Reset(to);
                return;
            }
            const TypeInfo* info = TypeRegistry::Find(*dynamicType);
            if (!info || !info->CanCreate())
                throw InvalidOperation("cannot copy a " + TypeRegistry::NameOf(*dynamicType) +
                                       ": the class is not registered");
            void* copy = info->CreateRecord();
            // The target is set before the fields are copied, so it already holds the new object
            // if copying throws. Set needs the address of the base part, while CopyFields needs
            // that of the whole object, hence two pointers.
            poly.Set(to, info->Upcast(copy, poly.BaseType()));
            CopyFields(*info, held, copy);
            return;
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
            // Copies the reference, not what it refers to; a clone's object references change only
            // in the later remap.
            static_cast<const RefFieldType&>(type).Assign(to, from);
            return;
        case FieldKind::Custom:
            static_cast<const CustomFieldType&>(type).Copy(from, to);
            return;
    }
}

// Both addresses must be those of complete objects of the given type, not of a base part.
void CopyFields(const TypeInfo& type, const void* from, void* to) {
    CopyDescribed([&type](void* p, FieldVisitor& v) { type.Reflect(p, v); }, from, to);
}

std::unique_ptr<Component> CloneByReflection(const Component& original) {
    const TypeInfo* info = TypeRegistry::Find(typeid(original));
    if (!info || info->Category() != TypeCategory::Component || !info->CanCreate())
        throw InvalidOperation("component " + original.TypeName() + " cannot be duplicated: it is not registered");
    std::unique_ptr<Component> copy = info->CreateComponent();
    // dynamic_cast to void* gives the start of the most derived object, which is the address its
    // Reflect expects.
    CopyFields(*info, dynamic_cast<const void*>(&original), dynamic_cast<void*>(copy.get()));
    // The enabled state is carried over separately from the described fields. The copy has the
    // same class as the original, so the static_cast holds.
    if (const auto* behaviour = dynamic_cast<const Behaviour*>(&original))
        static_cast<Behaviour*>(copy.get())->SetEnabled(behaviour->Enabled());
    return copy;
}

// Runs on the clone, once the map can tell which copy stands for which original. An unregistered
// component is left as it is.
void RemapByReflection(Component& component, const CloneMap& map) {
    if (const TypeInfo* info = TypeRegistry::Find(typeid(component))) {
        Remapper remapper(map);
        info->Reflect(dynamic_cast<void*>(&component), remapper);
    }
}

// typeid looks at the dynamic type, so derived assets report their own name without overriding
// this.
std::string DataAsset::TypeName() const { return TypeRegistry::NameOf(typeid(*this)); }

}  // namespace Engine

namespace Engine::Internal {

// The phrases carry their article because MethodInfo::Invoke puts them straight after "takes" and
// "not".
std::string_view KindName(ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::None:
            return "no argument";
        case ArgumentKind::Bool:
            return "a boolean";
        case ArgumentKind::Int:
            return "an integer";
        case ArgumentKind::Float:
            return "a number";
        case ArgumentKind::String:
            return "a string";
        case ArgumentKind::Object:
            return "an object";
    }
    // Reached only by a value that no case lists.
    return "?";
}

}  // namespace Engine::Internal
