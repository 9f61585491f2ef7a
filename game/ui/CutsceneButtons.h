#pragma once
/// Buttons for cutscenes and the web: skip a cutscene by holding a button, rewind it to its first
/// frame, open a web page.

#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/services/UrlOpener.h"
#include "engine/timeline/TimelinePlayer.h"
#include "engine/ui/Controls.h"

namespace Velkor {

class HoldableButton;

/// Beside a timeline player: while the cutscene plays, `_listenButtonOption` is shown and holding
/// it jumps the cutscene to its end; each stop hides the button again. Only while this component
/// is enabled.
class TimeLineSkip final : public Engine::Reflected<> {
public:
    /// The hold-to-skip button (required); hidden while no cutscene plays.
    Engine::Ref<HoldableButton> _listenButtonOption;

    void Reflect(Engine::FieldVisitor& v);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// Shows the button and listens to its hold (once, however often it is called).
    void Initialize();
    /// Jumps the playing cutscene to its end; nothing when it does not play.
    void Skip();

private:
    void Stopped();
    void Hide();

    Engine::Ref<Engine::TimelinePlayer> _timeline;
    Engine::ScopedConnection _onStarted;
    Engine::ScopedConnection _onStopped;
};

/// Beside a timeline player: a click on `_listenButtonOption` (optional) rewinds the cutscene and
/// shows its first frame.
class TimeLineReset final : public Engine::Reflected<> {
public:
    Engine::Ref<Engine::Button> _listenButtonOption;

    void Reflect(Engine::FieldVisitor& v);
    /// Finds the timeline player on its object (an error in the log naming the object when there is
    /// none) and listens to the button.
    void Awake() override;
    void OnDestroy() override;

    void ResetTime();

private:
    Engine::Ref<Engine::TimelinePlayer> _timeline;
};

/// On a button: a click opens `_link` in the system browser (through the platform's opener).
class HyperLink final : public Engine::Reflected<> {
    void Construct(Engine::IUrlOpener& urlOpener) { _urlOpener = &urlOpener; }

public:
    static inline const Engine::DI::Injectable<HyperLink> Injection{&HyperLink::Construct};

    /// An http or https address (checked when the content loads).
    std::string _link = "https://example.com/";

    void Reflect(Engine::FieldVisitor& v);
    void OnValidate() override;
    void OnEnable() override;
    void OnDisable() override;

    void OpenLink();

private:
    Engine::Button* OwnButton() const;

    Engine::IUrlOpener* _urlOpener = nullptr;
};

}  // namespace Velkor
