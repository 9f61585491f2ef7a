/*
 * Keeps named callbacks in a registry that is created on first use and shared with the connections
 * `Add` hands out. Ending a connection removes its command by id, while `Run` looks a command up
 * by name and calls it through the callback guard.
 */
#include "engine/services/DebugCommands.h"

#include <stdexcept>

#include "engine/core/CallbackGuard.h"

namespace Engine {

struct DebugCommands::Registry final : Internal::EventStateBase {
    struct Command {
        ConnectionId id;
        std::function<void()> run;
    };
    // `std::less<>` lets `find` take a `string_view` without building a string; the map's order
    // also sorts `Names` and the list in the error of `Run`.
    std::map<std::string, Command, std::less<>> commands;
    // Ids are not reused, so an old connection cannot remove a later command that took the same
    // name.
    ConnectionId nextId = 1;

    void Disconnect(ConnectionId id) override {
        std::erase_if(commands, [id](const auto& entry) { return entry.second.id == id; });
    }
};

DebugCommands::~DebugCommands() = default;

DebugCommands::Registry& DebugCommands::Get() {
    if (!m_registry) m_registry = std::make_shared<Registry>();
    return *m_registry;
}

ScopedConnection DebugCommands::Add(std::string name, std::function<void()> run) {
    if (name.empty()) throw std::invalid_argument("a debug command needs a name");
    if (!run) throw std::invalid_argument("debug command \"" + name + "\" has nothing to run");
    Registry& registry = Get();
    if (registry.commands.contains(name))
        throw std::invalid_argument("debug command \"" + name + "\" is already defined");
    const ConnectionId id = registry.nextId++;
    registry.commands.emplace(std::move(name), Registry::Command{id, std::move(run)});
    return ScopedConnection(m_registry, id);
}

bool DebugCommands::Has(std::string_view name) const {
    // A lookup before the first `Add` answers false without creating the registry.
    return m_registry && m_registry->commands.find(name) != m_registry->commands.end();
}

bool DebugCommands::Run(std::string_view name) {
    Registry& registry = Get();
    auto it = registry.commands.find(name);
    if (it == registry.commands.end()) {
        std::string known;
        for (const auto& entry : registry.commands) known += (known.empty() ? "" : ", ") + entry.first;
        throw std::invalid_argument("unknown debug command \"" + std::string(name) +
                                    "\" (known: " + (known.empty() ? "none" : known) + ")");
    }
    // Removal would destroy the stored function in the middle of its own call, so a copy is run.
    std::function<void()> run = it->second.run;  // the command may remove itself
    return GuardCall(name, "DebugCommand", "Run", run);
}

std::vector<std::string> DebugCommands::Names() const {
    std::vector<std::string> names;
    if (m_registry)
        for (const auto& entry : m_registry->commands) names.push_back(entry.first);
    return names;
}

}  // namespace Engine
