/*
 * Gives each Object a slot number and a generation, which a Ref stores instead of a pointer.
 * Construction takes a slot, destruction empties it and raises its generation, and Lookup returns
 * the object only while the two still match. Freed slots are reused, last freed first, so the
 * generation alone tells a new occupant from an old one.
 */
#include "engine/core/Object.h"

#include <vector>

namespace Engine {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// One table for the process: handles are only ever used on the main thread.
struct HandleTable {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;

    HandleTable() { slots.reserve(4096); }

    void Allocate(Object* object, std::uint32_t& index, std::uint32_t& generation) {
        if (free.empty()) {
            index = static_cast<std::uint32_t>(slots.size());
            slots.push_back(Slot{});
        } else {
            index = free.back();
            free.pop_back();
        }
        slots[index].object = object;
        generation = slots[index].generation;
    }

    void Release(std::uint32_t index) {
        Slot& slot = slots[index];
        slot.object = nullptr;
        if (++slot.generation == 0) slot.generation = 1;  // 0 means "empty handle"
        free.push_back(index);
    }
};

HandleTable& Table() {
    // Built during the first Object's construction, so it outlives Objects with static storage,
    // whose destructors still need it.
    static HandleTable table;
    return table;
}

}  // namespace

Object::Object() { Table().Allocate(this, m_index, m_generation); }
// Takes a fresh slot, so Refs to the source never resolve to the copy.
Object::Object(const Object&) : Object() {}
Object::~Object() { Table().Release(m_index); }

Object* Object::Lookup(std::uint32_t index, std::uint32_t generation) {
    const HandleTable& table = Table();
    if (index >= table.slots.size()) return nullptr;
    const Slot& slot = table.slots[index];
    return slot.generation == generation ? slot.object : nullptr;
}

}  // namespace Engine
