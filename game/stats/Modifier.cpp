/*
 * Registers ModifierData with the content type registry and converts ModifierType between its JSON
 * number and the enum, refusing any other input.
 */
#include "game/stats/Modifier.h"

#include "engine/content/TypeRegistry.h"

namespace Velkor::StatsSystem {
namespace {
const auto kRegistered = Engine::RegisterType<ModifierData>();
}  // namespace
}  // namespace Velkor::StatsSystem

namespace Engine::Internal {

bool ModifierTypeField::Read(const nlohmann::json& json, void* value, ReadContext& context) const {
    using Velkor::StatsSystem::ModifierType;
    // The integer test is needed because a JSON 100.0 compares equal to 100; with it, both 100.0
    // and the text "200" are refused, and the target stays unwritten.
    const bool known = json.is_number_integer() && (json == 100 || json == 200 || json == 300);
    if (!known) return context.Fail("expected 100 (Flat), 200 (PercentAdd) or 300 (PercentMult), got " + json.dump());
    const auto number = json.get<std::int32_t>();
    *static_cast<ModifierType*>(value) = static_cast<ModifierType>(number);
    return true;
}

void ModifierTypeField::Write(const void* value, WriteContext& context) const {
    context.Out().Int(static_cast<std::int64_t>(*static_cast<const Velkor::StatsSystem::ModifierType*>(value)));
}

}  // namespace Engine::Internal
