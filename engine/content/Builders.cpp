/*
 * Turns parsed JSON into live game objects for scenes and templates. ObjectBuilder keeps a stack
 * of pending JSON objects: Queue and QueueAll fill it, Step builds items and pushes their
 * children, and Finish resolves references by path and validates components once everything
 * exists. Most mistakes are recorded in the shared Reader without stopping the build, and a
 * recorded error makes Finish return false. SceneBuilder runs this in stages (parse, build,
 * finish) that can be spread over several Step calls, and unloads its half-made scene on failure.
 * The stack holds pointers into the JSON, which must outlive it.
 */
#include "engine/content/internal/Builders.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "engine/content/internal/Places.h"
#include "engine/core/Transform.h"

namespace Engine::ContentInternal {
namespace {

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Far deeper than any level needs; the engine walks hierarchies recursively.
constexpr int kMaxObjectDepth = 256;

// Three names become "position, rotation and scale": the last name is preceded by " and ", the
// others by a comma, and a single name gets no separator.
std::string JoinNames(std::initializer_list<std::string_view> names) {
    std::string text;
    std::size_t i = 0;
    for (std::string_view n : names) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += n;
        ++i;
    }
    return text;
}

// A component of `object` whose class is `info` or derives from it.
Component* FindComponent(const GameObject& object, const TypeInfo& info) {
    // Components are tried in the object's own order and the first match wins, so the name of a
    // base class picks the earliest component derived from it. A component whose class is not
    // registered can only match by its exact type.
    for (const auto& c : object.Components()) {
        const Component& candidate = *c;
        if (typeid(candidate) == info.Type()) return c.get();
        if (const TypeInfo* own = TypeRegistry::Find(typeid(candidate)); own && own->DerivesFrom(info.Type()))
            return c.get();
    }
    return nullptr;
}

// Turns the value of "$type" or "component" into a registered component class. Null means that the
// error is already recorded at the reader's current pointer, so callers push the key first and add
// no message of their own.
const TypeInfo* FindComponentType(Reader& reader, const Json& name) {
    if (!name.is_string()) {
        reader.FailExpected("a component class name", name);
        return nullptr;
    }
    std::string why;
    const std::string& text = name.get_ref<const std::string&>();
    const TypeInfo* info = TypeRegistry::FindByName(text, &why);
    if (!info)
        why = why.empty() ? "unknown type " + Quoted(text) : why;
    else if (info->Category() != TypeCategory::Component)
        why = text + " is not a component type";
    if (!why.empty()) {
        reader.Fail(why);
        return nullptr;
    }
    return info;
}

}  // namespace

// Needs a JSON object, because key() throws for the elements of an array; callers test the kind
// first. The loop goes on after an unknown member, so each one gets an error at its own pointer. A
// misspelt "postion" in a transform gives: unknown member "postion" (a transform takes position,
// rotation and scale).
bool CheckMembers(Reader& reader, const Json& json, std::initializer_list<std::string_view> allowed,
                  std::string_view what) {
    bool ok = true;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end()) continue;
        reader.PushKey(it.key());
        reader.Fail("unknown member " + Quoted(it.key()) + " (" + std::string(what) + " takes " + JoinNames(allowed) +
                    ")");
        reader.Pop();
        ok = false;
    }
    return ok;
}

// Gives the number of entries that Step will have to work through, for the progress figure.
// Entries that are not objects count too, since Step spends one unit on each of them as well, and
// a template instance counts as one whatever its template holds. Two roots, one of them with three
// children, give 5. An explicit stack replaces recursion because the nesting depth has not been
// checked yet.
std::size_t CountObjects(const Json& objects) {
    std::size_t count = 0;
    std::vector<const Json*> stack{&objects};
    while (!stack.empty()) {
        const Json* list = stack.back();
        stack.pop_back();
        if (!list->is_array()) continue;
        for (const Json& object : *list) {
            ++count;
            if (object.is_object())
                if (auto children = object.find("children"); children != object.end()) stack.push_back(&*children);
        }
    }
    return count;
}

