/*
 * Runs the shared content reader and writer in record mode, between a described value in memory
 * and compact JSON text.
 */
#include "engine/content/RecordSerializer.h"

#include "engine/content/internal/FieldIO.h"

namespace Engine::ContentDetail {

std::string WriteRecord(const FieldType& type, const void* record) {
    JsonWriter out;
    ContentInternal::Writer writer(ContentInternal::Mode::Record, out, nullptr, nullptr);
    writer.WriteValue(type, record);
    return out.Take();
}

LoadStatus ReadRecord(std::string_view text, const FieldType& type, void* record, const RecordReadOptions& options) {
    ContentInternal::Reader reader(ContentInternal::Mode::Record, options.source, options.assets);
    const ContentInternal::Json json = ContentInternal::Parse(text, reader);
    if (!json.is_discarded()) {
        reader.ReadValue(type, record, json, {});
        // Every reference still pending after the read is refused with this reason, as no scene is
        // at hand to search.
        reader.ResolvePending([](const std::string&, std::string& why) -> GameObject* {
            why = "a saved record cannot refer to the objects of a scene";
            return nullptr;
        });
    }
    // Success is an empty error list.
    return {std::move(reader.errors)};
}

}  // namespace Engine::ContentDetail
