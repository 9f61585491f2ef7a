#pragma once
/// Position, rotation and scale of a game object, relative to its parent, and the hierarchy.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class Transform;

/// Told when the world pose of a watched transform may have changed: its own local pose or parent
/// changed, or an ancestor's did. Engine modules that mirror world poses (physics) watch instead of
/// polling every transform. The call comes from inside the change, so it must only take note: no
/// pose or hierarchy changes from there. A watcher is on at most one transform at a time and must
/// be removed before it is destroyed.
class TransformWatcher {
public:
    virtual ~TransformWatcher() = default;
    virtual void OnTransformChanged() = 0;
    Transform* Watched() const { return m_watched; }

protected:
    TransformWatcher() = default;
    TransformWatcher(const TransformWatcher&) = delete;
    TransformWatcher& operator=(const TransformWatcher&) = delete;

private:
    friend class Transform;
    TransformWatcher* m_next = nullptr;
    Transform* m_watched = nullptr;
};

class Transform final : public Component {
public:
    std::string TypeName() const override { return "Transform"; }

    // Local pose (relative to the parent).
    const Vector3& LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& p) { m_localPosition = p, PoseChanged(); }
    const Quaternion& LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& q) { m_localRotation = glm::normalize(q), PoseChanged(); }
    const Vector3& LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& s) { m_localScale = s, PoseChanged(); }
    /// Degrees, each in [0, 360).
    Vector3 LocalEulerAngles() const { return Math::ToEuler(m_localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { m_localRotation = Math::Euler(degrees), PoseChanged(); }

    // World pose.
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return Math::ToEuler(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Math::Euler(degrees)); }
    /// The world scale as far as a scale vector can say it (exact without rotated non-uniform parents).
    Vector3 LossyScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q) { SetPosition(p), SetRotation(q); }

    Vector3 Forward() const { return Rotation() * Math::kForward; }
    Vector3 Right() const { return Rotation() * Math::kRight; }
    Vector3 Up() const { return Rotation() * Math::kUp; }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return glm::inverse(Rotation()) * world; }
    /// Moves by `delta` in world space.
    void Translate(const Vector3& delta) { SetPosition(Position() + delta); }
    /// Turns about the local axes by Euler angles in degrees.
    void Rotate(const Vector3& degrees) {
        m_localRotation = glm::normalize(m_localRotation * Math::Euler(degrees));
        PoseChanged();
    }
    /// Turns so that forward points at `target` (no change when it is here).
    void LookAt(const Vector3& target, const Vector3& up = Math::kUp);
    /// Local-to-world matrix.
    glm::mat4 LocalToWorld() const;

    /// While set, the world pose is the local pose whatever the parents do; the object stays their
    /// child for activation, lookup and destruction (a screen canvas under a moving object).
    bool IgnoreParentPose() const { return m_ignoreParentPose; }
    void SetIgnoreParentPose(bool ignore) {
        if (m_ignoreParentPose == ignore) return;
        m_ignoreParentPose = ignore;
        PoseChanged();
    }

    // Hierarchy.
    Transform* Parent() const { return m_parent; }
    /// Re-parents; with `worldPositionStays` the world pose is kept. A null parent makes a root.
    /// Making an object a child of itself or of its own descendant is refused (InvalidOperation).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    /// The child at `index`; an index outside [0, ChildCount) is an out-of-range error.
    Transform& GetChild(int index) const;
    /// The first direct child of that name, or a path of names separated by '/'; null when none.
    Transform* Find(std::string_view nameOrPath) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    const std::vector<Transform*>& Children() const { return m_children; }
    Transform& Root();
    bool IsChildOf(const Transform& ancestor) const;

    std::unique_ptr<Component> Clone() const override;

    /// Starts telling `watcher` about pose changes of this transform (see TransformWatcher).
    void AddWatcher(TransformWatcher& watcher);
    void RemoveWatcher(TransformWatcher& watcher);

private:
    friend class GameObject;
    friend class World;

    Vector3 m_localPosition{0.0f};
    Quaternion m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_localScale{1.0f};
    void PoseChanged() {
        InvalidateWorldPose();
        if (m_watchedInSubtree != 0) NotifyWatchers();
    }
    // A valid world pose implies valid ones all the way up, so invalidation stops at the first
    // transform already invalid.
    void InvalidateWorldPose() {
        if (!m_worldPoseValid) return;
        m_worldPoseValid = false;
        for (Transform* child : m_children) child->InvalidateWorldPose();
    }
    void UpdateWorldPose() const;
    void NotifyWatchers();
    void AddWatchedCount(std::uint32_t count);
    void SubtractWatchedCount(std::uint32_t count);

    /// The parent whose pose this one's world pose builds on.
    Transform* PoseParent() const { return m_ignoreParentPose ? nullptr : m_parent; }

    Transform* m_parent = nullptr;
    bool m_ignoreParentPose = false;
    std::vector<Transform*> m_children;
    TransformWatcher* m_watchers = nullptr;
    std::uint32_t m_watchedInSubtree = 0;  // watchers on this transform and its descendants
    // The world pose, computed on first read after a change of this transform or an ancestor, so
    // that a moved hierarchy is composed once however often its bones are read.
    mutable Vector3 m_worldPosition{0.0f};
    mutable Quaternion m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool m_worldPoseValid = false;
};

}  // namespace Engine
