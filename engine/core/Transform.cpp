/*
 * Keeps local poses as the source of truth and derives world poses from them up the parent chain,
 * caching position and rotation on first read. Setters convert world values into the parent's
 * space, then drop the caches of the subtree and notify watchers. Watcher counts kept on every
 * ancestor let that notification skip branches nobody watches. Re-parenting has to keep the child
 * lists, counts, caches, scene and activation in step, so its order matters.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Engine {

namespace {
/// Whether `t` and everything its pose builds on keep unit scale: its world pose is then its world
/// rotation and position alone, both cached, so that a point goes through it in one step rather
/// than once per ancestor.
bool IsRigid(const Transform* t) {
    // The walk ends at a transform that ignores its parents, since nothing above it affects the
    // pose. A null start counts as rigid.
    for (; t; t = t->IgnoreParentPose() ? nullptr : t->Parent())
        if (t->LocalScale() != Vector3(1.0f)) return false;
    return true;
}
}  // namespace

// Reading the parent's rotation brings its cache up to date first, and so on upward.
// InvalidateWorldPose relies on this: it stops at an invalid transform, so a valid child below one
// that it builds on would stay stale.
void Transform::UpdateWorldPose() const {
    if (const Transform* parent = PoseParent()) {
        m_worldPosition = IsRigid(parent) ? parent->Position() + parent->Rotation() * m_localPosition
                                          : parent->TransformPoint(m_localPosition);
        m_worldRotation = glm::normalize(parent->Rotation() * m_localRotation);
    } else {
        m_worldPosition = m_localPosition;
        m_worldRotation = m_localRotation;
    }
    m_worldPoseValid = true;
}

Vector3 Transform::Position() const {
    if (!m_worldPoseValid) UpdateWorldPose();
    return m_worldPosition;
}

void Transform::SetPosition(const Vector3& p) {
    // World position doesn't depend on this transform's own rotation or scale, so only the
    // parent's space has to be undone.
    m_localPosition = PoseParent() ? PoseParent()->InverseTransformPoint(p) : p;
    PoseChanged();
}

Quaternion Transform::Rotation() const {
    if (!m_worldPoseValid) UpdateWorldPose();
    return m_worldRotation;
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent * local, so the parent's inverse goes on the left. Normalising
    // keeps rounding errors from building up.
    m_localRotation = glm::normalize(PoseParent() ? glm::inverse(PoseParent()->Rotation()) * q : q);
    PoseChanged();
}

Vector3 Transform::LossyScale() const { return PoseParent() ? PoseParent()->LossyScale() * m_localScale : m_localScale; }

Vector3 Transform::TransformPoint(const Vector3& local) const {
    // Only the ancestors need unit scale here; this transform's own scale is applied to the point.
    // Otherwise the point climbs one parent at a time, because a scaled ancestor may stretch it
    // along axes that a single rotation can't express.
    if (IsRigid(PoseParent())) return Position() + Rotation() * (m_localScale * local);
    const Vector3 inParent = m_localRotation * (m_localScale * local) + m_localPosition;
    return PoseParent() ? PoseParent()->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint from the root down: subtract position, unrotate, then divide by scale.
// With position 5 and scale 2 on x and no rotation, world 7 gives 1. An axis with zero scale has
// no inverse and gives 0.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    const Vector3 inParent = PoseParent() ? PoseParent()->InverseTransformPoint(world) : world;
    const Vector3 unrotated = glm::inverse(m_localRotation) * (inParent - m_localPosition);
    auto safeDiv = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
    return {safeDiv(unrotated.x, m_localScale.x), safeDiv(unrotated.y, m_localScale.y),
            safeDiv(unrotated.z, m_localScale.z)};
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    const Vector3 direction = target - Position();
    // Squared length, so targets closer than 1e-6 are ignored.
    if (glm::dot(direction, direction) < 1e-12f) return;
    SetRotation(Math::LookRotation(direction, up));
}

glm::mat4 Transform::LocalToWorld() const {
    // Scaling the rotation's columns applies scale before rotation, matching TransformPoint.
    glm::mat4 local = glm::mat4_cast(m_localRotation);
    local[0] *= m_localScale.x;
    local[1] *= m_localScale.y;
    local[2] *= m_localScale.z;
    local[3] = glm::vec4(m_localPosition, 1.0f);
    return PoseParent() ? PoseParent()->LocalToWorld() * local : local;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // IsChildOf also counts the transform itself. A cycle would keep the walks up m_parent from
    // ever ending.
    if (parent && (parent == this || parent->IsChildOf(*this)))
        throw InvalidOperation("cannot make " + GetGameObject().Name() + " a child of its own descendant " +
                               parent->GetGameObject().Name());
    // Read before unlinking, since afterwards these would be computed against the new parent.
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    if (m_parent) {
        // The subtree's watchers leave the old ancestors' counts while m_parent still leads there,
        // and join the new ones after linking.
        if (m_watchedInSubtree != 0) m_parent->SubtractWatchedCount(m_watchedInSubtree);
        std::erase(m_parent->m_children, this);
    }
    m_parent = parent;
    InvalidateWorldPose();
    if (parent) {
        parent->m_children.push_back(this);
        if (m_watchedInSubtree != 0) parent->AddWatchedCount(m_watchedInSubtree);
    }
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        // Without a pose parent, the local scale is the world scale. Otherwise world scale 2 under
        // a parent of scale 4 becomes 0.5; a zero parent scale leaves the world value undivided.
        const Vector3 parentScale = PoseParent() ? parent->LossyScale() : Vector3(1.0f);
        auto safeDiv = [](float v, float s) { return s == 0.0f ? v : v / s; };
        m_localScale = {safeDiv(scale.x, parentScale.x), safeDiv(scale.y, parentScale.y),
                        safeDiv(scale.z, parentScale.z)};
    }
    // Needed in both cases: the scale above was written directly, and without worldPositionStays
    // no setter has told the watchers.
    PoseChanged();
    GameObject& self = GetGameObject();
    // The scene moves first, because being active in the hierarchy depends on whether that scene
    // is activated.
    if (parent && parent->GetGameObject().GetScene() != self.GetScene())
        self.GetWorld().SetSceneRecursive(self, parent->GetGameObject().GetScene());
    self.RefreshActivation();
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount())
        throw std::out_of_range("child index " + std::to_string(index) + " of " + GetGameObject().Name() +
                                " is outside [0, " + std::to_string(ChildCount()) + ")");
    return *m_children[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    const std::string_view head = nameOrPath.substr(0, slash);
    for (Transform* child : m_children) {
        if (child->GetGameObject().Name() != head) continue;
        if (slash == std::string_view::npos) return child;
        // A failed path moves on to the next child of the same name, so "a/b" is found under a
        // second "a" when the first has no "b".
        if (Transform* found = child->Find(nameOrPath.substr(slash + 1))) return found;
    }
    return nullptr;
}

int Transform::SiblingIndex() const {
    if (!m_parent) return 0;
    const auto& siblings = m_parent->m_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    std::erase(siblings, this);
    // The index counts positions after removal: moving A to 1 in A, B, C gives B, A, C. Too large
    // an index puts it last.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
    PoseChanged();  // no pose moved, but watchers that follow the order of children (UI layout) hear of it
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

void Transform::AddWatcher(TransformWatcher& watcher) {
    ENGINE_ASSERT(!watcher.m_watched, "a transform watcher watches one transform at a time");
    watcher.m_watched = this;
    watcher.m_next = m_watchers;
    m_watchers = &watcher;
    AddWatchedCount(1);
}

void Transform::RemoveWatcher(TransformWatcher& watcher) {
    ENGINE_ASSERT(watcher.m_watched == this, "the watcher does not watch " + GetGameObject().Name());
    // Walks the links rather than the watchers, so removing the first one needs no special case.
    for (TransformWatcher** link = &m_watchers; *link; link = &(*link)->m_next) {
        if (*link != &watcher) continue;
        *link = watcher.m_next;
        break;
    }
    watcher.m_next = nullptr;
    watcher.m_watched = nullptr;
    SubtractWatchedCount(1);
}

void Transform::AddWatchedCount(std::uint32_t count) {
    // Climbs past transforms that ignore their parent's pose, as NotifyWatchers descends through
    // them too.
    for (Transform* t = this; t; t = t->m_parent) t->m_watchedInSubtree += count;
}

void Transform::SubtractWatchedCount(std::uint32_t count) {
    for (Transform* t = this; t; t = t->m_parent) t->m_watchedInSubtree -= count;
}

void Transform::NotifyWatchers() {
    // The next link is read after the call, so a watcher must not remove itself from inside it.
    for (TransformWatcher* w = m_watchers; w; w = w->m_next) w->OnTransformChanged();
    for (Transform* child : m_children)
        if (child->m_watchedInSubtree != 0) child->NotifyWatchers();
}

std::unique_ptr<Component> Transform::Clone() const {
    throw InvalidOperation("a transform is duplicated with its object, never on its own");
}

}  // namespace Engine