// Returns an empty string for an acceptable path, otherwise the message to report. The test looks
// at the text only: links on disk are followed and checked when ContentLibrary::ReadFile opens the
// file. Backslashes and colons are refused up front because the split at '/' below would not see
// separators or drive names written with them.
std::string CheckAssetPath(std::string_view path) {
    const std::string quoted = Quoted(path);
    if (path.empty()) return "an asset path cannot be empty";
    if (path.front() == '/' || path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos)
        return "asset path " + quoted + " must be relative to the content folder, with '/' between folders";
    std::size_t start = 0;
    // The bound is inclusive so that the empty segment after a trailing slash is seen: "levels/"
    // has size 7, the second pass starts at 7, finds nothing and refuses the path.
    // "levels/yard.json" yields "levels" and "yard.json", after which start is 17, past the size
    // of 16.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return "asset path " + quoted + " must name a file inside the content folder";
        start = end + 1;
    }
    return {};
}

// ---- ObjectBuilder ------------------------------------------------------------------------------

void ObjectBuilder::Queue(const Json& object, std::string pointer) {
    // Queues a root: no parent, depth 0. Only the address of the JSON object is kept.
    m_stack.push_back({&object, {}, false, std::move(pointer), 0});
}

// Pushes from the back, so that the first element ends on top of the stack and is built first.
void ObjectBuilder::QueueAll(const Json& objects, const std::string& pointer) {
    for (std::size_t i = objects.size(); i-- > 0;) Queue(objects[i], pointer + "/" + std::to_string(i));
}

// Returns true once nothing is pending, even if the budget ran out on the last item. `built` is
// added to, not set, so a caller can pass a running total. One unit pays for one JSON entry, so a
// template instance costs one unit however large the template is.
bool ObjectBuilder::Step(std::size_t budget, std::size_t& built) {
    while (budget > 0 && !m_stack.empty()) {
        // Moved out before Build runs: Build pushes children onto the same vector, which may
        // reallocate and would leave a reference into it dangling.
        const Work work = std::move(m_stack.back());
        m_stack.pop_back();
        Build(work);
        --budget;
        ++built;
    }
    return m_stack.empty();
}

// Builds one entry and queues its children. An entry that cannot be built is dropped together with
// its children, and Step counts it as done all the same.
void ObjectBuilder::Build(const Work& work) {
    m_reader.SetPointer(work.pointer);
    Transform* parent = nullptr;
    // A root passes with a null parent. A child whose parent has gone is refused instead of
    // quietly becoming a root; that can happen because other code may run between two Step calls,
    // which is why the stack holds a Ref and not a pointer.
    if (work.hasParent && !(parent = work.parent.Get())) {
        m_reader.Fail("its parent was destroyed while the file was loading");
        return;
    }
    const Json& json = *work.json;
    if (!json.is_object()) {
        m_reader.FailExpected("an object", json);
        return;
    }
    GameObject* object = json.contains("$template") ? BuildInstance(json, parent) : BuildPlain(json, parent);
    if (!object) return;
    const auto children = json.find("children");
    if (children == json.end()) return;
    if (!children->is_array()) {
        m_reader.PushKey("children");
        m_reader.FailExpected("an array", *children);
        m_reader.Pop();
        return;
    }
    // Roots have depth 0, so objects at depth 256 are the last to be built: there 256 + 1 exceeds
    // the limit and a filled "children" fails, while an empty array still passes.
    if (work.depth + 1 > kMaxObjectDepth && !children->empty()) {
        m_reader.PushKey("children");
        m_reader.Fail("objects are nested more than " + std::to_string(kMaxObjectDepth) + " deep");
        m_reader.Pop();
        return;
    }
    // Pushed in reverse, the children come off the stack in file order, and ahead of the siblings
    // that follow this object. The whole tree is therefore built depth first.
    Ref<Transform> here(&object->GetTransform());
    for (std::size_t i = children->size(); i-- > 0;)
        m_stack.push_back(
            {&(*children)[i], here, true, work.pointer + "/children/" + std::to_string(i), work.depth + 1});
}

