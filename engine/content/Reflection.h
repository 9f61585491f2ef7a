#pragma once
/// Field reflection: every content type describes its fields once, in a member function
///
///     void Reflect(Engine::FieldVisitor& v) {
///         v.Field("_moveSpeedPoints", _moveSpeedPoints);
///         v.Field("MoveSpeed", _moveSpeed, {.formerNames = {"_moveSpeed"}});
///         v.Field("_target", _target, {.required = true});
///     }
///
/// and that one description serves loading from JSON, writing JSON, deep copies, reference
/// remapping, validation and inspectors. `Reflect` only hands out the addresses of fields, in
/// declaration order; it must not change anything (writers call it on const objects). A derived
/// type calls its base's `Reflect` first.
///
/// What a field's C++ type becomes (`FieldTypeFor<T>`):
/// - bool, integers, float / double, std::string, enumerations (as their number), Vector2/3/4,
///   Quaternion, Color, SceneReference;
/// - std::vector<T> of any of these (not std::vector<bool>);
/// - a type with a `Reflect` member: an embedded record, held by value;
/// - std::unique_ptr<B> / std::shared_ptr<B>: a record of any registered class deriving B, or none;
/// - Ref<GameObject>, Ref<T> of a component type, Ref<T> of a data-asset type: references;
/// - anything else through a specialisation of `FieldTypeFor` (see CustomField.h).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/core/Color.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class FieldVisitor;

enum class FieldKind : std::uint8_t {
    Bool,
    Int,
    Float,
    String,
    Enum,          ///< written as its number
    Vec2,          ///< Vector2: [x, y]
    Vec3,          ///< Vector3: [x, y, z]
    Vec4,          ///< Vector4: [x, y, z, w]
    Rotation,      ///< Quaternion: [x, y, z] Euler degrees or [x, y, z, w] when read; [x, y, z, w] written
    Rgba,          ///< Color: [r, g, b] or [r, g, b, a]
    Scene,         ///< SceneReference: a scene path of the build list
    Array,         ///< std::vector<T>
    Record,        ///< an embedded record held by value
    Polymorphic,   ///< an owned record of a registered class, tagged with "$type"; or none
    ObjectRef,     ///< Ref<GameObject>
    ComponentRef,  ///< Ref<T>, T a component type
    AssetRef,      ///< Ref<T>, T a data-asset type
    Custom,        ///< a value type with a codec of its own
};

/// How one field is read and checked, beside its name and type.
struct FieldOptions {
    /// Names the field was stored under before, still read (never written) when the name itself is
    /// absent.
    std::initializer_list<const char*> formerNames = {};
    /// A reference that must not be empty. Other references may be none (null or absent).
    bool required = false;
};

/// A scene of the build list, named by its path; the build index is filled in when it is read.
struct SceneReference {
    std::string path;
    int buildIndex = -1;

    bool IsEmpty() const { return path.empty(); }
    friend bool operator==(const SceneReference&, const SceneReference&) = default;
};

/// The type-erased description of one C++ field type. One static instance per type.
class FieldType {
public:
    FieldType(const FieldType&) = delete;
    FieldType& operator=(const FieldType&) = delete;
    virtual ~FieldType() = default;

    FieldKind Kind() const { return m_kind; }
    /// What the JSON must look like, for messages ("an integer", "a reference to an object").
    std::string_view Expected() const { return m_expected; }
    /// sizeof the C++ type.
    std::size_t Size() const { return m_size; }
    /// Int and Enum: whether the number is signed.
    bool IsSigned() const { return m_signed; }
    /// The C++ type it describes.
    const std::type_info& Type() const { return *m_type; }

protected:
    FieldType(FieldKind kind, std::string_view expected, std::size_t size, const std::type_info& type,
              bool isSigned = false)
        : m_kind(kind), m_expected(expected), m_size(size), m_signed(isSigned), m_type(&type) {}

private:
    FieldKind m_kind;
    std::string_view m_expected;
    std::size_t m_size;
    bool m_signed;
    const std::type_info* m_type;
};

class ArrayFieldType : public FieldType {
public:
    virtual const FieldType& Element() const = 0;
    virtual std::size_t Length(const void* array) const = 0;
    virtual void Resize(void* array, std::size_t length) const = 0;
    virtual void* At(void* array, std::size_t index) const = 0;
    const void* At(const void* array, std::size_t index) const { return At(const_cast<void*>(array), index); }

protected:
    using FieldType::FieldType;
};

class RecordFieldType : public FieldType {
public:
    virtual void Reflect(void* record, FieldVisitor& visitor) const = 0;

protected:
    using FieldType::FieldType;
};

