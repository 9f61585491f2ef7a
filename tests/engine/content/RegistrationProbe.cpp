// Registered here and named nowhere else (see CMakeLists.txt).
#include "engine/content/TypeRegistry.h"

namespace ContentTests::Probes {
namespace {

struct LinkedWhole {
    int x = 0;
    void Reflect(Engine::FieldVisitor& v) { v.Field("x", x); }
};

const auto kRegistered = Engine::RegisterType<LinkedWhole>();

}  // namespace
}  // namespace ContentTests::Probes
