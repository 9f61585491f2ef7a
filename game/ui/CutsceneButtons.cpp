/*
 * Gives cutscene buttons their actions: holding one jumps the timeline to its end, clicking
 * another rewinds it, and a third opens a web link. TimeLineSkip shows its button and listens to
 * it between the timeline's start and stop events, TimeLineReset listens from Awake to OnDestroy,
 * and HyperLink listens while enabled. Handlers are bound anew for removal, so a listener is
 * matched by its object and method.
 */
#include "game/ui/CutsceneButtons.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/events/Callback.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/movement/TouchControls.h"

namespace Velkor {
namespace {
const auto kSkip = Engine::RegisterType<TimeLineSkip>();
const auto kReset = Engine::RegisterType<TimeLineReset>();
const auto kLink = Engine::RegisterType<HyperLink>();

using Handler = Engine::Callback<void()>;
}  // namespace

// ---- TimeLineSkip ---------------------------------------------------------------------------------

void TimeLineSkip::Reflect(Engine::FieldVisitor& v) {
    v.Field("_listenButtonOption", _listenButtonOption, {.required = true});
}

void TimeLineSkip::Awake() {
    auto* timeline = GetGameObject().GetComponent<Engine::TimelinePlayer>();
    if (!timeline)
        throw Engine::InvalidOperation("TimeLineSkip on \"" + GetGameObject().Name() + "\" needs a TimelinePlayer beside it");
    _timeline = timeline;
}

void TimeLineSkip::OnEnable() {
    Engine::TimelinePlayer* timeline = _timeline.Get();
    if (!timeline) return;
    _onStarted = timeline->OnStarted.SubscribeScoped(Handler::Bind(this, &TimeLineSkip::Initialize));
    _onStopped = timeline->OnStopped.SubscribeScoped(Handler::Bind(this, &TimeLineSkip::Stopped));
    // A timeline that began before this component was enabled has already raised its start event,
    // so the button is set up here.
    if (timeline->IsActiveAndEnabled() && timeline->IsPlaying()) Initialize();
}

void TimeLineSkip::OnDisable() {
    _onStarted = {};
    _onStopped = {};
    // Covers being disabled in the middle of a cutscene: otherwise the button would stay visible
    // and keep calling Skip.
    Hide();
}

void TimeLineSkip::Initialize() {
    HoldableButton* button = _listenButtonOption.Get();
    if (!button) return;
    button->GetGameObject().SetActive(true);
    const Handler skip = Handler::Bind(this, &TimeLineSkip::Skip);
    // Removing first keeps a single registration when Initialize runs again without a stop in
    // between, so one hold calls Skip once.
    button->OnHeld.RemoveListener(skip);
    button->OnHeld.AddListener(skip);
}

void TimeLineSkip::Skip() {
    Engine::TimelinePlayer* timeline = _timeline.Get();
    // A hold is ignored unless the timeline is playing. Only the time moves here; hiding the
    // button is left to Stopped and OnDisable.
    if (timeline && timeline->IsActiveAndEnabled() && timeline->IsPlaying()) timeline->SetTime(timeline->Duration());
}

void TimeLineSkip::Stopped() { Hide(); }

void TimeLineSkip::Hide() {
    HoldableButton* button = _listenButtonOption.Get();
    if (!button) return;
    button->OnHeld.RemoveListener(Handler::Bind(this, &TimeLineSkip::Skip));
    button->GetGameObject().SetActive(false);
}

// ---- TimeLineReset --------------------------------------------------------------------------------

void TimeLineReset::Reflect(Engine::FieldVisitor& v) { v.Field("_listenButtonOption", _listenButtonOption); }

void TimeLineReset::Awake() {
    auto* timeline = GetGameObject().GetComponent<Engine::TimelinePlayer>();
    // Unlike TimeLineSkip, a missing player is only logged; the click listener is then not added
    // either.
    if (!timeline) {
        Engine::Log::Error("TimeLineReset on \"" + GetGameObject().Name() + "\" has no TimelinePlayer beside it: it rewinds nothing");
        return;
    }
    _timeline = timeline;
    if (Engine::Button* button = _listenButtonOption.Get())
        button->OnClick.AddListener(Handler::Bind(this, &TimeLineReset::ResetTime));
}

void TimeLineReset::OnDestroy() {
    // The click list outlives this component when the button stays: a later click must not reach it.
    if (Engine::Button* button = _listenButtonOption.Get())
        button->OnClick.RemoveListener(Handler::Bind(this, &TimeLineReset::ResetTime));
}

void TimeLineReset::ResetTime() {
    Engine::TimelinePlayer* timeline = _timeline.Get();
    if (!timeline) return;
    timeline->SetTime(0.0f);
    // Evaluate has to follow SetTime, so that it works on time zero and not on the old position.
    timeline->Evaluate();
}

// ---- HyperLink ------------------------------------------------------------------------------------

void HyperLink::Reflect(Engine::FieldVisitor& v) { v.Field("_link", _link); }

void HyperLink::OnValidate() {
    try {
        Engine::CheckWebAddress(_link);
    } catch (const std::invalid_argument& error) {
        // Rethrown with the field's name in front, so the error tells which field holds the
        // refused address; other exception types pass unchanged.
        throw std::invalid_argument(std::string("_link: ") + error.what());
    }
}

// Used on enable, where a missing button is an error. OnDisable does its own look-up instead, so
// that a button already gone causes no exception.
Engine::Button* HyperLink::OwnButton() const {
    auto* button = GetGameObject().GetComponent<Engine::Button>();
    if (!button) throw Engine::InvalidOperation("HyperLink on \"" + GetGameObject().Name() + "\" needs a Button beside it");
    return button;
}

void HyperLink::OnEnable() { OwnButton()->OnClick.AddListener(Handler::Bind(this, &HyperLink::OpenLink)); }

void HyperLink::OnDisable() {
    if (auto* button = GetGameObject().GetComponent<Engine::Button>())
        button->OnClick.RemoveListener(Handler::Bind(this, &HyperLink::OpenLink));
}

void HyperLink::OpenLink() {
    ENGINE_ASSERT(_urlOpener, "HyperLink was not injected with the URL opener");
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    // The trace entry is built only while recording, and is written before the opener is called.
    if (trace.IsRecording()) trace.Write("url.open", {{"url", _link}});
    _urlOpener->Open(_link);
}

}  // namespace Velkor
