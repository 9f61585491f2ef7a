/*
 * Reads, writes, copies and rebinds lists of method calls held as JSON. Reading has two stages:
 * ReadCall turns each JSON call into a PendingCall, and a step run after the file's references are
 * resolved finds the method on the target, converts the argument and builds the callback. The step
 * shares ownership of the pending calls, because the reader fills in their references between the
 * two stages. Writing starts from the bound target, and Remap rebuilds callbacks for a duplicated
 * object tree. BindCall makes such a call from code and throws where content would report an
 * error.
 */
#include "engine/content/EventListField.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/content/TypeRegistry.h"
#include "engine/content/internal/ArgumentKinds.h"

namespace Engine::Internal {
namespace {

using Json = nlohmann::json;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Escapes a member name as one JSON pointer step, because FailAt appends the text it is given
// unchanged. A member named "a/b~c" becomes "a~1b~0c"; without this its slash would read as the
// start of another step.
std::string PointerKey(std::string_view key) {
    std::string escaped;
    for (char c : key) escaped += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return escaped;
}

// An object is called a reference here, since ReadCall takes an object given as an argument for a
// reference.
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
            return "a reference";
        default:
            return "a number";
    }
}

// Every method the class of `info` and its bases register, sorted, for "it has: ...".
void CollectMethods(const TypeInfo& info, std::vector<std::string>& names) {
    // A method registered by both the class and a base is listed once, hence the search before
    // each push.
    for (const MethodInfo& method : info.Methods())
        if (std::find(names.begin(), names.end(), method.Name()) == names.end()) names.push_back(method.Name());
    // Bases are found by scanning the whole registry for types that this one derives from. The
    // result serves the wording of an error message, not the method lookup.
    for (const TypeInfo* other : TypeRegistry::All())
        if (other != &info && info.DerivesFrom(other->Type())) {
            for (const MethodInfo& method : other->Methods())
                if (std::find(names.begin(), names.end(), method.Name()) == names.end())
                    names.push_back(method.Name());
        }
    std::sort(names.begin(), names.end());
}

// The registered method `name` of `target`'s class; null with the reason otherwise.
const MethodInfo* FindMethodOn(const Object& target, const std::string& name, std::string& whyNot) {
    // typeid on a reference gives the object's dynamic class, so a target held as Object is looked
    // up as what it really is.
    const TypeInfo* info = TypeRegistry::Find(typeid(target));
    const std::string className = TypeRegistry::NameOf(typeid(target));
    if (!info) {
        whyNot = className + " is not registered: it has no methods to call";
        return nullptr;
    }
    if (const MethodInfo* method = info->FindMethod(name)) return method;
    // Names are gathered once the lookup has failed. For a class Door with Open and Close, asking
    // for "Opn" gives: Door has no method "Opn" (it has: Close, Open).
    std::vector<std::string> names;
    CollectMethods(*info, names);
    whyNot = className + " has no method " + Quoted(name);
    if (names.empty()) {
        whyNot += " (it has none)";
    } else {
        whyNot += " (it has: ";
        for (std::size_t i = 0; i < names.size(); ++i) whyNot += (i ? ", " : "") + names[i];
        whyNot += ")";
    }
    return nullptr;
}

// The callback keeps its own copies of the target reference and the argument, so a later change to
// a PersistentCall does not reach it and the callback has to be built again. The method is held by
// pointer, so its registry entry must outlive the callback.
Callback<void()> MakeInvoke(Ref<Object> target, const MethodInfo* method, PersistentArgument argument) {
    // A target destroyed since the list was bound is skipped, as an empty one is.
    return Callback<void()>([target, method, argument = std::move(argument)] {
        if (Object* object = target.Get()) method->Invoke(*object, argument);
    });
}

// A call as read, until the file's references are resolved.
struct PendingCall {
    bool valid = false;  // the call itself was readable
    bool hasTarget = false;
    // ReadTarget fills one of these two, by whether "$component" is given. The reader keeps their
    // addresses until it resolves references, so a PendingCall must not move before then.
    Ref<GameObject> object;
    Ref<Component> component;
    std::string targetPath;
    std::string componentType;
    std::string method;
    bool hasArgument = false;
    bool argumentIsReference = false;
    Json argument;  // when it is not a reference
    Ref<GameObject> argumentObject;
    Ref<Component> argumentComponent;
};

// Reads a reference to an object of the file, or to its component when `"$component"` is given.
bool ReadTarget(const Json& json, const std::string& key, Ref<GameObject>& object, Ref<Component>& component,
                ReadContext& context) {
    if (json.is_object() && json.contains("$component")) return context.Read(json, key, component);
    return context.Read(json, key, object);
}

