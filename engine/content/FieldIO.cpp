/*
 * Moves values between JSON and memory, guided by field type descriptions. Reader::ReadValue and
 * Writer::WriteValue switch on the field kind and recurse through arrays, records and polymorphic
 * values, while visitors walk the reflected members. The reader keeps a JSON pointer to the
 * current value for its errors, and gathers references to objects of the file in a pending list.
 * ResolvePending must run once those objects exist; it fills the references, then runs the steps
 * custom fields have registered. Values with pending references must not move before that. Parse
 * turns text into JSON beforehand and reports syntax errors and repeated keys.
 */
#include "engine/content/internal/FieldIO.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/internal/Builders.h"
#include "engine/content/internal/Places.h"
#include "engine/core/Transform.h"

namespace Engine::ContentInternal {
namespace {

// Deeper than any authored structure; bounds the recursion on hostile input.
constexpr int kMaxDepth = 96;
// One broken file should not bury the others in a validation report.
constexpr std::size_t kMaxErrors = 100;

// Guards the casts to RefFieldType, which are valid for these three kinds.
bool IsReference(FieldKind kind) {
    return kind == FieldKind::ObjectRef || kind == FieldKind::ComponentRef || kind == FieldKind::AssetRef;
}

// Sign and magnitude together cover -2^63 to 2^64 - 1, which no single 64-bit integer type can
// hold.
struct Integer {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// The integer a JSON number holds exactly, if it holds one.
bool ToInteger(const Json& j, Integer& out) {
    // Unsigned is tested first because the JSON library's is_number_integer is true for unsigned
    // numbers too, and reading a large one as signed would wrap.
    if (j.is_number_unsigned()) {
        out = {false, j.get<std::uint64_t>()};
        return true;
    }
    if (j.is_number_integer()) {
        const std::int64_t v = j.get<std::int64_t>();
        // Adding 1 before negating avoids overflow at the lowest value: -2^63 + 1 negates to 2^63
        // - 1, and the final 1 gives the magnitude 2^63.
        out = v < 0 ? Integer{true, static_cast<std::uint64_t>(-(v + 1)) + 1u}
                    : Integer{false, static_cast<std::uint64_t>(v)};
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // A float passes when it is whole and below 2^64 in size, so 3.0 counts as 3 while 2.5 is
        // refused. The size test keeps the casts below in range.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 18446744073709551616.0) return false;
        out = d < 0 ? Integer{true, static_cast<std::uint64_t>(-d)} : Integer{false, static_cast<std::uint64_t>(d)};
        return true;
    }
    return false;
}

// For one signed byte the limit is 128: -128 fits since its magnitude may equal the limit, while
// 128 does not.
bool FitsInteger(const Integer& v, std::size_t bytes, bool isSigned) {
    const unsigned bits = static_cast<unsigned>(bytes * 8);
    if (isSigned) {
        const std::uint64_t limit = std::uint64_t{1} << (bits - 1);
        return v.negative ? v.magnitude <= limit : v.magnitude < limit;
    }
    if (v.negative) return v.magnitude == 0;
    // Shifting a 64-bit value by 64 is undefined, so the full width is answered before the shift.
    return bits == 64 || v.magnitude < (std::uint64_t{1} << bits);
}

// Gives the bounds that FitsInteger applies, for error messages: one signed byte yields "[-128,
// 127]" and two unsigned bytes "[0, 65535]".
std::string IntegerRange(std::size_t bytes, bool isSigned) {
    const unsigned bits = static_cast<unsigned>(bytes * 8);
    if (isSigned) {
        const std::uint64_t limit = std::uint64_t{1} << (bits - 1);
        return "[-" + std::to_string(limit) + ", " + std::to_string(limit - 1) + "]";
    }
    const std::uint64_t max = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    return "[0, " + std::to_string(max) + "]";
}

// Copies bytes instead of assigning through a cast pointer, since the field may be of another type
// of that size, such as an enum.
template <class T>
void StoreAs(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Expects a value that FitsInteger has accepted. A negative one is formed by unsigned wrap-around:
// magnitude 5 becomes 2^64 - 5, which is -5 as a signed 64-bit number and stays -5 when narrowed.
void StoreInteger(void* p, std::size_t bytes, bool isSigned, const Integer& v) {
    const std::uint64_t bits = v.negative ? 0u - v.magnitude : v.magnitude;
    if (isSigned) {
        const auto s = static_cast<std::int64_t>(bits);
        switch (bytes) {
            case 1:
                return StoreAs(p, static_cast<std::int8_t>(s));
            case 2:
                return StoreAs(p, static_cast<std::int16_t>(s));
            case 4:
                return StoreAs(p, static_cast<std::int32_t>(s));
            default:
                return StoreAs(p, s);
        }
    }
    switch (bytes) {
        case 1:
            return StoreAs(p, static_cast<std::uint8_t>(bits));
        case 2:
            return StoreAs(p, static_cast<std::uint16_t>(bits));
        case 4:
            return StoreAs(p, static_cast<std::uint32_t>(bits));
        default:
            return StoreAs(p, bits);
    }
}

template <class T>
T LoadAs(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The width and sign pick the type to load, so that the value is widened correctly: the byte 0xFF
// is written as -1 when signed and as 255 when unsigned.
void WriteInteger(JsonWriter& out, const void* p, std::size_t bytes, bool isSigned) {
    if (isSigned) {
        switch (bytes) {
            case 1:
                return out.Int(LoadAs<std::int8_t>(p));
            case 2:
                return out.Int(LoadAs<std::int16_t>(p));
            case 4:
                return out.Int(LoadAs<std::int32_t>(p));
            default:
                return out.Int(LoadAs<std::int64_t>(p));
        }
    }
    switch (bytes) {
        case 1:
            return out.UInt(LoadAs<std::uint8_t>(p));
        case 2:
            return out.UInt(LoadAs<std::uint16_t>(p));
        case 4:
            return out.UInt(LoadAs<std::uint32_t>(p));
        default:
            return out.UInt(LoadAs<std::uint64_t>(p));
    }
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The class name alone when it names the class among the field's kinds, else the full name.
const std::string& ShortestName(const TypeInfo& info, const std::type_info& base) {
    // The short name is used only if looking it up among the kinds of base leads back to this very
    // class; otherwise reading it could fail or find another one.
    return TypeRegistry::FindByName(info.Name(), base) == &info ? info.Name() : info.FullName();
}

// Looks up each reflected field in one JSON object. A field without a member keeps the value it
// had, so defaults set by the constructor survive. The count of matched members lets ReadFields
// notice unknown ones.
class FieldReader final : public FieldVisitor {
public:
    FieldReader(Reader& reader, const Json& json) : m_reader(reader), m_json(json) {}
    std::size_t matched = 0;
    bool ok = true;

protected:
    void Visit(std::string_view name, const FieldOptions& options, const FieldType& type, void* value) override {
        auto it = m_json.find(name);
        // The present name wins; former names are tried in their listed order and only when it is
        // absent.
        if (it == m_json.end())
            for (const char* former : options.formerNames)
                if ((it = m_json.find(std::string_view(former))) != m_json.end()) break;
        if (it == m_json.end()) {
            // An absent member is an error only for a required reference in content that is still
            // empty, so a default set in code satisfies the rule. The error is placed at the
            // enclosing object, as there is no member to point to.
            if (options.required && IsReference(type.Kind()) && m_reader.mode == Mode::Content &&
                static_cast<const RefFieldType&>(type).IsEmpty(value))
                ok = m_reader.Fail("field " + Quoted(name) + " must not be empty") && ok;
            return;
        }
        ++matched;
        // Pushes the key actually found, which may be a former name, so that errors point into the
        // text as it stands.
        m_reader.PushKey(it.key());
        ok = m_reader.ReadValue(type, value, *it, options) && ok;
        m_reader.Pop();
    }

private:
    Reader& m_reader;
    const Json& m_json;
};

// Gathers the names a type accepts, former ones included, without touching the values. ReadFields
// runs it when some member was not matched.
class NameCollector final : public FieldVisitor {
public:
    std::vector<std::string_view> names;

protected:
    void Visit(std::string_view name, const FieldOptions& options, const FieldType&, void*) override {
        names.push_back(name);
        for (const char* former : options.formerNames) names.emplace_back(former);
    }
};

class FieldWriter final : public FieldVisitor {
public:
    explicit FieldWriter(Writer& writer) : m_writer(writer) {}

protected:
    void Visit(std::string_view name, const FieldOptions&, const FieldType& type, void* value) override {
        m_writer.Out().Key(name);
        m_writer.WriteValue(type, value);
    }

private:
    Writer& m_writer;
};

// Fills out as it goes, so a bad element leaves the earlier ones already stored. Callers that must
// keep the old value on failure pass a temporary array.
bool ReadFloats(Reader& reader, const Json& json, float* out, std::size_t count, std::string_view expected) {
    if (!json.is_array() || json.size() != count) return reader.FailExpected(expected, json);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& e = json[i];
        const double d = e.is_number() ? e.get<double>() : 0.0;
        if (!e.is_number() || !std::isfinite(d) || std::fabs(d) > FLT_MAX) {
            // The index is pushed just for the report, which then names the element, such as
            // "/position/1", instead of the whole array.
            reader.PushIndex(i);
            reader.FailExpected("a number within the range of a 32-bit float", e);
            reader.Pop();
            return false;
        }
        out[i] = static_cast<float>(d);
    }
    return true;
}

void WriteFloats(JsonWriter& out, const float* values, std::size_t count) {
    out.BeginArray(true);
    for (std::size_t i = 0; i < count; ++i) out.Float(values[i]);
    out.EndArray();
}

}  // namespace

GameObject* FindInTemplate(GameObject& root, std::string_view path) {
    const auto slash = path.find('/');
    // The first step must be the root's own name and the rest is searched below it: "Gate/Bars"
    // needs a root called Gate and then finds Bars. Without a slash, substr takes the whole path.
    if (path.substr(0, slash) != root.Name()) return nullptr;
    if (slash == std::string_view::npos) return &root;
    Transform* found = root.GetTransform().Find(path.substr(slash + 1));
    return found ? &found->GetGameObject() : nullptr;
}

bool ResolveTarget(const RefFieldType& type, void* field, GameObject& object, const std::string& component,
                   std::string& whyNot) {
    // A named component is searched for by class, while without a name the field's type picks the
    // target through FindOn. The field is set at the very end, so a failed search leaves it as it
    // was.
    Object* target = nullptr;
    if (!component.empty()) {
        const TypeInfo* info = TypeRegistry::FindByName(component, &whyNot);
        if (!info) return false;
        if (info->Category() != TypeCategory::Component) {
            whyNot = component + " is not a component type";
            return false;
        }
        // The first component of the named class or of a class derived from it is taken, in the
        // object's component order.
        for (const auto& c : object.Components()) {
            const Component& candidate = *c;
            const TypeInfo* own = TypeRegistry::Find(typeid(candidate));
            if (typeid(candidate) == info->Type() || (own && own->DerivesFrom(info->Type()))) {
                target = c.get();
                break;
            }
        }
        if (!target) {
            whyNot = "object " + Quoted(object.Name()) + " has no " + component;
            return false;
        }
    } else if (!(target = type.FindOn(object))) {
        whyNot = "object " + Quoted(object.Name()) + " has no " + TypeRegistry::NameOf(type.TargetType());
        return false;
    }
    // The component named in the JSON may exist and still be of the wrong type for the field; Set
    // refuses it then.
    if (!type.Set(field, target)) {
        whyNot = "expected a reference to a " + TypeRegistry::NameOf(type.TargetType()) + ", got a " + component;
        return false;
    }
    return true;
}

std::string_view Describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        default:
            return "something else";
    }
}

void AppendPointerKey(std::string& pointer, std::string_view key) {
    pointer += '/';
    for (char c : key) {
        if (c == '~')
            pointer += "~0";
        else if (c == '/')
            pointer += "~1";
        else
            pointer += c;
    }
}

// ---- Reader -------------------------------------------------------------------------------------

void Reader::PushKey(std::string_view key) {
    // Remembers the length before the step, so that Pop can cut the pointer back without searching
    // for a slash. Each push needs its own Pop, on the failing paths too, or later errors would
    // name a wrong place.
    m_marks.push_back(m_pointer.size());
    AppendPointerKey(m_pointer, key);
}

void Reader::PushIndex(std::size_t index) {
    m_marks.push_back(m_pointer.size());
    m_pointer += '/';
    m_pointer += std::to_string(index);
}

void Reader::Pop() {
    m_pointer.resize(m_marks.back());
    m_marks.pop_back();
}

bool Reader::FailAt(std::string pointer, std::string message) {
    // Entries up to kMaxErrors are kept, the next one is the notice, and further ones are dropped.
    // The result is false in each case, so callers can return it directly.
    if (errors.size() < kMaxErrors)
        errors.push_back({file, std::move(pointer), 0, 0, std::move(message)});
    else if (errors.size() == kMaxErrors)
        errors.push_back({file, "", 0, 0, "too many errors; the rest are not listed"});
    return false;
}

bool Reader::FailExpected(std::string_view expected, const Json& got) {
    return Fail("expected " + std::string(expected) + ", got " + std::string(Describe(got)));
}

// Carries a line and column in place of a pointer, as text that did not parse has no tree to point
// into.
void Reader::FailParse(int line, int column, std::string message) {
    errors.push_back({file, "", line, column, std::move(message)});
}

// Takes over the errors of another load with their own file and place; those beyond the limit are
// dropped.
void Reader::Absorb(const std::vector<ContentError>& more) {
    for (const ContentError& e : more)
        if (errors.size() < kMaxErrors) errors.push_back(e);
}

// Returns false once a problem has been reported. The value may then be partly changed, for
// instance an array already resized, so the caller must not use it as if it were whole.
bool Reader::ReadValue(const FieldType& type, void* value, const Json& json, const FieldOptions& options) {
    // Recorded before reading, so a value that fails has a known place as well.
    if (PlaceRecorder* places = PlaceRecorder::Active()) places->Record(value, file, m_pointer);
    switch (type.Kind()) {
        case FieldKind::Bool:
            if (!json.is_boolean()) return FailExpected(type.Expected(), json);
            *static_cast<bool*>(value) = json.get<bool>();
            return true;
        case FieldKind::Int:
        case FieldKind::Enum: {
            Integer v;
            if (!json.is_number()) return FailExpected(type.Expected(), json);
            // Three different messages: a string is not a number, 2.5 is not an integer, and 300
            // in an unsigned byte is outside [0, 255].
            if (!ToInteger(json, v)) return Fail("expected an integer, got " + json.dump());
            if (!FitsInteger(v, type.Size(), type.IsSigned()))
                return Fail("expected an integer in " + IntegerRange(type.Size(), type.IsSigned()) + ", got " +
                            json.dump());
            StoreInteger(value, type.Size(), type.IsSigned(), v);
            return true;
        }
        case FieldKind::Float: {
            // Accepted in saved records alone; in content null fails the number test below.
            if (json.is_null() && mode == Mode::Record) {  // how a number that is not finite is written
                if (type.Size() == 4)
                    *static_cast<float*>(value) = std::numeric_limits<float>::quiet_NaN();
                else
                    *static_cast<double*>(value) = std::numeric_limits<double>::quiet_NaN();
                return true;
            }
            if (!json.is_number()) return FailExpected(type.Expected(), json);
            const double d = json.get<double>();
            // The 32-bit limit applies by field size: 1e39 is refused for a float and accepted for
            // a double.
            if (!std::isfinite(d) || (type.Size() == 4 && std::fabs(d) > FLT_MAX))
                return Fail("expected a number within the range of a " + std::string(type.Size() == 4 ? "32" : "64") +
                            "-bit float, got " + json.dump());
            if (type.Size() == 4)
                *static_cast<float*>(value) = static_cast<float>(d);
            else
                *static_cast<double*>(value) = d;
            return true;
        }
        case FieldKind::String:
            if (!json.is_string()) return FailExpected(type.Expected(), json);
            *static_cast<std::string*>(value) = json.get_ref<const std::string&>();
            return true;
        case FieldKind::Vec2:
            // Passes the address of x as the start of the array to fill, so the components must
            // lie next to each other in this order.
            return ReadFloats(*this, json, &static_cast<Vector2*>(value)->x, 2, type.Expected());
        case FieldKind::Vec3:
            return ReadFloats(*this, json, &static_cast<Vector3*>(value)->x, 3, type.Expected());
        case FieldKind::Vec4:
            return ReadFloats(*this, json, &static_cast<Vector4*>(value)->x, 4, type.Expected());
        case FieldKind::Rotation: {
            float f[4];
            auto& q = *static_cast<Quaternion*>(value);
            // Three numbers are Euler angles and four are a quaternion. Any other shape reaches
            // the second ReadFloats, which reports it.
            if (json.is_array() && json.size() == 3) {
                if (!ReadFloats(*this, json, f, 3, type.Expected())) return false;
                q = Math::Euler(f[0], f[1], f[2]);
                return true;
            }
            if (!ReadFloats(*this, json, f, 4, type.Expected())) return false;
            if (f[0] == 0 && f[1] == 0 && f[2] == 0 && f[3] == 0) return Fail("a rotation cannot be [0, 0, 0, 0]");
            // JSON order is x, y, z, w but the constructor takes w first, so [0, 0, 0, 1] becomes
            // the identity rotation.
            q = Quaternion(f[3], f[0], f[1], f[2]);
            return true;
        }
        case FieldKind::Rgba: {
            // Alpha starts at 1, so [1, 0, 0] gives opaque red. Reading into a temporary leaves
            // the color unchanged on failure.
            float f[4] = {0, 0, 0, 1};
            auto& c = *static_cast<Color*>(value);
            if (!ReadFloats(*this, json, f, json.is_array() && json.size() == 3 ? 3 : 4, type.Expected())) return false;
            c = Color{f[0], f[1], f[2], f[3]};
            return true;
        }
        case FieldKind::Scene: {
            auto& scene = *static_cast<SceneReference*>(value);
            if (json.is_null()) {
                scene = {};
                return true;
            }
            if (!json.is_string()) return FailExpected(type.Expected(), json);
            const std::string& path = json.get_ref<const std::string&>();
            // Without a library no scene can be found, and -1 leads to the same error as an
            // unknown path.
            const int index = library ? library->BuildIndexOf(path) : -1;
            if (index < 0) return Fail("scene " + Quoted(path) + " is not in the build list");
            scene = {path, index};
            return true;
        }
        case FieldKind::Array: {
            if (!json.is_array()) return FailExpected(type.Expected(), json);
            // The depth is counted back down on this exit as well; otherwise the siblings that
            // follow would start too deep.
            if (++m_depth > kMaxDepth) {
                --m_depth;
                return Fail("nested too deeply");
            }
            const auto& array = static_cast<const ArrayFieldType&>(type);
            const FieldType& element = array.Element();
            // Resized once, before any element is read, because references inside the elements are
            // kept by address until they are resolved.
            array.Resize(value, json.size());
            bool ok = true;
            for (std::size_t i = 0; i < json.size(); ++i) {
                PushIndex(i);
                // Elements get default options, so those of the array field, such as required, do
                // not apply to them. Reading goes on after a bad element to report the others too.
                ok = ReadValue(element, array.At(value, i), json[i], {}) && ok;
                Pop();
            }
            --m_depth;
            return ok;
        }
        case FieldKind::Record: {
            if (!json.is_object()) return FailExpected(type.Expected(), json);
            if (++m_depth > kMaxDepth) {
                --m_depth;
                return Fail("nested too deeply");
            }
            const auto& record = static_cast<const RecordFieldType&>(type);
            const bool ok = ReadFields({nullptr, &record}, value, json, TypeRegistry::NameOf(type.Type()));
            --m_depth;
            return ok;
        }
        case FieldKind::Polymorphic: {
            if (++m_depth > kMaxDepth) {
                --m_depth;
                return Fail("nested too deeply");
            }
            const bool ok = ReadPolymorphic(static_cast<const PolymorphicFieldType&>(type), value, json);
            --m_depth;
            return ok;
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
            return ReadReference(static_cast<const RefFieldType&>(type), value, json, options);
        case FieldKind::Custom: {
            // The context carries the field type so that Expected can say what this type wants.
            ReadContext context(*this, type);
            return static_cast<const CustomFieldType&>(type).Read(json, value, context);
        }
    }
    return Fail("unsupported field kind");
}

bool Reader::ReadFields(const Fields& fields, void* object, const Json& json, std::string_view typeName,
                        std::initializer_list<std::string_view> reserved) {
    if (!json.is_object()) return FailExpected("an object", json);
    FieldReader reader(*this, json);
    fields.Reflect(object, reader);
    // Comparing counts avoids the search for unknown names when there are none. With four members,
    // "$type" reserved and two fields matched, known is 3, so one member is left over and the loop
    // below finds it.
    std::size_t known = reader.matched;
    for (std::string_view key : reserved) known += json.contains(key) ? 1 : 0;
    if (mode == Mode::Content && known < json.size()) {
        NameCollector names;
        // The second walk collects names only. Saved records skip this block, so a member whose
        // field no longer exists is ignored there.
        fields.Reflect(object, names);
        for (auto it = json.begin(); it != json.end(); ++it) {
            const std::string& key = it.key();
            auto is = [&key](std::string_view n) { return n == key; };
            if (std::any_of(reserved.begin(), reserved.end(), is) ||
                std::any_of(names.names.begin(), names.names.end(), is))
                continue;
            PushKey(key);
            Fail(std::string(typeName) + " has no field " + Quoted(key));
            Pop();
            reader.ok = false;
        }
    }
    return reader.ok;
}

bool Reader::ReadPolymorphic(const PolymorphicFieldType& type, void* value, const Json& json) {
    if (json.is_null()) {
        type.Reset(value);
        return true;
    }
    if (!json.is_object()) return FailExpected(type.Expected(), json);
    // The tag decides which class to create, so nothing can be read without it. In the checks
    // below "$type" is pushed, so their errors point at the tag itself.
    const auto tag = json.find("$type");
    if (tag == json.end() || !tag->is_string())
        return Fail("expected \"$type\", the class of this " + TypeRegistry::NameOf(type.BaseType()));
    const std::string& name = tag->get_ref<const std::string&>();
    std::string why;
    const TypeInfo* info = TypeRegistry::FindByName(name, type.BaseType(), &why);
    PushKey("$type");
    if (!info)
        why = why.empty() ? "unknown type " + Quoted(name) : why;
    else if (info->Category() != TypeCategory::Record)
        why = name + " is not a record type";
    else if (info->Type() != type.BaseType() && !info->DerivesFrom(type.BaseType()))
        why = name + " is not a kind of " + TypeRegistry::NameOf(type.BaseType());
    else if (!info->CanCreate())
        why = name + " cannot be created: it is abstract";
    else
        why.clear();
    // An empty text means that the class is known, is a record, fits the base and can be created.
    // The last branch above clears it in case the lookup left something there.
    if (!why.empty()) {
        Fail(why);
        Pop();
        return false;
    }
    Pop();
    // This points at the concrete object, and its fields are read through it. The holder needs a
    // pointer to the base, which may lie at another address inside the object, hence Upcast.
    void* record = info->CreateRecord();
    // Held even when it fails: pending references point into it until the load is abandoned.
    type.Set(value, info->Upcast(record, type.BaseType()));
    if (!ReadFields({info, nullptr}, record, json, info->Name(), {"$type"})) return false;
    try {
        // Runs only after the fields were read without error, so the check does not see a
        // half-read record. An exception from it becomes a content error, at the named field if it
        // gives one.
        info->Validate(record);
    } catch (const FieldError& e) {
        return FailAt(m_pointer + "/" + e.Field(), e.what());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return true;
}

bool Reader::ReadReference(const RefFieldType& type, void* value, const Json& json, const FieldOptions& options) {
    if (json.is_null()) {
        // The field is emptied first, so even a refused null does not leave the old target in
        // place.
        type.Reset(value);
        if (options.required && mode == Mode::Content)
            return Fail("expected " + std::string(type.Expected()) + ", got null: this field must not be empty");
        return true;
    }
    if (type.Kind() == FieldKind::AssetRef) {
        if (!json.is_string()) return FailExpected(type.Expected(), json);
        const std::string& path = json.get_ref<const std::string&>();
        if (!library) return Fail("there is no content folder to find asset " + Quoted(path) + " in");
        LoadStatus status;
        DataAsset* asset = library->LoadAsset(path, &status);
        if (!asset) {
            // The asset's own errors come first, followed by one at this place that says who
            // needed it.
            Absorb(status.errors);
            return Fail("asset " + Quoted(path) + " could not be loaded");
        }
        if (!type.Set(value, asset))
            return Fail("expected an asset of type " + TypeRegistry::NameOf(type.TargetType()) + ", got " +
                        Quoted(path) + ", a " + asset->TypeName());
        return true;
    }
    if (!json.is_object()) return FailExpected(type.Expected(), json);
    const Json* ref = nullptr;
    const Json* templ = nullptr;
    const Json* component = nullptr;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        // Points at the variable that takes this member, or is null for an unknown name. Unknown
        // members are errors in content and are skipped in saved records.
        const Json** slot = key == "$ref"         ? &ref
                            : key == "$template"  ? &templ
                            : key == "$component" ? &component
                                                  : nullptr;
        PushKey(key);
        if (!slot) {
            if (mode == Mode::Content) {
                Fail("a reference has no member " + Quoted(key) + " (it takes $ref, $template and $component)");
                Pop();
                return false;
            }
        } else if (!it->is_string()) {
            FailExpected("a string", *it);
            Pop();
            return false;
        } else {
            *slot = &*it;
        }
        Pop();
    }
    if (!ref && !templ)
        return FailExpected(std::string(type.Expected()) + " ({\"$ref\": path} or {\"$template\": asset path})", json);
    const std::string componentName = component ? component->get<std::string>() : std::string();
    // A template comes first: when both members are given, "$ref" is a path inside the template
    // and not an object of this file.
    if (templ) return ReadTemplateReference(type, value, templ->get<std::string>(), ref, componentName);
    if (mode == Mode::Record) return Fail("a saved record cannot refer to the objects of a scene");
    if (!inFileReferences) return Fail("a data asset has no objects to refer to; a template is named with $template");
    // The target may not exist yet, so the field is emptied and its address is queued with the
    // path. ResolvePending fills it in, so the field must not move in the meantime.
    type.Reset(value);
    pending.push_back({value, &type, ref->get<std::string>(), componentName, m_pointer});
    return true;
}

bool Reader::PickTarget(const RefFieldType& type, void* value, GameObject& object, const std::string& component,
                        const std::string& where) {
    // ResolveTarget only words the reason; the place is passed in because this also runs after
    // reading, when the current pointer no longer names the field.
    std::string why;
    return ResolveTarget(type, value, object, component, why) || FailAt(where, why);
}

bool Reader::ReadTemplateReference(const RefFieldType& type, void* value, const std::string& path, const Json* inner,
                                   const std::string& component) {
    if (!library) return Fail("there is no content folder to find template " + Quoted(path) + " in");
    LoadStatus status;
    GameObject* root = library->LoadTemplate(path, &status);
    if (!root) {
        Absorb(status.errors);
        return Fail("template " + Quoted(path) + " could not be loaded");
    }
    const std::string innerPath = inner ? inner->get<std::string>() : std::string();
    // The deferred entry holds the paths, file and pointer as well as the field, since a later
    // lookup has to report errors at this place after the reader has moved on.
    if (owner && LibraryAccess::IsLoadingTemplate(*library, path)) {
        // The two refer to each other and the template is still being built: its objects are
        // looked up once the outermost load is over.
        type.Reset(value);
        LibraryAccess::Defer(*library, {owner, value, &type, path, innerPath, component, file, m_pointer, assetPath});
        return true;
    }
    // Without an inner path the reference means the root of the template.
    GameObject* target = inner ? FindInTemplate(*root, innerPath) : root;
    if (!target) return Fail("template " + Quoted(path) + " has no object " + Quoted(innerPath));
    return PickTarget(type, value, *target, component, m_pointer);
}

void Reader::ResolvePending(const std::function<GameObject*(const std::string&, std::string&)>& find) {
    // The list is taken out before the loop, so a reference queued meanwhile goes into the emptied
    // member and cannot disturb the iteration.
    std::vector<PendingReference> list = std::move(pending);
    pending.clear();
    for (const PendingReference& p : list) {
        std::string why;
        GameObject* object = find(p.path, why);
        if (!object) {
            // A path that is not found is reported and leaves its field empty; the remaining
            // references are still resolved.
            FailAt(p.pointer, why);
            continue;
        }
        PickTarget(*p.type, p.field, *object, p.component, p.pointer);
    }
    // Steps run after the whole list, since they read the references filled in above. They run
    // even if some of these failed, so a step must cope with empty ones.
    std::vector<std::function<void()>> steps = std::move(afterReferences);
    afterReferences.clear();
    for (auto& step : steps) step();
}

// ---- Writer -------------------------------------------------------------------------------------

void Writer::WriteFields(const Fields& fields, const void* object) {
    FieldWriter writer(*this);
    // Reflect takes a mutable pointer because it serves reading too. FieldWriter only reads
    // through it, which is what makes the const_cast acceptable.
    fields.Reflect(const_cast<void*>(object), writer);
}

void Writer::WriteValue(const FieldType& type, const void* value) {
    switch (type.Kind()) {
        case FieldKind::Bool:
            return m_out.Bool(*static_cast<const bool*>(value));
        case FieldKind::Int:
        case FieldKind::Enum:
            return WriteInteger(m_out, value, type.Size(), type.IsSigned());
        case FieldKind::Float:
            if (type.Size() == 4) return m_out.Float(*static_cast<const float*>(value));
            return m_out.Double(*static_cast<const double*>(value));
        case FieldKind::String:
            return m_out.String(*static_cast<const std::string*>(value));
        case FieldKind::Vec2:
            return WriteFloats(m_out, &static_cast<const Vector2*>(value)->x, 2);
        case FieldKind::Vec3:
            return WriteFloats(m_out, &static_cast<const Vector3*>(value)->x, 3);
        case FieldKind::Vec4:
            return WriteFloats(m_out, &static_cast<const Vector4*>(value)->x, 4);
        case FieldKind::Rotation: {
            const auto& q = *static_cast<const Quaternion*>(value);
            // Four numbers are written, w last, matching the quaternion form that ReadValue
            // accepts; Euler angles read from content are not written back as such.
            const float f[4] = {q.x, q.y, q.z, q.w};
            return WriteFloats(m_out, f, 4);
        }
        case FieldKind::Rgba: {
            const auto& c = *static_cast<const Color*>(value);
            const float f[4] = {c.r, c.g, c.b, c.a};
            return WriteFloats(m_out, f, 4);
        }
        case FieldKind::Scene: {
            const auto& scene = *static_cast<const SceneReference*>(value);
            // Only the path is written. The build index is looked up again when reading, so a
            // changed build order does not invalidate the data.
            if (scene.IsEmpty()) return m_out.Null();
            return m_out.String(scene.path);
        }
        case FieldKind::Array: {
            const auto& array = static_cast<const ArrayFieldType&>(type);
            const FieldKind element = array.Element().Kind();
            const bool scalar = element == FieldKind::Bool || element == FieldKind::Int ||
                                element == FieldKind::Float || element == FieldKind::Enum;
            m_out.BeginArray(scalar);
            const std::size_t length = array.Length(value);
            for (std::size_t i = 0; i < length; ++i) WriteValue(array.Element(), array.At(value, i));
            return m_out.EndArray();
        }
        case FieldKind::Record:
            m_out.BeginObject();
            WriteFields({nullptr, &static_cast<const RecordFieldType&>(type)}, value);
            return m_out.EndObject();
        case FieldKind::Polymorphic: {
            const std::type_info* dynamicType = nullptr;
            const auto& poly = static_cast<const PolymorphicFieldType&>(type);
            const void* held = poly.Get(value, dynamicType);
            if (!held) return m_out.Null();
            const TypeInfo* info = TypeRegistry::Find(*dynamicType);
            // Without a registered class there is no name for "$type" and the value could not be
            // read back, so writing stops with an exception.
            if (!info)
                throw InvalidOperation("cannot write a " + TypeRegistry::NameOf(*dynamicType) +
                                       ": the class is not registered");
            m_out.BeginObject();
            m_out.Key("$type");
            // Saved data names the full class, so that a class added later with the same short
            // name cannot make old saves ambiguous.
            m_out.String(m_mode == Mode::Record ? info->FullName() : ShortestName(*info, poly.BaseType()));
            WriteFields({info, nullptr}, held);
            return m_out.EndObject();
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
            return WriteReference(static_cast<const RefFieldType&>(type), value);
        case FieldKind::Custom: {
            WriteContext context(*this);
            return static_cast<const CustomFieldType&>(type).Write(value, context);
        }
    }
}

void Writer::WriteReference(const RefFieldType& type, const void* value) {
    Object* target = type.Get(value);
    if (!target) return m_out.Null();
    if (type.Kind() == FieldKind::AssetRef) {
        const auto* asset = dynamic_cast<const DataAsset*>(target);
        // An asset made in code has no path to refer to it by, so the reference is written as
        // null.
        if (!asset || asset->AssetPath().empty()) return m_out.Null();
        return m_out.String(asset->AssetPath());
    }
    const GameObject* object = type.Kind() == FieldKind::ObjectRef ? static_cast<const GameObject*>(target)
                                                                   : &static_cast<Component*>(target)->GetGameObject();
    std::string component;
    // The component's class is written only when the default search on the object would find a
    // different one; otherwise the reader reaches the same component without it.
    if (type.Kind() == FieldKind::ComponentRef && type.FindOn(*object) != target) {
        const TypeInfo* info = TypeRegistry::Find(typeid(*target));
        component = info ? info->ContentName() : TypeRegistry::NameOf(typeid(*target));
    }
    auto finish = [&] {
        if (!component.empty()) {
            m_out.Key("$component");
            m_out.String(component);
        }
        m_out.EndObject();
    };
    if (m_paths) {
        // Objects of the file being written come first and are named by their path alone.
        if (auto it = m_paths->find(object); it != m_paths->end()) {
            m_out.BeginObject();
            m_out.Key("$ref");
            m_out.String(it->second);
            return finish();
        }
    }
    // Only an object outside every scene is looked up as part of a template, by the root of its
    // tree.
    if (m_library && !object->GetScene()) {
        auto& root = const_cast<GameObject*>(object)->GetTransform().Root().GetGameObject();
        const std::string_view path = m_library->TemplatePath(root);
        if (!path.empty()) {
            m_out.BeginObject();
            m_out.Key("$template");
            m_out.String(path);
            if (object != &root) {
                // Builds the path from the object upwards, root included, as FindInTemplate
                // expects: for Bars below Gate it is "Bars", then "Gate/Bars". The root itself
                // needs no "$ref".
                std::string inside = object->Name();
                for (const Transform* t = object->GetTransform().Parent(); t; t = t->Parent())
                    inside = t->GetGameObject().Name() + "/" + inside;
                m_out.Key("$ref");
                m_out.String(inside);
            }
            return finish();
        }
    }
    m_out.Null();  // an object outside this file and outside every template cannot be named
}

// ---- Public faces for custom fields -------------------------------------------------------------

namespace {
// Finds the keys that appear twice in one object while the text is parsed (the parser itself keeps
// the last one silently), each with the JSON pointer of the repeated member.
class DuplicateKeys {
public:
    std::vector<std::string> found;

    // Called by the parser for each event; returning true keeps the parsed value. A stack of
    // frames mirrors the open objects and arrays. In {"a": [{"b": 1, "b": 2}]} the frames are
    // named "", "/a" and "/0", so the second b is reported as "/a/0/b".
    bool operator()(int /*depth*/, Json::parse_event_t event, const Json& parsed) {
        using Event = Json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                // ChildName looks at the parent, so it has to be worked out before the new frame
                // goes on the stack.
                m_frames.push_back({event == Event::object_start, ChildName(), {}, {}, 0});
                break;
            case Event::object_end:
            case Event::array_end:
                if (!m_frames.empty()) m_frames.pop_back();
                break;
            case Event::key: {
                Frame& frame = m_frames.back();
                frame.key = parsed.get<std::string>();
                // The insert fails for a key seen before in this object. A key given three times
                // is therefore listed twice.
                if (!frame.keys.insert(frame.key).second) {
                    std::string pointer = Pointer();
                    AppendPointerKey(pointer, frame.key);
                    found.push_back(pointer);
                }
                break;
            }
            case Event::value:
                // Counts plain array elements; nested objects and arrays are counted in ChildName
                // when they open. Both are needed: in [1, {}] the object must get the step "/1".
                if (!m_frames.empty() && !m_frames.back().isObject) ++m_frames.back().count;
                break;
        }
        return true;
    }

private:
    struct Frame {
        bool isObject;
        std::string name;  // its pointer step in its parent: "/key" or "/3"
        std::string key;   // objects: the member being read
        std::set<std::string, std::less<>> keys;
        std::size_t count;  // arrays: the elements read so far
    };
    std::string ChildName() {
        if (m_frames.empty()) return {};
        Frame& parent = m_frames.back();
        std::string name;
        // In an object the step is the latest key, escaped; in an array it is the next index,
        // which is counted up here.
        if (parent.isObject)
            AppendPointerKey(name, parent.key);
        else
            name = "/" + std::to_string(parent.count++);
        return name;
    }
    std::string Pointer() const {
        std::string pointer;
        for (const Frame& frame : m_frames) pointer += frame.name;
        return pointer;
    }
    std::vector<Frame> m_frames;
};
}  // namespace

Json Parse(std::string_view text, Reader& reader) {
    try {
        if (reader.mode != Mode::Content) return Json::parse(text.begin(), text.end());
        // Content is authored by hand: a repeated key is a mistake to name, not a value to drop.
        DuplicateKeys duplicates;
        // The parser keeps its own copy of a callback. Passing a reference makes the keys arrive
        // in this object instead of in that copy.
        Json parsed = Json::parse(text.begin(), text.end(), std::ref(duplicates));
        for (const std::string& pointer : duplicates.found)
            reader.FailAt(pointer, "this key appears twice in one object; keep one of them");
        // Text with repeated keys is valid JSON but still gives a discarded value, as a syntax
        // error does. Callers must test for that before using the result.
        if (!duplicates.found.empty()) return Json(Json::value_t::discarded);
        return parsed;
    } catch (const Json::parse_error& e) {
        int line = 1;
        int column = 1;
        const std::size_t end = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string message = e.what();
        // Cuts the library's prefix, whose line and column are reported separately, and keeps the
        // text after the first colon that follows "parse error". If there is none, the whole
        // message stays.
        const auto at = message.find(": ", message.find("parse error"));
        message = "not JSON: " + (at == std::string::npos ? message : message.substr(at + 2));
        reader.FailParse(line, column, std::move(message));
        return Json(Json::value_t::discarded);
    } catch (const Json::exception& e) {
        // A number too large for any type, found while parsing; the library gives no position.
        std::string message = e.what();
        // Drops the library's bracketed error name. The message may quote the number itself, so it
        // is limited to 120 characters: 117 and three dots.
        const auto start = message.find("] ");
        message = start == std::string::npos ? message : message.substr(start + 2);
        if (message.size() > 120) message = message.substr(0, 117) + "...";
        reader.FailParse(0, 0, "not JSON: " + message);
        return Json(Json::value_t::discarded);
    }
}

// Walks the trees with a stack of its own instead of recursion. Roots and children are pushed in
// reverse, so they are taken off in their original order, parents before children.
void CollectPaths(const std::vector<GameObject*>& roots, ObjectPaths& paths) {
    std::vector<std::pair<const GameObject*, std::string>> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(*it, (*it)->Name());
    while (!stack.empty()) {
        auto [object, path] = std::move(stack.back());
        stack.pop_back();
        const auto& children = object->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(&(*it)->GetGameObject(), path + "/" + (*it)->GetGameObject().Name());
        // The path is moved only now because the loop above still needs it to build those of the
        // children.
        paths.emplace(object, std::move(path));
    }
}

}  // namespace Engine::ContentInternal

namespace Engine {

bool ReadContext::Fail(std::string message) { return m_reader.Fail(std::move(message)); }
bool ReadContext::Expected(const nlohmann::json& got) { return m_reader.FailExpected(m_type.Expected(), got); }
bool ReadContext::IsContent() const { return m_reader.mode == ContentInternal::Mode::Content; }
void ReadContext::AfterReferences(std::function<void()> step) { m_reader.afterReferences.push_back(std::move(step)); }

void ReadContext::AfterReferences(std::function<void(BindContext&)> step) {
    ContentInternal::Reader* reader = &m_reader;
    // The pointer is copied now, since the reader will have moved on by the time the step runs.
    // The plain pointer to the reader is enough because the reader itself owns the list of steps.
    m_reader.afterReferences.push_back([reader, pointer = m_reader.Pointer(), step = std::move(step)] {
        BindContext context(*reader, pointer);
        step(context);
    });
}

bool BindContext::Fail(std::string message) { return m_reader.FailAt(m_pointer, std::move(message)); }

// Starts from the place saved at registration. The relative part is appended unchanged, so member
// names in it must already be escaped.
bool BindContext::FailAt(std::string_view relative, std::string message) {
    std::string pointer = m_pointer;
    if (!relative.empty()) pointer += "/" + std::string(relative);
    return m_reader.FailAt(std::move(pointer), std::move(message));
}

DataAsset* BindContext::LoadAsset(const std::string& path) {
    if (!m_reader.library) {
        Fail("there is no content folder to find asset \"" + path + "\" in");
        return nullptr;
    }
    LoadStatus status;
    DataAsset* asset = m_reader.library->LoadAsset(path, &status);
    // Passes on the asset's own errors only. The caller still gets null and can add an error at
    // the place that named the asset.
    if (!asset) m_reader.Absorb(status.errors);
    return asset;
}

bool ReadContext::FailAt(std::string_view relative, std::string message) {
    // Uses the reader's current place, so it is meant for the time of reading; a step that runs
    // later has BindContext::FailAt.
    std::string pointer = m_reader.Pointer();
    if (!relative.empty()) pointer += "/" + std::string(relative);
    return m_reader.FailAt(std::move(pointer), std::move(message));
}

bool ReadContext::ReadAt(const nlohmann::json& json, std::string_view key, const FieldType& type, void* value,
                         bool push) {
    // The value itself is read again as another type, so its place does not change and nothing is
    // pushed.
    if (!push) return m_reader.ReadValue(type, value, json, {});
    // Splits the key at slashes and pushes each step, which also escapes it. For "1/target" two
    // steps are pushed and steps ends as 1, which is why the loop below pops while i <= steps.
    std::size_t steps = 0;
    for (std::size_t start = 0;; ++steps) {
        const std::size_t slash = key.find('/', start);
        m_reader.PushKey(key.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    const bool ok = m_reader.ReadValue(type, value, json, {});
    for (std::size_t i = 0; i <= steps; ++i) m_reader.Pop();
    return ok;
}

JsonWriter& WriteContext::Out() { return m_writer.Out(); }
void WriteContext::WriteValue(const FieldType& type, const void* value) { m_writer.WriteValue(type, value); }

// The place takes one of three forms: "file#/speed" when there is a pointer, "file:3:14" for a
// syntax error, or the file alone when neither is known.
std::string ContentError::ToString() const {
    std::string text = file;
    if (!pointer.empty())
        text += "#" + pointer;
    else if (line > 0)
        text += ":" + std::to_string(line) + ":" + std::to_string(column);
    return text + ": " + message;
}

std::string LoadStatus::Message() const {
    std::string text;
    for (const ContentError& e : errors) {
        // The line break goes before each error but the first, so the text does not end with one;
        // without errors it is empty.
        if (!text.empty()) text += '\n';
        text += e.ToString();
    }
    return text;
}

}  // namespace Engine
