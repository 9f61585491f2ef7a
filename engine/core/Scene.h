#pragma once
/// A scene: a set of root objects that are loaded, activated and unloaded together.

#include <cstdint>
#include <string>

namespace Engine {

class Scene {
public:
    Scene(std::string name, std::string path, int buildIndex, std::uint32_t handle)
        : m_name(std::move(name)), m_path(std::move(path)), m_buildIndex(buildIndex), m_handle(handle) {}

    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }
    /// The scene's place in the build list, or -1 when it has none.
    int BuildIndex() const { return m_buildIndex; }
    /// Unique among the scenes the world has loaded during its life.
    std::uint32_t Handle() const { return m_handle; }
    /// Objects of a scene are active in the hierarchy only once the scene has been activated.
    bool IsActivated() const { return m_activated; }
    bool IsUnloading() const { return m_unloading; }

private:
    friend class World;
    std::string m_name;
    std::string m_path;
    int m_buildIndex;
    std::uint32_t m_handle;
    bool m_activated = false;
    bool m_unloading = false;
};

}  // namespace Engine
