/*
 * Converts points between world, viewport (0 to 1 across the camera's area) and screen pixels, and
 * builds the matrices, rays and frustum planes of a perspective camera. Screen conversions go
 * through the viewport ones, and PixelRect is where the window size enters. The z of a viewport or
 * screen point is the depth along the view axis, so a point can be converted back. Matrices are
 * worked out from the transform and fields on each call.
 */
#include "engine/visual/Camera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/Screen.h"
#include "engine/visual/Visuals.h"

namespace Engine {
namespace {
// Depths this close to the eye plane are nudged off it, so a point beside the camera projects
// far out to the side instead of to NaN.
constexpr float kMinDepth = 1e-6f;
}  // namespace

// Returns the first tagged camera in Visuals' list, or null when there is no Visuals or no tagged
// camera in it.
Camera* Camera::Main(World& world) {
    Visuals* visuals = world.FindModule<Visuals>();
    if (!visuals) return nullptr;
    for (Camera* camera : visuals->Cameras())
        if (camera->GetGameObject().CompareTag(kMainCameraTag)) return camera;
    return nullptr;
}

void Camera::SetFieldOfView(float degrees) {
    if (!(degrees >= 0.01f)) degrees = 0.01f;  // also NaN
    // Stays below 180 degrees, where the tangent of the half angle has no finite value.
    m_fieldOfView = degrees > 179.0f ? 179.0f : degrees;
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    // Keeps 0 < near < far, so the projection never divides by zero. Passing (0, 0) gives near
    // 0.0001 and far about 0.0002.
    m_near = nearPlane > 1e-4f ? nearPlane : 1e-4f;
    m_far = farPlane > m_near * 1.0001f ? farPlane : m_near * 1.0001f + 1e-4f;
}

// The viewport is in fractions of the screen: (0.5, 0, 0.5, 1) on 1920 by 1080 gives (960, 0, 960,
// 1080).
Rect Camera::PixelRect() const {
    const Screen& screen = GetWorld().Module<Screen>();
    const auto w = static_cast<float>(screen.Width()), h = static_cast<float>(screen.Height());
    return {m_viewport.x * w, m_viewport.y * h, m_viewport.width * w, m_viewport.height * h};
}

int Camera::PixelWidth() const { return static_cast<int>(std::lround(PixelRect().width)); }
int Camera::PixelHeight() const { return static_cast<int>(std::lround(PixelRect().height)); }

float Camera::Aspect() const {
    const Rect r = PixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

glm::mat4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    // The conjugate of a unit quaternion is its inverse, so this undoes the camera's rotation; the
    // transform's scale plays no part.
    const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(t.Rotation()));
    glm::mat4 view = rotation;
    view[3] = rotation * glm::vec4(-t.Position(), 1.0f);
    return view;
}

glm::mat4 Camera::ProjectionMatrix() const {
    // View space is left-handed with +Z ahead, as OpenGL's clip space is: no axis flips needed.
    const float f = 1.0f / std::tan(m_fieldOfView * Math::kDeg2Rad * 0.5f);
    const float n = m_near, fa = m_far;
    glm::mat4 p(0.0f);
    p[0][0] = f / Aspect();
    p[1][1] = f;
    // Maps near to -1 and far to 1 after the division by w, which is the view depth. With near 1
    // and far 3 the terms are 2 and -3: depth 1 gives -1/1, depth 3 gives 3/3.
    p[2][2] = (fa + n) / (fa - n);
    p[2][3] = 1.0f;
    p[3][2] = -2.0f * fa * n / (fa - n);
    return p;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 v = Vector3(WorldToCameraMatrix() * glm::vec4(world, 1.0f));
    const float depth = std::abs(v.z) < kMinDepth ? kMinDepth : v.z;
    const float f = 1.0f / std::tan(m_fieldOfView * Math::kDeg2Rad * 0.5f);
    const float ndcX = v.x * f / Aspect() / depth;
    const float ndcY = v.y * f / depth;
    // Returns the true depth, not the nudged one; it is negative behind the camera, where x and y
    // come out mirrored. At 90 degrees and aspect 1, view point (1, 0, 2) gives (0.75, 0.5, 2).
    return {(ndcX + 1.0f) * 0.5f, (ndcY + 1.0f) * 0.5f, v.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    const Rect r = PixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    const Rect r = PixelRect();
    // An area without width or height yields 0 instead of dividing by zero.
    return {r.width != 0.0f ? (screen.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (screen.y - r.y) / r.height : 0.0f,
            screen.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    // Reverses WorldToViewportPoint: at 90 degrees and aspect 1, viewport x 0.75 at depth 2 gives
    // 0.5 * 2 = 1 to the right.
    const float halfHeight = std::tan(m_fieldOfView * Math::kDeg2Rad * 0.5f);
    const float depth = viewport.z;
    const Vector3 local{(viewport.x * 2.0f - 1.0f) * halfHeight * Aspect() * depth,
                        (viewport.y * 2.0f - 1.0f) * halfHeight * depth, depth};
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, m_near});
    // A second point on the same line of sight, one unit deeper; their difference is the
    // direction, whatever the far plane.
    const Vector3 onFar = ViewportToWorldPoint({viewport.x, viewport.y, m_near + 1.0f});
    return {onNear, glm::normalize(onFar - onNear)};
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

void Camera::CalculateFrustumPlanes(std::array<Plane, 6>& planes) const {
    // Gribb and Hartmann: each plane is the last row of view-projection plus or minus another row.
    const glm::mat4 m = ProjectionMatrix() * WorldToCameraMatrix();
    // glm stores columns, so a row is gathered across the four of them.
    auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 w = row(3);
    const glm::vec4 raw[6] = {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
    for (int i = 0; i < 6; ++i) {
        // Dividing by the normal's length makes plane distances world units. Normals point inward;
        // the order is left, right, bottom, top, near, far.
        const Vector3 n(raw[i]);
        const float length = glm::length(n);
        planes[static_cast<std::size_t>(i)] = {n / length, raw[i].w / length};
    }
}

bool Camera::IsVisible(const Bounds& bounds) const {
    std::array<Plane, 6> planes;
    CalculateFrustumPlanes(planes);
    return TestPlanesAABB(planes, bounds);
}

void Camera::OnEnable() { GetWorld().Module<Visuals>().Add(*this); }
void Camera::OnDisable() {
    if (Visuals* visuals = GetWorld().FindModule<Visuals>()) visuals->Remove(*this);
}

}  // namespace Engine
