/*
 * Loads data assets and object templates from a content folder, keeps them by path, and writes
 * assets, templates and scenes as JSON. Public loads run inside Operation, which counts nesting;
 * the Nested methods look in the cache, fetch the text and pass it to ReadAsset or ReadTemplate.
 * JSON assets and templates are listed before their contents are complete, so files can refer to
 * each other in a circle. When the outermost operation ends, EndOperation fills in postponed
 * references and, on failure, evicts what that operation loaded. Failures are remembered by path.
 */
#include "engine/content/ContentLibrary.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/content/internal/Builders.h"
#include "engine/core/FileCheck.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {

using ContentInternal::Json;
using ContentInternal::Mode;
using ContentInternal::Reader;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Appends, so the errors of several steps add up in one status. A null status means that the
// caller does not want them.
void Report(LoadStatus* status, const std::vector<ContentError>& errors) {
    if (status) status->errors.insert(status->errors.end(), errors.begin(), errors.end());
}

// Puts the index in the upper 32 bits and the generation in the lower ones: index 5 with
// generation 2 gives 21474836482. Two objects with the same index but different generations
// therefore get different keys.
std::uint64_t HandleKey(const Object& object) {
    return std::uint64_t{object.HandleIndex()} << 32 | object.HandleGeneration();
}

// Finds the "$type" of a document's top level without reading the rest of it.
class TypePeek final : public nlohmann::json_sax<Json> {
public:
    // Stays empty if the top level has no "$type" or if its value is not a string.
    std::string type;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& value) override {
        // Depth 1 is the inside of the outermost object. In {"a": {"$type": "X"}, "$type": "Y"}
        // the first "$type" is met at depth 2 and passed over, and the second one gives "Y".
        if (m_depth == 1 && m_atType) {
            type = value;
            return false;  // found: stop reading
        }
        return Value();
    }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(); }
    bool key(string_t& key) override {
        m_atType = m_depth == 1 && key == "$type";
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }
    // Set only if the text stops being JSON before the type is found. Stopping at the type is not
    // a parse error and leaves this empty.
    std::string error;

private:
    bool Value() {
        // Any value uses up the key before it. After "$type": 5 the flag is down again, so a later
        // string is not mistaken for the type.
        m_atType = false;
        return true;
    }
    bool Open() {
        // An object or array as the value of "$type" is no type name either, so its contents must
        // not be read as one.
        m_atType = false;
        ++m_depth;
        return true;
    }
    bool Close() {
        --m_depth;
        return true;
    }
    int m_depth = 0;
    bool m_atType = false;
};

}  // namespace

ContentLibrary::ContentLibrary(World& world) : m_world(world) {}

ContentLibrary::~ContentLibrary() = default;

// Belongs before the first load: assets, remembered failures, the type index and the build list
// that were already read are not dropped here.
void ContentLibrary::SetRoot(std::filesystem::path root) { m_root = std::move(root); }

std::string ContentLibrary::NameOfType(const std::type_info& type) { return TypeRegistry::NameOf(type); }

// With the root "content", "levels/yard.json" becomes "content/levels/yard.json". generic_string
// writes '/' on every platform, so error messages look the same everywhere.
std::string ContentLibrary::DisplayName(std::string_view assetPath) const {
    return (m_root / std::filesystem::path(assetPath)).generic_string();
}

