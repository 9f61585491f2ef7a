/*
 * Loads every file of a content folder into a private world, gathers the errors, then runs the
 * registered checks over what loaded. Control runs in a fixed order: the build list, each file by
 * its kind, the build entries against the scenes met, object tags, and last the registered checks,
 * which read a context filled from the loaded assets, scenes and templates. Checks wait in one
 * static list from static initialisation on. A place recorder is active during loading so that a
 * check can later turn a field's address into a file and pointer.
 */
#include "engine/content/Validation.h"

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>

#include "engine/content/ContentLibrary.h"
#include "engine/content/TagSet.h"
#include "engine/content/internal/Builders.h"
#include "engine/content/internal/Places.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {

using ContentInternal::Json;

// Calls `visit(object, pointer)` for every object of a scene or template document, overrides of
// template instances included.
void ForEachObject(const Json& document, const std::function<void(const Json&, const std::string&)>& visit) {
    // An explicit stack replaces recursion. Lists are pushed back to front so that they pop in
    // document order: of two objects, /objects/1 is pushed first and /objects/0 is visited first.
    std::vector<std::pair<const Json*, std::string>> stack;
    auto pushList = [&stack](const Json& list, const std::string& pointer) {
        if (!list.is_array()) return;
        for (std::size_t i = list.size(); i-- > 0;) stack.emplace_back(&list[i], pointer + "/" + std::to_string(i));
    };
    if (const auto objects = document.find("objects"); objects != document.end()) pushList(*objects, "/objects");
    if (const auto root = document.find("root"); root != document.end()) stack.emplace_back(&*root, "/root");
    while (!stack.empty()) {
        const auto [object, pointer] = stack.back();
        stack.pop_back();
        if (!object->is_object()) continue;
        visit(*object, pointer);
        // Overrides are visited after their owner and before its children, but not descended into.
        // The first override of the root's second child gets the pointer
        // /root/children/1/overrides/0.
        if (const auto overrides = object->find("overrides"); overrides != object->end() && overrides->is_array())
            for (std::size_t i = 0; i < overrides->size(); ++i)
                visit((*overrides)[i], pointer + "/overrides/" + std::to_string(i));
        if (const auto children = object->find("children"); children != object->end())
            pushList(*children, pointer + "/children");
    }
}

struct RegisteredCheck {
    std::string name;
    ContentCheck check;
};

// Filled during static initialisation, in registration order.
std::vector<RegisteredCheck>& Checks() {
    // A function-local static is built on first use, so a registration in another source file
    // works whichever file is initialised first.
    static std::vector<RegisteredCheck> checks;
    return checks;
}

// Every component under `root`, depth first, with `file`.
void CollectComponents(GameObject& root, const std::string& file, std::vector<std::pair<Component*, std::string>>& out) {
    // The first component of each object is left out. Children are pushed in reverse so that the
    // first child, with its whole subtree, comes before the second.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        const auto& components = object->Components();
        for (std::size_t i = 1; i < components.size(); ++i) out.emplace_back(components[i].get(), file);
        const auto& children = object->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->GetGameObject());
    }
}

}  // namespace

ContentCheckRegistration RegisterContentCheck(std::string name, ContentCheck check) {
    // The name is used only to say which check failed when it throws.
    Checks().push_back({std::move(name), std::move(check)});
    return {};
}

ContentPlace ContentCheckContext::PlaceOf(const void* value) const {
    // The header holds the recorder as a plain const void pointer, so the cast must match the type
    // ValidateContentTree stores there.
    const auto* places = static_cast<const ContentInternal::PlaceRecorder*>(m_places);
    const ContentPlace* place = places ? places->Find(value) : nullptr;
    return place ? *place : ContentPlace{};
}

void ContentCheckContext::Error(const ContentPlace& place, std::string message) {
    m_errors.push_back({place.file, place.pointer, 0, 0, std::move(message)});
}

