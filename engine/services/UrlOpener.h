#pragma once
/// Opening a web address in the system browser.
///
/// Only http and https addresses are opened; anything else (file:, javascript:, a bare path, an
/// address with spaces or control characters) is refused with an `std::invalid_argument` that
/// names the address. The browser is started without a shell: the address reaches the opener
/// program as one argument, so nothing in it can run a command.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// Throws `std::invalid_argument` unless `url` is an http or https address.
void CheckWebAddress(std::string_view url);

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    /// Opens `url` (checked as above) and returns at once.
    virtual void Open(std::string_view url) = 0;
};

/// Starts `program` (default "xdg-open", looked up on PATH) with the address as its only argument.
/// A program that cannot be started is an `std::runtime_error`.
class SystemUrlOpener final : public IUrlOpener {
public:
    explicit SystemUrlOpener(std::string program = "xdg-open") : m_program(std::move(program)) {}
    ~SystemUrlOpener() override;
    SystemUrlOpener(const SystemUrlOpener&) = delete;
    SystemUrlOpener& operator=(const SystemUrlOpener&) = delete;

    void Open(std::string_view url) override;
    /// Waits until every program started so far has ended (for tests and for a clean exit).
    void WaitAll();

private:
    void ReapFinished();
    std::string m_program;
    std::vector<pid_t> m_running;
};

/// Keeps every address it was asked to open (after the same check).
class RecordingUrlOpener final : public IUrlOpener {
public:
    void Open(std::string_view url) override;
    const std::vector<std::string>& Opened() const { return m_opened; }

private:
    std::vector<std::string> m_opened;
};

}  // namespace Engine