// Only parentless objects enter m_roots, the list that Finish, DestroyAll and FirstRoot start
// from. onRoot runs before any component has been read, so a field that refers back to the
// template being loaded can already find its root.
GameObject& ObjectBuilder::Create(const std::string& name, Transform* parent) {
    GameObject& object = parent ? m_world.CreateObject(name, parent) : m_world.CreateObjectInScene(name, m_scene);
    if (!parent) {
        m_roots.emplace_back(&object);
        if (onRoot) onRoot(object);
    }
    // The pointer is stored because the reader has long moved on when Finish validates this object
    // and may need to report an error at it.
    m_created.emplace_back(&object, m_reader.Pointer());
    return object;
}

// The object has to exist before its properties and components are read, since they are written
// straight into it. A faulty name is reported and the default name used, so that mistakes further
// down in the same object come to light as well.
GameObject* ObjectBuilder::BuildPlain(const Json& json, Transform* parent) {
    CheckMembers(m_reader, json, {"name", "tag", "layer", "active", "transform", "components", "children"},
                 "an object");
    std::string name = "GameObject";
    if (const auto it = json.find("name"); it != json.end()) {
        if (it->is_string()) {
            name = it->get<std::string>();
        } else {
            m_reader.PushKey("name");
            m_reader.FailExpected("a string", *it);
            m_reader.Pop();
        }
    }
    GameObject& object = Create(name, parent);
    ApplyProperties(object, json);
    if (const auto it = json.find("components"); it != json.end()) {
        m_reader.PushKey("components");
        AddComponents(object, *it);
        m_reader.Pop();
    }
    return &object;
}

// Clones the template, then changes the copy in a fixed order: name, properties, added components,
// overrides. An override can therefore reach a component that the instance itself adds, but not
// the objects in the instance's own "children", which Build queues only after this returns. Null
// means that there was no usable template and nothing was made.
GameObject* ObjectBuilder::BuildInstance(const Json& json, Transform* parent) {
    CheckMembers(m_reader, json,
                 {"$template", "name", "tag", "layer", "active", "transform", "components", "children", "overrides"},
                 "a template instance");
    const Json& path = json["$template"];
    m_reader.PushKey("$template");
    if (!path.is_string()) {
        m_reader.FailExpected("an asset path", path);
        m_reader.Pop();
        return nullptr;
    }
    LoadStatus status;
    GameObject* source =
        LibraryAccess::LoadTemplateToInstantiate(m_library, path.get_ref<const std::string&>(), &status);
    if (!source) {
        // The template's own errors are taken over first; the one added after them, at
        // "$template", shows which instance asked for it.
        m_reader.Absorb(status.errors);
        m_reader.Fail("template " + Quoted(path.get_ref<const std::string&>()) + " could not be loaded");
        m_reader.Pop();
        return nullptr;
    }
    m_reader.Pop();
    GameObject& copy = CloneTemplate(*source, parent);
    if (const auto it = json.find("name"); it != json.end()) {
        if (it->is_string()) {
            copy.SetName(it->get<std::string>());
        } else {
            m_reader.PushKey("name");
            m_reader.FailExpected("a string", *it);
            m_reader.Pop();
        }
    }
    ApplyProperties(copy, json);
    if (const auto it = json.find("components"); it != json.end()) {
        m_reader.PushKey("components");
        AddComponents(copy, *it);
        m_reader.Pop();
    }
    if (const auto it = json.find("overrides"); it != json.end()) {
        m_reader.PushKey("overrides");
        ApplyOverrides(copy, *it);
        m_reader.Pop();
    }
    return &copy;
}

