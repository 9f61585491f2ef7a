/*
 * Carries recorded places over from an original object to its copy, so that a place can be looked
 * up by the copy's addresses too. Mirror lists the fields of both objects through Reflect and
 * pairs them by position; MirrorValue copies each place and descends into arrays, embedded records
 * and owned records, going back to Mirror for the last.
 */
#include "engine/content/internal/Places.h"

#include <algorithm>
#include <vector>

namespace Engine::ContentInternal {
namespace {

PlaceRecorder* g_active = nullptr;  // main thread only, like loading

class Addresses final : public FieldVisitor {
public:
    std::vector<std::pair<const FieldType*, void*>> fields;

protected:
    void Visit(std::string_view, const FieldOptions&, const FieldType& type, void* value) override {
        fields.emplace_back(&type, value);
    }
};

}  // namespace

PlaceRecorder* PlaceRecorder::Active() { return g_active; }

// Scopes nest: each one remembers the recorder it replaced and puts it back when it ends, so they
// must end in reverse order.
PlaceRecorder::Scope::Scope(PlaceRecorder& recorder) : m_previous(g_active) { g_active = &recorder; }

PlaceRecorder::Scope::~Scope() { g_active = m_previous; }

void PlaceRecorder::Mirror(const TypeInfo& type, const void* original, const void* copy) {
    Addresses from;
    Addresses to;
    type.Reflect(const_cast<void*>(original), from);
    type.Reflect(const_cast<void*>(copy), to);
    // Pairing by index relies on Reflect visiting fields in the same order for both objects.
    for (std::size_t i = 0; i < from.fields.size() && i < to.fields.size(); ++i)
        MirrorValue(*from.fields[i].first, from.fields[i].second, to.fields[i].second);
}

void PlaceRecorder::MirrorValue(const FieldType& type, const void* original, const void* copy) {
    // A value with no place of its own is still descended into, as its parts may have one.
    if (const ContentPlace* place = Find(original)) m_places[copy] = *place;
    switch (type.Kind()) {
        case FieldKind::Array: {
            const auto& array = static_cast<const ArrayFieldType&>(type);
            // Elements beyond the shorter array have no counterpart and are skipped.
            const std::size_t length = std::min(array.Length(original), array.Length(copy));
            for (std::size_t i = 0; i < length; ++i)
                MirrorValue(array.Element(), array.At(original, i), array.At(copy, i));
            return;
        }
        case FieldKind::Record: {
            const auto& record = static_cast<const RecordFieldType&>(type);
            Addresses from;
            Addresses to;
            record.Reflect(const_cast<void*>(original), from);
            record.Reflect(const_cast<void*>(copy), to);
            for (std::size_t i = 0; i < from.fields.size() && i < to.fields.size(); ++i)
                MirrorValue(*from.fields[i].first, from.fields[i].second, to.fields[i].second);
            return;
        }
        case FieldKind::Polymorphic: {
            const auto& poly = static_cast<const PolymorphicFieldType&>(type);
            const std::type_info* fromType = nullptr;
            const std::type_info* toType = nullptr;
            const void* heldFrom = poly.Get(original, fromType);
            const void* heldTo = poly.Get(copy, toType);
            // The null tests come first because Get leaves the type pointer null when nothing is
            // held.
            if (!heldFrom || !heldTo || *fromType != *toType) return;
            // Looked up by dynamic type, so that the fields of the derived class are paired as
            // well.
            if (const TypeInfo* info = TypeRegistry::Find(*fromType)) Mirror(*info, heldFrom, heldTo);
            return;
        }
        default:
            return;
    }
}

}  // namespace Engine::ContentInternal
