#pragma once
// Debug commands by name, reachable from scripts, --command and the debug overlay. A stand-in
// seam until the services' command registry takes over; it keeps the same two operations.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velkor::App {

class CommandRegistry {
public:
    /// Adds `name`; a second registration of a name replaces the first.
    void Register(std::string name, std::function<void()> run);
    /// Runs `name`; false when there is no such command.
    bool Run(std::string_view name) const;
    bool Has(std::string_view name) const;
    /// Names in registration order.
    std::vector<std::string> Names() const;

private:
    std::vector<std::pair<std::string, std::function<void()>>> m_commands;
};

}  // namespace Velkor::App
