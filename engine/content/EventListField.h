#pragma once
/// Event lists as content fields: an `EventList<Args...>` member described with `v.Field` reads
/// an array of calls,
///
///     "_onReceive": [
///       {"target": {"$ref": "Gate/Bars"}, "method": "SetActive", "argument": false},
///       {"target": {"$ref": "Gate", "$component": "AnalyticsCustomEvent"}, "method": "SendEvent"}
///     ]
///
/// `target` is an object of the same file, or one of its components with `"$component"`; `null`
/// keeps the call and skips it. `method` is registered with `.Method` on the target's class or a
/// base. `argument` is present exactly when the method takes one, and is read as its parameter: a
/// boolean, an integer, a number, a string, a reference to an object or component, an asset path.
/// Calls are bound once every reference of the file is resolved; a mistake is a content error at
/// its place. A copy of the owner (a template instance) calls into the copy.

#include <string>
#include <vector>

#include "engine/content/CustomField.h"
#include "engine/events/EventList.h"

namespace Engine {

namespace Internal {

/// The codec shared by every event list; the lists differ only in their run-time listeners.
class EventListFieldBase : public CustomFieldType {
public:
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override;
    void Write(const void* value, WriteContext& context) const override;
    void Copy(const void* from, void* to) const override;
    void Remap(void* value, const CloneMap& map) const override;
    /// The authored calls of the list at `list` (checks that look into event lists of any kind).
    const std::vector<PersistentCall>& CallsOf(const void* list) const { return Calls(list); }

protected:
    EventListFieldBase(std::size_t size, const std::type_info& type);
    virtual const std::vector<PersistentCall>& Calls(const void* list) const = 0;
    virtual void SetCalls(void* list, std::vector<PersistentCall> calls) const = 0;
    virtual void CopyList(const void* from, void* to) const = 0;
};

template <class... Args>
class EventListField final : public EventListFieldBase {
    using List = EventList<Args...>;

public:
    EventListField() : EventListFieldBase(sizeof(List), typeid(List)) {}

protected:
    const std::vector<PersistentCall>& Calls(const void* list) const override {
        return static_cast<const List*>(list)->PersistentCalls();
    }
    void SetCalls(void* list, std::vector<PersistentCall> calls) const override {
        static_cast<List*>(list)->SetPersistentCalls(std::move(calls));
    }
    void CopyList(const void* from, void* to) const override {
        *static_cast<List*>(to) = *static_cast<const List*>(from);
    }
};

}  // namespace Internal

/// Binds a call to `target` (a game object or component) by the method's registered name; throws
/// std::invalid_argument with the reason when the class has no such method or the argument does not
/// fit. For calls made in code (tests, tools); content binds its own.
PersistentCall BindCall(Object& target, const std::string& method, PersistentArgument argument = {});

template <class... Args>
struct FieldTypeFor<EventList<Args...>> {
    static const FieldType& Get() {
        static const Internal::EventListField<Args...> type;
        return type;
    }
};

}  // namespace Engine
