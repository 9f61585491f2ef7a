/*
 * Spins the arrow of a wheel screen and hands the drawn buff to PlayerBuffing. The roll button's
 * reward calls Roll, whose routine draws the whole result first and then only animates towards it,
 * frame by frame. `_spin` is the state shared with OnDisable: set by the draw, cleared by Finish
 * or when the roulette goes away, so a draw pays out at most once, however the spin ends.
 * GameInstaller::PlayerBuffing must be set by the time Finish runs.
 */
#include "game/progression/BuffRoulette.h"

#include <stdexcept>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/events/Callback.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/core/GameInstaller.h"
#include "game/progression/PlayerBuffing.h"
#include "game/services/RewardButton.h"
#include "game/ui/UISelector.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<BuffRoulette>().Method("Roll", &BuffRoulette::Roll);

// Whether `roulette` is going away (destroyed, unloaded with its scene, or with the world) rather
// than only hidden.
bool Leaving(const Engine::Component& roulette) {
    // A roulette without a scene counts as leaving only when its destruction is queued.
    const Engine::Scene* scene = roulette.GetGameObject().GetScene();
    return roulette.IsDestroyQueued() || (scene && scene->IsUnloading());
}
}  // namespace

void BuffRoulette::Reflect(Engine::FieldVisitor& v) {
    v.Field("_startAngle", _startAngle);
    v.Field("_minTime", _minTime);
    v.Field("_maxTime", _maxTime);
    v.Field("_minCircle", _minCircle);
    v.Field("_maxCircle", _maxCircle);
    v.Field("_curveSpeed", _curveSpeed);
    v.Field("_buffs", _buffs);
    v.Field("_roulette", _roulette);
    v.Field("_arrow", _arrow, {.required = true});
    v.Field("_rollButton", _rollButton, {.required = true});
}

// Finish indexes `_buffs` without a check and PlayerBuffing::AddBuff throws on a null record, so
// both cases are refused here, before a spin can meet them.
void BuffRoulette::OnValidate() {
    if (_buffs.empty()) throw std::invalid_argument("_buffs: the roulette needs at least one buff to roll");
    for (std::size_t i = 0; i < _buffs.size(); ++i)
        if (!_buffs[i]) throw std::invalid_argument("_buffs/" + std::to_string(i) + ": a sector without a buff");
    // A spin of no time would divide by zero into a NaN angle.
    if (!(_minTime > 0.0f)) throw std::invalid_argument("_minTime must be above 0 seconds");
    // Written as !(x > 0) because a comparison with NaN is false: NaN is refused along with zero
    // and negatives.
    if (!(_maxTime > 0.0f)) throw std::invalid_argument("_maxTime must be above 0 seconds");
}

void BuffRoulette::Initialize(UISelector& uiSelector) {
    _uiSelector = &uiSelector;
    uiSelector.AddUI(GetGameObject());
    uiSelector.SetDefaultUI(GetGameObject());
}

void BuffRoulette::Start() {
    Ads::RewardButton* button = _rollButton.Get();
    if (!button || _listening) return;
    button->OnReward.AddListener(Engine::Callback<void()>::Bind(this, &BuffRoulette::Roll));
    _listening = true;
}

void BuffRoulette::OnDestroy() {
    if (!_listening) return;
    // No handle is kept from Start; a callback built from the same object and method stands for
    // the one added there. The button may already be gone.
    if (Ads::RewardButton* button = _rollButton.Get())
        button->OnReward.RemoveListener(Engine::Callback<void()>::Bind(this, &BuffRoulette::Roll));
    _listening = false;
}

void BuffRoulette::Roll() {
    if (Ads::RewardButton* button = _rollButton.Get()) button->GetGameObject().SetActive(false);
    Engine::StartRoutine(*this, RollRoutine());
}

Engine::Routine BuffRoulette::RollRoutine() {
    Engine::World& world = GetWorld();
    const RouletteSpin spin = RouletteSpin::Draw(world.GetRandom(), static_cast<int>(_buffs.size()), _minCircle,
                                                 _maxCircle, _minTime, _maxTime);
    // Stored before the first wait, so that OnDisable can pay the buff out from the first frame
    // on.
    _spin = spin;
    Engine::Log::Info("BuffRoulette::ResultIndex::" + std::to_string(spin.Index));
    Engine::Trace& trace = world.Module<Engine::Trace>();
    if (trace.IsRecording())
        trace.Write("roulette.result", {{"index", spin.Index},
                                        {"offset", spin.Offset},
                                        {"turns", spin.Circles},
                                        {"angle", spin.FinalAngle},
                                        {"duration", spin.Duration}});
    float t = 0.0f;
    float angle = 0.0f;
    int frames = 0;
    // Runs at t = 0 and also when t equals the duration. With a duration of 2 s and frames of 0.5
    // s the arrow is posed five times, at 0, 0.5, 1, 1.5 and 2.
    while (t <= spin.Duration) {
        angle = spin.AngleAt(t, _curveSpeed);
        if (Engine::RectTransform* arrow = _arrow.Get())
            arrow->GetGameObject().GetTransform().SetEulerAngles({0.0f, 0.0f, angle});
        ++frames;
        co_await Engine::NextFrame{};
        // Read after the wait, so the step is that of the frame just begun.
        t += world.GetTime().DeltaTime();
    }
    if (trace.IsRecording()) trace.Write("roulette.end", {{"index", spin.Index}, {"angle", angle}, {"frames", frames}});
    Finish();
}

void BuffRoulette::Finish() {
    if (!_spin) return;
    const int index = _spin->Index;
    // Cleared before AddBuff, which runs stat subscribers: if one of them hides this screen,
    // OnDisable finds no spin and does not pay again. The index is copied first because the reset
    // destroys it.
    _spin.reset();
    PlayerBuffing* buffing = GameInstaller::PlayerBuffing;
    if (!buffing) throw Engine::InvalidOperation("BuffRoulette: no buff holder (the game installer makes it)");
    buffing->AddBuff(_buffs[static_cast<std::size_t>(index)]);
}

void BuffRoulette::OnDisable() {
    // Only the component disabled: the spin runs on.
    if (!_spin || GetGameObject().ActiveInHierarchy()) return;
    if (Leaving(*this)) {
        _spin.reset();
        return;
    }
    // Hidden mid-spin: the routine stops with it, the earned buff is paid out now.
    Engine::Log::Info("BuffRoulette: hidden mid-spin, the drawn buff is applied now");
    Finish();
}

}  // namespace Velkor
