#pragma once
// Where field values were read, recorded while a content folder is validated so that the game's
// checks can report at the value's place.

#include <string>
#include <unordered_map>

#include "engine/content/TypeRegistry.h"
#include "engine/content/Validation.h"

namespace Engine::ContentInternal {

class PlaceRecorder {
public:
    // The recorder of the validation in progress, or null (then nothing is recorded).
    static PlaceRecorder* Active();

    // Makes `recorder` the active one for its life.
    class Scope {
    public:
        explicit Scope(PlaceRecorder& recorder);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PlaceRecorder* m_previous;
    };

    void Record(const void* value, const std::string& file, const std::string& pointer) {
        m_places[value] = {file, pointer};
    }
    const ContentPlace* Find(const void* value) const {
        const auto it = m_places.find(value);
        return it == m_places.end() ? nullptr : &it->second;
    }
    // Gives the fields of `copy`, a duplicate of `original` (both most-derived, of `type`), the
    // places of the original's values.
    void Mirror(const TypeInfo& type, const void* original, const void* copy);

private:
    void MirrorValue(const FieldType& type, const void* original, const void* copy);

    std::unordered_map<const void*, ContentPlace> m_places;
};

}  // namespace Engine::ContentInternal