// Applies only the keys that are present, so an instance or an override keeps the template's
// values for the rest. "name" is left to the callers, because BuildPlain needs it before there is
// an object.
void ObjectBuilder::ApplyProperties(GameObject& object, const Json& json) {
    if (const auto it = json.find("tag"); it != json.end()) {
        m_reader.PushKey("tag");
        if (it->is_string())
            object.SetTag(it->get<std::string>());
        else
            m_reader.FailExpected("a string", *it);
        m_reader.Pop();
    }
    if (const auto it = json.find("layer"); it != json.end()) {
        m_reader.PushKey("layer");
        std::int64_t layer = -1;  // numbers past 2^63 must not wrap into range
        // Unsigned is tested first because is_number_integer is true for unsigned numbers as well.
        // 4294967301 is above 31 and becomes -1, where narrowing to int could have given 5. A
        // value of -3 takes the second branch and fails the range test, and 2.0 matches neither
        // branch and stays -1.
        if (it->is_number_unsigned())
            layer = it->get<std::uint64_t>() <= 31 ? static_cast<std::int64_t>(it->get<std::uint64_t>()) : -1;
        else if (it->is_number_integer())
            layer = it->get<std::int64_t>();
        if (layer >= 0 && layer <= 31)
            object.SetLayer(static_cast<int>(layer));
        else
            m_reader.Fail("expected a layer, an integer in [0, 31], got " +
                          (it->is_number() ? it->dump() : std::string(Describe(*it))));
        m_reader.Pop();
    }
    if (const auto it = json.find("active"); it != json.end()) {
        m_reader.PushKey("active");
        if (it->is_boolean())
            object.SetActive(it->get<bool>());
        else
            m_reader.FailExpected("a boolean", *it);
        m_reader.Pop();
    }
    if (const auto it = json.find("transform"); it != json.end()) {
        m_reader.PushKey("transform");
        ReadTransform(object.GetTransform(), *it);
        m_reader.Pop();
    }
}

void ObjectBuilder::ReadTransform(Transform& transform, const Json& json) {
    if (!json.is_object()) {
        m_reader.FailExpected("an object", json);
        return;
    }
    CheckMembers(m_reader, json, {"position", "rotation", "scale"}, "a transform");
    // The type of `value` selects how the JSON is read. False means either that the key is missing
    // or that its value is wrong; only the second case records an error.
    auto read = [this, &json](const char* key, auto& value) {
        const auto it = json.find(key);
        if (it == json.end()) return false;
        m_reader.PushKey(key);
        const bool ok =
            m_reader.ReadValue(FieldTypeFor<std::remove_reference_t<decltype(value)>>::Get(), &value, *it, {});
        m_reader.Pop();
        return ok;
    };
    // The current values serve as targets for the reads and are written back one by one, only
    // after a successful read. A bad rotation thus leaves the old rotation in place and does not
    // keep a good position from being set.
    Vector3 position = transform.LocalPosition();
    Quaternion rotation = transform.LocalRotation();
    Vector3 scale = transform.LocalScale();
    if (read("position", position)) {
        transform.SetLocalPosition(position);
        // Kept for Finish, which refuses a position on an object that one of its components
        // places. This cannot be decided here, since "components" is read after "transform".
        m_positioned.push_back(&transform.GetGameObject());
    }
    if (read("rotation", rotation)) transform.SetLocalRotation(rotation);
    if (read("scale", scale)) transform.SetLocalScale(scale);
}

