/*
 * Keeps the layer names and turns them into layer numbers and masks. An empty name means the layer
 * is unnamed, so lookups never match it, while SetName keeps the other names unique.
 */
#include "engine/physics/Layers.h"

#include <stdexcept>

namespace Engine {

Layers::Layers() { m_names[0] = "Default"; }

int Layers::NameToLayer(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (m_names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string none;
    if (layer < 0 || layer >= kLayerCount) return none;
    return m_names[static_cast<std::size_t>(layer)];
}

void Layers::SetName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount)
        throw std::invalid_argument("layer " + std::to_string(layer) + " is outside [0, 31]");
    // An empty name gives -1, so several layers may be unnamed; giving a layer its own name again
    // passes too.
    const int existing = NameToLayer(name);
    if (existing >= 0 && existing != layer)
        throw std::invalid_argument("layer name \"" + name + "\" is already used by layer " + std::to_string(existing));
    m_names[static_cast<std::size_t>(layer)] = std::move(name);
}

LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) const {
    LayerMask mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0) throw std::invalid_argument("no layer is named \"" + std::string(name) + "\"");
        // Repeated names are harmless, as the bit is simply set again.
        mask |= LayerBit(layer);
    }
    return mask;
}

}  // namespace Engine
