/*
 * Registers the types the content tests use and supplies the helpers behind them: a temporary
 * content folder, a validation hook that can fail, and a custom field type for Link. The
 * registrations run as namespace-scope constants are initialised, and give content the class, base
 * and method names it may use. LinkField handles a Link when it is read, written, copied and
 * remapped into a clone.
 */
#include "TestTypes.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "engine/content/CustomField.h"

namespace ContentTests {
namespace {

const auto kLeveling = RegisterType<Leveling>();
const auto kStat = RegisterType<Stat>();
const auto kStatSet = RegisterType<StatSet>();
const auto kItemData = RegisterType<ItemData>();
const auto kCoinData = RegisterType<CoinData>().Base<ItemData>();
const auto kAddAction = RegisterType<AddAction>().Base<Action>();
const auto kChainAction = RegisterType<ChainAction>().Base<Action>();
const auto kNotAnAction = RegisterType<NotAnAction>();
const auto kSlot = RegisterType<Slot>();
const auto kEverything = RegisterType<Everything>();
const auto kRecipe = RegisterType<Recipe>();
const auto kSpawner = RegisterType<Spawner>()
                          .Method("Spawn", &Spawner::Spawn)
                          .Method("Rename", &Spawner::Rename)
                          .Method("Aim", &Spawner::Aim)
                          .Method("Stock", &Spawner::Stock);
const auto kLever = RegisterType<Lever>();
const auto kWatcher = RegisterType<Watcher>();
const auto kNeedy = RegisterType<Needy>();
const auto kPicky = RegisterType<Picky>();
const auto kProbe = RegisterType<Probe>();
const auto kSwitch = RegisterType<Switch>();
// The pairs below share their short names on purpose. The Grants have different bases, Action and
// Reward, while both Echoes are Actions, so the expected base can settle only the first pair.
const auto kLeftTwin = RegisterType<Left::Twin>();
const auto kRightTwin = RegisterType<Right::Twin>();
const auto kLeftGrant = RegisterType<Left::Grant>().Base<Action>();
const auto kRightGrant = RegisterType<Right::Grant>().Base<Reward>();
const auto kLeftEcho = RegisterType<Left::Echo>().Base<Action>();
const auto kRightEcho = RegisterType<Right::Echo>().Base<Action>();
const auto kBundle = RegisterType<Bundle>();

}  // namespace

void Picky::OnValidate() {
    // Counted before the check, so a rejected value counts as a validation too.
    ++validated;
    if (_value < 0) throw std::invalid_argument("_value must not be negative");
}

ContentFolder::ContentFolder() {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once, and the counter separates folders
    // within one process.
    m_root = std::filesystem::temp_directory_path() /
             ("velkor-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left behind.
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root);
}

ContentFolder::~ContentFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(m_root, ignored);
}

void ContentFolder::Write(const std::string& path, const std::string& text) const {
    const std::filesystem::path file = m_root / path;
    std::filesystem::create_directories(file.parent_path());
    // Replaces an existing file. Binary mode keeps line endings as given, and the temporary stream
    // closes at the end of the statement, so the text can be read straight away.
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace ContentTests

namespace {

class LinkField final : public Engine::CustomFieldType {
public:
    LinkField() : CustomFieldType("[label, reference]", sizeof(ContentTests::Link), typeid(ContentTests::Link)) {}

    bool Read(const nlohmann::json& json, void* value, Engine::ReadContext& context) const override {
        auto& link = *static_cast<ContentTests::Link*>(value);
        // The size is checked before the elements are indexed.
        if (!json.is_array() || json.size() != 2 || !json[0].is_string()) return context.Expected(json);
        link.label = json[0].get<std::string>();
        // "1" is the reference's place in the array, passed on as its path step.
        if (!context.Read(json[1], "1", link.target)) return false;
        // The target's name is taken only once references are resolved. The callback holds the
        // link by reference, so the link must stay where it is until then.
        context.AfterReferences([&link] { link.boundTo = link.target ? link.target->Name() : "nothing"; });
        return true;
    }
    // Writes the two-element form that Read accepts; boundTo is left out because Read derives it
    // from the target.
    void Write(const void* value, Engine::WriteContext& context) const override {
        const auto& link = *static_cast<const ContentTests::Link*>(value);
        context.Out().BeginArray(true);
        context.Out().String(link.label);
        context.Write(link.target);
        context.Out().EndArray();
    }
    void Copy(const void* from, void* to) const override {
        *static_cast<ContentTests::Link*>(to) = *static_cast<const ContentTests::Link*>(from);
    }
    void Remap(void* value, const Engine::CloneMap& map) const override {
        auto& link = *static_cast<ContentTests::Link*>(value);
        // Copy leaves the target as it was in the source; this step swaps it for the counterpart
        // the map gives.
        link.target = map.Remap(link.target);
    }
};

}  // namespace

const Engine::FieldType& Engine::FieldTypeFor<ContentTests::Link>::Get() {
    // Built on first use and shared from then on, so the returned reference stays valid.
    static const LinkField type;
    return type;
}
