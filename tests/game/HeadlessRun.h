#pragma once
/// A headless `velkor run` of the built executable with its own store and trace, read back line
/// by line: the base of the game's end-to-end tests.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace Velkor::Testing {

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RunResult {
    int code;
    std::string err;
    std::vector<nlohmann::json> trace;
    /// The trace lines of one kind, in order.
    std::vector<nlohmann::json> Of(const std::string& kind) const {
        std::vector<nlohmann::json> found;
        for (const auto& line : trace)
            if (line["kind"] == kind) found.push_back(line);
        return found;
    }
};

/// `velkor run --strict` with `arguments` (the scene among them), files named after the test and
/// `tag`: an error logged anywhere in the run fails it (exit code 4), as end-to-end runs should.
inline RunResult RunHeadless(const std::string& executable, const std::string& arguments, const std::string& tag) {
    const std::string base = ::testing::TempDir() + "velkor_run_" + std::to_string(getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + tag;
    const std::string trace = base + ".jsonl", store = base + ".sqlite", err = base + ".err";
    std::remove(store.c_str());
    const std::string command = "\"" + executable + "\" run --strict --store \"" + store + "\" --trace \"" + trace + "\" " +
                                arguments + " >/dev/null 2>\"" + err + "\"";
    const int status = std::system(command.c_str());
    RunResult run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(err), {}};
    std::istringstream lines(Slurp(trace));
    for (std::string line; std::getline(lines, line);) run.trace.push_back(nlohmann::json::parse(line));
    return run;
}

}  // namespace Velkor::Testing