class PolymorphicFieldType : public FieldType {
public:
    /// The declared base class of the held records.
    virtual const std::type_info& BaseType() const = 0;
    /// The held record's most-derived address and its dynamic type; null when it holds none.
    virtual void* Get(const void* field, const std::type_info*& dynamicType) const = 0;
    /// Takes ownership of `base`, a record seen as the base class (see TypeInfo::Upcast).
    virtual void Set(void* field, void* base) const = 0;
    virtual void Reset(void* field) const = 0;

protected:
    using FieldType::FieldType;
};

class RefFieldType : public FieldType {
public:
    /// The referenced class (GameObject, a component or a data-asset type).
    virtual const std::type_info& TargetType() const = 0;
    /// The target, or null when empty or destroyed.
    virtual Object* Get(const void* field) const = 0;
    /// Points the reference at `target`; false (and unchanged) when it is not of the referenced type.
    virtual bool Set(void* field, Object* target) const = 0;
    virtual void Reset(void* field) const = 0;
    /// True when the reference was never set (as opposed to set and now dead).
    virtual bool IsEmpty(const void* field) const = 0;
    virtual void Assign(void* field, const void* from) const = 0;
    /// For component references: the first component of the referenced type on `object`.
    virtual Object* FindOn(const GameObject& object) const = 0;
    virtual void Remap(void* field, const CloneMap& map) const = 0;

protected:
    using FieldType::FieldType;
};

/// Describes the fields of one object to a visitor (reader, writer, copier, inspector...).
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    template <class T>
    void Field(const char* name, T& value, const FieldOptions& options = {});
    /// A value reached through its owner's getter and setter rather than by address: `type` (an
    /// `AccessorField`, see AccessorField.h) is handed `owner` instead of a field's address.
    void Accessor(const char* name, const FieldType& type, void* owner, const FieldOptions& options = {}) {
        Visit(name, options, type, owner);
    }

protected:
    /// One described field: `value` is the address of an object of `type`.
    virtual void Visit(std::string_view name, const FieldOptions& options, const FieldType& type, void* value) = 0;
};

/// The description of a field type; specialise it for value types with a codec of their own.
template <class T>
struct FieldTypeFor {
    static const FieldType& Get();
};

// ---- Implementation -------------------------------------------------------------------------------

namespace ContentDetail {

template <class T>
concept HasReflect = requires(T& t, FieldVisitor& v) {
    t.Reflect(v);
};

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
    using Element = E;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsOwner : std::false_type {};
template <class B>
struct IsOwner<std::unique_ptr<B>> : std::true_type {
    using Base = B;
};
template <class B>
struct IsOwner<std::shared_ptr<B>> : std::true_type {
    using Base = B;
};

template <class T>
class ValueType final : public FieldType {
public:
    ValueType(FieldKind kind, std::string_view expected, bool isSigned = false)
        : FieldType(kind, expected, sizeof(T), typeid(T), isSigned) {}
};

template <class V>
class VectorType final : public ArrayFieldType {
    using E = typename V::value_type;

public:
    VectorType() : ArrayFieldType(FieldKind::Array, "an array", sizeof(V), typeid(V)) {}
    const FieldType& Element() const override { return FieldTypeFor<E>::Get(); }
    std::size_t Length(const void* array) const override { return static_cast<const V*>(array)->size(); }
    void Resize(void* array, std::size_t length) const override { static_cast<V*>(array)->resize(length); }
    void* At(void* array, std::size_t index) const override { return &(*static_cast<V*>(array))[index]; }
    using ArrayFieldType::At;
};

template <class T>
class RecordType final : public RecordFieldType {
public:
    RecordType() : RecordFieldType(FieldKind::Record, "an object", sizeof(T), typeid(T)) {}
    void Reflect(void* record, FieldVisitor& visitor) const override { static_cast<T*>(record)->Reflect(visitor); }
};

template <class P>
class OwnerType final : public PolymorphicFieldType {
    using B = typename IsOwner<P>::Base;

public:
    OwnerType()
        : PolymorphicFieldType(FieldKind::Polymorphic, "an object with \"$type\", or null", sizeof(P), typeid(P)) {}
    const std::type_info& BaseType() const override { return typeid(B); }
    void* Get(const void* field, const std::type_info*& dynamicType) const override {
        B* held = static_cast<const P*>(field)->get();
        if (!held) return nullptr;
        dynamicType = &typeid(*held);
        return dynamic_cast<void*>(held);
    }
    void Set(void* field, void* base) const override { *static_cast<P*>(field) = P(static_cast<B*>(base)); }
    void Reset(void* field) const override { static_cast<P*>(field)->reset(); }
};

template <class T>
class RefType final : public RefFieldType {
public:
    static constexpr FieldKind kKind = std::is_same_v<T, GameObject>     ? FieldKind::ObjectRef
                                       : std::is_base_of_v<Component, T> ? FieldKind::ComponentRef
                                                                         : FieldKind::AssetRef;
    RefType()
        : RefFieldType(kKind, kKind == FieldKind::AssetRef ? "an asset path" : "a reference to an object",
                       sizeof(Ref<T>), typeid(Ref<T>)) {}
    const std::type_info& TargetType() const override { return typeid(T); }
    Object* Get(const void* field) const override { return static_cast<const Ref<T>*>(field)->Get(); }
    bool Set(void* field, Object* target) const override {
        T* typed = dynamic_cast<T*>(target);
        if (!typed) return false;
        *static_cast<Ref<T>*>(field) = typed;
        return true;
    }
    void Reset(void* field) const override { static_cast<Ref<T>*>(field)->Reset(); }
    bool IsEmpty(const void* field) const override { return static_cast<const Ref<T>*>(field)->IsEmpty(); }
    void Assign(void* field, const void* from) const override {
        *static_cast<Ref<T>*>(field) = *static_cast<const Ref<T>*>(from);
    }
    Object* FindOn(const GameObject& object) const override {
        if constexpr (std::is_same_v<T, GameObject>)
            return const_cast<GameObject*>(&object);
        else if constexpr (std::is_base_of_v<Component, T>)
            return object.GetComponent<T>();
        else
            return nullptr;
    }
    void Remap(void* field, const CloneMap& map) const override {
        auto& ref = *static_cast<Ref<T>*>(field);
        ref = map.Remap(ref);
    }
};

}  // namespace ContentDetail