namespace ContentInternal {
// Lists files relative to `root`, with '/' between folders, which is the form asset paths have.
// The walk ends at the first error, and what was found up to then is returned, so callers must
// look at `error` as well as at the list.
std::vector<std::string> ListContentFiles(const std::filesystem::path& root, std::error_code& error,
                                          bool withFileReaders) {
    namespace fs = std::filesystem;
    constexpr int kMaxDepth = 32;  // a link back up the tree must not recurse for ever
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Entries directly in the root have depth 0. A folder met at depth 32 is not entered.
        if (it.depth() >= kMaxDepth) it.disable_recursion_pending();
        // A separate error code, because a failed query about one entry must not end the loop,
        // which tests `error`.
        std::error_code kind;
        const std::string extension = it->path().extension().string();
        const bool wanted = extension == ".json" || (withFileReaders && ContentLibrary::HasFileReader(extension));
        if (!wanted || it->is_directory(kind)) continue;
        files.push_back(it->path().lexically_relative(root).generic_string());
    }
    // The order of a directory walk is unspecified; sorting makes the list the same on each run
    // and machine.
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace ContentInternal

// Reads a whole file into `text` and reports trouble under its display name. It does not remember
// failures; FetchText does that for assets and templates.
bool ContentLibrary::ReadFile(const std::string& path, std::string& text, LoadStatus* status) const {
    namespace fs = std::filesystem;
    const fs::path file = m_root / fs::path(path);
    if (const std::string problem = CannotReadFile(file); !problem.empty()) {
        Report(status, {{DisplayName(path), "", 0, 0, problem}});
        return false;
    }
    std::error_code error;
    // A link may lead anywhere; what is read must really lie in the content folder.
    const fs::path real = fs::canonical(file, error);
    std::error_code rootError;
    const fs::path root = fs::canonical(m_root, rootError);
    // Failure to resolve either path is treated like a path that leads outside. The comparison
    // goes by path elements: with the root /game/content, a link to /game/content2/a.json gives
    // ../content2/a.json and is refused, although the two paths begin with the same characters.
    const fs::path inside = error || rootError ? fs::path("..") : real.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") {
        Report(status,
               {{DisplayName(path), "", 0, 0,
                 "leads outside the content folder (to " + real.generic_string() + "); content must lie in it"}});
        return false;
    }
    // Binary mode keeps the bytes as they are on disk, without translating line ends.
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Report(status, {{DisplayName(path), "", 0, 0, "the file cannot be read"}});
        return false;
    }
    return true;
}

// ---- Data assets --------------------------------------------------------------------------------

template <class T, class Load>
T* ContentLibrary::Operation(LoadStatus* status, Load&& load) {
    // Wraps a load so that nested loads share one clean-up. Errors gather in `local` and reach the
    // caller's status only at the end, after EndOperation has had the chance to add its own.
    ++m_depth;
    LoadStatus local;
    T* result = nullptr;
    try {
        result = load(&local);
    } catch (...) {
        // The depth has to come down on an exception too, or no later operation would count as the
        // outermost one again. What was loaded so far is evicted on the way out.
        EndOperation(false, local);
        throw;
    }
    // The load may have succeeded and a postponed reference failed afterwards. The object has then
    // been evicted, and returning it would hand out a dangling pointer.
    if (!EndOperation(result != nullptr, local)) result = nullptr;
    Report(status, local.errors);
    return result;
}

// Only the outermost operation gets past the first line; a nested one just passes its result on.
// References wait until then because their template may still be loading when the field is read.
bool ContentLibrary::EndOperation(bool ok, LoadStatus& status) {
    if (--m_depth > 0) return ok;
    std::vector<ContentInternal::DeferredReference> deferred = std::move(m_deferred);
    m_deferred.clear();
    for (const ContentInternal::DeferredReference& d : deferred) {
        if (!d.owner) continue;
        GameObject* root = nullptr;
        // An entry that is still marked as loading does not count as a target, since it never
        // became complete.
        if (const auto it = m_templates.find(d.templatePath); it != m_templates.end() && !it->second.loading)
            root = it->second.root.Get();
        // An empty `inner` means the root of the template, otherwise it names an object below the
        // root.
        GameObject* target = root && !d.inner.empty() ? ContentInternal::FindInTemplate(*root, d.inner) : root;
        std::string why;
        if (!root)
            why = "template " + Quoted(d.templatePath) + " could not be loaded";
        else if (!target)
            why = "template " + Quoted(d.templatePath) + " has no object " + Quoted(d.inner);
        else if (ContentInternal::ResolveTarget(*d.type, d.field, *target, d.component, why))
            continue;
        const ContentError error{d.file, d.pointer, 0, 0, why};
        status.errors.push_back(error);
        // Remembered for the file that holds the reference, so that loading it again reports the
        // same error without reading it again.
        m_failed[d.ownerPath].push_back(error);
        ok = false;
    }
    // Everything goes, including files that loaded without error, because they may point to
    // something that failed. A file is listed when it is complete, so what it refers to mostly
    // stands before it; going backwards removes the dependent file first. Files without an error
    // of their own can be loaded again later.
    if (!ok)
        for (auto it = m_loadedByOperation.rbegin(); it != m_loadedByOperation.rend(); ++it)
            Evict(it->first, it->second);
    m_loadedByOperation.clear();
    return ok;
}

