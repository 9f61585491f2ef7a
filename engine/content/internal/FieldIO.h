#pragma once
// Reading and writing described values as JSON, shared by content files and saved records.

#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/ContentError.h"
#include "engine/content/CustomField.h"
#include "engine/content/JsonWriter.h"
#include "engine/content/Reflection.h"
#include "engine/content/TypeRegistry.h"

namespace Engine {
class ContentLibrary;
}

namespace Engine::ContentInternal {

using Json = nlohmann::json;

// Content is checked strictly (unknown members are errors); saved records may come from another
// version of the game, so unknown members are skipped there.
enum class Mode { Content, Record };

// How to describe the fields of one object: a registered type or a record field type.
struct Fields {
    const TypeInfo* info = nullptr;
    const RecordFieldType* record = nullptr;
    void Reflect(void* object, FieldVisitor& visitor) const {
        if (info)
            info->Reflect(object, visitor);
        else
            record->Reflect(object, visitor);
    }
};

// A reference to an object of the file being read, resolved once every object exists.
struct PendingReference {
    void* field;
    const RefFieldType* type;
    std::string path;
    std::string component;
    std::string pointer;
};

// Points `field` at `object` or at the component of `object` that the field or `component` names;
// false with the reason otherwise.
bool ResolveTarget(const RefFieldType& type, void* field, GameObject& object, const std::string& component,
                   std::string& whyNot);
// The object at `path` ("Root/Child") of a template whose root is `root`.
GameObject* FindInTemplate(GameObject& root, std::string_view path);

// A reference into a template that was still being built when it was read (a template and an asset
// that refer to each other); resolved when the outermost load is over.
struct DeferredReference {
    Ref<Object> owner;
    void* field;
    const RefFieldType* type;
    std::string templatePath;
    std::string inner;
    std::string component;
    std::string file;
    std::string pointer;
    std::string ownerPath;
};

// "a number", "an object": what a JSON value is, for messages.
std::string_view Describe(const Json& value);
// Escapes one key for a JSON pointer.
void AppendPointerKey(std::string& pointer, std::string_view key);

class Reader {
public:
    Reader(Mode readMode, std::string fileName, ContentLibrary* content)
        : mode(readMode), file(std::move(fileName)), library(content) {}

    Mode mode;
    std::string file;
    ContentLibrary* library;
    bool inFileReferences = false;  // {"$ref": ...} names objects of this file
    std::string assetPath;          // the asset path of the file, when it is an asset or template
    Object* owner = nullptr;        // the asset or component whose fields are being read
    std::vector<ContentError> errors;
    std::vector<PendingReference> pending;
    std::vector<std::function<void()>> afterReferences;

    void PushKey(std::string_view key);
    void PushIndex(std::size_t index);
    void Pop();
    const std::string& Pointer() const { return m_pointer; }
    void SetPointer(std::string pointer) {
        m_pointer = std::move(pointer);
        m_marks.clear();
    }

    // Both return false, for `return Fail(...)`.
    bool Fail(std::string message) { return FailAt(m_pointer, std::move(message)); }
    bool FailAt(std::string pointer, std::string message);
    bool FailExpected(std::string_view expected, const Json& got);
    void FailParse(int line, int column, std::string message);
    // Errors of another file that this one needed.
    void Absorb(const std::vector<ContentError>& more);

    bool ReadValue(const FieldType& type, void* value, const Json& json, const FieldOptions& options);
    // Reads the members of `json` into the fields of `object`. `reserved` members are the caller's.
    bool ReadFields(const Fields& fields, void* object, const Json& json, std::string_view typeName,
                    std::initializer_list<std::string_view> reserved = {});
    // Resolves {"$ref"} references against the objects of the file.
    void ResolvePending(const std::function<GameObject*(const std::string& path, std::string& whyNot)>& find);

private:
    bool ReadReference(const RefFieldType& type, void* value, const Json& json, const FieldOptions& options);
    bool ReadPolymorphic(const PolymorphicFieldType& type, void* value, const Json& json);
    bool PickTarget(const RefFieldType& type, void* value, GameObject& object, const std::string& component,
                    const std::string& where);
    bool ReadTemplateReference(const RefFieldType& type, void* value, const std::string& path, const Json* inner,
                               const std::string& component);

    std::string m_pointer;
    std::vector<std::size_t> m_marks;
    int m_depth = 0;
};

// Names the objects of the file being written, for {"$ref"} references.
using ObjectPaths = std::unordered_map<const GameObject*, std::string>;

class Writer {
public:
    Writer(Mode mode, JsonWriter& out, const ContentLibrary* library, const ObjectPaths* paths)
        : m_mode(mode), m_out(out), m_library(library), m_paths(paths) {}

    void WriteValue(const FieldType& type, const void* value);
    void WriteFields(const Fields& fields, const void* object);
    JsonWriter& Out() { return m_out; }

private:
    void WriteReference(const RefFieldType& type, const void* value);

    Mode m_mode;
    JsonWriter& m_out;
    const ContentLibrary* m_library;
    const ObjectPaths* m_paths;
};

// Parses `text`; on failure reports the position to `reader` and returns a discarded value.
Json Parse(std::string_view text, Reader& reader);

// The paths of every object under `roots` ("Root/Child"), names joined by '/'.
void CollectPaths(const std::vector<GameObject*>& roots, ObjectPaths& paths);

}  // namespace Engine::ContentInternal
