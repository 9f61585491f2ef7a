#pragma once
/// A base value plus a sorted stack of modifiers; the final value is computed on the first read
/// after a change, rounded to four decimals, and cached.

#include <memory>
#include <vector>

#include "engine/content/Reflection.h"
#include "engine/events/Event.h"
#include "game/stats/Modifier.h"

namespace Velkor::StatsSystem {

class Stat {
public:
    Stat() = default;
    explicit Stat(float baseValue) : _baseValue(baseValue) {}
    /// A copy carries the base value only: no modifiers, dirty, no subscribers.
    Stat(const Stat& other) : _baseValue(other._baseValue) {}
    Stat& operator=(const Stat& other);

    float BaseValue() const { return _baseValue; }
    /// Ignored when approximately equal to the current base value; otherwise marks the stat dirty.
    void SetBaseValue(float value);
    /// One flag test while clean; recomputes and caches when dirty.
    float Value();
    bool IsDirty() const { return _isDirty; }
    /// Writing true marks the stat dirty; writing false leaves the flag as it is. Either fires
    /// `OnValueChanged`. Only reading `Value` clears the flag.
    void SetIsDirty(bool dirty);

    /// Called with the stat whenever it is marked dirty, before the value is recomputed.
    /// Subscribers may read `Value` (they get the new value) and may add or remove modifiers.
    Engine::Event<Stat&> OnValueChanged;

    void AddModifier(std::shared_ptr<Modifier> modifier);
    /// Removes the first entry that is this very object; false (and nothing fired) if absent.
    bool RemoveModifier(const std::shared_ptr<Modifier>& modifier);
    /// Removes every modifier of `source` (null matches null), last to first, marking the stat
    /// dirty once per removed entry.
    bool RemoveAllModifiersFromSource(const void* source);
    void SortModifiers();
    static int CompareModifierOrder(const Modifier& a, const Modifier& b);
    /// The final value from the base and the modifiers, without touching the cache.
    float CalculateValue() const;

    const std::vector<std::shared_ptr<Modifier>>& Modifiers() const { return _modifiers; }

    /// |a − b| < max(1e-6 · max(|a|, |b|), 8 · the smallest positive float).
    static bool Approximately(float a, float b);

    /// Only the base value is authored; the rest is run-time state.
    void Reflect(Engine::FieldVisitor& v) { v.Field("_baseValue", _baseValue); }

private:
    void MarkDirty();

    float _baseValue = 0.0f;
    float _value = 0.0f;
    bool _isDirty = true;
    std::vector<std::shared_ptr<Modifier>> _modifiers;
};

}  // namespace Velkor::StatsSystem
