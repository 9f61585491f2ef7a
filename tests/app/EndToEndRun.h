#pragma once
// What the executable's end-to-end tests share: files of the test's own and the trace read back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace EndToEnd {

/// Per process and test, so that parallel runs never share a file.
inline std::string Temp(const std::string& prefix, const std::string& name) {
    return ::testing::TempDir() + prefix + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A trace's lines.
inline std::vector<nlohmann::json> Lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

inline std::vector<nlohmann::json> OfKind(const std::vector<nlohmann::json>& lines, const std::string& kind) {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& line : lines)
        if (line["kind"] == kind) found.push_back(line);
    return found;
}

}  // namespace EndToEnd
