// Feeds any text to the content readers: as a scene, a template and a data asset, each in a world
// of its own, over a small content folder to refer into. Beyond not crashing: a failed load leaves
// nothing of itself in the world.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/internal/Builders.h"

namespace {

using FuzzTypes::Check;

bool NoSceneObjects(const Engine::World& world) {
    for (const Engine::GameObject* go : world.Objects())
        if (go && go->GetScene()) return false;
    return world.Scenes().size() == 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using Engine::ContentInternal::LibraryAccess;
    {
        Engine::World world;
        Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
        library.SetRoot(VELKOR_FUZZ_ROOT);
        Engine::ContentInternal::SceneBuilder builder(world, library, "fuzz.json", text);
        while (!builder.IsBuilt() && builder.Step(7)) {
        }
        if (builder.IsBuilt()) {
            Engine::Scene* scene = builder.Release();
            (void)library.WriteScene(*scene);
            world.ActivateScene(*scene);
            world.Step(0.02f);
            world.UnloadScene(*scene);
        }
        Check(NoSceneObjects(world), "objects of a scene are left in the world", text);
    }
    {
        Engine::World world;
        Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
        library.SetRoot(VELKOR_FUZZ_ROOT);
        Engine::GameObject* root = LibraryAccess::ReadTemplate(library, "fuzz.json", text, nullptr);
        if (root) {
            (void)library.WriteTemplate(*root);
            world.Instantiate(*root);
            world.Step(0.02f);
        } else {
            // What is left can only be templates it used, which loaded whole.
            for (Engine::GameObject* go : world.Objects())
                if (go && !go->GetScene())
                    Check(!library.TemplatePath(go->GetTransform().Root().GetGameObject()).empty(),
                          "a template that failed left objects behind", text);
        }
    }
    {
        Engine::World world;
        Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
        library.SetRoot(VELKOR_FUZZ_ROOT);
        if (Engine::DataAsset* asset = LibraryAccess::ReadAsset(library, "fuzz.json", text, nullptr)) {
            (void)library.WriteAsset(*asset);
            (void)Engine::CopyAsset(*asset);
        }
    }
    return 0;
}
