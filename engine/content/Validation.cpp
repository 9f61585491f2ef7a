#include "engine/content/Validation.h"

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>

#include "engine/content/ContentLibrary.h"
#include "engine/content/TagSet.h"
#include "engine/content/internal/Builders.h"

namespace Engine {
namespace {

using ContentInternal::Json;

// Calls `visit(object, pointer)` for every object of a scene or template document, overrides of
// template instances included.
void ForEachObject(const Json& document, const std::function<void(const Json&, const std::string&)>& visit) {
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
        if (const auto overrides = object->find("overrides"); overrides != object->end() && overrides->is_array())
            for (std::size_t i = 0; i < overrides->size(); ++i)
                visit((*overrides)[i], pointer + "/overrides/" + std::to_string(i));
        if (const auto children = object->find("children"); children != object->end())
            pushList(*children, pointer + "/children");
    }
}

}  // namespace

bool ValidateContentTree(const std::filesystem::path& dir, std::vector<ContentError>& errors) {
    std::vector<ContentError> found;
    auto add = [&found](const std::vector<ContentError>& more) {
        for (const ContentError& e : more)
            if (std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
    };
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) {
        errors.push_back({dir.generic_string(), "", 0, 0, "there is no such content folder"});
        return false;
    }

    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();
    library.SetRoot(dir);

    const std::vector<std::string> files = ContentInternal::ListJsonFiles(dir, error);
    if (error) found.push_back({dir.generic_string(), "", 0, 0, "the folder cannot be read: " + error.message()});

    LoadStatus build;
    const std::vector<std::string> scenes = library.BuildScenes(&build);
    add(build.errors);

    std::set<std::string> sceneFiles;
    std::vector<std::pair<std::string, Json>> objectFiles;  // scenes and templates, for the tag check
    for (const std::string& file : files) {
        if (file == "build.json") continue;
        std::string text;
        LoadStatus status;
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
        const auto type = json.is_object() ? json.find("$type") : json.end();
        const bool isScene = type != json.end() && *type == "Scene";
        const bool isTemplate = type != json.end() && *type == "Template";
        if (isScene) {
            sceneFiles.insert(file);
            ContentInternal::SceneBuilder builder(world, library, file, false);
            while (!builder.IsBuilt() && builder.Step(static_cast<std::size_t>(-1))) {
            }
            add(builder.Errors());
        } else if (isTemplate) {
            library.LoadTemplate(file, &status);
        } else {
            library.LoadAsset(file, &status);
        }
        add(status.errors);
        if (isScene || isTemplate) objectFiles.emplace_back(file, std::move(json));
    }

    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i].empty() || sceneFiles.contains(scenes[i])) continue;
        const bool exists = std::binary_search(files.begin(), files.end(), scenes[i]);
        found.push_back({library.DisplayName("build.json"), "/scenes/" + std::to_string(i), 0, 0,
                         "scene \"" + scenes[i] + "\" " + (exists ? "is not a scene" : "does not exist")});
    }

    LoadStatus tagStatus;
    const std::vector<TagSet*> tagSets = library.AllAssetsOfType<TagSet>(&tagStatus);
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

    errors.insert(errors.end(), found.begin(), found.end());
    return found.empty();
}

}  // namespace Engine
