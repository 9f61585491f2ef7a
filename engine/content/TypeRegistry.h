#pragma once
/// The type registry: every component, data-asset and record class that content can name, under its
/// class name, with its field description (Reflection.h) and the methods event lists may call.
///
/// Registration is explicit and local to the type: a static object in the type's own .cpp file,
///
///     namespace {
///     const auto kRegistered = Engine::RegisterType<ZombieSpawner>()
///                                  .Method("Spawn", &ZombieSpawner::Spawn);
///     }
///
/// A library holding registrations is declared `velkor_library(... REGISTERS_TYPES)` and linked
/// whole: a linker takes an object file out of a static library only when something names one of
/// its symbols, and nothing names a registrar, so the type would silently be unknown.
///
/// Names: the full name is the C++ qualified name with '.' for '::', anonymous namespaces left out
/// ("Velkor.DialogSystem.AddItemAction"); content may use the last part alone ("AddItemAction")
/// wherever no other registered type shares it, and in a polymorphic field wherever no other class
/// deriving from the field's base shares it.
///
/// Registration happens during static initialisation; lookups afterwards, on the main thread.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"

namespace Engine {

/// The constant argument of a call made from content: none, a flag, a whole number, a number, a
/// text or a reference to an object, component or asset (empty for none).
using MethodArgument = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;

enum class ArgumentKind : std::uint8_t { None, Bool, Int, Float, String, Object };

enum class TypeCategory : std::uint8_t { Component, DataAsset, Record, Object };

/// A method registered by name, callable on an object with a constant argument.
class MethodInfo {
public:
    /// Calls the method; false when `target` is not of the registering class.
    using Call = bool (*)(const void* method, Object& target, const MethodArgument& argument);

    const std::string& Name() const { return m_name; }
    ArgumentKind Argument() const { return m_argument; }
    /// For ArgumentKind::Object: the class the argument must be (or derive from).
    const std::type_info* ObjectType() const { return m_objectType; }
    /// True when `argument` may be passed: of the method's kind, and for objects of its class.
    bool Accepts(const MethodArgument& argument) const;
    /// Calls the method on `target`, which must be of the registering class (or derive from it);
    /// a target or an argument that does not fit is an invalid argument (std::invalid_argument).
    void Invoke(Object& target, const MethodArgument& argument) const;

private:
    template <class T>
    friend class TypeRegistration;

    std::string m_name;
    std::string m_owner;
    ArgumentKind m_argument = ArgumentKind::None;
    const std::type_info* m_objectType = nullptr;
    std::shared_ptr<const void> m_method;  // the member function pointer, type-erased
    Call m_call = nullptr;
    bool (*m_acceptsObject)(Object*) = nullptr;
};

class TypeInfo {
public:
    /// The class name ("AddItemAction").
    const std::string& Name() const { return m_name; }
    /// The qualified name ("Velkor.DialogSystem.AddItemAction").
    const std::string& FullName() const { return m_fullName; }
    /// The name content is written with: `Name()` unless another registered type shares it.
    const std::string& ContentName() const;
    const std::type_info& Type() const { return *m_type; }
    TypeCategory Category() const { return m_category; }
    /// False for abstract classes and classes registered as bases only.
    bool CanCreate() const { return m_create != nullptr; }

    /// Runs a record's check (its `OnValidate()`, when it has one) on `instance`, the most-derived
    /// address, as soon as the record is read: it may look at its own fields only. It throws what
    /// the check throws (FieldError to name a field).
    void Validate(void* instance) const {
        if (m_validate) m_validate(instance);
    }
    bool HasValidate() const { return m_validate != nullptr; }
    /// Describes the fields of `instance`, the most-derived address of an object of this type.
    void Reflect(void* instance, FieldVisitor& visitor) const {
        if (m_reflect) m_reflect(instance, visitor);
    }
    std::unique_ptr<Component> CreateComponent() const;
    std::unique_ptr<DataAsset> CreateAsset() const;
    /// A new record (most-derived address); pair with `DestroyRecord`.
    void* CreateRecord() const;
    void DestroyRecord(void* record) const { m_destroy(record); }

    /// `instance` (most-derived, of this type) seen as `base`; null when this type does not derive it.
    void* Upcast(void* instance, const std::type_info& base) const;
    bool DerivesFrom(const std::type_info& base) const;
    template <class B>
    bool DerivesFrom() const {
        return DerivesFrom(typeid(B));
    }

