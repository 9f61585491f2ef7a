#pragma once

#include <cstdint>

namespace Velkor::QuestSystem {

/// One value per record; flags so that one mask can accept several states.
enum class QuestState : std::int32_t {
    None = 0,
    Closed = 1,
    Opened = 2,
    Applied = 4,
    Completed = 8,
};

constexpr QuestState operator&(QuestState a, QuestState b) {
    return static_cast<QuestState>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr QuestState operator|(QuestState a, QuestState b) {
    return static_cast<QuestState>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

/// Whether `state` is one of the five named values (stored values outside them are kept as they are).
constexpr bool IsNamedState(QuestState state) {
    switch (state) {
        case QuestState::None:
        case QuestState::Closed:
        case QuestState::Opened:
        case QuestState::Applied:
        case QuestState::Completed: return true;
    }
    return false;
}

}  // namespace Velkor::QuestSystem