// Goes on after a mistake, so that one pass reports the unknown members, the target, the method
// and the argument together. Whether the method exists and takes this argument has to wait until
// the target is resolved.
bool ReadCall(const Json& json, std::size_t index, PendingCall& call, ReadContext& context) {
    const std::string at = std::to_string(index);
    if (!json.is_object())
        return context.FailAt(at, "expected a call {\"target\", \"method\", \"argument\"}, got " +
                                      std::string(Describe(json)));
    bool ok = true;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "target" && it.key() != "method" && it.key() != "argument")
            ok = context.FailAt(at + "/" + PointerKey(it.key()),
                                "a call has no member " + Quoted(it.key()) + " (it takes target, method and argument)");
    const auto target = json.find("target");
    if (target == json.end()) {
        ok = context.FailAt(at, "a call needs \"target\" (null for none)");
    } else if (!target->is_null()) {
        // Set for anything but null, even a malformed target. ReadTarget then reports the mistake,
        // and the call is not taken for one that has no target on purpose.
        call.hasTarget = true;
        if (target->is_object()) {
            if (const auto ref = target->find("$ref"); ref != target->end() && ref->is_string())
                call.targetPath = ref->get<std::string>();
            if (const auto type = target->find("$component"); type != target->end() && type->is_string())
                call.componentType = type->get<std::string>();
        }
        // The read stands before "&& ok" so that it runs even after an earlier failure; the other
        // way round its errors would be lost.
        ok = ReadTarget(*target, at + "/target", call.object, call.component, context) && ok;
    }
    const auto method = json.find("method");
    if (method == json.end() || !method->is_string() || method->get_ref<const std::string&>().empty())
        ok = context.FailAt(method == json.end() ? at : at + "/method", "expected \"method\", the name of a method") &&
             ok;
    else
        call.method = method->get<std::string>();
    if (const auto argument = json.find("argument"); argument != json.end()) {
        call.hasArgument = true;
        if (argument->is_object()) {
            // An object is read as a reference and resolved later. A plain value stays JSON until
            // the parameter type of the method is known.
            call.argumentIsReference = true;
            ok = ReadTarget(*argument, at + "/argument", call.argumentObject, call.argumentComponent, context) && ok;
        } else if (argument->is_array()) {
            ok = context.FailAt(at + "/argument", "expected a boolean, a number, a string, a reference or null, got an array") && ok;
        } else {
            call.argument = *argument;
        }
    }
    call.valid = ok;
    return ok;
}

// The argument of `call` as `method` takes it; false with the reason otherwise.
bool ConvertArgument(const PendingCall& call, const MethodInfo& method, PersistentArgument& out, BindContext& bind,
                     std::string& whyNot) {
    // False with an empty whyNot means that the reference had already failed and been reported;
    // the caller relies on this to avoid a second report. An argument must be present exactly when
    // the method takes one, and an explicit null counts as present.
    const ArgumentKind kind = method.Argument();
    const std::string takes = method.Name() + " takes " + std::string(KindName(kind));
    if (kind == ArgumentKind::None) {
        if (!call.hasArgument) return true;
        whyNot = takes;
        return false;
    }
    if (!call.hasArgument) {
        whyNot = takes + ": \"argument\" is missing";
        return false;
    }
    const Json& json = call.argument;
    const std::string got =
        ", got " + std::string(call.argumentIsReference ? std::string_view("a reference") : Describe(json));
    switch (kind) {
        case ArgumentKind::Bool:
            if (call.argumentIsReference || !json.is_boolean()) break;
            out = json.get<bool>();
            return true;
        case ArgumentKind::Int:
            if (call.argumentIsReference || !(json.is_number_integer() || json.is_number_unsigned())) break;
            // Unsigned numbers are compared as 64-bit unsigned, since one above the signed range
            // would wrap if read as signed. 3000000000 is more than 2147483647, so it is refused
            // instead of being cut to 32 bits.
            if (json.is_number_unsigned() ? json.get<std::uint64_t>() > std::numeric_limits<int>::max()
                                          : json.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                                json.get<std::int64_t>() > std::numeric_limits<int>::max()) {
                whyNot = takes + ", a 32-bit integer, got " + json.dump();
                return false;
            }
            out = static_cast<int>(json.get<std::int64_t>());
            return true;
        case ArgumentKind::Float: {
            if (call.argumentIsReference || !json.is_number()) break;
            const double d = json.get<double>();
            // Whole numbers pass too, so 5 becomes 5.0f. The range is tested before the cast: 1e39
            // is a valid double but lies above FLT_MAX, about 3.4e38.
            if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
                whyNot = takes + " within the range of a 32-bit float, got " + json.dump();
                return false;
            }
            out = static_cast<float>(d);
            return true;
        }
        case ArgumentKind::String:
            if (call.argumentIsReference || !json.is_string()) break;
            out = json.get<std::string>();
            return true;
        case ArgumentKind::Object: {
            const TypeInfo* wanted = method.ObjectType() ? TypeRegistry::Find(*method.ObjectType()) : nullptr;
            const std::string what =
                method.ObjectType() ? TypeRegistry::NameOf(*method.ObjectType()) : std::string("object");
            Ref<Object> argument;
            if (call.argumentIsReference) {
                if (Component* component = call.argumentComponent.Get()) {
                    argument = Ref<Object>(component);
                } else if (GameObject* object = call.argumentObject.Get()) {
                    argument = Ref<Object>(object);
                    if (!method.Accepts(argument))  // the method's class picks the component
                        for (const auto& c : object->Components())
                            if (method.Accepts(Ref<Object>(c.get()))) {
                                argument = Ref<Object>(c.get());
                                break;
                            }
                } else {
                    return false;  // the reference itself failed and was reported
                }
            } else if (json.is_string()) {
                // A string names an asset. When the method wants a registered class of another
                // category nothing is loaded, and the mismatch is reported at the end. Without a
                // registered class the load is tried and Accepts decides.
                if (wanted && wanted->Category() != TypeCategory::DataAsset) break;
                DataAsset* asset = bind.LoadAsset(json.get<std::string>());
                if (!asset) {
                    whyNot = "asset " + Quoted(json.get<std::string>()) + " could not be loaded";
                    return false;
                }
                argument = Ref<Object>(asset);
            } else if (!json.is_null()) {
                break;
            }
            // Null arrives here as an empty reference, so whether it is allowed is also up to
            // Accepts.
            if (!method.Accepts(argument)) {
                whyNot = method.Name() + " takes a " + what + got;
                return false;
            }
            out = argument;
            return true;
        }
        case ArgumentKind::None:
            break;
    }
    whyNot = takes + got;
    return false;
}

