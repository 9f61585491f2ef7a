/*
 * Animates one property of a game object between two set values, played either way by name or from
 * code. `Awake` finds what to animate, writes the start value and makes one paused tween of
 * progress from 0 to 1, which is kept after completion so that it can be replayed. `Apply` turns
 * that progress into the property's value.
 */
#include "engine/tween/TweenAnimation.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Log.h"
#include "engine/visual/ColorTarget.h"

namespace Engine {

// The names carry no values, so their order must stay that of the `Ease` enumerators.
const FieldType& FieldTypeFor<Ease>::Get() {
    static const NamedEnumField<Ease> type(
        {"Linear",    "InQuad",     "OutQuad",     "InOutQuad",  "InCubic",   "OutCubic",   "InOutCubic", "InQuart",
         "OutQuart",  "InOutQuart", "InQuint",     "OutQuint",   "InOutQuint", "InSine",    "OutSine",    "InOutSine",
         "InExpo",    "OutExpo",    "InOutExpo",   "InCirc",     "OutCirc",   "InOutCirc",  "InBack",     "OutBack",
         "InOutBack", "InElastic",  "OutElastic",  "InOutElastic", "InBounce", "OutBounce", "InOutBounce"});
    return type;
}

namespace {
const auto kRegistered = RegisterType<TweenAnimation>()
                             .Method("PlayForward", &TweenAnimation::PlayForward)
                             .Method("PlayBackwards", &TweenAnimation::PlayBackwards);
}

void TweenAnimation::Reflect(FieldVisitor& v) {
    v.Field("Property", Property);
    v.Field("Target", Target);
    v.Field("From", From);
    v.Field("To", To);
    v.Field("Duration", Duration);
    v.Field("Ease", Ease);
}

// The negated comparison also catches NaN; infinity needs the second test.
void TweenAnimation::OnValidate() {
    if (!(Duration > 0.0f) || !std::isfinite(Duration))
        throw std::invalid_argument("\"Duration\" must be a number of seconds above 0, got " + Format("{0}", Duration));
}

void TweenAnimation::Awake() {
    GameObject& object = Target ? *Target.Get() : GetGameObject();
    m_transform = &object.GetTransform();
    if (Property == TweenProperty::Color || Property == TweenProperty::Alpha) {
        for (const auto& component : object.Components())
            if (auto* target = dynamic_cast<IColorTarget*>(component.get())) {
                // Set together, because `Apply` tests `m_colorComponent` before it uses `m_color`.
                // The first match wins.
                m_colorComponent = component.get();
                m_color = target;
                break;
            }
        if (!m_color)
            Log::Warning("TweenAnimation on \"" + GetGameObject().Name() + "\": \"" + object.Name() +
                         "\" has no component with a colour to animate");
    }
    Apply(0.0f);
    m_tween = Tweens::To(GetWorld(), 0.0f, 1.0f, Duration > 0.0f ? Duration : 1.0f, [this](float p) { Apply(p); })
                  .SetEase(Ease)
                  .SetAutoKill(false)
                  .BindTo(*this)
                  .Pause();
}

// Before `Awake` the handle is empty and both calls do nothing.
void TweenAnimation::PlayForward() { m_tween.PlayForward(); }
void TweenAnimation::PlayBackwards() { m_tween.PlayBackwards(); }

// Progress outside [0, 1] extrapolates: from 0 to 10, 1.1 gives 11. Angles blend per component,
// not by the shortest turn: 350 to 10 passes through 180. Alpha reads only `x`, and the transform
// cases drop `w`.
void TweenAnimation::Apply(float progress) {
    const Vector4 v = From + (To - From) * progress;
    switch (Property) {
        case TweenProperty::LocalPosition:
            if (Transform* t = m_transform.Get()) t->SetLocalPosition(Vector3(v));
            break;
        case TweenProperty::LocalEulerAngles:
            if (Transform* t = m_transform.Get()) t->SetLocalEulerAngles(Vector3(v));
            break;
        case TweenProperty::LocalScale:
            if (Transform* t = m_transform.Get()) t->SetLocalScale(Vector3(v));
            break;
        case TweenProperty::Color:
            if (m_colorComponent) m_color->SetTargetColor({v.x, v.y, v.z, v.w});
            break;
        case TweenProperty::Alpha:
            if (m_colorComponent) {
                Color c = m_color->TargetColor();
                c.a = v.x;
                m_color->SetTargetColor(c);
            }
            break;
    }
}

}  // namespace Engine
