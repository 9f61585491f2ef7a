#pragma once
/// The game installer of the project container: start-up of the progress, the project-wide
/// singletons, and the save points.

namespace Velkor {
class PlayerLeveling;
}

namespace Velkor {

class GameInstaller {
public:
    static constexpr const char* PlayerInventoryId = "PlayerInventory";
    static constexpr const char* PlayerLevelingId = "PlayerLeveling";

    /// Published at install time; lives for the whole run.
    static Velkor::PlayerLeveling* PlayerLeveling;
};

}  // namespace Velkor
