#pragma once
/// The JSON record serializer: plain described records (Reflection.h) to JSON text and back, for
/// saved progress.
///
/// Written: compact (no spaces), fields by name in declaration order, enumerations and flag sets
/// as numbers, none as null, polymorphic records as objects tagged with their full class name
/// ("$type"), references to data assets as asset paths, floats in the shortest form that reads
/// back to the same value (a float that is not finite as null, read back as NaN). A record holding
/// int fields `_a` and `_b`, both 0, is `{"_a":0,"_b":0}`.
///
/// Read: absent fields keep their defaults and fields of other names are ignored, so that data
/// written by another version still loads; text that is not JSON, a value of the wrong kind, an
/// unknown class or an unknown asset path is an error with its place. A record type with a member
/// `void CheckRecord(RecordCheck&) const` then checks its own invariants on what was read (a
/// stack with no item, an item with no data): each broken one is an error too.

#include <string>
#include <string_view>
#include <utility>

#include "engine/content/ContentError.h"
#include "engine/content/Reflection.h"

namespace Engine {

class ContentLibrary;

struct RecordReadOptions {
    /// How errors name the text ("PlayerInventory").
    std::string source = "record";
    /// Where asset paths are found; a record without asset references needs none.
    ContentLibrary* assets = nullptr;
};

/// Collects the invariants a record read breaks, each at its JSON pointer.
class RecordCheck {
public:
    RecordCheck(LoadStatus& status, std::string source) : m_status(status), m_source(std::move(source)) {}
    void Fail(std::string pointer, std::string message) {
        m_status.errors.push_back({m_source, std::move(pointer), 0, 0, std::move(message)});
    }

private:
    LoadStatus& m_status;
    std::string m_source;
};

namespace ContentDetail {
std::string WriteRecord(const FieldType& type, const void* record);
LoadStatus ReadRecord(std::string_view text, const FieldType& type, void* record, const RecordReadOptions& options);
}  // namespace ContentDetail

template <class T>
std::string WriteRecord(const T& record) {
    return ContentDetail::WriteRecord(FieldTypeFor<T>::Get(), &record);
}

/// Reads `text` into `record`, which is replaced by a record built from T's defaults and the text.
/// On failure `record` is left as it was.
template <class T>
LoadStatus ReadRecord(std::string_view text, T& record, const RecordReadOptions& options = {}) {
    T read{};
    LoadStatus status = ContentDetail::ReadRecord(text, FieldTypeFor<T>::Get(), &read, options);
    if constexpr (requires(const T& r, RecordCheck& c) { r.CheckRecord(c); }) {
        if (status) {
            RecordCheck check(status, options.source);
            read.CheckRecord(check);
        }
    }
    if (status) record = std::move(read);
    return status;
}

}  // namespace Engine