template <class T>
const FieldType& FieldTypeFor<T>::Get() {
    using namespace ContentDetail;
    if constexpr (std::is_same_v<T, bool>) {
        static const ValueType<T> type(FieldKind::Bool, "a boolean");
        return type;
    } else if constexpr (std::is_integral_v<T>) {
        static const ValueType<T> type(FieldKind::Int, "an integer", std::is_signed_v<T>);
        return type;
    } else if constexpr (std::is_floating_point_v<T>) {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "float or double");
        static const ValueType<T> type(FieldKind::Float, "a number");
        return type;
    } else if constexpr (std::is_enum_v<T>) {
        using U = std::underlying_type_t<T>;
        static const ValueType<T> type(FieldKind::Enum, "an integer", std::is_signed_v<U>);
        return type;
    } else if constexpr (std::is_same_v<T, std::string>) {
        static const ValueType<T> type(FieldKind::String, "a string");
        return type;
    } else if constexpr (std::is_same_v<T, Vector2>) {
        static const ValueType<T> type(FieldKind::Vec2, "[x, y]");
        return type;
    } else if constexpr (std::is_same_v<T, Vector3>) {
        static const ValueType<T> type(FieldKind::Vec3, "[x, y, z]");
        return type;
    } else if constexpr (std::is_same_v<T, Vector4>) {
        static const ValueType<T> type(FieldKind::Vec4, "[x, y, z, w]");
        return type;
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        static const ValueType<T> type(FieldKind::Rotation, "a rotation: [x, y, z] in degrees or [x, y, z, w]");
        return type;
    } else if constexpr (std::is_same_v<T, Color>) {
        static const ValueType<T> type(FieldKind::Rgba, "a colour: [r, g, b] or [r, g, b, a]");
        return type;
    } else if constexpr (std::is_same_v<T, SceneReference>) {
        static const ValueType<T> type(FieldKind::Scene, "a scene path");
        return type;
    } else if constexpr (IsVector<T>::value) {
        static_assert(!std::is_same_v<typename IsVector<T>::Element, bool>, "use std::vector<char> or a record");
        static const VectorType<T> type;
        return type;
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        static_assert(std::is_same_v<Target, GameObject> || std::is_base_of_v<Component, Target> ||
                          std::is_base_of_v<DataAsset, Target>,
                      "a reference field names a GameObject, a component type or a data-asset type");
        static const RefType<Target> type;
        return type;
    } else if constexpr (IsOwner<T>::value) {
        static_assert(std::has_virtual_destructor_v<typename IsOwner<T>::Base>,
                      "the base of a polymorphic field needs a virtual destructor");
        static const OwnerType<T> type;
        return type;
    } else {
        static_assert(HasReflect<T>,
                      "a field type needs a Reflect(FieldVisitor&) member or a FieldTypeFor specialisation");
        static const RecordType<T> type;
        return type;
    }
}

template <class T>
void FieldVisitor::Field(const char* name, T& value, const FieldOptions& options) {
    Visit(name, options, FieldTypeFor<T>::Get(), &value);
}

}  // namespace Engine
