/*
 * Each type with fields passes them by name to a visitor in Reflect, which serves both reading and
 * writing. The types nest: a Holder contains a Record, a Record contains entries, and an entry
 * holds an Effect. A Sequence holds further effects, so the depth is set by the input and not by
 * the types.
 */
#pragma once
// Content types for the fuzz targets: one field of every kind, polymorphic records that nest,
// a data asset and components with references.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/SharedRecordField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Transform.h"

namespace FuzzTypes {

using namespace Engine;

// The virtual destructor lets a unique_ptr to Effect destroy a Heal or a Sequence correctly. It
// also makes the type polymorphic, so the actual type can be found at run time.
struct Effect {
    virtual ~Effect() = default;
};

class Item final : public DataAsset {
public:
    int ID = 0;
    std::string Title;
    std::unique_ptr<Effect> OnUse;
    // This refers to the item's own type, so content can write chains of items, or one that names
    // itself.
    Ref<Item> Upgrade;
    Ref<GameObject> Prefab;
    void Reflect(FieldVisitor& v) {
        v.Field("ID", ID);
        v.Field("Title", Title);
        v.Field("OnUse", OnUse);
        v.Field("Upgrade", Upgrade);
        v.Field("Prefab", Prefab);
    }
};

struct Heal final : Effect {
    float amount = 0.0f;
    Ref<Item> item;
    void Reflect(FieldVisitor& v) {
        v.Field("amount", amount);
        v.Field("item", item);
    }
};

struct Sequence final : Effect {
    std::vector<std::unique_ptr<Effect>> steps;
    std::shared_ptr<Effect> last;
    void Reflect(FieldVisitor& v) {
        v.Field("steps", steps);
        v.Field("last", last);
    }
};

struct Entry {
    std::shared_ptr<Effect> effect;
    std::int16_t count = 0;
    bool visible = true;
    void Reflect(FieldVisitor& v) {
        v.Field("effect", effect);
        v.Field("count", count);
        v.Field("visible", visible);
    }
};

}  // namespace FuzzTypes

// This needs Entry complete and must come before Record's use of the shared field. It also has to
// stand outside FuzzTypes, which is why that namespace is closed above and opened again below.
template <>
struct Engine::FieldTypeFor<std::shared_ptr<FuzzTypes::Entry>> {
    static const FieldType& Get() {
        static const SharedRecordField<FuzzTypes::Entry> type;
        return type;
    }
};

namespace FuzzTypes {

// One byte wide, so code that handles the field must keep to its size and not write a whole int.
enum class Mode : std::uint8_t { A, B };

struct Record {
    bool flag = false;
    std::int32_t number = 0;
    std::uint64_t big = 0;
    float ratio = 0.0f;
    double precise = 0.0;
    std::string text;
    Mode mode = Mode::A;
    Vector3 position{0.0f};
    Quaternion rotation = Math::Identity();
    Color tint;
    std::vector<Entry> entries;
    std::vector<std::vector<int>> grid;
    std::unique_ptr<Effect> effect;
    Ref<Item> item;
    SceneReference scene;
    std::shared_ptr<Entry> shared;
    void Reflect(FieldVisitor& v) {
        v.Field("flag", flag);
        v.Field("number", number);
        v.Field("big", big);
        v.Field("ratio", ratio);
        v.Field("precise", precise);
        v.Field("text", text);
        v.Field("mode", mode);
        v.Field("position", position);
        v.Field("rotation", rotation);
        v.Field("tint", tint);
        v.Field("entries", entries);
        v.Field("grid", grid);
        v.Field("effect", effect);
        v.Field("item", item);
        v.Field("scene", scene);
        v.Field("shared", shared);
    }
};

class Holder final : public Reflected<> {
public:
    Record _record;
    std::vector<Ref<Transform>> _points;
    Ref<GameObject> _target;
    Ref<Holder> _other;
    Ref<Item> _item;
    void Reflect(FieldVisitor& v) {
        v.Field("_record", _record);
        v.Field("_points", _points);
        v.Field("_target", _target);
        v.Field("_other", _other);
        v.Field("_item", _item);
    }
};

class Strict final : public Reflected<> {
public:
    Ref<GameObject> _must;
    // The default of 1 satisfies OnValidate, so a Strict whose content leaves this field out is
    // not refused on its account.
    int _positive = 1;
    void Reflect(FieldVisitor& v) {
        v.Field("_must", _must, {.required = true});
        v.Field("_positive", _positive);
    }
    void OnValidate() override;
};

}  // namespace FuzzTypes
