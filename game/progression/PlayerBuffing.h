#pragma once
/// The project-wide holder of the active buffs: counts their time down every frame (scaled time,
/// so nothing runs out while the game is paused) and removes each when it is up. Main thread only.
///
/// Every start and end of a buff changes the player's stats, whose subscribers (the health above
/// all) run inside these calls; they must not add or remove buffs.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/di/Lifecycle.h"

namespace Engine {
class World;
}

namespace Velkor {

class StatsBuff;

class PlayerBuffing final : public Engine::DI::ITickable {
public:
    /// The world whose scaled frame time the buffs count, and whose trace hears of them.
    explicit PlayerBuffing(Engine::World& world);
    PlayerBuffing(const PlayerBuffing&) = delete;
    PlayerBuffing& operator=(const PlayerBuffing&) = delete;

    /// Appends the record and starts it. Without a published player stat set
    /// (`Player::PlayerStats`) this is an InvalidOperation and the list is unchanged.
    void AddBuff(const std::shared_ptr<StatsBuff>& buff);
    /// Ends the record and removes its first entry.
    void RemoveBuff(const std::shared_ptr<StatsBuff>& buff);
    /// Ends every record in list order, then empties the list.
    void RemoveAllBuffs();
    /// Walks the list from the last entry to the first: each advances its record by the frame's
    /// scaled time, and a record whose time is up is removed.
    void Tick() override;

    /// The active records, in the order they were added (a record added twice is there twice).
    const std::vector<std::shared_ptr<StatsBuff>>& Buffs() const { return _buffs; }

private:
    void Remove(const std::shared_ptr<StatsBuff>& buff, std::string_view reason);
    void TraceEnd(std::string_view reason);

    Engine::World& _world;
    std::vector<std::shared_ptr<StatsBuff>> _buffs;
};

}  // namespace Velkor