    /// A component that places its object itself (a UI rectangle): content must not give that
    /// object a transform position.
    bool PlacesItsObject() const { return m_placesObject; }

    /// The method of that name, looked up on this class and then on its registered bases.
    const MethodInfo* FindMethod(std::string_view name) const;
    const std::vector<MethodInfo>& Methods() const { return m_methods; }

private:
    template <class T>
    friend class TypeRegistration;
    friend class TypeRegistry;

    struct BaseLink {
        const std::type_info* type;
        void* (*upcast)(void*);
    };

    std::string m_name;
    std::string m_fullName;
    const std::type_info* m_type = nullptr;
    TypeCategory m_category = TypeCategory::Record;
    void (*m_reflect)(void*, FieldVisitor&) = nullptr;
    void (*m_validate)(void*) = nullptr;
    void* (*m_create)() = nullptr;
    void (*m_destroy)(void*) = nullptr;
    std::vector<BaseLink> m_bases;
    std::vector<MethodInfo> m_methods;
    bool m_nameShared = false;
    bool m_placesObject = false;
};

class TypeRegistry {
public:
    static const TypeInfo* Find(const std::type_info& type);
    template <class T>
    static const TypeInfo* Find() {
        return Find(typeid(T));
    }
    /// By full name, or by class name when only one registered type has it. Null when none or
    /// ambiguous; `whyNot` then says which ("unknown type \"Foo\"", "... is ambiguous: write A.Foo or B.Foo").
    static const TypeInfo* FindByName(std::string_view name, std::string* whyNot = nullptr);
    /// The same for a field whose classes derive from `base`: a class name is looked up among the
    /// registered classes that are `base` or derive from it, so it may be shared with classes of
    /// other bases. Null when none is (`whyNot`: "... is not a kind of Base") or when two are.
    static const TypeInfo* FindByName(std::string_view name, const std::type_info& base, std::string* whyNot = nullptr);
    /// Every registered type, in registration order.
    static std::vector<const TypeInfo*> All();
    /// The registered class name of `type`, or its demangled C++ name when it is not registered.
    static std::string NameOf(const std::type_info& type);

private:
    template <class T>
    friend class TypeRegistration;
    static TypeInfo& Add(std::unique_ptr<TypeInfo> info);
    static void AddMethod(TypeInfo& info, MethodInfo method);
};

/// Copies every described field of `from` into `to`, both most-derived addresses of objects of
/// `type`: records and owned polymorphic records are copied deeply, references keep their targets,
/// undescribed state keeps what `to` has.
void CopyFields(const TypeInfo& type, const void* from, void* to);
/// Copies a described value (record, vector...) deeply, as CopyFields does.
template <class T>
void CopyValue(const T& from, T& to);
/// A copy of a registered component through its description (for `Component::Clone`); the copy
/// keeps the enabled flag of a behaviour. An unregistered type is an invalid operation.
std::unique_ptr<Component> CloneByReflection(const Component& original);
/// Points every reference field of `component` into a duplicated tree (`Component::RemapReferences`).
void RemapByReflection(Component& component, const CloneMap& map);
/// A deep, independent copy of a data asset ("copy of"): its own fields and records, references
/// to other assets shared. It keeps the source's asset path and reports `IsCopy()`.
template <class T>
std::unique_ptr<T> CopyAsset(const T& asset);

/// A component whose `Clone`, reference remapping and type name come from its registration, so
/// that templates of it can be instantiated. Derive from `Reflected<>` (a behaviour) or
/// `Reflected<Component>`.
template <class Base = Behaviour>
class Reflected : public Base {
public:
    using Base::Base;
    std::string TypeName() const override { return TypeRegistry::NameOf(typeid(*this)); }
    std::unique_ptr<Component> Clone() const override { return CloneByReflection(*this); }
    void RemapReferences(const CloneMap& map) override { RemapByReflection(*this, map); }
};

// ---- Registration -------------------------------------------------------------------------------

namespace ContentDetail {

std::string QualifiedName(const std::type_info& type);
void CopyValue(const FieldType& type, const void* from, void* to);

template <class... A>
struct FirstArgument {
    using Type = void;
};
template <class A>
struct FirstArgument<A> {
    using Type = std::remove_cvref_t<A>;
};

template <class A>
struct ArgumentTraits;
template <>
struct ArgumentTraits<bool> {
    static constexpr ArgumentKind kKind = ArgumentKind::Bool;
    static bool Convert(const MethodArgument& a) { return std::get<bool>(a); }
};
template <>
struct ArgumentTraits<int> {
    static constexpr ArgumentKind kKind = ArgumentKind::Int;
    static int Convert(const MethodArgument& a) { return std::get<int>(a); }
};
template <>
struct ArgumentTraits<float> {
    static constexpr ArgumentKind kKind = ArgumentKind::Float;
    static float Convert(const MethodArgument& a) { return std::get<float>(a); }
};
template <>
struct ArgumentTraits<std::string> {
    static constexpr ArgumentKind kKind = ArgumentKind::String;
    static const std::string& Convert(const MethodArgument& a) { return std::get<std::string>(a); }
};
template <>
struct ArgumentTraits<std::string_view> {
    static constexpr ArgumentKind kKind = ArgumentKind::String;
    static std::string_view Convert(const MethodArgument& a) { return std::get<std::string>(a); }
};
template <class U>
struct ArgumentTraits<U*> {
    static_assert(std::is_base_of_v<Object, U>, "an object argument is a GameObject, component or asset");
    static constexpr ArgumentKind kKind = ArgumentKind::Object;
    using Target = U;
    static U* Convert(const MethodArgument& a) { return dynamic_cast<U*>(std::get<Ref<Object>>(a).Get()); }
};
template <class U>
struct ArgumentTraits<Ref<U>> {
    static constexpr ArgumentKind kKind = ArgumentKind::Object;
    using Target = U;
    static Ref<U> Convert(const MethodArgument& a) { return dynamic_cast<U*>(std::get<Ref<Object>>(a).Get()); }
};

}  // namespace ContentDetail

template <class T>
class TypeRegistration {
public:
    explicit TypeRegistration(TypeInfo& info) : m_info(&info) {}

