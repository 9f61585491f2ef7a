#include "game/quests/QuestContext.h"

#include <stdexcept>

#include "engine/ui/Graphics.h"

namespace Velkor::UI {
namespace {
const auto kRegistered = Engine::RegisterType<QuestContext>();
}

void QuestContext::Reflect(Engine::FieldVisitor& v) {
    v.Field("Title", _title);
    v.Field("Label", _label);
    v.Field("_pauseTime", _pauseTime);
    v.Field("_delayTime", _delayTime);
}

void QuestContext::OnValidate() {
    if (!(_pauseTime >= 0.0f)) throw std::invalid_argument("_pauseTime must be 0 or more seconds");
    if (!(_delayTime >= 0.0f)) throw std::invalid_argument("_delayTime must be 0 or more seconds");
}

}  // namespace Velkor::UI