void ContentLibrary::Evict(const std::string& path, bool isTemplate) {
    if (!isTemplate) {
        m_assets.erase(path);
        return;
    }
    const auto it = m_templates.find(path);
    if (it == m_templates.end()) return;
    if (GameObject* root = it->second.root.Get()) {
        // The key is computed from the live object, so this has to come before the object is
        // destroyed.
        m_templatePaths.erase(HandleKey(*root));
        m_world.DestroyImmediate(*root);
    }
    m_templates.erase(it);
}

// True from the moment ReadTemplate starts building until its Finish has succeeded.
bool ContentLibrary::IsLoadingTemplate(const std::string& path) const {
    const auto it = m_templates.find(path);
    return it != m_templates.end() && it->second.loading;
}

DataAsset* ContentLibrary::LoadAsset(std::string_view path, LoadStatus* status) {
    return Operation<DataAsset>(status, [&](LoadStatus* s) { return LoadAssetNested(path, s); });
}

// Reads the given text as if it were the file at `path`: neither the cache, nor earlier failures,
// nor the disk is consulted, but the result is listed under that path.
DataAsset* ContentLibrary::ReadAssetText(const std::string& path, std::string_view text, LoadStatus* status) {
    return Operation<DataAsset>(status, [&](LoadStatus* s) { return ReadAsset(path, text, s); });
}

GameObject* ContentLibrary::ReadTemplateText(const std::string& path, std::string_view text, LoadStatus* status) {
    return Operation<GameObject>(status, [&](LoadStatus* s) { return ReadTemplate(path, text, s); });
}

// A path that failed before gets its old errors again without touching the disk. A malformed path
// is reported but not remembered, since checking it again costs no file access; a file that cannot
// be read is remembered.
bool ContentLibrary::FetchText(const std::string& key, std::string_view path, LoadStatus* status, std::string& text) {
    if (const auto it = m_failed.find(key); it != m_failed.end()) {
        Report(status, it->second);
        return false;
    }
    if (const std::string why = ContentInternal::CheckAssetPath(path); !why.empty()) {
        Report(status, {{DisplayName(path), "", 0, 0, why}});
        return false;
    }
    LoadStatus local;
    if (!ReadFile(key, text, &local)) {
        m_failed[key] = local.errors;
        Report(status, local.errors);
        return false;
    }
    return true;
}

// Must run inside an Operation, which evicts what was loaded if something fails.
DataAsset* ContentLibrary::LoadAssetNested(std::string_view path, LoadStatus* status) {
    const std::string key(path);
    // The asset found here may still be having its fields read, further up the call stack. That is
    // how two assets that refer to each other both get their pointer instead of loading for ever.
    if (const auto it = m_assets.find(key); it != m_assets.end()) return it->second.get();
    std::string text;
    if (!FetchText(key, path, status, text)) return nullptr;
    return ReadAsset(key, text, status);
}

namespace {
// A static inside a function is created on the first call, so readers can be registered from
// static initialisers of other files, whatever order those run in.
std::vector<std::pair<std::string, ContentLibrary::FileReader>>& FileReaders() {
    static std::vector<std::pair<std::string, ContentLibrary::FileReader>> readers;
    return readers;
}
}  // namespace