// A faulty entry is reported at its index and skipped, and the remaining entries are still added.
void ObjectBuilder::AddComponents(GameObject& object, const Json& components) {
    if (!components.is_array()) {
        m_reader.FailExpected("an array", components);
        return;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        const Json& json = components[i];
        m_reader.PushIndex(i);
        const auto type = json.is_object() ? json.find("$type") : json.end();
        if (!json.is_object()) {
            m_reader.FailExpected("a component, an object with \"$type\"", json);
        } else if (type == json.end()) {
            m_reader.Fail("expected \"$type\", the class of this component");
        } else {
            m_reader.PushKey("$type");
            const TypeInfo* info = FindComponentType(m_reader, *type);
            // The transform comes with the object. Both refusals reset `info`, which is what keeps
            // the code below from creating anything.
            if (info && info->Type() == typeid(Transform)) {
                m_reader.Fail("the transform is set by the object's \"transform\", not as a component");
                info = nullptr;
            } else if (info && !info->CanCreate()) {
                m_reader.Fail(info->Name() + " cannot be created: it is abstract");
                info = nullptr;
            }
            m_reader.Pop();
            if (info) {
                // Attached first and filled in afterwards, so setters called while the fields are
                // read run on a component that already belongs to its object.
                Component& component = object.AddComponent(info->CreateComponent());
                if (const auto enabled = json.find("$enabled"); enabled != json.end()) {
                    m_reader.PushKey("$enabled");
                    auto* behaviour = dynamic_cast<Behaviour*>(&component);
                    if (!enabled->is_boolean())
                        m_reader.FailExpected("a boolean", *enabled);
                    else if (!behaviour)
                        m_reader.Fail(info->Name() + " is not a behaviour: it cannot be disabled");
                    else
                        behaviour->SetEnabled(enabled->get<bool>());
                    m_reader.Pop();
                }
                // Tells the reader whose fields follow. It is cleared after the read so that this
                // component is not taken for the owner of whatever is read next.
                m_reader.owner = &component;
                // dynamic_cast to void* gives the address of the complete object. Field access
                // casts that address back to the registered class, and the Component base need not
                // lie at the start of it. "$type" and "$enabled" were dealt with above and are
                // named here so that they are not treated as fields.
                m_reader.ReadFields({info, nullptr}, dynamic_cast<void*>(&component), json, info->Name(),
                                    {"$type", "$enabled"});
                m_reader.owner = nullptr;
            }
        }
        m_reader.Pop();
    }
}

// Each entry changes either the fields of one component or the properties of an object, depending
// on whether it has "component". A missing or empty "object" means the root of the instance.
// Entries apply in file order, so the later of two that set the same field wins.
void ObjectBuilder::ApplyOverrides(GameObject& root, const Json& overrides) {
    if (!overrides.is_array()) {
        m_reader.FailExpected("an array", overrides);
        return;
    }
    for (std::size_t i = 0; i < overrides.size(); ++i) {
        const Json& json = overrides[i];
        m_reader.PushIndex(i);
        GameObject* target = &root;
        if (!json.is_object()) {
            m_reader.FailExpected("an object", json);
            target = nullptr;
        } else if (const auto path = json.find("object"); path != json.end()) {
            m_reader.PushKey("object");
            if (!path->is_string()) {
                m_reader.FailExpected("a path inside the template", *path);
                target = nullptr;
            } else if (!path->get_ref<const std::string&>().empty()) {
                Transform* found = root.GetTransform().Find(path->get_ref<const std::string&>());
                target = found ? &found->GetGameObject() : nullptr;
                if (!target) m_reader.Fail("the template has no object " + Quoted(path->get_ref<const std::string&>()));
            }
            m_reader.Pop();
        }
        if (target) {
            if (const auto type = json.find("component"); type != json.end()) {
                CheckMembers(m_reader, json, {"object", "component", "fields"}, "an override of a component");
                m_reader.PushKey("component");
                const TypeInfo* info = FindComponentType(m_reader, *type);
                Component* component = info ? FindComponent(*target, *info) : nullptr;
                if (info && !component) m_reader.Fail("object " + Quoted(target->Name()) + " has no " + info->Name());
                m_reader.Pop();
                // An entry that names a component but has no "fields" is accepted and changes
                // nothing.
                const auto fields = json.find("fields");
                if (component && fields != json.end()) {
                    m_reader.PushKey("fields");
                    m_reader.owner = component;
                    // The field list comes from the component's actual class, not from the class
                    // named in the file: an override that names a base class can set the fields of
                    // the derived class that was found.
                    m_reader.ReadFields({TypeRegistry::Find(typeid(*component)), nullptr},
                                        dynamic_cast<void*>(component), *fields, info->Name());
                    m_reader.owner = nullptr;
                    m_reader.Pop();
                }
            } else {
                CheckMembers(m_reader, json, {"object", "name", "tag", "layer", "active", "transform"},
                             "an override of an object");
                if (const auto name = json.find("name"); name != json.end()) {
                    m_reader.PushKey("name");
                    if (name->is_string())
                        target->SetName(name->get<std::string>());
                    else
                        m_reader.FailExpected("a string", *name);
                    m_reader.Pop();
                }
                ApplyProperties(*target, json);
            }
        }
        m_reader.Pop();
    }
}

