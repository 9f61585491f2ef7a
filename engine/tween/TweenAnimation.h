#pragma once
/// An authored tween ("TweenAnimation" in content): one value of a target carried between `From`
/// and `To` over `Duration` seconds with an easing. When it wakes the target takes `From`; its one
/// tween is kept and replayed forwards (towards `To`) or backwards, from where it stands. Banners
/// and pop-ups use it, and routines wait on it (`co_await animation.Tween()`).
///
/// Targets: the transform of `Target` (none: its own object) for the transform values; for
/// Color and Alpha the first component of that object that implements `IColorTarget`. Color
/// reads From and To as r, g, b, a; Alpha, and nothing else, uses their first number.

#include "engine/content/NamedEnumField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/tween/Tween.h"

namespace Engine {

class IColorTarget;

enum class TweenProperty : int { LocalPosition = 0, LocalEulerAngles = 1, LocalScale = 2, Color = 3, Alpha = 4 };

template <>
struct FieldTypeFor<TweenProperty> {
    static const FieldType& Get() {
        static const NamedEnumField<TweenProperty> type({"LocalPosition", "LocalEulerAngles", "LocalScale", "Color", "Alpha"});
        return type;
    }
};

template <>
struct FieldTypeFor<Ease> {
    static const FieldType& Get();
};

class TweenAnimation final : public Reflected<> {
public:
    TweenProperty Property = TweenProperty::LocalPosition;
    Ref<GameObject> Target;
    Vector4 From{0.0f};
    Vector4 To{0.0f};
    /// Seconds, > 0.
    float Duration = 1.0f;
    Engine::Ease Ease = kDefaultEase;

    void PlayForward();
    void PlayBackwards();
    bool IsPlaying() const { return m_tween.IsPlaying(); }
    /// The tween, to wait on; inactive before the component wakes.
    TweenHandle Tween() const { return m_tween; }

    void Reflect(FieldVisitor& v);
    void OnValidate() override;
    void Awake() override;

private:
    void Apply(float progress);

    TweenHandle m_tween;
    Ref<Transform> m_transform;
    Ref<Component> m_colorComponent;
    IColorTarget* m_color = nullptr;  // m_colorComponent seen as a colour target
};

}  // namespace Engine
