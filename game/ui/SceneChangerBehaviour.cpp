#include "game/ui/SceneChangerBehaviour.h"

#include <string>
#include <variant>

#include "engine/content/ContentLibrary.h"
#include "engine/content/EventListField.h"
#include "engine/content/Validation.h"
#include "engine/core/World.h"
#include "game/quests/QuestsCollection.h"
#include "game/ui/SceneChanger.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<SceneChangerBehaviour>()
                             .Method("ChangeScene", &SceneChangerBehaviour::ChangeScene)
                             .Method("LoadFirstScene", &SceneChangerBehaviour::LoadFirstScene)
                             .Method("ReloadScene", &SceneChangerBehaviour::ReloadScene)
                             .Method("NextScene", &SceneChangerBehaviour::NextScene);

// Calls `found(list, calls)` for every event list among the described fields of an object,
// records, arrays and polymorphic records included.
template <class Found>
class EventListFinder final : public Engine::FieldVisitor {
public:
    explicit EventListFinder(Found& found) : m_found(found) {}

    void Value(const Engine::FieldType& type, void* value) {
        using Engine::FieldKind;
        switch (type.Kind()) {
            case FieldKind::Custom:
                if (const auto* lists = dynamic_cast<const Engine::Internal::EventListFieldBase*>(&type))
                    m_found(value, lists->CallsOf(value));
                break;
            case FieldKind::Record:
                static_cast<const Engine::RecordFieldType&>(type).Reflect(value, *this);
                break;
            case FieldKind::Array: {
                const auto& array = static_cast<const Engine::ArrayFieldType&>(type);
                for (std::size_t i = 0; i < array.Length(value); ++i) Value(array.Element(), array.At(value, i));
                break;
            }
            case FieldKind::Polymorphic: {
                const std::type_info* dynamicType = nullptr;
                void* held = static_cast<const Engine::PolymorphicFieldType&>(type).Get(value, dynamicType);
                if (const Engine::TypeInfo* info = held ? Engine::TypeRegistry::Find(*dynamicType) : nullptr)
                    info->Reflect(held, *this);
                break;
            }
            default:
                break;
        }
    }

protected:
    void Visit(std::string_view, const Engine::FieldOptions&, const Engine::FieldType& type, void* value) override {
        Value(type, value);
    }

private:
    Found& m_found;
};

// A level's "ChangeScene" call must name a scene of the build list; at run time it would be
// refused, and the level would never move on.
void CheckChangeScenePaths(Engine::ContentCheckContext& context) {
    for (const auto& [component, file] : context.Components<Engine::Component>()) {
        const Engine::TypeInfo* info = Engine::TypeRegistry::Find(typeid(*component));
        if (!info) continue;
        Engine::ContentLibrary& library = component->GetWorld().Module<Engine::ContentLibrary>();
        auto check = [&](const void* list, const std::vector<Engine::PersistentCall>& calls) {
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const Engine::PersistentCall& call = calls[i];
                if (call.method != "ChangeScene" || !dynamic_cast<SceneChangerBehaviour*>(call.bound.Get())) continue;
                const auto* path = std::get_if<std::string>(&call.argument);
                if (!path || library.BuildIndexOf(*path) >= 0) continue;
                Engine::ContentPlace place = context.PlaceOf(list);
                place.pointer += "/" + std::to_string(i) + "/argument";
                context.Error(place, "SceneChangerBehaviour.ChangeScene: \"" + *path +
                                         "\" is not a scene of the build list");
            }
        };
        EventListFinder finder(check);
        info->Reflect(dynamic_cast<void*>(component), finder);
    }
}

const auto kChangeScenePaths = Engine::RegisterContentCheck("scene change paths", CheckChangeScenePaths);

}  // namespace

void SceneChangerBehaviour::ChangeScene(const std::string& path) { SceneChanger::ChangeScene(path); }
void SceneChangerBehaviour::LoadFirstScene() { SceneChanger::LoadFirstScene(); }
void SceneChangerBehaviour::ReloadScene() { SceneChanger::ReloadScene(); }
void SceneChangerBehaviour::NextScene() { QuestSystem::QuestsCollection::LoadNextQuest(); }

}  // namespace Velkor
