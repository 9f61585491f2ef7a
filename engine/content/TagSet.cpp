/*
 * Registers the tag set asset and checks its list, throwing at the first empty or repeated tag.
 */
#include "engine/content/TagSet.h"

#include <algorithm>
#include <stdexcept>

#include "engine/content/TypeRegistry.h"

namespace Engine {
namespace {
const auto kRegistered = RegisterType<TagSet>();
}

void TagSet::OnValidate() {
    for (std::size_t i = 0; i < Tags.size(); ++i) {
        if (Tags[i].empty()) throw std::invalid_argument("tag " + std::to_string(i) + " is empty");
        // Searches only the tags before i: in "a", "b", "a" the repeat is found at 2.
        if (std::find(Tags.begin(), Tags.begin() + static_cast<std::ptrdiff_t>(i), Tags[i]) !=
            Tags.begin() + static_cast<std::ptrdiff_t>(i))
            throw std::invalid_argument("tag \"" + Tags[i] + "\" is listed twice");
    }
}

}  // namespace Engine
