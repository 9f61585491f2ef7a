/*
 * Keeps the constraint listed with the UI system while it is enabled, and turns the object away
 * from the weighted mean of its source positions when `Apply` runs.
 */
#include "engine/ui/LookAtConstraint.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UISystem.h"

namespace Engine {

int LookAtConstraint::AddSource(const ConstraintSource& source) {
    Sources.push_back(source);
    return static_cast<int>(Sources.size()) - 1;
}

void LookAtConstraint::OnEnable() { GetWorld().Module<UISystem>().Add(*this); }
void LookAtConstraint::OnDisable() { GetWorld().Module<UISystem>().Remove(*this); }

void LookAtConstraint::Apply() {
    Vector3 sum(0.0f);
    float weight = 0.0f;
    for (const ConstraintSource& source : Sources) {
        const Transform* t = source.Source.Get();
        // The negated test skips a NaN weight along with zero and negative ones.
        if (!t || !(source.Weight > 0.0f)) continue;
        sum += t->Position() * source.Weight;
        weight += source.Weight;
    }
    if (weight <= 0.0f) return;
    Transform& self = GetTransform();
    const Vector3 forward = self.Position() - sum / weight;
    // With the object at the mean there is no direction to take, so its rotation stays.
    if (glm::dot(forward, forward) < 1e-12f) return;
    self.SetRotation(Math::LookRotation(forward, Math::kUp));
}

}  // namespace Engine
