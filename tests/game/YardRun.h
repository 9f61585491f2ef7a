#pragma once
// A headless run of the training yard by the velkor executable, with a store and a trace of its
// own in the test's temporary folder; the trace is read back line by line.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace YardRun {

inline std::string Temp(const std::string& name) {
    return ::testing::TempDir() + "velkor_yard_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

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

/// `velkor run --scene levels/TrainingYard.json` with `arguments`; `tag` names its files.
inline RunResult Run(const std::string& executable, const std::string& arguments, const std::string& tag) {
    const std::string trace = Temp(tag + ".jsonl"), store = Temp(tag + ".sqlite"), err = Temp(tag + ".err");
    std::remove(store.c_str());
    const std::string command = "\"" + executable + "\" run --scene levels/TrainingYard.json --store \"" + store +
                                "\" --trace \"" + trace + "\" " + arguments + " >/dev/null 2>\"" + err + "\"";
    const int status = std::system(command.c_str());
    RunResult run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(err), {}};
    std::istringstream lines(Slurp(trace));
    for (std::string line; std::getline(lines, line);) run.trace.push_back(nlohmann::json::parse(line));
    return run;
}

}  // namespace YardRun
