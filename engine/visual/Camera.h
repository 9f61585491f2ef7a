#pragma once
/// A perspective camera: what the renderer draws through, and the projections between world,
/// viewport and screen that the game uses headless too.
///
/// Spaces: view space is the camera's own (left-handed, +Z forward along its transform's forward);
/// viewport space is (0,0) at the bottom left of the camera's rectangle to (1,1) at the top right;
/// screen space is pixels with the origin at the bottom left of the screen, y up. The z of a
/// viewport or screen point is its depth: world units in front of the camera along its forward,
/// negative behind it (where x and y come out mirrored through the centre, as perspective does).

#include <array>
#include <glm/mat4x4.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/visual/Geometry.h"

namespace Engine {

class Camera final : public Cloneable<Camera> {
public:
    /// The tag of the camera that `Main` returns.
    static constexpr std::string_view kMainCameraTag = "MainCamera";

    std::string TypeName() const override { return "Camera"; }

    /// The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* Main(World& world);

    /// Vertical field of view in degrees, clamped to [0.01, 179].
    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees);
    /// World units, 0 < near < far (a bad pair is pushed apart rather than dividing by zero).
    float NearClipPlane() const { return m_near; }
    float FarClipPlane() const { return m_far; }
    void SetClipPlanes(float nearPlane, float farPlane);

    /// The part of the screen it draws to, in viewport units of the screen ((0,0,1,1): all of it).
    const Rect& ViewportRect() const { return m_viewport; }
    void SetViewportRect(const Rect& rect) { m_viewport = rect; }
    /// `ViewportRect` in pixels of the current screen size.
    Rect PixelRect() const;
    int PixelWidth() const;
    int PixelHeight() const;
    /// Width over height of the pixel rectangle.
    float Aspect() const;

    /// The colour the renderer clears to before drawing; it shows where no sky is drawn (render
    /// settings with `Sky` off).
    Color BackgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    /// World to view space (rotation and position of the transform; scale ignored).
    glm::mat4 WorldToCameraMatrix() const;
    /// View space to OpenGL clip space: depth `near` maps to -1, `far` to +1, w is the depth.
    glm::mat4 ProjectionMatrix() const;

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    /// The world point at depth `viewport.z` under the viewport point.
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    /// A ray from the near plane through the point (z ignored).
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    /// The six planes of the view volume, normals pointing inside: left, right, bottom, top, near, far.
    void CalculateFrustumPlanes(std::array<Plane, 6>& planes) const;
    /// True when the box lies at least partly inside the view volume. Conservative near the volume's
    /// edges: a box just outside a corner may count as inside, never the other way round.
    bool IsVisible(const Bounds& bounds) const;
    /// Inline: the renderer calls it for every renderer of every frame.
    static bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds) {
        const Vector3 &c = bounds.center, &e = bounds.extents;
        for (const Plane& plane : planes) {
            // The corner farthest along the normal: if even that is outside, the whole box is.
            const Vector3& n = plane.normal;
            const float reach = std::abs(n.x) * e.x + std::abs(n.y) * e.y + std::abs(n.z) * e.z;
            if (n.x * c.x + n.y * c.y + n.z * c.z + plane.distance + reach < 0.0f) return false;
        }
        return true;
    }

    /// Its authored fields (content).
    void Reflect(FieldVisitor& v);
    void OnValidate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float m_fieldOfView = 60.0f;
    float m_near = 0.3f;
    float m_far = 1000.0f;
    Rect m_viewport{0, 0, 1, 1};
};

}  // namespace Engine