// Works in two passes. The first makes the objects and components and notes each pair of original
// and copy in `map`; the second lets the copies swap their references for the mapped ones. A
// single pass would miss references to objects not copied yet. The original is only read, so it
// can be cloned again.
GameObject& ObjectBuilder::CloneTemplate(const GameObject& original, Transform* parent) {
    struct Item {
        const GameObject* from;
        Transform* parent;
    };
    CloneMap map;
    std::vector<GameObject*> made;
    std::vector<Item> stack{{&original, parent}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        const GameObject& from = *item.from;
        GameObject& copy = item.parent ? m_world.CreateObject(from.Name(), item.parent)
                                       : m_world.CreateObjectInScene(from.Name(), m_scene);
        copy.SetTag(from.Tag());
        copy.SetLayer(from.Layer());
        if (!from.ActiveSelf()) copy.SetActive(false);
        const Transform& t = from.GetTransform();
        copy.GetTransform().SetLocalPosition(t.LocalPosition());
        copy.GetTransform().SetLocalRotation(t.LocalRotation());
        copy.GetTransform().SetLocalScale(t.LocalScale());
        map.Add(&from, &copy);
        map.Add(&t, &copy.GetTransform());
        const auto& components = from.Components();
        // Starts at 1 because slot 0 is the transform, whose values were copied above.
        for (std::size_t i = 1; i < components.size(); ++i) {
            // A component that cannot be cloned becomes an error in the file being read. Copying
            // goes on, and Finish then rejects the whole result.
            try {
                Component& clone = copy.AddComponent(components[i]->Clone());
                map.Add(components[i].get(), &clone);
                if (PlaceRecorder* places = PlaceRecorder::Active())
                    if (const TypeInfo* info = TypeRegistry::Find(typeid(clone)))
                        places->Mirror(*info, dynamic_cast<const void*>(components[i].get()),
                                       dynamic_cast<void*>(&clone));
            } catch (const std::exception& e) {
                m_reader.Fail(e.what());
            }
        }
        made.push_back(&copy);
        // Reversed for the stack, so that siblings are copied in their original order.
        const auto& children = t.Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({&(*it)->GetGameObject(), &copy.GetTransform()});
    }
    for (GameObject* object : made)
        for (const auto& component : object->Components()) component->RemapReferences(map);
    // The copy of `original` is first in the list, because it was the only item on the stack at
    // the start.
    GameObject& root = *made.front();
    if (!parent) {
        m_roots.emplace_back(&root);
        if (onRoot) onRoot(root);
    }
    // The copies have no entries of their own in this file, so they all carry the pointer of the
    // instance, and a failed validation in any of them is reported there.
    for (GameObject* object : made) m_created.emplace_back(object, m_reader.Pointer());
    return root;
}

