#pragma once
/// Small components of the screens: the button that opens a panel, the list of a level's UI
/// groups, and the marker of auto-sized texts.

#include <cstdint>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"

namespace Engine {
class Button;
}

namespace Velkor {

class UISelector;

/// Opens `_enablingUI` through the level's screen switcher when its button is clicked; without a
/// switcher a click does nothing. It listens only while enabled.
class UIEnableButton final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor& v) { v.Field("_enablingUI", _enablingUI, {.required = true}); }
    /// Takes the button on its own object; none is refused.
    void OnValidate() override;

    void Construct(UISelector* uiSelector) { _uiSelector = uiSelector; }
    static inline const Engine::DI::Injectable<UIEnableButton> Injection{&UIEnableButton::Construct};

    void OnClick();
    void OnEnable() override;
    void OnDisable() override;

    Engine::Ref<Engine::GameObject> _enablingUI;

private:
    Engine::Ref<Engine::Button> _button;
    UISelector* _uiSelector = nullptr;
};

/// The UI groups of a level, as authored; nothing reads them.
class UIManager final : public Engine::Reflected<> {
public:
    enum class UIGroup : std::int32_t { None = 0, GameUI = 1, CutScene = 2, CutSceneDialog = 4, Dialog = 8 };
    struct UIElement {
        UIGroup Group = UIGroup::None;
        Engine::Ref<Engine::GameObject> Object;
        void Reflect(Engine::FieldVisitor& v) {
            v.Field("Group", Group);
            v.Field("Object", Object);
        }
    };

    void Reflect(Engine::FieldVisitor& v) { v.Field("_elements", _elements); }
    std::vector<UIElement> _elements;
};

}  // namespace Velkor

namespace Velkor::UI {

/// Marks a text whose size the layout chooses; no fields and no behaviour.
class TextWithAutoSize final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}
};

}  // namespace Velkor::UI
