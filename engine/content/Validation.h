#pragma once
/// Checking a whole content folder, as `velkor validate` does.

#include <filesystem>
#include <vector>

#include "engine/content/ContentError.h"

namespace Engine {

/// Checks every file of the content folder `dir`: each JSON file parses and is a scene, a template
/// or a data asset; every type and field exists and holds what it should; every reference resolves;
/// every build-list entry is a scene that exists; "when edited" hooks (OnValidate) accept their
/// fields; object tags are declared when a TagSet exists. Appends every error found, each once, to
/// `errors` and returns true when there is none. Uses a world of its own.
bool ValidateContentTree(const std::filesystem::path& dir, std::vector<ContentError>& errors);

}  // namespace Engine