// Runs after Step has returned true, because a reference to an object still on the stack would not
// be found. References are resolved first, and OnValidate is called only if there is no error so
// far, so it never sees a half-read component of this file. An exception from one OnValidate is
// recorded and the others still run.
bool ObjectBuilder::Finish() {
    std::vector<GameObject*> roots;
    for (const Ref<GameObject>& root : m_roots)
        if (GameObject* r = root.Get()) roots.push_back(r);
    ObjectPaths paths;
    CollectPaths(roots, paths);
    // A path shared by two objects maps to null instead of to either of them. That causes no error
    // by itself; only a reference that uses the path fails, with a request to rename one of the
    // objects.
    std::unordered_map<std::string, GameObject*> byPath;
    byPath.reserve(paths.size());
    for (const auto& [object, path] : paths) {
        const auto [it, added] = byPath.emplace(path, const_cast<GameObject*>(object));
        if (!added) it->second = nullptr;  // two objects share the path
    }
    m_reader.ResolvePending([&byPath](const std::string& path, std::string& why) -> GameObject* {
        const auto it = byPath.find(path);
        if (it == byPath.end()) {
            why = "expected a reference to an object, but no object has the path " + Quoted(path) + " in this file";
            return nullptr;
        }
        if (!it->second) why = "the path " + Quoted(path) + " names more than one object; rename one of them";
        return it->second;
    });
    if (!m_reader.errors.empty()) return false;
    for (const auto& [ref, pointer] : m_created) {
        GameObject* object = ref.Get();
        // The object may have been destroyed since it was built, in which case there is nothing to
        // validate.
        if (!object) continue;
        const auto& components = object->Components();
        // True if the file gave this object a position, in its own entry or through an override.
        const bool positioned = std::find(m_positioned.begin(), m_positioned.end(), object) != m_positioned.end();
        for (std::size_t i = 1; i < components.size(); ++i) {
            const TypeInfo* info = TypeRegistry::Find(typeid(*components[i]));
            if (positioned && info && info->PlacesItsObject())
                m_reader.FailAt(pointer + "/transform/position",
                                "a " + info->Name() + " places its object: set its AnchoredPosition, not a position");
            try {
                components[i]->OnValidate();
            } catch (const std::exception& e) {
                m_reader.FailAt(pointer, "OnValidate of " + components[i]->TypeName() + " failed: " + e.what());
            }
        }
    }
    return m_reader.errors.empty();
}

// Undoes a failed build that has no scene to unload, as with templates. Pending entries go too, so
// a later Step would build nothing. Roots that were destroyed in the meantime yield null and are
// passed over.
void ObjectBuilder::DestroyAll() {
    for (const Ref<GameObject>& root : m_roots)
        if (GameObject* r = root.Get()) m_world.DestroyImmediate(*r);
    m_roots.clear();
    m_created.clear();
    m_positioned.clear();
    m_stack.clear();
}

// Skips roots that have been destroyed; null if none is left.
GameObject* ObjectBuilder::FirstRoot() const {
    for (const Ref<GameObject>& root : m_roots)
        if (GameObject* r = root.Get()) return r;
    return nullptr;
}

// ---- SceneBuilder -------------------------------------------------------------------------------

SceneBuilder::SceneBuilder(World& world, ContentLibrary& library, std::string path, bool requireBuildList)
    : m_world(world),
      m_library(library),
      m_path(std::move(path)),
      m_requireBuildList(requireBuildList),
      m_reader(Mode::Content, library.DisplayName(m_path), &library) {
    // Lets fields name objects of the same file by path. The targets are filled in by Finish,
    // since a path may lead to an object that comes later in the file.
    m_reader.inFileReferences = true;
}

// Builds from text in memory: there is no path to check and no build list to consult, and the
// scene gets an empty path and build index -1. `name` labels the errors and also gives the scene
// its name.
SceneBuilder::SceneBuilder(World& world, ContentLibrary& library, std::string name, std::string text)
    : m_world(world),
      m_library(library),
      m_path(std::move(name)),
      m_requireBuildList(false),
      m_fromText(true),
      m_text(std::move(text)),
      m_reader(Mode::Content, m_path, &library) {
    m_reader.inFileReferences = true;
}

// A builder dropped before Release takes its scene with it. After Release there is nothing left to
// undo.
SceneBuilder::~SceneBuilder() { Abort(); }

