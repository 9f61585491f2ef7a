/*
 * Checks an authored list of layer names and passes it on to the physics layers. OnValidate throws
 * at the first bad entry and puts its index in the message; ApplyTo checks nothing itself and sets
 * the names in list order.
 */
#include "engine/scenes/LayerNames.h"

#include <stdexcept>

#include "engine/content/TypeRegistry.h"
#include "engine/physics/Layers.h"

namespace Engine {
namespace {
const auto kName = RegisterType<LayerName>();
const auto kNames = RegisterType<LayerNames>();
}  // namespace

void LayerNames::OnValidate() {
    for (std::size_t i = 0; i < Layers.size(); ++i) {
        const LayerName& entry = Layers[i];
        const std::string where = "Layers/" + std::to_string(i) + ": ";
        if (entry.Layer < 1 || entry.Layer > 31)
            throw std::invalid_argument(where + "layer " + std::to_string(entry.Layer) + " is not in [1, 31]");
        if (entry.Name.empty()) throw std::invalid_argument(where + "the name is empty");
        if (entry.Name == "Default") throw std::invalid_argument(where + "\"Default\" is the name of layer 0");
        // Looking only at earlier entries checks each pair once and blames the later one: if entry
        // 2 repeats entry 0, the message starts with "Layers/2: ".
        for (std::size_t j = 0; j < i; ++j) {
            if (Layers[j].Layer == entry.Layer)
                throw std::invalid_argument(where + "layer " + std::to_string(entry.Layer) + " is named twice");
            if (Layers[j].Name == entry.Name)
                throw std::invalid_argument(where + "the name \"" + entry.Name + "\" is given to two layers");
        }
    }
}

void LayerNames::ApplyTo(Engine::Layers& layers) const {
    for (const LayerName& entry : Layers) layers.SetName(entry.Layer, entry.Name);
}

}  // namespace Engine
