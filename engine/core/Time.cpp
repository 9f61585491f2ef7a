/*
 * Stores a new fixed step after asserting that it is positive; NaN fails too.
 */
#include "engine/core/Time.h"

#include <string>

#include "engine/core/Errors.h"

namespace Engine {

void Time::SetFixedDeltaTime(float step) {
    ENGINE_ASSERT(step > 0.0f, "the fixed step must be positive, got " + std::to_string(step));
    m_fixedDeltaTime = step;
}

}  // namespace Engine
