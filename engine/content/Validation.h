#pragma once
/// Checking a whole content folder, as `velkor validate` does, and the hook through which the game
/// adds checks that look across files.

#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/content/ContentError.h"
#include "engine/content/DataAsset.h"
#include "engine/core/Component.h"

namespace Engine {

/// Checks every file of the content folder `dir`: each JSON file parses and is a scene, a template
/// or a data asset; every type and field exists and holds what it should; every reference resolves;
/// every build-list entry is a scene that exists; "when edited" hooks (OnValidate) accept their
/// fields; object tags are declared when a TagSet exists; then every registered content check runs
/// once over what loaded. Appends every error found, each once, to `errors` and returns true when
/// there is none. Uses a world of its own.
bool ValidateContentTree(const std::filesystem::path& dir, std::vector<ContentError>& errors);

/// Where a field value was read: the file as messages name it and the JSON pointer. Empty when the
/// value was not read from content.
struct ContentPlace {
    std::string file;
    std::string pointer;
};

/// What a content check sees of the validated folder, and where it reports.
class ContentCheckContext {
public:
    template <class T>
    struct Found {
        T* component;
        std::string file;  ///< the scene or template file it is part of
    };

    /// Every loaded asset of class T or derived from it, in the order of their paths.
    template <class T>
    std::vector<T*> Assets() const {
        std::vector<T*> found;
        for (DataAsset* asset : m_assets)
            if (T* typed = dynamic_cast<T*>(asset)) found.push_back(typed);
        return found;
    }
    /// Every component of class T or derived in the scene and template files, template copies
    /// included, with its file; scenes in path order, then templates in path order.
    template <class T>
    std::vector<Found<T>> Components() const {
        std::vector<Found<T>> found;
        for (const auto& [component, file] : m_components)
            if (T* typed = dynamic_cast<T*>(component)) found.push_back({typed, file});
        return found;
    }
    /// Where the field value at `value` was read: an override's value in its `overrides` entry, a
    /// template copy's unchanged value in the template.
    ContentPlace PlaceOf(const void* value) const;
    /// The file of a loaded asset, as messages name it (no pointer: the asset as a whole).
    ContentPlace PlaceOfAsset(const DataAsset& asset) const { return {m_root + "/" + asset.AssetPath(), ""}; }
    /// Reports a content error at `place`.
    void Error(const ContentPlace& place, std::string message);

private:
    friend bool ValidateContentTree(const std::filesystem::path&, std::vector<ContentError>&);
    ContentCheckContext() = default;

    std::vector<DataAsset*> m_assets;
    std::vector<std::pair<Component*, std::string>> m_components;
    const void* m_places = nullptr;
    std::string m_root;
    std::vector<ContentError> m_errors;
};

/// A check over the whole content folder; it reports through `Error`.
using ContentCheck = std::function<void(ContentCheckContext&)>;

struct ContentCheckRegistration {};

/// Adds a check that `ValidateContentTree` runs once, in registration order, after every file has
/// loaded. Call it from a static object, as types are registered:
///
///     const auto kSameNames = Engine::RegisterContentCheck("signal collection names", CheckNames);
ContentCheckRegistration RegisterContentCheck(std::string name, ContentCheck check);

}  // namespace Engine
