// Feeds any text to the input-script reader, and plays what reads in a world of its own: steps
// that name fingers, keys, axes or commands that are not there must be refused, never crash.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return 0;
    std::string error;
    std::optional<Engine::InputScript> script = Engine::ParseInputScript(document, "fuzz", error);
    if (!script) return 0;
    Engine::World world;
    Engine::InputScriptPlayer player(world, std::move(*script), [](std::string_view name) { return name == "Known"; });
    Engine::Input& input = world.Module<Engine::Input>();
    input.AddSource(player);
    // Long enough for the early steps of most inputs; a script for later frames still parsed.
    for (int frame = 0; frame < 240 && !player.Finished() && !world.QuitRequested(); ++frame) world.Step(1.0f / 60.0f);
    input.RemoveSource(player);
    return 0;
}
