#pragma once
/// Scene changes. `ChangeScene` loads the next scene in the background behind the loading screen,
/// clears the player's buffs and, from the second change of a run on, holds the new scene until
/// an interstitial request has ended; `LoadFirstScene` and `ReloadScene` load at once, at the end
/// of the frame, without any of that. Class-level state only; main thread only. docs/scene-flow.md
/// walks through a change frame by frame.

#include <functional>
#include <string>
#include <string_view>

#include "engine/routines/Routine.h"

namespace Engine {
class World;
}

namespace Velkor {

class SceneChanger {
public:
    SceneChanger() = delete;

    /// Starts a change to the scene at `path` (a path of the build list). Dropped while a change
    /// is under way; a path outside the build list is refused with an error line. Without a
    /// loading screen (no game project) this is an InvalidOperation and nothing changes.
    static void ChangeScene(std::string_view path);
    /// Loads build index 1 at the end of the frame.
    static void LoadFirstScene();
    /// Loads the active scene again at the end of the frame, by its build index; a scene without
    /// one is an error line and nothing loads.
    static void ReloadScene();

    /// Counts the changes that found an interstitial ready; the one that raises it from −1 to 0
    /// requests no ad.
    static int First() { return first; }
    /// A change is under way: further changes are dropped.
    static bool IsLoading() { return _isLoading; }

    /// The change routine for one change, run on the loading screen: its progress callback hears
    /// the load's progress once per frame, its final callback runs once the load is ready.
    static Engine::Routine ChangeRoutine(std::string path, std::function<void(float)> progress,
                                         std::function<void()> done);

    /// A fresh start for `world` (the game installer's, when it installs): `first` −1, no change
    /// under way. `Reset(nullptr)` when the installer goes.
    static void Reset(Engine::World* world);

private:
    static Engine::World& WorldOrThrow(const char* operation);

    static inline int first = -1;
    static inline bool _isLoading = false;
    static inline Engine::World* s_world = nullptr;
    static inline unsigned s_change = 0;  // numbers the accepted changes
};

}  // namespace Velkor
