/*
 * These inline helpers give each store test its own folder in the system's temporary directory and
 * let it read or overwrite whole files there as raw bytes.
 */
#pragma once
// A fresh folder per test, removed afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace StoreTest {

inline std::filesystem::path MakeTempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("velkor-store-") + info->test_suite_name() + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    // Parameterised tests have slashes in their suite and test names, which would otherwise split
    // the name into nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    auto folder = std::filesystem::temp_directory_path() / name;
    // Process ids are reused, so a folder left by a run that was cut short may already have this
    // name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A fixture that derives from this and overrides SetUp or TearDown must call the base version too.
// Only the folder exists when a test starts; the file at path does not.
struct TempFolder : ::testing::Test {
    std::filesystem::path folder;
    std::filesystem::path path;

    void SetUp() override {
        folder = MakeTempFolder();
        path = folder / "preferences.sqlite";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

}  // namespace StoreTest