// With no target there is no parameter type to convert to, so the JSON's own type decides: true
// stays a boolean and "x" a string. A missing argument gives the empty variant, while null gives
// an empty reference; Write tells the two apart.
PersistentArgument UnboundArgument(const PendingCall& call) {
    if (!call.hasArgument) return {};
    if (call.argumentIsReference) {
        if (Component* c = call.argumentComponent.Get()) return Ref<Object>(c);
        return Ref<Object>(call.argumentObject.Get());
    }
    const Json& json = call.argument;
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number_integer() || json.is_number_unsigned()) return static_cast<int>(json.get<std::int64_t>());
    if (json.is_number()) return json.get<float>();
    if (json.is_string()) return json.get<std::string>();
    return Ref<Object>();
}

// A dynamic_cast of null yields null, so an empty target falls through the three tests and is
// written as null.
void WriteObject(Object* target, WriteContext& context) {
    if (auto* object = dynamic_cast<GameObject*>(target)) return context.Write(Ref<GameObject>(object));
    if (auto* component = dynamic_cast<Component*>(target)) return context.Write(Ref<Component>(component));
    if (auto* asset = dynamic_cast<DataAsset*>(target)) return context.Write(Ref<DataAsset>(asset));
    context.Out().Null();
}

}  // namespace

EventListFieldBase::EventListFieldBase(std::size_t size, const std::type_info& type)
    : CustomFieldType("an array of calls [{\"target\", \"method\", \"argument\"}]", size, type) {}

// The list is not changed here but in the registered step, so value must keep its address until
// then. A true result says that the calls were readable, not that they could be bound.
bool EventListFieldBase::Read(const Json& json, void* value, ReadContext& context) const {
    if (!json.is_array()) return context.Expected(json);
    // Sized once and not grown afterwards, because the reader holds addresses of the references
    // inside the elements.
    auto pending = std::make_shared<std::vector<PendingCall>>(json.size());
    bool ok = true;
    for (std::size_t i = 0; i < json.size(); ++i) ok = ReadCall(json[i], i, (*pending)[i], context) && ok;
    // Registered even when a call was unreadable: the file's pending references point into the
    // calls, which must live until they are resolved.
    context.AfterReferences([this, value, pending, ok](BindContext& bind) {
        // With an unreadable call the list keeps what it held. Its errors have been reported
        // already.
        if (!ok) return;
        std::vector<PersistentCall> calls;
        calls.reserve(pending->size());
        for (std::size_t i = 0; i < pending->size(); ++i) {
            const PendingCall& p = (*pending)[i];
            const std::string at = std::to_string(i);
            PersistentCall call;
            call.target = p.targetPath;
            call.componentType = p.componentType;
            call.method = p.method;
            if (!p.hasTarget) {
                // The call is kept without a bound target or a callback, so that it survives being
                // written again.
                call.argument = UnboundArgument(p);
                calls.push_back(std::move(call));
                continue;
            }
            Object* target = p.component.Get() ? static_cast<Object*>(p.component.Get()) : p.object.Get();
            if (!target) continue;  // its reference failed and was reported
            std::string why;
            const MethodInfo* method = FindMethodOn(*target, p.method, why);
            if (!method) {
                // A call that cannot be bound is left out and the loop goes on, so one load
                // reports the mistakes of the later calls as well.
                bind.FailAt(at + "/method", why);
                continue;
            }
            if (!ConvertArgument(p, *method, call.argument, bind, why)) {
                // A missing argument is reported at the call, such as "1", and a wrong one at
                // "1/argument".
                if (!why.empty()) bind.FailAt(p.hasArgument ? at + "/argument" : at, why);
                continue;
            }
            call.bound = Ref<Object>(target);
            call.invoke = MakeInvoke(call.bound, method, call.argument);
            calls.push_back(std::move(call));
        }
        SetCalls(value, std::move(calls));
    });
    return ok;
}

