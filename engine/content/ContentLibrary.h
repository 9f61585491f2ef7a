#pragma once
/// The content of one world: data assets and templates loaded from the content folder, each once
/// and shared, and the build list. See docs/content-format.md for the files.
///
/// Asset paths are relative to the content folder, use '/', and name the file with its extension
/// ("stats/player.json"); a path that leaves the folder is an error.
///
/// Each call that loads is all or nothing: when it fails it returns null with the errors and leaves
/// nothing it loaded behind. Assets and templates that a scene needed and that loaded whole stay
/// loaded when the scene fails for another reason.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/content/ContentError.h"
#include "engine/content/DataAsset.h"
#include "engine/core/World.h"

namespace Engine {

namespace ContentInternal {
struct LibraryAccess;
struct DeferredReference;
}  // namespace ContentInternal

class ContentLibrary final : public WorldModule {
public:
    explicit ContentLibrary(World& world);
    ~ContentLibrary() override;

    /// The content folder ("content" by default, relative to the working directory). Set it before
    /// anything is loaded.
    void SetRoot(std::filesystem::path root);
    const std::filesystem::path& Root() const { return m_root; }
    /// How messages name the file of an asset path: "<root>/<path>".
    std::string DisplayName(std::string_view assetPath) const;

    /// A data asset, loaded on first use and shared; null when it cannot be loaded (the reasons go
    /// to `status`).
    DataAsset* LoadAsset(std::string_view path, LoadStatus* status = nullptr);
    template <class T>
    T* LoadAsset(std::string_view path, LoadStatus* status = nullptr);

    /// Makes an asset from the bytes of a file that is not JSON; on failure returns null with
    /// `error` saying why (the library names the file).
    using FileReader = std::unique_ptr<DataAsset> (*)(std::string_view bytes, std::string& error);
    /// Reads asset files ending in `extension` (".wav") with `reader`, in every library. Register
    /// from a static object, as types are.
    static bool RegisterFileReader(std::string extension, FileReader reader);
    static bool HasFileReader(std::string_view extension);

    /// The root of a template, loaded on first use: a template object (never active, build index
    /// -1) to instantiate with `World::Instantiate`. Null when it cannot be loaded.
    GameObject* LoadTemplate(std::string_view path, LoadStatus* status = nullptr);
    /// The asset path of a loaded template's root; empty for any other object.
    std::string_view TemplatePath(const GameObject& root) const;

    /// Every data asset of class T or derived from it under the content folder, loaded, in the
    /// order of their paths. Files that cannot be read are reported to `status` and left out.
    template <class T>
    std::vector<T*> AllAssetsOfType(LoadStatus* status = nullptr);

    /// The scene paths of the build list (content/build.json), by build index; read on first use.
    const std::vector<std::string>& BuildScenes(LoadStatus* status = nullptr);
    /// The build index of a scene path, or -1 when it is not in the build list.
    int BuildIndexOf(std::string_view scenePath);

    /// The content form of a loaded scene, a template or an asset, indented. Objects made from
    /// templates are written out in full. A component whose class is not registered cannot be
    /// written (InvalidOperation).
    std::string WriteScene(const Scene& scene) const;
    std::string WriteTemplate(const GameObject& root) const;
    std::string WriteAsset(const DataAsset& asset) const;

private:
    friend struct ContentInternal::LibraryAccess;

    struct TemplateEntry {
        Ref<GameObject> root;
        bool loading = false;
    };

    std::vector<DataAsset*> AllAssetsDerivedFrom(bool (*isA)(const DataAsset&), LoadStatus* status);
    // Loads run as operations: nested ones (an asset a template needs) finish with the outermost.
    template <class T, class Load>
    T* Operation(LoadStatus* status, Load&& load);
    bool EndOperation(bool ok, LoadStatus& status);
    void Evict(const std::string& path, bool isTemplate);
    DataAsset* LoadAssetNested(std::string_view path, LoadStatus* status);
    GameObject* LoadTemplateNested(std::string_view path, LoadStatus* status, bool toInstantiate);
    DataAsset* ReadAsset(const std::string& path, std::string_view text, LoadStatus* status);
    GameObject* ReadTemplate(const std::string& path, std::string_view text, LoadStatus* status);
    DataAsset* ReadAssetText(const std::string& path, std::string_view text, LoadStatus* status);
    GameObject* ReadTemplateText(const std::string& path, std::string_view text, LoadStatus* status);
    GameObject* LoadTemplateFor(std::string_view path, LoadStatus* status, bool toInstantiate);
    bool IsLoadingTemplate(const std::string& path) const;
    bool ReadFile(const std::string& path, std::string& text, LoadStatus* status) const;
    /// The text of a file not loaded yet; false (reported) when it failed before, its path is not
    /// an asset path, or it cannot be read.
    bool FetchText(const std::string& key, std::string_view path, LoadStatus* status, std::string& text);
    static std::string NameOfType(const std::type_info& type);

    World& m_world;
    std::filesystem::path m_root = "content";
    std::unordered_map<std::string, std::unique_ptr<DataAsset>> m_assets;
    std::unordered_map<std::string, TemplateEntry> m_templates;
    std::unordered_map<std::uint64_t, std::string> m_templatePaths;  // by handle: roots may be destroyed
    std::unordered_map<std::string, std::vector<ContentError>> m_failed;
    bool m_buildRead = false;
    std::vector<std::string> m_buildScenes;
    std::vector<ContentError> m_buildErrors;
    bool m_indexed = false;
    std::vector<std::pair<std::string, std::string>> m_assetTypes;  // path, "$type", sorted by path
    std::vector<ContentError> m_indexErrors;
    int m_depth = 0;
    std::vector<std::pair<std::string, bool>> m_loadedByOperation;  // path, is a template
    std::vector<ContentInternal::DeferredReference> m_deferred;
};

template <class T>
T* ContentLibrary::LoadAsset(std::string_view path, LoadStatus* status) {
    DataAsset* asset = LoadAsset(path, status);
    T* typed = dynamic_cast<T*>(asset);
    if (asset && !typed && status)
        status->errors.push_back(
            {DisplayName(path), "", 0, 0, "expected a " + NameOfType(typeid(T)) + ", got a " + asset->TypeName()});
    return typed;
}

template <class T>
std::vector<T*> ContentLibrary::AllAssetsOfType(LoadStatus* status) {
    std::vector<T*> typed;
    for (DataAsset* asset :
         AllAssetsDerivedFrom([](const DataAsset& a) { return dynamic_cast<const T*>(&a) != nullptr; }, status))
        typed.push_back(static_cast<T*>(asset));
    return typed;
}

}  // namespace Engine
