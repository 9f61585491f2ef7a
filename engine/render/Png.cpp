/*
 * Checks that a pixel buffer has the size its dimensions claim, so that stb_image_write reads
 * within it, and writes it as a PNG file.
 */
#include "engine/render/Png.h"

#include <stb_image_write.h>

namespace Engine {

bool WritePng(const std::string& path, const PixelImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        error = "no image to write to \"" + path + "\"";
        return false;
    }
    // Rows are tightly packed, so the stride is width × 4 bytes.
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = "cannot write the PNG file \"" + path + "\"";
        return false;
    }
    return true;
}

}  // namespace Engine
