/*
 * Keeps named callbacks in one vector that each call searches front to back by exact name, so the
 * cost grows with the number of commands and names come out in the order first registered.
 */
#include "app/CommandRegistry.h"

namespace Velkor::App {

void CommandRegistry::Register(std::string name, std::function<void()> run) {
    for (auto& [key, value] : m_commands)
        if (key == name) {
            // Replacing in place keeps the name unique and in its first position.
            value = std::move(run);
            return;
        }
    m_commands.emplace_back(std::move(name), std::move(run));
}

bool CommandRegistry::Run(std::string_view name) const {
    for (const auto& [key, value] : m_commands)
        if (key == name) {
            value();
            return true;
        }
    return false;
}

bool CommandRegistry::Has(std::string_view name) const {
    for (const auto& entry : m_commands)
        if (entry.first == name) return true;
    return false;
}

std::vector<std::string> CommandRegistry::Names() const {
    std::vector<std::string> names;
    names.reserve(m_commands.size());
    for (const auto& entry : m_commands) names.push_back(entry.first);
    return names;
}

}  // namespace Velkor::App
