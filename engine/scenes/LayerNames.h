#pragma once
/// The names of the physics layers, as a content asset ("settings/layers.json"):
///
///     {"$type": "LayerNames", "Layers": [{"Layer": 8, "Name": "Enemy"}, {"Layer": 9, "Name": "Player"}]}
///
/// Layer 0 is always "Default" and is not listed.

#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/Reflection.h"

namespace Engine {

class Layers;

struct LayerName {
    /// [1, 31].
    int Layer = 1;
    std::string Name;
    void Reflect(FieldVisitor& v) {
        v.Field("Layer", Layer);
        v.Field("Name", Name);
    }
};

class LayerNames final : public DataAsset {
public:
    std::vector<LayerName> Layers;

    void Reflect(FieldVisitor& v) { v.Field("Layers", Layers); }
    /// Layers outside [1, 31], empty names, and a layer or a name given twice are errors.
    void OnValidate() override;
    /// Names every listed layer in `layers`.
    void ApplyTo(Engine::Layers& layers) const;
};

}  // namespace Engine