bool ValidateContentTree(const std::filesystem::path& dir, std::vector<ContentError>& errors) {
    std::vector<ContentError> found;
    // Drops an error equal to one already found in this run; errors the caller passed in are not
    // compared.
    auto add = [&found](const std::vector<ContentError>& more) {
        for (const ContentError& e : more)
            if (std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
    };
    std::error_code error;
    // Nothing has been gathered yet, so this error goes straight to the caller's list.
    if (!std::filesystem::is_directory(dir, error)) {
        errors.push_back({dir.generic_string(), "", 0, 0, "there is no such content folder"});
        return false;
    }

    // The world is declared before the context that holds raw pointers into it, so it is destroyed
    // after it.
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();
    library.SetRoot(dir);
    ContentInternal::PlaceRecorder places;
    // Recording has to start before the first load, since PlaceOf can find only values the
    // recorder has seen.
    const ContentInternal::PlaceRecorder::Scope recording(places);
    std::vector<std::pair<std::string, Scene*>> loadedScenes;  // kept for the content checks

    const std::vector<std::string> files = ContentInternal::ListContentFiles(dir, error, true);
    // A listing error does not end the run: the files that were listed are still checked.
    if (error) found.push_back({dir.generic_string(), "", 0, 0, "the folder cannot be read: " + error.message()});

    LoadStatus build;
    const std::vector<std::string> scenes = library.BuildScenes(&build);
    add(build.errors);

    std::set<std::string> sceneFiles;
    std::vector<std::pair<std::string, Json>> objectFiles;  // scenes and templates, for the tag check
    for (const std::string& file : files) {
        // Only the build.json at the top of the folder is skipped; one in a subfolder is handled
        // like other files.
        if (file == "build.json") continue;
        std::string text;
        LoadStatus status;
        if (!file.ends_with(".json")) {  // sounds and other files read by extension
            library.LoadAsset(file, &status);
            add(status.errors);
            continue;
        }
        ContentInternal::Reader reader(ContentInternal::Mode::Content, library.DisplayName(file), &library);
        if (!ContentInternal::LibraryAccess::ReadFile(library, file, text, &status)) {
            add(status.errors);
            continue;
        }
        Json json = ContentInternal::Parse(text, reader);
        if (json.is_discarded()) {
            add(reader.errors);
            continue;
        }
        // A document that is not an object, or has no $type, matches neither kind and goes to
        // LoadAsset.
        const auto type = json.is_object() ? json.find("$type") : json.end();
        const bool isScene = type != json.end() && *type == "Scene";
        const bool isTemplate = type != json.end() && *type == "Template";
        if (isScene) {
            // Noted before building, so a scene that fails to build is not also reported as
            // missing from the build list.
            sceneFiles.insert(file);
            ContentInternal::SceneBuilder builder(world, library, file, false);
            // The largest possible step size is passed; the loop ends once the scene is built or
            // Step returns false. A scene left unbuilt stays out of the content checks.
            while (!builder.IsBuilt() && builder.Step(static_cast<std::size_t>(-1))) {
            }
            add(builder.Errors());
            if (builder.IsBuilt()) loadedScenes.emplace_back(file, builder.Release());
        } else if (isTemplate) {
            library.LoadTemplate(file, &status);
        } else {
            library.LoadAsset(file, &status);
        }
        add(status.errors);
        // The parsed text is kept even if loading failed, so its tags are still checked.
        if (isScene || isTemplate) objectFiles.emplace_back(file, std::move(json));
    }

    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i].empty() || sceneFiles.contains(scenes[i])) continue;
        // The binary search needs the file list sorted. If entry 2 names a template, the error is
        // at /scenes/2 and says it is not a scene.
        const bool exists = std::binary_search(files.begin(), files.end(), scenes[i]);
        found.push_back({library.DisplayName("build.json"), "/scenes/" + std::to_string(i), 0, 0,
                         "scene \"" + scenes[i] + "\" " + (exists ? "is not a scene" : "does not exist")});
    }

    LoadStatus tagStatus;
    const std::vector<TagSet*> tagSets = library.AllAssetsOfType<TagSet>(&tagStatus);
    // Without a tag set no tag is checked. Otherwise the sets are merged, and a tag declared in
    // one of them is accepted in every file.
    if (!tagSets.empty()) {
        std::set<std::string> declared{"Untagged"};
        for (const TagSet* set : tagSets) declared.insert(set->Tags.begin(), set->Tags.end());
        for (const auto& entry : objectFiles) {
            const std::string& file = entry.first;
            ForEachObject(entry.second, [&](const Json& object, const std::string& pointer) {
                const auto tag = object.find("tag");
                if (tag == object.end() || !tag->is_string() || declared.contains(tag->get<std::string>())) return;
                found.push_back({library.DisplayName(file), pointer + "/tag", 0, 0,
                                 "tag \"" + tag->get<std::string>() + "\" is in no tag set"});
            });
        }
    }

    ContentCheckContext context;
    context.m_places = &places;
    context.m_root = library.Root().generic_string();
    for (const auto& [path, asset] : ContentInternal::LibraryAccess::LoadedAssets(library))
        context.m_assets.push_back(asset);
    for (const auto& [path, scene] : loadedScenes)
        for (GameObject* object : world.Objects())
            if (object && object->GetScene() == scene && !object->GetTransform().Parent())
                CollectComponents(*object, library.DisplayName(path), context.m_components);
    for (const auto& [path, root] : ContentInternal::LibraryAccess::LoadedTemplates(library))
        CollectComponents(*root, library.DisplayName(path), context.m_components);
    for (const RegisteredCheck& check : Checks()) {
        // A check that throws becomes an error of its own, and the remaining checks still run.
        // What it reported before throwing is kept.
        try {
            check.check(context);
        } catch (const std::exception& e) {
            context.Error({dir.generic_string(), ""}, "the check of " + check.name + " failed: " + e.what());
        }
    }
    add(context.m_errors);

    errors.insert(errors.end(), found.begin(), found.end());
    // Judged by this run's errors alone, so entries already in the caller's list do not make it
    // false.
    return found.empty();
}

}  // namespace Engine
