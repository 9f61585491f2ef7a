#pragma once
/// The extension point for value types with a JSON form of their own (curves, event lists): a
/// specialisation of `FieldTypeFor` that returns a `CustomFieldType`,
///
///     template <> struct Engine::FieldTypeFor<Range> {
///         static const FieldType& Get() { static const RangeField type; return type; }
///     };
///
/// visible wherever a `Reflect` names a field of that type (put it in the type's header).

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/content/JsonWriter.h"
#include "engine/content/Reflection.h"

namespace Engine {

namespace ContentInternal {
class Reader;
class Writer;
}  // namespace ContentInternal

class DataAsset;

/// What a step that runs once the file's references are resolved may do: report errors at the
/// place of the value that registered it, and load assets named by path.
class BindContext {
public:
    /// Reports an error at the value; returns false.
    bool Fail(std::string message);
    /// Reports an error at a place inside the value, `relative` being JSON pointer steps below it
    /// ("1/method"); returns false.
    bool FailAt(std::string_view relative, std::string message);
    /// The data asset at `path`, loaded if need be; null (its errors reported here) when it cannot be.
    DataAsset* LoadAsset(const std::string& path);

private:
    friend class ReadContext;
    BindContext(ContentInternal::Reader& reader, std::string pointer) : m_reader(reader), m_pointer(std::move(pointer)) {}

    ContentInternal::Reader& m_reader;
    std::string m_pointer;
};

/// What a custom field's reader may do besides looking at its JSON.
class ReadContext {
public:
    /// Reports an error at the value being read; returns false.
    bool Fail(std::string message);
    /// Reports "expected <what the type expects>, got <what `got` is>"; returns false.
    bool Expected(const nlohmann::json& got);
    /// Reports an error at a place inside the value, `relative` being JSON pointer steps below it
    /// ("1/method"); returns false.
    bool FailAt(std::string_view relative, std::string message);
    /// Reads `json`, found at `key` below the value (JSON pointer steps: "target", "1/target"), as a
    /// field of type T is read, references included.
    template <class T>
    bool Read(const nlohmann::json& json, std::string_view key, T& value) {
        return ReadAt(json, key, FieldTypeFor<T>::Get(), &value);
    }
    /// Reads `json`, the value itself, as a field of type T is read (errors name the value's place).
    template <class T>
    bool ReadHere(const nlohmann::json& json, T& value) {
        return ReadAt(json, {}, FieldTypeFor<T>::Get(), &value, false);
    }
    /// Runs `step` once every reference of the file has been resolved, so that references read
    /// with `Read` hold their targets. The values read must stay where they are until then.
    void AfterReferences(std::function<void()> step);
    /// The same, for a step that reports its errors at the value's place (see BindContext).
    void AfterReferences(std::function<void(BindContext&)> step);
    /// True for content (strict: unknown members are errors), false for saved records.
    bool IsContent() const;

private:
    friend class ContentInternal::Reader;
    ReadContext(ContentInternal::Reader& reader, const FieldType& type) : m_reader(reader), m_type(type) {}
    bool ReadAt(const nlohmann::json& json, std::string_view key, const FieldType& type, void* value, bool push = true);

    ContentInternal::Reader& m_reader;
    const FieldType& m_type;
};

/// What a custom field's writer may do besides writing JSON.
class WriteContext {
public:
    /// Writes `value` as a field of type T is written, references included.
    template <class T>
    void Write(const T& value) {
        WriteValue(FieldTypeFor<T>::Get(), &value);
    }
    JsonWriter& Out();

private:
    friend class ContentInternal::Writer;
    explicit WriteContext(ContentInternal::Writer& writer) : m_writer(writer) {}
    void WriteValue(const FieldType& type, const void* value);

    ContentInternal::Writer& m_writer;
};

class CustomFieldType : public FieldType {
public:
    /// Reads `json` into `value`; reports problems through `context` and returns false then.
    virtual bool Read(const nlohmann::json& json, void* value, ReadContext& context) const = 0;
    virtual void Write(const void* value, WriteContext& context) const = 0;
    /// A deep copy, as for "copy of" an asset and for duplicating components.
    virtual void Copy(const void* from, void* to) const = 0;
    /// Points references held by the value into a duplicated object tree.
    virtual void Remap(void* /*value*/, const CloneMap& /*map*/) const {}

protected:
    CustomFieldType(std::string_view expected, std::size_t size, const std::type_info& type)
        : FieldType(FieldKind::Custom, expected, size, type) {}
};

}  // namespace Engine
