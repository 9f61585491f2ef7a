/*
 * Turns the exception being handled into a log line and an OnCallbackError event. Both
 * ReportCallbackError overloads end in Report, which gets the text by rethrowing, so they need an
 * active catch block. Errors raised while reporting are swallowed, because leaving a noexcept
 * function would end the program.
 */
#include "engine/core/CallbackGuard.h"

#include <exception>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/services/Log.h"

namespace Engine {
namespace {

std::string CurrentMessage() {
    try {
        // Rethrows the exception held by the caller's handler to sort it by type; with none being
        // handled, this would call std::terminate.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

void Report(std::string_view object, std::string_view component, std::string_view callback) noexcept {
    try {
        const std::string message = CurrentMessage();
        std::string line = "Error in ";
        line.append(callback);
        if (!component.empty()) line.append(" of ").append(component);
        if (!object.empty()) line.append(" on \"").append(object).append("\"");
        line.append(": ").append(message);
        // Logged before the event is raised, so the line is already out if a listener throws.
        Log::Error(line);
        OnCallbackError().Raise(CallbackError{object, component, callback, message});
    } catch (...) {
        // Nothing sensible is left to report with; the caller goes on regardless.
    }
}

}  // namespace

Event<const CallbackError&>& OnCallbackError() {
    static Event<const CallbackError&> event;
    return event;
}

std::string ObjectPath(const GameObject& object) {
    // Parent links only lead upwards, so the chain is gathered from the object to its root and
    // then read backwards: Head, Player becomes "Player/Head".
    std::vector<const Transform*> chain;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) chain.push_back(t);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->GetGameObject().Name();
    }
    return path;
}

void ReportCallbackError(const Object* owner, std::string_view callback) noexcept {
    try {
        std::string path;
        std::string type;
        // A null owner fails both casts, leaving path and type empty, and Report then omits those
        // parts.
        if (const auto* component = dynamic_cast<const Component*>(owner)) {
            path = ObjectPath(component->GetGameObject());
            type = component->TypeName();
        } else if (const auto* object = dynamic_cast<const GameObject*>(owner)) {
            path = ObjectPath(*object);
            type = "GameObject";
        }
        Report(path, type, callback);
    } catch (...) {
    }
}

void ReportCallbackError(std::string_view object, std::string_view component, std::string_view callback) noexcept {
    Report(object, component, callback);
}

}  // namespace Engine
