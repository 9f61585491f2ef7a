#pragma once
/// The HUD's experience view: level, progress within the level (a bar and an optional text), a
/// short "+N xp" pop-up whenever experience is gained, and a sound when the level rises.
///
/// It follows the leveling record while enabled and catches up when enabled again: gains made
/// while it was hidden pop up then, without the level-up sound. Gains that arrive while a pop-up
/// is on screen add up: the pop-up restarts with the sum since the last one finished.

#include <cstdint>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/routines/Routine.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"

namespace Velkor {

class PlayerLeveling;

class PlayerXpView final : public Engine::Reflected<> {
public:
    Engine::Ref<Engine::Slider> _slider;
    Engine::Ref<Engine::Text> _levelLabel;
    /// {0}: the level.
    std::string _levelFormat = "lvl: {0}";
    /// May be absent.
    Engine::Ref<Engine::Text> _optionsXpLabel;
    /// {0}: experience within the level, {1}: what the level requires.
    std::string _xpFormat = "{0}/{1} xp";
    /// The pop-up: its object is shown and hidden, its tween played forwards and back.
    Engine::Ref<Engine::TweenAnimation> _additiveAnim;
    Engine::Ref<Engine::Text> _additiveLabel;
    /// {0}: experience gained since the last pop-up finished.
    std::string _additiveFormat = "+{0} xp";
    Engine::Ref<Engine::AudioSource> _levelUpSound;

    void Reflect(Engine::FieldVisitor& v);
    /// Every format is tried at load: a bad one is a content error naming its field.
    void OnValidate() override;

    void Initialize(PlayerLeveling& playerLeveling);
    static inline const Engine::DI::Injectable<PlayerXpView> Injection{&PlayerXpView::Initialize};

    void UpdatedXp();
    void Show();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The level last shown, and the total experience when the last pop-up finished.
    std::int32_t RedoLevel() const { return _redoLevel; }
    std::int32_t RedoXp() const { return _redoXp; }
    bool PopupRunning() const { return _popup.IsRunning(); }

private:
    Engine::Routine ShowAndHideRoutine();
    Engine::GameObject* Popup() const;

    PlayerLeveling* _playerLeveling = nullptr;
    Engine::ScopedConnection _xpUpdated;
    Engine::RoutineHandle _popup;
    std::int32_t _redoLevel = 0;
    std::int32_t _redoXp = 0;
    std::string _text;  // formatting buffer, kept so that a refresh allocates nothing
};

}  // namespace Velkor
