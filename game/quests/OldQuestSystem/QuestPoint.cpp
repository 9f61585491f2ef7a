/*
 * Keeps an icon on the screen over this object's position, or at the screen's edge while that
 * position is out of view. OnShow makes the icon and starts a routine that calls Place once a
 * frame while IsShow holds; OnHide stops the routine, destroys the icon and clears the handles.
 * Place projects the position through the main camera and leaves the out-of-view case to
 * EdgePlacement, which works on its arguments alone.
 */
#include "game/quests/OldQuestSystem/QuestPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/visual/Camera.h"

namespace Velkor::OldQuestSystem::Visuals {
namespace {
const auto kRegistered = Engine::RegisterType<QuestPoint>().Base<QuestVisual>();

// Anything shorter counts as having no direction. This avoids a division by zero and yields the
// exact zero vector that EdgePlacement compares against.
constexpr float kShortestDirection = 0.00001f;

template <class V>
V Direction(const V& v) {
    const float length = glm::length(v);
    return length < kShortestDirection ? V(0.0f) : v / length;
}
}  // namespace

void QuestPoint::Reflect(Engine::FieldVisitor& v) {
    v.Field("_iconScreenTemplate", _iconScreenTemplate, {.required = true});
}

void QuestPoint::OnShow() {
    Engine::World& world = GetWorld();
    // Its placement runs on its object; refused before an icon is made that nothing would move.
    if (!GetGameObject().ActiveInHierarchy())
        throw Engine::InvalidOperation("QuestPoint on \"" + GetGameObject().Name() +
                                       "\" cannot be shown while its object is inactive");
    _mainCamera = Engine::Camera::Main(world);
    // Shown again while shown: the icon it has goes on following, rather than a second one
    // appearing and the first freezing where it was.
    if (!_screenIcon) {
        const Engine::GameObject* iconTemplate = _iconScreenTemplate.Get();
        if (!iconTemplate)
            throw Engine::InvalidOperation("QuestPoint on \"" + GetGameObject().Name() + "\" has no _iconScreenTemplate");
        Engine::GameObject& icon = world.Instantiate(*iconTemplate, &GetTransform());
        auto* canvas = icon.GetComponent<Engine::Canvas>();
        auto* image = icon.GetComponentInChildren<Engine::Image>(true);
        // The parts are looked for in the copy, so a bad template is noticed only once the copy
        // exists; it is destroyed before the throw, and _screenIcon is still empty.
        if (!canvas || !image) {
            world.Destroy(&icon);
            throw Engine::InvalidOperation("QuestPoint on \"" + GetGameObject().Name() + "\": its icon template \"" +
                                           iconTemplate->Name() + "\" needs a Canvas on its root and an Image inside");
        }
        _screenIcon = canvas;
        _image = &image->GetRectTransform();
    }
    // A second Show finds the routine running and leaves it, so a single routine moves the icon;
    // after a Hide a new one is started.
    if (!_routine.IsRunning()) _routine = Engine::StartRoutine(*this, Placement());
}

void QuestPoint::OnHide() {
    _routine.Stop();
    // The canvas was taken from the copy's root, so destroying its object removes the whole icon.
    if (Engine::Canvas* icon = _screenIcon.Get()) GetWorld().Destroy(&icon->GetGameObject());
    _screenIcon.Reset();
    _image.Reset();
}

Engine::Routine QuestPoint::Placement() {
    // The flag is read before each placement, so SetIsShow(false) without Hide also ends the
    // movement, but removing the icon is left to OnHide.
    while (IsShow()) {
        Place();
        co_await Engine::NextFrame{};
    }
}

void QuestPoint::Place() {
    Engine::RectTransform* image = _image.Get();
    Engine::Camera* camera = _mainCamera.Get();
    // A camera that was missing at OnShow, or has gone since, is looked up again each frame; until
    // one is found the icon stays where it is.
    if (!camera) camera = (_mainCamera = Engine::Camera::Main(GetWorld())).Get();
    if (!image || !camera) return;

    const Engine::Vector3 goal = GetTransform().Position();
    const Engine::Transform& eye = camera->GetTransform();
    const Engine::Vector3 screen = camera->WorldToScreenPoint(goal);
    const Engine::Vector2 projected(screen.x, screen.y);
    // Zero or less means level with the camera or behind it. A goal at the camera's own position
    // has a zero direction, so it counts as behind.
    const bool behind = glm::dot(eye.Forward(), Direction(goal - eye.Position())) <= 0.0f;

    // The canvas takes its screen pose at layout; a pixel position is only right against that pose.
    GetWorld().Module<Engine::UISystem>().EnsureLayout();
    Engine::Vector2 at = projected;
    // The rectangle test is not enough by itself, because the mirrored projection of a goal behind
    // the camera can fall inside the picture.
    if (behind || !camera->PixelRect().Contains(projected)) {
        // The rectangle is unscaled, so the world scale is applied to get pixels; the absolute
        // value keeps a flipped image's size positive. A width of 64 at scale -0.5 counts as 32.
        const Engine::Rect rect = image->Rect();
        const Engine::Vector3 scale = image->GetTransform().LossyScale();
        const Engine::Vector2 iconSize(rect.width * std::abs(scale.x), rect.height * std::abs(scale.y));
        const Engine::Vector2 screenSize(static_cast<float>(camera->PixelWidth()),
                                         static_cast<float>(camera->PixelHeight()));
        at = EdgePlacement(projected, behind, screenSize, iconSize);
    }
    image->GetTransform().SetPosition({at.x, at.y, 0.0f});
}

// On a 1920x1080 screen with a 120x80 icon, the centre is (960, 540) and half is (900, 500). A
// projection at (2560, 1740) gives the direction (0.8, 0.6); the side edge is 900 / 0.8 = 1125
// away and the upper one 500 / 0.6 = 833.3, so the nearer wins and the icon goes to about (1626.7,
// 1040). Behind the camera, the same projection gives about (293.3, 40).
Engine::Vector2 QuestPoint::EdgePlacement(const Engine::Vector2& projected, bool behind,
                                          const Engine::Vector2& screenSize, const Engine::Vector2& iconSize) {
    const Engine::Vector2 center = screenSize * 0.5f;
    // An icon larger than the screen would make this negative and send it the opposite way;
    // clamped to zero, it stops at the centre instead.
    const Engine::Vector2 half = glm::max((screenSize - iconSize) * 0.5f, Engine::Vector2(0.0f));
    Engine::Vector2 direction = Direction(projected - center);
    if (behind) direction = -direction;
    if (direction == Engine::Vector2(0.0f)) return {center.x, center.y - half.y};
    float reach = std::numeric_limits<float>::infinity();
    // A direction with no part along an axis never meets that axis's edges, so the division is
    // skipped. The zero direction has already returned, so at least one of the two steps makes
    // reach finite.
    if (direction.x != 0.0f) reach = std::min(reach, half.x / std::abs(direction.x));
    if (direction.y != 0.0f) reach = std::min(reach, half.y / std::abs(direction.y));
    return center + direction * reach;
}

}  // namespace Velkor::OldQuestSystem::Visuals
