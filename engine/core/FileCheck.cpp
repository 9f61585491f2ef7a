/*
 * Turns a path's file status into a short reason for refusal, or an empty string when the kind of
 * file is acceptable. Status queries use the error_code overloads, so a failed query does not
 * throw.
 */
#include "engine/core/FileCheck.h"

#include <system_error>

namespace Engine {
namespace fs = std::filesystem;

std::string CannotReadFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status kind = fs::status(path, error);  // follows links: what would be read
    if (!fs::exists(kind)) return "no such file";
    if (fs::is_directory(kind)) return "is a folder, not a file";
    if (!fs::is_regular_file(kind)) return "is not a regular file";
    return {};
}

std::string CannotWriteFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status kind = fs::status(path, error);
    if (fs::is_directory(kind)) return "is a folder, not a file";
    if (fs::exists(kind) && !fs::is_regular_file(kind)) return "is not a regular file";
    const fs::path folder = path.parent_path();
    // A bare name such as "save.txt" has an empty parent path, meaning the current folder, so it
    // skips this test.
    if (!folder.empty() && !fs::is_directory(folder, error))
        return "its folder \"" + folder.generic_string() + "\" does not exist";
    return {};
}

}  // namespace Engine
