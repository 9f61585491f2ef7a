/*
 * Binds one authored transform into a DI container under an identifier, once it is known to be set
 * and to belong to the tree of the container's context object.
 */
#include "engine/di/TransformBinding.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/di/Container.h"

namespace Engine::DI {
namespace {
const auto kRegistered = RegisterType<TransformBinding>();
}  // namespace

void TransformBinding::Reflect(FieldVisitor& v) {
    v.Field("_transform", _transform, {.required = true});
    v.Field("_identifier", _identifier);
}

void TransformBinding::InstallBindings(Container& container) {
    Transform* transform = _transform.Get();
    const std::string where = "TransformBinding \"" + _identifier + "\" on \"" + GetGameObject().Name() + "\"";
    if (!transform) throw InvalidOperation(where + " has no _transform");
    const GameObject* root = container.ContextObject();
    // The root is compared on its own first, so it is accepted whatever IsChildOf says of a
    // transform and itself. Without a context object there is no tree to check.
    if (root && transform != &root->GetTransform() && !transform->IsChildOf(root->GetTransform()))
        throw InvalidOperation(where + ": \"" + transform->GetGameObject().Name() + "\" is not in the tree of \"" +
                               root->Name() + "\"");
    container.Bind<Transform>(_identifier).FromInstance(*transform).AsPerRequest();
}

}  // namespace Engine::DI