    /// Declares a base class, so that fields of that base (polymorphic records) accept this type and
    /// methods registered on it are found. Components and data assets need it only for bases that
    /// are registered themselves.
    template <class B>
    TypeRegistration& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        m_info->m_bases.push_back({&typeid(B), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }});
        return *this;
    }
    /// Describes the fields from outside the class, for one that keeps its state behind checked
    /// setters (see AccessorField.h); takes the place of a `Reflect` member.
    template <void (*Describe)(T&, FieldVisitor&)>
    TypeRegistration& Fields() {
        m_info->m_reflect = [](void* p, FieldVisitor& v) { Describe(*static_cast<T*>(p), v); };
        return *this;
    }
    /// See TypeInfo::PlacesItsObject.
    TypeRegistration& PlacesItsObject() {
        m_info->m_placesObject = true;
        return *this;
    }
    /// A class content cannot create (registered for its methods or as a base).
    TypeRegistration& NotCreatable() {
        m_info->m_create = nullptr;
        return *this;
    }
    /// Registers `method` (a member of T or of a base) under `name`, with no argument or one of:
    /// bool, int, float, std::string (by value or const reference), std::string_view, a pointer or
    /// a Ref to a GameObject, component or asset class.
    template <class C, class R, class... A>
    TypeRegistration& Method(const char* name, R (C::*method)(A...)) {
        return AddMethod<C, R (C::*)(A...), A...>(name, method);
    }
    template <class C, class R, class... A>
    TypeRegistration& Method(const char* name, R (C::*method)(A...) const) {
        return AddMethod<C, R (C::*)(A...) const, A...>(name, method);
    }

    /// Adds T to the registry; see `RegisterType`.
    static TypeRegistration Register(std::string fullName) {
        auto info = std::make_unique<TypeInfo>();
        info->m_fullName = fullName.empty() ? ContentDetail::QualifiedName(typeid(T)) : std::move(fullName);
        const auto dot = info->m_fullName.rfind('.');
        info->m_name = dot == std::string::npos ? info->m_fullName : info->m_fullName.substr(dot + 1);
        info->m_type = &typeid(T);
        if constexpr (ContentDetail::HasReflect<T>)
            info->m_reflect = [](void* p, FieldVisitor& v) { static_cast<T*>(p)->Reflect(v); };
        if constexpr (std::is_same_v<T, GameObject>) {
            info->m_category = TypeCategory::Object;
        } else if constexpr (std::is_base_of_v<Component, T>) {
            info->m_category = TypeCategory::Component;
            if constexpr (!std::is_same_v<T, Component>)
                info->m_bases.push_back(
                    {&typeid(Component), [](void* p) -> void* { return static_cast<Component*>(static_cast<T*>(p)); }});
            if constexpr (std::is_base_of_v<Behaviour, T> && !std::is_same_v<T, Behaviour>)
                info->m_bases.push_back(
                    {&typeid(Behaviour), [](void* p) -> void* { return static_cast<Behaviour*>(static_cast<T*>(p)); }});
        } else if constexpr (std::is_base_of_v<DataAsset, T>) {
            info->m_category = TypeCategory::DataAsset;
            if constexpr (!std::is_same_v<T, DataAsset>)
                info->m_bases.push_back(
                    {&typeid(DataAsset), [](void* p) -> void* { return static_cast<DataAsset*>(static_cast<T*>(p)); }});
        } else {
            info->m_category = TypeCategory::Record;
            // Records are checked once read, in content and in saved records alike.
            if constexpr (requires(T& t) { t.OnValidate(); })
                info->m_validate = [](void* p) { static_cast<T*>(p)->OnValidate(); };
        }
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            info->m_create = []() -> void* { return new T(); };
            info->m_destroy = [](void* p) { delete static_cast<T*>(p); };
        }
        return TypeRegistration(TypeRegistry::Add(std::move(info)));
    }

