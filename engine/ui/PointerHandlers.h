#pragma once
/// What a UI component implements to hear a finger. `UISystem` gives a press to the first object
/// with an enabled handler at or above the topmost raycast target under it; that object then gets
/// the finger's moves and its release wherever the finger goes, and a click when the release is
/// still over it. Handlers may create, destroy, activate and deactivate objects (destruction is
/// deferred as always); one that disables or deactivates its own object hears nothing more from
/// that finger.

#include "engine/input/Input.h"

namespace Engine {

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEvent& event) = 0;
};

class IPointerMoveHandler {
public:
    virtual ~IPointerMoveHandler() = default;
    virtual void OnPointerMove(const PointerEvent& event) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEvent& event) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEvent& event) = 0;
};

}  // namespace Engine
