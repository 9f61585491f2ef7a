#pragma once
/// Sprite files: PNG assets under the content folder, each read once per world. Only the size is
/// read here (headless runs need nothing else); the window decodes the pixels when it uploads them.

#include <memory>
#include <string>

#include "engine/core/World.h"

namespace Engine {

struct SpriteInfo {
    std::string path;  ///< the asset path
    std::string file;  ///< the file it was read from
    int width = 0;
    int height = 0;
};

/// The sprite at `assetPath`; a path that leaves the content folder or a file that is not a
/// readable PNG is an invalid-argument error naming the file.
std::shared_ptr<const SpriteInfo> LoadSprite(World& world, const std::string& assetPath);

}  // namespace Engine
