#include "game/progression/PlayerBuffing.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"
#include "game/entities/Player.h"
#include "game/progression/StatsBuff.h"
#include "game/stats/Stats.h"

namespace Velkor {
namespace {

// The four stats a buff touches, as they read now.
nlohmann::json BuffedStats() {
    StatsSystem::Stats* stats = EntitySystem::Player::PlayerStats;
    if (!stats) return nullptr;
    return {stats->MoveSpeed().Value(), stats->JumpHeight().Value(), stats->MaxHealth().Value(),
            stats->ResistanceFallDamage().Value()};
}

}  // namespace

PlayerBuffing::PlayerBuffing(Engine::World& world) : _world(world) {
    _buffs.reserve(16);  // a frame that adds or ends buffs stays free of allocations
}

void PlayerBuffing::AddBuff(const std::shared_ptr<StatsBuff>& buff) {
    if (!buff) throw std::invalid_argument("PlayerBuffing.AddBuff: no buff record was given");
    if (!EntitySystem::Player::PlayerStats)
        throw Engine::InvalidOperation("PlayerBuffing.AddBuff: no player has published its stats yet");
    _buffs.push_back(buff);
    buff->Start();
    if (Engine::Trace& trace = _world.Module<Engine::Trace>(); trace.IsRecording())
        trace.Write("buff.start", {{"timer", buff->_timer}, {"count", _buffs.size()}, {"stats", BuffedStats()}});
}

void PlayerBuffing::RemoveBuff(const std::shared_ptr<StatsBuff>& buff) { Remove(buff, "removed"); }

void PlayerBuffing::Remove(const std::shared_ptr<StatsBuff>& buff, std::string_view reason) {
    if (!buff) return;
    const std::shared_ptr<StatsBuff> keep = buff;  // `buff` may be the list entry erased below
    keep->End();
    if (const auto it = std::find(_buffs.begin(), _buffs.end(), keep); it != _buffs.end()) _buffs.erase(it);
    TraceEnd(reason);
}

void PlayerBuffing::RemoveAllBuffs() {
    if (_buffs.empty()) return;
    for (const std::shared_ptr<StatsBuff>& buff : _buffs) buff->End();
    _buffs.clear();
    TraceEnd("all");
}

void PlayerBuffing::Tick() {
    const float deltaTime = _world.GetTime().DeltaTime();
    // A removal erases the record's first entry, at or before `i`: the next index stays valid.
    for (std::size_t i = _buffs.size(); i-- > 0;) {
        StatsBuff& buff = *_buffs[i];
        buff.Update(deltaTime);
        if (buff.CanEnd()) Remove(_buffs[i], "expired");
    }
}

void PlayerBuffing::TraceEnd(std::string_view reason) {
    Engine::Trace& trace = _world.Module<Engine::Trace>();
    if (!trace.IsRecording()) return;
    trace.Write("buff.end", {{"reason", reason}, {"count", _buffs.size()}, {"stats", BuffedStats()}});
}

}  // namespace Velkor
