/*
 * Checks that an address is http or https, then either starts the opener program with it or
 * records it. Started processes are remembered by pid and collected later, by the next `Open`, by
 * `WaitAll` or at destruction, so that finished ones do not stay behind as zombies.
 */
#include "engine/services/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace Engine {
namespace {

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

[[noreturn]] void Refuse(std::string_view url, std::string_view why) {
    throw std::invalid_argument("refusing to open \"" + std::string(url) + "\": " + std::string(why));
}

}  // namespace

void CheckWebAddress(std::string_view url) {
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        Refuse(url, "only http and https addresses are opened");
    if (url.size() == rest || url[rest] == '/') Refuse(url, "the address names no host");
    for (const char c : url) {
        // As signed chars, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) Refuse(url, "an address has no spaces or control characters");
    }
}

SystemUrlOpener::~SystemUrlOpener() { ReapFinished(); }

void SystemUrlOpener::Open(std::string_view url) {
    CheckWebAddress(url);
    ReapFinished();
    // `argv` takes pointers to mutable chars, hence the local copies.
    std::string program = m_program;
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the result, not through `errno`.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0)
        throw std::runtime_error("could not start " + m_program + " to open " + argument + ": " + std::strerror(error));
    m_running.push_back(pid);
}

void SystemUrlOpener::ReapFinished() {
    std::erase_if(m_running, [](pid_t pid) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A result of 0 means still running, so the pid stays; ECHILD means there is no such child
        // left to collect.
        return done == pid || (done < 0 && errno == ECHILD);
    });
}

void SystemUrlOpener::WaitAll() {
    for (const pid_t pid : m_running) {
        int status = 0;
        // A signal can interrupt the wait, which is then started again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_running.clear();
}

void RecordingUrlOpener::Open(std::string_view url) {
    CheckWebAddress(url);
    m_opened.emplace_back(url);
}

}  // namespace Engine