// The extension includes its dot, as it is compared with what path::extension returns. If two
// readers are registered for the same extension, the first one is used. The constant result lets a
// call serve as the initialiser of a variable.
bool ContentLibrary::RegisterFileReader(std::string extension, FileReader reader) {
    FileReaders().emplace_back(std::move(extension), reader);
    return true;
}

bool ContentLibrary::HasFileReader(std::string_view extension) {
    for (const auto& entry : FileReaders())
        if (entry.first == extension) return true;
    return false;
}

// An extension with a registered reader goes to that reader; everything else is read as JSON.
// Either way a success is listed in m_assets and m_loadedByOperation, and a failure in m_failed.
DataAsset* ContentLibrary::ReadAsset(const std::string& path, std::string_view text, LoadStatus* status) {
    const std::string extension = std::filesystem::path(path).extension().string();
    for (const auto& [ext, read] : FileReaders()) {
        if (ext != extension) continue;
        std::string why;
        std::unique_ptr<DataAsset> owned = read(text, why);
        if (!owned) {
            const std::vector<ContentError> errors{{DisplayName(path), "", 0, 0, why}};
            m_failed[path] = errors;
            Report(status, errors);
            return nullptr;
        }
        // This asset is complete when the reader returns it, so it is listed only now, and the
        // failure above has nothing to take back.
        owned->m_assetPath = path;
        DataAsset* asset = owned.get();
        m_assets[path] = std::move(owned);
        m_loadedByOperation.emplace_back(path, false);
        return asset;
    }
    Reader reader(Mode::Content, DisplayName(path), this);
    reader.assetPath = path;
    // Also called before the asset is listed, when the erase finds nothing. Once the fields have
    // been read, the erase removes the half-read asset.
    auto fail = [&]() -> DataAsset* {
        m_assets.erase(path);
        m_failed[path] = reader.errors;
        Report(status, reader.errors);
        return nullptr;
    };
    const Json json = ContentInternal::Parse(text, reader);
    if (json.is_discarded()) return fail();
    if (!json.is_object()) {
        reader.FailExpected("a data asset, an object with \"$type\"", json);
        return fail();
    }
    const auto type = json.find("$type");
    if (type == json.end() || !type->is_string()) {
        reader.Fail("expected \"$type\", the class of this asset");
        return fail();
    }
    const std::string& name = type->get_ref<const std::string&>();
    std::string why;
    const TypeInfo* info = TypeRegistry::FindByName(name, &why);
    // Tested first, so that a scene or template loaded as an asset gets this message and not one
    // about an unknown type. For a usable class the last branch drops whatever the lookup wrote.
    if (name == "Scene" || name == "Template")
        why = "a " + name + " is not a data asset";
    else if (info && info->Category() != TypeCategory::DataAsset)
        why = name + " is not a data-asset type";
    else if (info && !info->CanCreate())
        why = name + " cannot be created: it is abstract";
    else if (info)
        why.clear();
    if (!why.empty()) {
        reader.PushKey("$type");
        reader.Fail(why);
        reader.Pop();
        return fail();
    }
    std::unique_ptr<DataAsset> owned = info->CreateAsset();
    owned->m_assetPath = path;
    DataAsset* asset = owned.get();
    // Listed before its fields are read, so that assets referring back to it find this one.
    m_assets[path] = std::move(owned);
    reader.owner = asset;
    reader.ReadFields({info, nullptr}, dynamic_cast<void*>(asset), json, info->Name(), {"$type"});
    // References by object path can only be met inside a scene or template, so each one still
    // pending becomes an error here.
    reader.ResolvePending([](const std::string&, std::string& whyNot) -> GameObject* {
        whyNot = "a data asset has no objects to refer to";
        return nullptr;
    });
    // OnValidate is not called on an asset with errors. References postponed to the end of the
    // operation are not filled in yet when it runs.
    if (reader.errors.empty()) {
        try {
            asset->OnValidate();
        } catch (const FieldError& e) {
            // A FieldError names its field, so the error points there: field "Speed" gives the
            // pointer "/Speed". Other exceptions are reported for the document as a whole.
            reader.FailAt("/" + e.Field(), e.what());
        } catch (const std::exception& e) {
            reader.Fail("OnValidate of " + info->Name() + " failed: " + e.what());
        }
    }
    if (!reader.errors.empty()) return fail();
    // Entered only on success, because fail() has already removed a failed asset. Files loaded by
    // this one entered the list before it.
    m_loadedByOperation.emplace_back(path, false);
    return asset;
}

