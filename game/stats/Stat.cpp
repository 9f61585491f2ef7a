/*
 * Computes a stat's final number lazily from its base value and modifiers. Changing the base or
 * the modifier list sets the dirty flag and raises OnValueChanged; the next read of Value runs
 * CalculateValue and caches the result. The list has to stay sorted by Order, since the
 * calculation walks it once and groups neighbours of the same type.
 */
#include "game/stats/Stat.h"

#include "engine/content/TypeRegistry.h"
#include "game/stats/Stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velkor::StatsSystem {
namespace {
const auto kRegistered = Engine::RegisterType<Stats>();
}  // namespace

// Drops this stat's own modifiers but keeps its subscribers, which are not told of the change.
// Without the self-check, assigning a stat to itself would clear its modifiers.
Stat& Stat::operator=(const Stat& other) {
    if (this != &other) {
        _baseValue = other._baseValue;
        _modifiers.clear();
        _isDirty = true;
    }
    return *this;
}

// The denormal floor lets 0 match 0, where the relative part is zero and the strict comparison
// would fail. Near 100 the tolerance is 0.0001, so 100.00005 counts as unchanged.
bool Stat::Approximately(float a, float b) {
    const float tolerance =
        std::max(0.000001f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::abs(b - a) < tolerance;
}

void Stat::SetBaseValue(float value) {
    if (Approximately(value, _baseValue)) return;
    _baseValue = value;
    MarkDirty();
}

float Stat::Value() {
    if (_isDirty) {
        _value = CalculateValue();
        _isDirty = false;
    }
    return _value;
}

void Stat::SetIsDirty(bool dirty) {
    if (dirty) _isDirty = true;
    OnValueChanged.Raise(*this);
}

void Stat::MarkDirty() {
    _isDirty = true;
    OnValueChanged.Raise(*this);
}

void Stat::AddModifier(std::shared_ptr<Modifier> modifier) {
    _modifiers.push_back(std::move(modifier));
    // Sorted before the event, because a subscriber may read Value at once. Entries must not be
    // null: the sort and the calculation dereference them.
    SortModifiers();
    MarkDirty();
}

bool Stat::RemoveModifier(const std::shared_ptr<Modifier>& modifier) {
    const auto it = std::find(_modifiers.begin(), _modifiers.end(), modifier);
    if (it == _modifiers.end()) return false;
    _modifiers.erase(it);
    MarkDirty();
    return true;
}

bool Stat::RemoveAllModifiersFromSource(const void* source) {
    bool removed = false;
    // Walks downwards, so an erase shifts only entries that were already visited.
    for (std::size_t i = _modifiers.size(); i-- > 0;) {
        if (i >= _modifiers.size()) continue;  // a subscriber removed entries meanwhile
        if (_modifiers[i]->Source != source) continue;
        _modifiers.erase(_modifiers.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        MarkDirty();
    }
    return removed;
}

int Stat::CompareModifierOrder(const Modifier& a, const Modifier& b) {
    if (a.Order < b.Order) return -1;
    if (a.Order > b.Order) return 1;
    return 0;
}

void Stat::SortModifiers() {
    std::sort(_modifiers.begin(), _modifiers.end(),
              [](const auto& a, const auto& b) { return CompareModifierOrder(*a, *b) < 0; });
}

float Stat::CalculateValue() const {
    float v = _baseValue;
    float sumAdd = 0.0f;
    float sumMult = 0.0f;
    const std::size_t count = _modifiers.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Modifier& m = *_modifiers[i];
        const bool last = i + 1 == count;
        switch (m.Type) {
            case ModifierType::Flat:
                v += m.Value;
                break;
            case ModifierType::PercentAdd:
                sumAdd += m.Value;
                // A run of neighbouring PercentAdd entries is summed and applied once, at its last
                // entry: base 100, flat 10, then 0.1 and 0.2 give 110 * 1.3 = 143. Another type in
                // between splits the run.
                if (last || _modifiers[i + 1]->Type != ModifierType::PercentAdd) {
                    v *= 1.0f + sumAdd;
                    sumAdd = 0.0f;
                }
                break;
            case ModifierType::PercentMult:
                sumMult += m.Value;
                if (last || _modifiers[i + 1]->Type != ModifierType::PercentMult) {
                    v *= sumMult;
                    sumMult = 0.0f;
                }
                break;
            default:
                break;  // unknown types stay in the list without effect
        }
    }
    double rounded = static_cast<double>(v);
    // Larger values skip the rounding, as a double of that size has no fraction left; 1.23456
    // becomes 1.2346.
    if (std::abs(rounded) < 1e16) rounded = std::nearbyint(rounded * 10000.0) / 10000.0;  // ties to even
    return static_cast<float>(rounded);
}

}  // namespace Velkor::StatsSystem
