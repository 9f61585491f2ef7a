#pragma once
/// What a path must be before the program opens it: every file read or written (content, input
/// scripts, the store, traces, screenshots) is checked here first, so that a folder or a device
/// given for a file is refused with its name instead of failing deep inside a reader.

#include <filesystem>
#include <string>

namespace Engine {

/// Why `path` cannot be read as a file ("no such file", "is a folder, not a file", "is not a
/// regular file"), or empty when it can be opened for reading.
std::string CannotReadFile(const std::filesystem::path& path);

/// Why a file cannot be written at `path` ("is a folder, not a file", "is not a regular file",
/// "its folder ... does not exist"), or empty. A missing file is fine: it will be created.
std::string CannotWriteFile(const std::filesystem::path& path);

}  // namespace Engine