private:
    template <class C, class P, class... A>
    TypeRegistration& AddMethod(const char* name, P method) {
        static_assert(std::is_base_of_v<C, T>, "a method of the type or of one of its bases");
        static_assert(std::is_base_of_v<Object, T>, "methods are called on objects, components and assets");
        static_assert(sizeof...(A) <= 1, "a method takes no argument or one");
        MethodInfo info;
        info.m_name = name;
        info.m_owner = m_info->m_name;
        info.m_method = std::make_shared<const P>(method);
        info.m_call = [](const void* erased, Object& target, const MethodArgument& argument) {
            const P pm = *static_cast<const P*>(erased);
            T* self = dynamic_cast<T*>(&target);
            if (!self) return false;
            if constexpr (sizeof...(A) == 0) {
                (self->*pm)();
            } else {
                using Arg = typename ContentDetail::FirstArgument<A...>::Type;
                (self->*pm)(ContentDetail::ArgumentTraits<Arg>::Convert(argument));
            }
            return true;
        };
        if constexpr (sizeof...(A) == 1) {
            using Arg = typename ContentDetail::FirstArgument<A...>::Type;
            info.m_argument = ContentDetail::ArgumentTraits<Arg>::kKind;
            if constexpr (ContentDetail::ArgumentTraits<Arg>::kKind == ArgumentKind::Object) {
                using Target = typename ContentDetail::ArgumentTraits<Arg>::Target;
                info.m_objectType = &typeid(Target);
                info.m_acceptsObject = [](Object* o) { return dynamic_cast<Target*>(o) != nullptr; };
            }
        }
        TypeRegistry::AddMethod(*m_info, std::move(info));
        return *this;
    }

    TypeInfo* m_info;
};

/// Registers T (see the header notes); `fullName` replaces the one derived from the C++ name.
template <class T>
TypeRegistration<T> RegisterType(std::string fullName = {}) {
    return TypeRegistration<T>::Register(std::move(fullName));
}

template <class T>
void CopyValue(const T& from, T& to) {
    ContentDetail::CopyValue(FieldTypeFor<T>::Get(), &from, &to);
}

template <class T>
std::unique_ptr<T> CopyAsset(const T& asset) {
    static_assert(std::is_base_of_v<DataAsset, T>);
    const TypeInfo* info = TypeRegistry::Find(typeid(asset));
    if (!info || !info->CanCreate())
        throw InvalidOperation("cannot copy the asset " + asset.AssetPath() + ": its type " +
                               TypeRegistry::NameOf(typeid(asset)) + " is not registered");
    std::unique_ptr<DataAsset> copy = info->CreateAsset();
    CopyFields(*info, dynamic_cast<const void*>(&asset), dynamic_cast<void*>(copy.get()));
    copy->m_assetPath = asset.m_assetPath;
    copy->m_isCopy = true;
    return std::unique_ptr<T>(static_cast<T*>(copy.release()));
}

}  // namespace Engine
