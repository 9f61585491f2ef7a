#pragma once
/// The scene changes, offered to the event lists of a level (a trigger at the end of the road, a
/// button of a menu). Its `ChangeScene` calls are checked against the build list by
/// `velkor validate`.

#include <string>

#include "engine/content/TypeRegistry.h"

namespace Velkor {

class SceneChangerBehaviour final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}

    void ChangeScene(const std::string& path);
    void LoadFirstScene();
    void ReloadScene();
    /// Moves the story on to the next quest record's scene.
    void NextScene();
};

}  // namespace Velkor