// ---- Templates ----------------------------------------------------------------------------------

GameObject* ContentLibrary::LoadTemplate(std::string_view path, LoadStatus* status) {
    return LoadTemplateFor(path, status, false);
}

// `toInstantiate` tells a caller that wants to clone the template from one that only needs a
// pointer to it; the two differ while the template is still loading.
GameObject* ContentLibrary::LoadTemplateFor(std::string_view path, LoadStatus* status, bool toInstantiate) {
    return Operation<GameObject>(status, [&](LoadStatus* s) { return LoadTemplateNested(path, s, toInstantiate); });
}

GameObject* ContentLibrary::LoadTemplateNested(std::string_view path, LoadStatus* status, bool toInstantiate) {
    const std::string key(path);
    if (const auto it = m_templates.find(key); it != m_templates.end()) {
        // Cloning a template inside itself would have no end, so an instance of it is refused
        // while it loads. A mere reference is allowed and gets the root further down.
        if (it->second.loading && toInstantiate) {
            Report(status, {{DisplayName(path), "", 0, 0, "the template contains an instance of itself"}});
            return nullptr;
        }
        return it->second.root.Get();  // while it loads: its root, for references to itself
    }
    std::string text;
    if (!FetchText(key, path, status, text)) return nullptr;
    return ReadTemplate(key, text, status);
}

// Builds the template's objects in the world with no scene, where they stay as the original that
// instances are cloned from.
GameObject* ContentLibrary::ReadTemplate(const std::string& path, std::string_view text, LoadStatus* status) {
    Reader reader(Mode::Content, DisplayName(path), this);
    reader.inFileReferences = true;
    reader.assetPath = path;
    auto fail = [&]() -> GameObject* {
        m_templates.erase(path);
        m_failed[path] = reader.errors;
        Report(status, reader.errors);
        return nullptr;
    };
    const Json json = ContentInternal::Parse(text, reader);
    if (json.is_discarded()) return fail();
    if (!json.is_object()) {
        reader.FailExpected("a template, an object with \"$type\": \"Template\"", json);
        return fail();
    }
    const auto type = json.find("$type");
    if (type == json.end() || *type != "Template") {
        reader.PushKey("$type");
        reader.Fail("expected \"$type\": \"Template\"");
        reader.Pop();
        return fail();
    }
    ContentInternal::CheckMembers(reader, json, {"$type", "root"}, "a template");
    const auto root = json.find("root");
    if (root == json.end()) {
        reader.Fail("expected \"root\", the template's object");
        return fail();
    }
    // Marked before anything is built, so that a nested load of the same path finds this entry and
    // does not start reading the file again.
    m_templates[path].loading = true;
    ContentInternal::ObjectBuilder builder(m_world, *this, reader, nullptr);
    // Records the root as soon as it is made, before its components are read, so that fields in
    // the template can refer to the template itself.
    builder.onRoot = [this, &path](GameObject& object) {
        TemplateEntry& entry = m_templates[path];
        if (!entry.root) entry.root = &object;
    };
    builder.Queue(*root, "/root");
    std::size_t built = 0;
    // The largest possible budget builds everything in one call; unlike a scene, a template is not
    // spread over several steps.
    builder.Step(static_cast<std::size_t>(-1), built);
    if (!builder.Finish()) {
        // There is no scene whose unloading would remove the objects, so they are destroyed one
        // root at a time before the entry is erased.
        builder.DestroyAll();
        return fail();
    }
    TemplateEntry& entry = m_templates[path];
    entry.loading = false;
    GameObject* object = builder.FirstRoot();
    // The way back from the root to its path, for TemplatePath. Evict removes it again.
    m_templatePaths[HandleKey(*object)] = path;
    m_loadedByOperation.emplace_back(path, true);
    return object;
}