// Creates the scene only once the outline of the document is right, so the early returns leave
// nothing to unload.
bool SceneBuilder::Parse() {
    if (!m_fromText) {
        if (const std::string why = CheckAssetPath(m_path); !why.empty()) return m_reader.Fail(why);
        if (m_requireBuildList && m_library.BuildIndexOf(m_path) < 0)
            return m_reader.Fail("scene " + Quoted(m_path) + " is not in the build list");
        LoadStatus status;
        if (!LibraryAccess::ReadFile(m_library, m_path, m_text, &status)) {
            m_reader.Absorb(status.errors);
            return false;
        }
    }
    m_json = ContentInternal::Parse(m_text, m_reader);
    // The parsed tree holds its own strings, so the text need not be kept for the steps that
    // follow.
    m_text = std::string();
    if (m_json.is_discarded()) return false;
    if (!m_json.is_object()) return m_reader.FailExpected("a scene, an object with \"$type\": \"Scene\"", m_json);
    const auto type = m_json.find("$type");
    if (type == m_json.end() || *type != "Scene") {
        m_reader.PushKey("$type");
        m_reader.Fail("expected \"$type\": \"Scene\"");
        m_reader.Pop();
        return false;
    }
    // An unknown member is recorded but does not stop here. The objects are still built, which
    // brings out their errors too, and Finish then fails.
    CheckMembers(m_reader, m_json, {"$type", "objects"}, "a scene");
    // Static because `roots` refers to it when "objects" is missing; such a document is an empty
    // scene, not an error.
    static const Json kNone = Json::array();
    const auto objects = m_json.find("objects");
    if (objects != m_json.end() && !objects->is_array()) {
        m_reader.PushKey("objects");
        m_reader.FailExpected("an array of objects", *objects);
        m_reader.Pop();
        return false;
    }
    const Json& roots = objects == m_json.end() ? kNone : *objects;
    // One unit for parsing, one for finishing and one for each entry: a root with two children
    // makes 5.
    m_total = 2 + CountObjects(roots);
    const std::string name = std::filesystem::path(m_path).stem().string();
    m_scene = &m_world.CreateScene(name, m_fromText ? std::string() : m_path,
                                   m_fromText ? -1 : m_library.BuildIndexOf(m_path));
    m_builder = std::make_unique<ObjectBuilder>(m_world, m_library, m_reader, m_scene);
    m_builder->QueueAll(roots, "/objects");
    return true;
}

// False means failure, and stays the answer on later calls; true means either that work remains or
// that the scene is built. A single call can pass through several stages: parsing uses no budget,
// and Finish runs in the call that empties the stack.
bool SceneBuilder::Step(std::size_t budget) {
    if (m_stage == Stage::Parse) {
        if (!Parse()) {
            Fail();
            return false;
        }
        m_stage = Stage::Build;
        ++m_done;
    }
    if (m_stage == Stage::Build) {
        if (!m_builder->Step(budget, m_done)) return true;
        m_stage = Stage::Finish;
    }
    if (m_stage == Stage::Finish) {
        if (!m_builder->Finish()) {
            Fail();
            return false;
        }
        m_done = m_total;
        m_stage = Stage::Built;
    }
    return m_stage != Stage::Failed;
}

// With a total of 5, the value is 0.2 after parsing, 0.8 after three entries and 1 only when
// Finish has succeeded.
float SceneBuilder::Progress() const {
    if (m_stage == Stage::Built) return 1.0f;
    return std::min(1.0f, static_cast<float>(m_done) / static_cast<float>(m_total));
}

// Hands the scene to the caller. Setting m_scene to null is what keeps the destructor from
// unloading it again.
Scene* SceneBuilder::Release() {
    Scene* scene = m_scene;
    m_scene = nullptr;
    m_builder.reset();
    return scene;
}

void SceneBuilder::Fail() {
    m_stage = Stage::Failed;
    Abort();
}

// The builder goes first, since it refers to the scene. Calling this again does nothing, as both
// members are empty by then.
void SceneBuilder::Abort() {
    m_builder.reset();
    if (m_scene) {
        m_world.UnloadScene(*m_scene);
        m_scene = nullptr;
    }
}

}  // namespace Engine::ContentInternal
