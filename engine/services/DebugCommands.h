#pragma once
/// Debug commands by name: what the game offers a developer (add money, add an item, dispense a
/// signal...), reached from the debug overlay and from `velkor run --command NAME`.
///
/// A world module: `world.Module<DebugCommands>()`. Main thread only. A command may add or remove
/// commands (the change applies to later runs); an error it throws is caught and reported at the
/// callback boundary (engine/core/CallbackGuard.h).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "engine/events/Event.h"

namespace Engine {

class DebugCommands final : public WorldModule {
public:
    DebugCommands() = default;
    explicit DebugCommands(World& /*world*/) {}
    ~DebugCommands() override;

    /// Adds a command under `name` (not empty, not in use: either is an `std::invalid_argument`).
    /// The command is removed when the returned connection goes away.
    [[nodiscard]] ScopedConnection Add(std::string name, std::function<void()> run);

    bool Has(std::string_view name) const;
    /// Runs the command; false when it threw (the error is logged). An unknown name is an
    /// `std::invalid_argument` that lists the known ones.
    bool Run(std::string_view name);
    /// The names in use, sorted.
    std::vector<std::string> Names() const;

private:
    struct Registry;
    std::shared_ptr<Registry> m_registry;
    Registry& Get();
};

}  // namespace Engine