// Knows the roots of loaded templates only; other objects, clones included, give an empty view.
// The view points into the library's table and ends with the entry.
std::string_view ContentLibrary::TemplatePath(const GameObject& root) const {
    const auto it = m_templatePaths.find(HandleKey(root));
    return it == m_templatePaths.end() ? std::string_view() : std::string_view(it->second);
}

// ---- Queries ------------------------------------------------------------------------------------

std::vector<DataAsset*> ContentLibrary::AllAssetsDerivedFrom(bool (*isA)(const DataAsset&), LoadStatus* status) {
    // The index is built on the first call and not again, even if the folder could not be read. It
    // holds only paths and type names, so that files of other types need not be loaded to answer a
    // query.
    if (!m_indexed) {
        m_indexed = true;
        std::error_code error;
        std::vector<std::string> files = ContentInternal::ListContentFiles(m_root, error, false);
        // The build list lies in the same folder but is not an asset.
        std::erase(files, "build.json");
        if (error)
            m_indexErrors.push_back(
                {m_root.generic_string(), "", 0, 0, "the content folder cannot be read: " + error.message()});
        for (const std::string& file : files) {
            std::string text;
            LoadStatus local;
            if (!ReadFile(file, text, &local)) {
                m_indexErrors.insert(m_indexErrors.end(), local.errors.begin(), local.errors.end());
                continue;
            }
            TypePeek peek;
            Json::sax_parse(text, &peek);
            // A file that breaks off before its type is found is reported. One whose type comes
            // first is listed even if it is broken further on; that shows when it is loaded.
            if (!peek.error.empty() && peek.type.empty()) {
                m_indexErrors.push_back({DisplayName(file), "", 0, 0, "not JSON"});
                continue;
            }
            // JSON without a "$type" string is left out without an error, as are scenes and
            // templates.
            if (!peek.type.empty() && peek.type != "Scene" && peek.type != "Template")
                m_assetTypes.emplace_back(file, peek.type);
        }
    }
    Report(status, m_indexErrors);
    std::vector<DataAsset*> found;
    for (const auto& [path, typeName] : m_assetTypes) {
        // A type name that is unknown, abstract or not a data asset is passed over here; loading
        // the file by its path would report it.
        const TypeInfo* info = TypeRegistry::FindByName(typeName);
        if (!info || info->Category() != TypeCategory::DataAsset || !info->CanCreate()) continue;
        // `isA` tests an object, not a class, so a throwaway instance is made to ask it. This is
        // why CanCreate is checked above, and it means that the file itself is loaded only if its
        // class fits.
        if (!isA(*info->CreateAsset())) continue;
        // A file that fails adds its errors to the status and is left out, and the others are
        // still returned, in order of their paths.
        if (DataAsset* asset = LoadAsset(path, status)) found.push_back(asset);
    }
    return found;
}

