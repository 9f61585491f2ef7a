/*
 * Sets the flag and forwards every call to the kind, even when the state does not change, so
 * OnShow and OnHide must cope with being called twice in a row.
 */
#include "game/quests/OldQuestSystem/QuestVisual.h"

namespace Velkor::OldQuestSystem {
namespace {
const auto kRegistered =
    Engine::RegisterType<QuestVisual>().Method("Show", &QuestVisual::Show).Method("Hide", &QuestVisual::Hide);
}

void QuestVisual::Show() {
    _isShow = true;
    OnShow();
}

void QuestVisual::Hide() {
    _isShow = false;
    OnHide();
}

}  // namespace Velkor::OldQuestSystem
