#pragma once
// Building the objects of a scene or template file, in steps, and whole scenes for the scene
// manager and the validator.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/internal/FieldIO.h"

namespace Engine::ContentInternal {

// Creates the objects of one file (inactive: in a scene not yet activated, or template objects),
// then resolves the file's references and runs OnValidate.
class ObjectBuilder {
public:
    ObjectBuilder(World& world, ContentLibrary& library, Reader& reader, Scene* scene)
        : m_world(world), m_library(library), m_reader(reader), m_scene(scene) {}

    // A root object of the file, with its JSON pointer.
    void Queue(const Json& object, std::string pointer);
    // Every root of an array of objects at `pointer`, in order.
    void QueueAll(const Json& objects, const std::string& pointer);
    // Builds up to `budget` objects (adding how many to `built`); true when none is left.
    bool Step(std::size_t budget, std::size_t& built);
    bool Finish();
    // Destroys what was built (for templates; a scene's objects go with their scene).
    void DestroyAll();
    GameObject* FirstRoot() const;
    // Told about each root as it is created (a template records its root at once, for references
    // to itself from its own objects).
    std::function<void(GameObject&)> onRoot;

private:
    struct Work {
        const Json* json;
        Ref<Transform> parent;
        bool hasParent;
        std::string pointer;
        int depth;
    };

    void Build(const Work& work);
    GameObject* BuildPlain(const Json& json, Transform* parent);
    GameObject* BuildInstance(const Json& json, Transform* parent);
    GameObject& Create(const std::string& name, Transform* parent);
    void ApplyProperties(GameObject& object, const Json& json);
    void ReadTransform(Transform& transform, const Json& json);
    void AddComponents(GameObject& object, const Json& components);
    void ApplyOverrides(GameObject& root, const Json& overrides);
    GameObject& CloneTemplate(const GameObject& original, Transform* parent);

    World& m_world;
    ContentLibrary& m_library;
    Reader& m_reader;
    Scene* m_scene;
    std::vector<Work> m_stack;
    std::vector<Ref<GameObject>> m_roots;
    std::vector<std::pair<Ref<GameObject>, std::string>> m_created;  // with their JSON pointers
    std::vector<const GameObject*> m_positioned;                     // given a transform position
};

// Reports every member of `json` that is not `allowed`; `what` names the thing in the message.
bool CheckMembers(Reader& reader, const Json& json, std::initializer_list<std::string_view> allowed,
                  std::string_view what);

// Counts the objects of a file's tree, for progress.
std::size_t CountObjects(const Json& objects);

// One scene file turned into an inactive scene of the world, in steps.
class SceneBuilder {
public:
    // `requireBuildList`: the scene must be in the build list (loading); validation checks any scene.
    SceneBuilder(World& world, ContentLibrary& library, std::string path, bool requireBuildList);
    // From text instead of the file (fuzzing).
    SceneBuilder(World& world, ContentLibrary& library, std::string name, std::string text);
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // Does up to `budget` objects of work; false once it has failed.
    bool Step(std::size_t budget);
    bool IsBuilt() const { return m_stage == Stage::Built; }
    bool HasFailed() const { return m_stage == Stage::Failed; }
    // The share of the work done, [0, 1].
    float Progress() const;
    Scene* GetScene() const { return m_scene; }
    const std::vector<ContentError>& Errors() const { return m_reader.errors; }
    const std::string& Path() const { return m_path; }
    // The scene is the caller's from now on: it is no longer unloaded when this builder goes.
    Scene* Release();
    // Unloads whatever was built.
    void Abort();

private:
    enum class Stage { Parse, Build, Finish, Built, Failed };

    bool Parse();
    void Fail();

    World& m_world;
    ContentLibrary& m_library;
    std::string m_path;
    bool m_requireBuildList = true;
    bool m_fromText = false;
    std::string m_text;
    Reader m_reader;
    Json m_json;
    std::unique_ptr<ObjectBuilder> m_builder;
    Scene* m_scene = nullptr;
    Stage m_stage = Stage::Parse;
    std::size_t m_total = 1;
    std::size_t m_done = 0;
};

// What the fuzzers and the validator reach inside the library.
/// The .json files under `root` as content paths ("levels/yard.json"), sorted, and with
/// `withFileReaders` also the files of every extension a file reader takes; linked folders are
/// looked into and linked files keep the link's own path (ReadFile decides whether they may be
/// read). A folder that cannot be read sets `error`.
std::vector<std::string> ListContentFiles(const std::filesystem::path& root, std::error_code& error,
                                          bool withFileReaders);

struct LibraryAccess {
    static DataAsset* ReadAsset(ContentLibrary& library, const std::string& path, std::string_view text,
                                LoadStatus* status) {
        return library.ReadAssetText(path, text, status);
    }
    static GameObject* ReadTemplate(ContentLibrary& library, const std::string& path, std::string_view text,
                                    LoadStatus* status) {
        return library.ReadTemplateText(path, text, status);
    }
    static GameObject* LoadTemplateToInstantiate(ContentLibrary& library, std::string_view path, LoadStatus* status) {
        return library.LoadTemplateFor(path, status, true);
    }
    static bool ReadFile(const ContentLibrary& library, const std::string& path, std::string& text,
                         LoadStatus* status) {
        return library.ReadFile(path, text, status);
    }
    static bool IsLoadingTemplate(const ContentLibrary& library, const std::string& path) {
        return library.IsLoadingTemplate(path);
    }
    static void Defer(ContentLibrary& library, DeferredReference reference) {
        library.m_deferred.push_back(std::move(reference));
    }
    // The loaded assets and template roots, in the order of their paths.
    static std::vector<std::pair<std::string, DataAsset*>> LoadedAssets(const ContentLibrary& library) {
        std::vector<std::pair<std::string, DataAsset*>> assets;
        for (const auto& [path, asset] : library.m_assets) assets.emplace_back(path, asset.get());
        std::sort(assets.begin(), assets.end());
        return assets;
    }
    static std::vector<std::pair<std::string, GameObject*>> LoadedTemplates(const ContentLibrary& library) {
        std::vector<std::pair<std::string, GameObject*>> roots;
        for (const auto& [path, entry] : library.m_templates)
            if (GameObject* root = entry.root.Get(); root && !entry.loading) roots.emplace_back(path, root);
        std::sort(roots.begin(), roots.end());
        return roots;
    }
};

// Checks an asset path; returns why it is not acceptable, or empty.
std::string CheckAssetPath(std::string_view path);

}  // namespace Engine::ContentInternal
