#include "TestTypes.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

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
                          .Method("Aim", &Spawner::Aim);
const auto kWatcher = RegisterType<Watcher>();
const auto kNeedy = RegisterType<Needy>();
const auto kPicky = RegisterType<Picky>();
const auto kProbe = RegisterType<Probe>();
const auto kLeftTwin = RegisterType<Left::Twin>();
const auto kRightTwin = RegisterType<Right::Twin>();

}  // namespace

void Picky::OnValidate() {
    ++validated;
    if (_value < 0) throw std::invalid_argument("_value must not be negative");
}

ContentFolder::ContentFolder() {
    static std::atomic<int> counter{0};
    m_root = std::filesystem::temp_directory_path() /
             ("velkor-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root);
}

ContentFolder::~ContentFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void ContentFolder::Write(const std::string& path, const std::string& text) const {
    const std::filesystem::path file = m_root / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace ContentTests
