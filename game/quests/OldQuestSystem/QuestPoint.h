#pragma once
/// A goal marker on the screen: while shown, an icon made from a screen-canvas template sits over
/// the goal when the main camera sees it, and clings to the screen's edge, on the goal's side,
/// when it does not. Quest kinds show it while their quest is visible; kill quests put one on each
/// zombie's head.
///
/// Placement works in screen pixels. Off screen, the icon goes where the line from the screen's
/// centre towards the goal's projection leaves the screen shrunk by the icon's size, so the whole
/// icon stays visible; a goal behind the camera projects mirrored, so its direction is reversed,
/// and a goal projected onto the centre itself goes to the bottom centre.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Math.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/visual/Camera.h"
#include "game/quests/OldQuestSystem/QuestVisual.h"

namespace Velkor::OldQuestSystem::Visuals {

class QuestPoint final : public Engine::Reflected<QuestVisual> {
public:
    void Reflect(Engine::FieldVisitor& v);

    /// The icon while shown (null otherwise).
    Engine::Canvas* ScreenIcon() const { return _screenIcon.Get(); }
    /// The part of the icon that moves: the first image inside it.
    Engine::RectTransform* IconImage() const { return _image.Get(); }

    /// Where an icon of `iconSize` pixels goes for a point projected to `projected` (pixels) on a
    /// screen of `screenSize` pixels, when the point is out of view.
    static Engine::Vector2 EdgePlacement(const Engine::Vector2& projected, bool behind, const Engine::Vector2& screenSize,
                                         const Engine::Vector2& iconSize);

    /// Required: a template whose root is a canvas with an image inside.
    Engine::Ref<Engine::GameObject> _iconScreenTemplate;

protected:
    void OnShow() override;
    void OnHide() override;

private:
    Engine::Routine Placement();
    void Place();

    Engine::Ref<Engine::Canvas> _screenIcon;
    Engine::Ref<Engine::RectTransform> _image;
    Engine::Ref<Engine::Camera> _mainCamera;
    Engine::RoutineHandle _routine;
};

}  // namespace Velkor::OldQuestSystem::Visuals
