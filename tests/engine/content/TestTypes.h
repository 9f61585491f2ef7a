/*
 * Declares the records, assets and components that content tests load, save and inspect, along
 * with a scratch folder to hold their files. A type lists its saved fields in Reflect, where it
 * hands the visitor a key and a reference to the member, so the visitor can work on the member in
 * place. Members left out of Reflect are run-time state, such as counters that show which
 * callbacks ran. Several groups of types exist to be told apart: a shared base, a shared class
 * name, or a look-alike with no base at all.
 */
#pragma once
// Content types registered by the tests alone (TestTypes.cpp), and a throw-away content folder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/EventListField.h"
#include "engine/content/Reflection.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Transform.h"

namespace ContentTests {

using namespace Engine;

// No enumerator is 0, so a zeroed Kind would name nothing; a member of this type needs an explicit
// start value, as Everything gives it.
enum class Kind : std::int32_t { First = 1, Second = 2 };
// The middle values are single bits, so they can be combined: Money with Energy is 6. All is the
// largest value the underlying type holds, with each bit but the sign set.
enum class Group : std::int32_t { None = 0, Any = 1, Money = 2, Energy = 4, All = 2147483647 };

// The shape of the leveling record the game saves.
struct Leveling {
    int _moveSpeedPoints = 0;
    int _jumpHeightPoints = 0;
    int _maxHealthPoints = 0;
    int _resistFallDmgPoints = 0;
    int _xp = 0;
    void Reflect(FieldVisitor& v) {
        // The visitor receives the key strings, not the C++ names, so renaming a member leaves
        // saved records alone while changing a key does not.
        v.Field("_moveSpeedPoints", _moveSpeedPoints);
        v.Field("_jumpHeightPoints", _jumpHeightPoints);
        v.Field("_maxHealthPoints", _maxHealthPoints);
        v.Field("_resistFallDmgPoints", _resistFallDmgPoints);
        v.Field("_xp", _xp);
    }
};

struct Stat {
    float _baseValue = 0.0f;
    float cached = -1.0f;  // not described: a copy starts from the default
    void Reflect(FieldVisitor& v) { v.Field("_baseValue", _baseValue); }
};

class StatSet final : public DataAsset {
public:
    Stat MoveSpeed;
    Stat MaxHealth;
    // Counts the OnValidate calls this instance received. It stays out of Reflect, so it is no
    // part of the described content.
    int validated = 0;
    void Reflect(FieldVisitor& v) {
        // The older key travels with the current one, for records that still spell the field
        // _moveSpeed.
        v.Field("MoveSpeed", MoveSpeed, {.formerNames = {"_moveSpeed"}});
        v.Field("MaxHealth", MaxHealth, {.formerNames = {"_maxHealth"}});
    }
    void OnValidate() override { ++validated; }
};

class ItemData : public DataAsset {
public:
    int ID = 0;
    int MaxCount = 1;
    Group ItemGroup = Group::Any;
    void Reflect(FieldVisitor& v) {
        v.Field("ID", ID);
        v.Field("MaxCount", MaxCount);
        // The key is Group although the member is ItemGroup; Slot below uses ItemGroup for both.
        v.Field("Group", ItemGroup);
    }
};

class CoinData final : public ItemData {
public:
    float Worth = 1.0f;
    void Reflect(FieldVisitor& v) {
        // Describes the inherited fields first. Without this call a CoinData would lose ID,
        // MaxCount and Group and keep only Worth.
        ItemData::Reflect(v);
        v.Field("Worth", Worth);
    }
};

// Polymorphic records: actions that may nest.
struct Action {
    // The virtual destructor lets a pointer to Action delete the derived record it owns, and makes
    // the type polymorphic, which dynamic_cast needs.
    virtual ~Action() = default;
};
struct AddAction final : Action {
    int amount = 0;
    Ref<ItemData> item;
    void Reflect(FieldVisitor& v) {
        v.Field("amount", amount);
        v.Field("item", item);
    }
};
struct ChainAction final : Action {
    // The chain owns its steps. A step may itself be a ChainAction, so a record can nest to
    // whatever depth its content has.
    std::vector<std::unique_ptr<Action>> steps;
    void Reflect(FieldVisitor& v) { v.Field("steps", steps); }
};
// Shaped like an action but not derived from Action, so a field that holds an Action can't hold
// it.
struct NotAnAction {
    int x = 0;
    void Reflect(FieldVisitor& v) { v.Field("x", x); }
};

struct Slot {
    // Shared ownership keeps Slot copyable: copies of a slot point at the same Action, not at one
    // each.
    std::shared_ptr<Action> Item;
    int Count = 0;
    bool Visible = true;
    Group ItemGroup = Group::Any;
    void Reflect(FieldVisitor& v) {
        v.Field("Item", Item);
        v.Field("Count", Count);
        v.Field("Visible", Visible);
        v.Field("ItemGroup", ItemGroup);
    }
};

// One field of every kind a record can hold.
struct Everything {
    bool flag = false;
    std::int8_t tiny = 0;
    std::uint16_t word = 0;
    std::int64_t big = 0;
    // Reaches past both the signed 64-bit range and the 2^53 up to which a double holds each whole
    // number, so it can't pass through either without loss.
    std::uint64_t huge = 0;
    float ratio = 0.0f;
    double precise = 0.0;
    std::string text;
    Kind kind = Kind::First;
    Group groups = Group::None;
    Vector2 v2{0.0f};
    Vector3 v3{0.0f};
    Vector4 v4{0.0f};
    // Starts at the identity because a quaternion of four zeros is not a rotation.
    Quaternion rotation = Math::Identity();
    Color tint;
    std::vector<int> numbers;
    std::vector<std::string> words;
    Leveling nested;
    std::vector<Slot> slots;
    // Sole ownership makes Everything movable but not copyable.
    std::unique_ptr<Action> action;
    Ref<ItemData> item;
    void Reflect(FieldVisitor& v) {
        v.Field("flag", flag);
        v.Field("tiny", tiny);
        v.Field("word", word);
        v.Field("big", big);
        v.Field("huge", huge);
        v.Field("ratio", ratio);
        v.Field("precise", precise);
        v.Field("text", text);
        v.Field("kind", kind);
        v.Field("groups", groups);
        v.Field("v2", v2);
        v.Field("v3", v3);
        v.Field("v4", v4);
        v.Field("rotation", rotation);
        v.Field("tint", tint);
        v.Field("numbers", numbers);
        v.Field("words", words);
        v.Field("nested", nested);
        v.Field("slots", slots);
        v.Field("action", action);
        v.Field("item", item);
    }
};

class Recipe final : public DataAsset {
public:
    // Nests the whole record one level down, so its keys sit under contents, as in contents/slots.
    Everything contents;
    std::unique_ptr<Action> onUse;
    Ref<StatSet> stats;
    Ref<GameObject> prefab;  // a template
    void Reflect(FieldVisitor& v) {
        v.Field("contents", contents);
        v.Field("onUse", onUse);
        v.Field("stats", stats);
        v.Field("prefab", prefab);
    }
};

// Components.
class Spawner final : public Reflected<> {
public:
    std::vector<Ref<Transform>> _spawnPoints;
    Ref<GameObject> _target;
    Ref<StatSet> _stats;
    int _count = 0;
    std::vector<int> spawned;  // by Spawn, not described
    void Reflect(FieldVisitor& v) {
        v.Field("_spawnPoints", _spawnPoints);
        v.Field("_target", _target);
        v.Field("_stats", _stats);
        v.Field("_count", _count);
    }
    // Appends to a log in call order and leaves _count alone: Spawn(2) then Spawn(5) gives {2, 5}.
    void Spawn(int count) { spawned.push_back(count); }
    void Rename(const std::string& name) { GetGameObject().SetName(name); }
    void Aim(GameObject* target) { _target = target; }
    void Stock(StatSet* stats) { _stats = stats; }
};

// Runs its event list when pulled.
class Lever final : public Reflected<> {
public:
    EventList<> _onPull;
    void Reflect(FieldVisitor& v) { v.Field("_onPull", _onPull); }
};

class Watcher final : public Reflected<> {
public:
    Ref<Transform> _head;
    Ref<GameObject> _target;
    Ref<Spawner> _spawner;
    // Has the same C++ type as _target, so the type alone doesn't say whether a reference means an
    // object or a template.
    Ref<GameObject> _prefab;
    Ref<Recipe> _recipe;
    float _range = 1.0f;
    void Reflect(FieldVisitor& v) {
        v.Field("_head", _head);
        v.Field("_target", _target);
        v.Field("_spawner", _spawner);
        v.Field("_prefab", _prefab);
        v.Field("_recipe", _recipe);
        v.Field("_range", _range);
    }
};

class Needy final : public Reflected<> {
public:
    Ref<GameObject> _must;
    // The one field in this header passed with required set; the other references may stay unset.
    void Reflect(FieldVisitor& v) { v.Field("_must", _must, {.required = true}); }
};

class Picky final : public Reflected<> {
public:
    int _value = 0;
    int validated = 0;
    void Reflect(FieldVisitor& v) { v.Field("_value", _value); }
    void OnValidate() override;
};

// Says what it saw when it woke: whether a wiring step had reached it first.
class Probe final : public Reflected<> {
public:
    int _id = 0;
    int injected = 0;  // set by a test wiring
    // Starts at -1 so that a probe that never woke differs from one that woke with injected still
    // 0.
    int injectedAtAwake = -1;
    bool wasActiveWhenInjected = false;
    bool awake = false;
    void Reflect(FieldVisitor& v) { v.Field("_id", _id); }
    void Awake() override {
        awake = true;
        // Takes a snapshot that later wiring can't change. With injected set to 5 before waking
        // this reads 5; set afterwards, it stays 0.
        injectedAtAwake = injected;
    }
};

// A value with a JSON form of its own, [label, reference], whose reference is bound once the file's
// references are resolved: the shape of an event list's persistent call.
struct Link {
    std::string label;
    Ref<GameObject> target;
    std::string boundTo;  // what the reference named when it was bound
};

class Switch final : public Reflected<> {
public:
    Link _link;
    void Reflect(FieldVisitor& v) { v.Field("_link", _link); }
};

// Two types sharing a class name.
namespace Left {
// The member differs from that of Right::Twin, so a record shows by its field, a or b, which of
// the two was built.
struct Twin {
    int a = 0;
    void Reflect(FieldVisitor& v) { v.Field("a", a); }
};
}  // namespace Left
namespace Right {
struct Twin {
    int b = 0;
    void Reflect(FieldVisitor& v) { v.Field("b", b); }
};
}  // namespace Right

// Classes sharing a name: "Grant" under two bases, "Echo" twice under one.
struct Reward {
    virtual ~Reward() = default;
};
namespace Left {
struct Grant final : Action {
    int a = 0;
    void Reflect(FieldVisitor& v) { v.Field("a", a); }
};
struct Echo final : Action {
    void Reflect(FieldVisitor&) {}
};
}  // namespace Left
namespace Right {
struct Grant final : Reward {
    int b = 0;
    void Reflect(FieldVisitor& v) { v.Field("b", b); }
};
struct Echo final : Action {
    void Reflect(FieldVisitor&) {}
};
}  // namespace Right

// Has one field for each base, so the same short name can stand in both and has to give a
// different class in each.
class Bundle final : public DataAsset {
public:
    std::unique_ptr<Action> action;
    std::unique_ptr<Reward> reward;
    void Reflect(FieldVisitor& v) {
        v.Field("action", action);
        v.Field("reward", reward);
    }
};

// A content folder in the temporary directory, removed afterwards.
class ContentFolder {
public:
    ContentFolder();
    ~ContentFolder();
    // A copy would name the same directory, and the first of the two to be destroyed would remove
    // it under the other.
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    // Callers pass paths relative to the root, such as levels/a.json, without creating the levels
    // folder first.
    void Write(const std::string& path, const std::string& text) const;

private:
    std::filesystem::path m_root;
};

}  // namespace ContentTests

// Link has no Reflect method, so this specialisation supplies its field type instead. Code that
// describes a Link must see this declaration.
template <>
struct Engine::FieldTypeFor<ContentTests::Link> {
    static const FieldType& Get();
};
