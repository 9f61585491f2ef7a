#pragma once
/// Physics layers: 32 named slots, and masks that select some of them.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

/// A set of layers: bit n selects layer n.
using LayerMask = std::uint32_t;

inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr int kLayerCount = 32;

/// The mask of one layer, [0, 31].
constexpr LayerMask LayerBit(int layer) { return LayerMask{1} << layer; }

/// The names of the 32 layers. Layer 0 is "Default"; the others are unnamed until content names
/// them. Names are unique: naming a second layer with a name in use is an error.
class Layers {
public:
    Layers();

    /// The layer of that name, or -1 when no layer has it.
    int NameToLayer(std::string_view name) const;
    /// The name of `layer` ([0, 31]); empty when it has none or is out of range.
    const std::string& LayerToName(int layer) const;
    /// Names `layer`; an empty name clears it. Out-of-range layers and a name already used by another
    /// layer are std::invalid_argument errors.
    void SetName(int layer, std::string name);

    /// The mask of the named layers. A name that no layer has is a std::invalid_argument error
    /// naming it, so that a misspelt layer does not silently select nothing.
    LayerMask GetMask(std::initializer_list<std::string_view> names) const;
    template <class... Names>
    LayerMask GetMask(const Names&... names) const {
        return GetMask({std::string_view(names)...});
    }

private:
    std::array<std::string, kLayerCount> m_names;
};

}  // namespace Engine
