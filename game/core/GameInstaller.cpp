#include "game/core/GameInstaller.h"

namespace Velkor {

PlayerLeveling* GameInstaller::PlayerLeveling = nullptr;

}  // namespace Velkor
