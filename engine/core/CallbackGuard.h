#pragma once
/// The callback boundary: wherever the engine calls component or content code (lifecycle hooks,
/// updates, routine steps, tween callbacks, event-list calls, trigger messages, container ticks,
/// debug commands, signal handlers), an exception is caught there, logged as an error with the
/// object's path, the component's type and the callback, handed to `OnCallbackError` (the run
/// trace writes an `error` entry), and the engine goes on with the next call. One faulty object
/// must not end the game before its progress is saved.
///
/// Plain `Event`s are no boundary: a subscriber's error still reaches whoever raised the event.
/// Engine modules that call into game code use `GuardCall`; nothing else catches everything.
/// Main thread only.

#include <string>
#include <string_view>
#include <utility>

#include "engine/events/Event.h"

namespace Engine {

class Object;
class GameObject;

/// One caught error; the views are valid for the duration of the listener call only.
struct CallbackError {
    std::string_view object;     ///< path of the object from its root ("Player/Head"); may be empty
    std::string_view component;  ///< type of the component called, or the kind of code ("DebugCommand")
    std::string_view callback;   ///< what was called ("Update", "OnTriggerEnter", "routine", ...)
    std::string_view message;    ///< the exception's text
};

/// Raised for every caught error, after its log line. Listeners must not throw.
Event<const CallbackError&>& OnCallbackError();

/// The names from the root down to `object`, joined by '/'.
std::string ObjectPath(const GameObject& object);

/// Reports the exception being handled (call only inside a `catch`): `owner` is the component or
/// object the code belongs to (null when none), `callback` what was called.
void ReportCallbackError(const Object* owner, std::string_view callback) noexcept;
/// The same for code that belongs to no object: `object` names what it works for (a signal's key,
/// a command's name), `component` what kind of code it is ("DebugCommand", "SignalHandler").
void ReportCallbackError(std::string_view object, std::string_view component, std::string_view callback) noexcept;

/// Runs `call`; an exception that leaves it is reported as above. False when one was caught.
template <class F>
bool GuardCall(const Object* owner, std::string_view callback, F&& call) {
    try {
        std::forward<F>(call)();
        return true;
    } catch (...) {
        ReportCallbackError(owner, callback);
        return false;
    }
}

template <class F>
bool GuardCall(std::string_view object, std::string_view component, std::string_view callback, F&& call) {
    try {
        std::forward<F>(call)();
        return true;
    } catch (...) {
        ReportCallbackError(object, component, callback);
        return false;
    }
}

}  // namespace Engine