// Reads the list on the first call and keeps both the scenes and the errors; later calls report
// the same errors again. The position in the result is the build index.
const std::vector<std::string>& ContentLibrary::BuildScenes(LoadStatus* status) {
    if (!m_buildRead) {
        m_buildRead = true;
        std::string text;
        LoadStatus local;
        if (!ReadFile("build.json", text, &local)) {
            m_buildErrors.push_back({DisplayName("build.json"), "", 0, 0, "there is no build list"});
        } else {
            Reader reader(Mode::Content, DisplayName("build.json"), this);
            const Json json = ContentInternal::Parse(text, reader);
            if (!json.is_discarded()) {
                const auto scenes = json.is_object() ? json.find("scenes") : json.end();
                if (!json.is_object() || scenes == json.end() || !scenes->is_array()) {
                    reader.Fail("expected {\"scenes\": [scene paths, by build index]}");
                } else {
                    ContentInternal::CheckMembers(reader, json, {"scenes"}, "the build list");
                    reader.PushKey("scenes");
                    for (std::size_t i = 0; i < scenes->size(); ++i) {
                        const Json& entry = (*scenes)[i];
                        reader.PushIndex(i);
                        // An entry that is not a string leaves `why` filled, which also keeps the
                        // test for duplicates below from calling get on it, where it would throw.
                        std::string why = entry.is_string() ? ContentInternal::CheckAssetPath(entry.get<std::string>())
                                                            : "expected a scene path, got " +
                                                                  std::string(ContentInternal::Describe(entry));
                        if (why.empty() && std::find(m_buildScenes.begin(), m_buildScenes.end(),
                                                     entry.get<std::string>()) != m_buildScenes.end())
                            why = "scene " + Quoted(entry.get<std::string>()) + " is listed twice";
                        if (!why.empty()) reader.Fail(why);
                        // Faulty entries are kept so that later scenes do not move up: in
                        // ["levels/a.json", 5, "levels/b.json"] the number is stored as an empty
                        // string and levels/b.json keeps index 2.
                        m_buildScenes.push_back(entry.is_string() ? entry.get<std::string>() : std::string());
                        reader.Pop();
                    }
                    reader.Pop();
                }
            }
            m_buildErrors = reader.errors;
        }
    }
    Report(status, m_buildErrors);
    return m_buildScenes;
}

// -1 if the scene is not listed. An empty path is excluded because it would match the empty
// strings that stand for faulty entries. Errors in the list are not reported here, as no status is
// passed on.
int ContentLibrary::BuildIndexOf(std::string_view scenePath) {
    const auto& scenes = BuildScenes();
    const auto it = std::find(scenes.begin(), scenes.end(), scenePath);
    return it == scenes.end() || scenePath.empty() ? -1 : static_cast<int>(it - scenes.begin());
}

// ---- Writing ------------------------------------------------------------------------------------

namespace {

// Writes the members that ObjectBuilder::BuildPlain reads and leaves out those with the value a
// new object has. A clone of a template is written in full, with its components and children, not
// as a "$template" entry.
void WriteObject(ContentInternal::Writer& writer, const GameObject& object) {
    JsonWriter& out = writer.Out();
    out.BeginObject();
    out.Key("name");
    out.String(object.Name());
    if (object.Tag() != "Untagged") {
        out.Key("tag");
        out.String(object.Tag());
    }
    if (object.Layer() != 0) {
        out.Key("layer");
        out.Int(object.Layer());
    }
    if (!object.ActiveSelf()) {
        out.Key("active");
        out.Bool(false);
    }
    const Transform& t = object.GetTransform();
    // Each part is compared exactly and written only if it differs: an object at (0, 1, 0) without
    // turn or scaling gets a "transform" with just "position".
    const bool moved = t.LocalPosition() != Vector3(0.0f);
    const bool turned = t.LocalRotation() != Math::Identity();
    const bool scaled = t.LocalScale() != Vector3(1.0f);
    if (moved || turned || scaled) {
        out.Key("transform");
        out.BeginObject();
        if (moved) {
            out.Key("position");
            writer.WriteValue(FieldTypeFor<Vector3>::Get(), &t.LocalPosition());
        }
        if (turned) {
            out.Key("rotation");
            writer.WriteValue(FieldTypeFor<Quaternion>::Get(), &t.LocalRotation());
        }
        if (scaled) {
            out.Key("scale");
            writer.WriteValue(FieldTypeFor<Vector3>::Get(), &t.LocalScale());
        }
        out.EndObject();
    }
    const auto& components = object.Components();
    // Slot 0 is the transform, written above, so an object with nothing else gets no "components"
    // at all.
    if (components.size() > 1) {
        out.Key("components");
        out.BeginArray();
        for (std::size_t i = 1; i < components.size(); ++i) {
            const Component& component = *components[i];
            const TypeInfo* info = TypeRegistry::Find(typeid(component));
            // Throws instead of skipping the component, because a file that silently lacks one
            // would lose data when it is loaded again. The text written so far is never returned.
            if (!info)
                throw InvalidOperation("cannot write component " + component.TypeName() + " of " + object.Name() +
                                       ": its class is not registered");
            out.BeginObject();
            out.Key("$type");
            out.String(info->ContentName());
            if (const auto* behaviour = dynamic_cast<const Behaviour*>(&component);
                behaviour && !behaviour->Enabled()) {
                out.Key("$enabled");
                out.Bool(false);
            }
            // The address of the complete object is passed, since the fields belong to the actual
            // class and not to its Component base.
            writer.WriteFields({info, nullptr}, dynamic_cast<const void*>(&component));
            out.EndObject();
        }
        out.EndArray();
    }
    if (t.ChildCount() > 0) {
        out.Key("children");
        out.BeginArray();
        for (const Transform* child : t.Children()) WriteObject(writer, child->GetGameObject());
        out.EndArray();
    }
    out.EndObject();
}

}  // namespace

