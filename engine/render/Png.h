#pragma once
/// PNG files of RGBA pixels (rows from the top), for screenshots.

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  ///< width × height × 4 bytes, the top row first
};

/// False with `error` naming the file when it cannot be written.
bool WritePng(const std::string& path, const PixelImage& image, std::string& error);

}  // namespace Engine
