#pragma once
// Runs of the velkor executable (VELKOR_EXECUTABLE, defined by the test target) read back from
// their trace: the helpers the game's end-to-end tests share.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace EndToEnd {

/// A file of this process and test, so that parallel runs never share one.
inline std::string Temp(const std::string& name) {
    return ::testing::TempDir() + "velkor_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RunResult {
    int code;
    std::string err;
    std::string text;  ///< the trace as written
    std::vector<nlohmann::json> trace;
    /// The trace lines of one kind, in order.
    std::vector<nlohmann::json> Of(const std::string& kind) const {
        std::vector<nlohmann::json> found;
        for (const auto& line : trace)
            if (line["kind"] == kind) found.push_back(line);
        return found;
    }
};

/// `velkor run <arguments>` with a trace of its own (named by `tag`); stdout is dropped.
inline RunResult Run(const std::string& arguments, const std::string& tag) {
    const std::string trace = Temp(tag + ".jsonl"), err = Temp(tag + ".err");
    const std::string command = "\"" VELKOR_EXECUTABLE "\" run --trace \"" + trace + "\" " + arguments +
                                " >/dev/null 2>\"" + err + "\"";
    const int status = std::system(command.c_str());
    RunResult run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(err), Slurp(trace), {}};
    std::istringstream lines(run.text);
    for (std::string line; std::getline(lines, line);) run.trace.push_back(nlohmann::json::parse(line));
    return run;
}

}  // namespace EndToEnd