// Roots are written in the order in which the world lists its objects, and each brings its
// children along. Empty slots in the world's list are passed over, and an object with a parent is
// left to that parent.
std::string ContentLibrary::WriteScene(const Scene& scene) const {
    std::vector<GameObject*> roots;
    for (GameObject* object : m_world.Objects())
        if (object && object->GetScene() == &scene && !object->GetTransform().Parent()) roots.push_back(object);
    // All paths are collected before writing starts, because an object may refer to one that is
    // written later.
    ContentInternal::ObjectPaths paths;
    ContentInternal::CollectPaths(roots, paths);
    JsonWriter out(true);
    ContentInternal::Writer writer(Mode::Content, out, this, &paths);
    out.BeginObject();
    out.Key("$type");
    out.String("Scene");
    out.Key("objects");
    out.BeginArray();
    for (const GameObject* root : roots) WriteObject(writer, *root);
    out.EndArray();
    out.EndObject();
    return out.Take() + "\n";
}

// Paths start at `root`, so only objects at or below it can be written as references by path.
std::string ContentLibrary::WriteTemplate(const GameObject& root) const {
    ContentInternal::ObjectPaths paths;
    // The cast only meets the parameter type of CollectPaths; the object is not changed here.
    ContentInternal::CollectPaths({const_cast<GameObject*>(&root)}, paths);
    JsonWriter out(true);
    ContentInternal::Writer writer(Mode::Content, out, this, &paths);
    out.BeginObject();
    out.Key("$type");
    out.String("Template");
    out.Key("root");
    WriteObject(writer, root);
    out.EndObject();
    return out.Take() + "\n";
}

// Uses the actual class of the asset, and throws if it is not registered, because its fields would
// then be unknown.
std::string ContentLibrary::WriteAsset(const DataAsset& asset) const {
    const TypeInfo* info = TypeRegistry::Find(typeid(asset));
    if (!info) throw InvalidOperation("cannot write asset " + asset.AssetPath() + ": its class is not registered");
    JsonWriter out(true);
    // No object paths are passed: an asset has no objects of its own, just as ReadAsset refuses
    // references to any.
    ContentInternal::Writer writer(Mode::Content, out, this, nullptr);
    out.BeginObject();
    out.Key("$type");
    out.String(info->ContentName());
    writer.WriteFields({info, nullptr}, dynamic_cast<const void*>(&asset));
    out.EndObject();
    return out.Take() + "\n";
}

}  // namespace Engine