void EventListFieldBase::Write(const void* value, WriteContext& context) const {
    JsonWriter& out = context.Out();
    out.BeginArray();
    for (const PersistentCall& call : Calls(value)) {
        out.BeginObject();
        out.Key("target");
        // The reference is derived from the bound object, not from the path that was read, so it
        // follows the object's present place. A target that is gone is written as null.
        WriteObject(call.bound.Get(), context);
        out.Key("method");
        out.String(call.method);
        // Index 0 is the variant's empty state, for a call without an argument; the member is then
        // left out, as reading requires for such a method.
        if (call.argument.index() != 0) {
            out.Key("argument");
            std::visit(
                [&](const auto& a) {
                    using A = std::decay_t<decltype(a)>;
                    if constexpr (std::is_same_v<A, bool>)
                        out.Bool(a);
                    else if constexpr (std::is_same_v<A, int>)
                        out.Int(a);
                    else if constexpr (std::is_same_v<A, float>)
                        out.Float(a);
                    else if constexpr (std::is_same_v<A, std::string>)
                        out.String(a);
                    else if constexpr (std::is_same_v<A, Ref<Object>>)
                        WriteObject(a.Get(), context);
                },
                call.argument);
        }
        out.EndObject();
    }
    out.EndArray();
}

void EventListFieldBase::Copy(const void* from, void* to) const { CopyList(from, to); }

// Works on a copy of the calls and sets the list once at the end, and only if a target or an
// argument has changed.
void EventListFieldBase::Remap(void* value, const CloneMap& map) const {
    const std::vector<PersistentCall>& calls = Calls(value);
    bool changed = false;
    std::vector<PersistentCall> remapped = calls;
    for (PersistentCall& call : remapped) {
        const Ref<Object> target = map.Remap(call.bound);
        // A changed argument alone also counts, since the callback holds the old one by value.
        bool moved = !(target == call.bound);
        if (auto* argument = std::get_if<Ref<Object>>(&call.argument)) {
            const Ref<Object> copy = map.Remap(*argument);
            moved = moved || !(copy == *argument);
            *argument = copy;
        }
        if (!moved) continue;
        changed = true;
        call.bound = target;
        std::string why;
        Object* object = target.Get();
        // The method is looked up again because a PersistentCall does not store it. The argument
        // was replaced above, before the new callback copies it.
        const MethodInfo* method = object ? FindMethodOn(*object, call.method, why) : nullptr;
        call.invoke = method ? MakeInvoke(target, method, call.argument) : Callback<void()>();
    }
    if (changed) SetCalls(value, std::move(remapped));
}

}  // namespace Engine::Internal

namespace Engine {

// The checks come before the call is built, so a failure throws without a half-made call. The
// argument must already have the parameter's type as Accepts sees it; the JSON conversions of
// ConvertArgument do not apply.
PersistentCall BindCall(Object& target, const std::string& method, PersistentArgument argument) {
    std::string why;
    const MethodInfo* info = Internal::FindMethodOn(target, method, why);
    if (!info) throw std::invalid_argument(why);
    if (!info->Accepts(argument))
        throw std::invalid_argument(method + " takes " + std::string(Internal::KindName(info->Argument())));
    PersistentCall call;
    call.method = method;
    call.argument = std::move(argument);
    call.bound = Ref<Object>(&target);
    if (dynamic_cast<Component*>(&target)) call.componentType = TypeRegistry::NameOf(typeid(target));
    // Needs bound and argument to be set first, as the callback copies both.
    call.invoke = Internal::MakeInvoke(call.bound, info, call.argument);
    return call;
}

}  // namespace Engine
