// Feeds any text to the UI's readers: as a data asset (a style sheet, or a layout document that is
// instantiated into a document, laid out, hit and drawn) and as a scene of UI components, laid out,
// hit, dumped and drawn. Beyond not crashing: a failed scene leaves nothing of itself behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/internal/Builders.h"
#include "engine/trace/Trace.h"
#include "engine/ui/UIDocument.h"
#include "engine/ui/UIDraw.h"
#include "engine/ui/UISystem.h"

namespace {

using FuzzTypes::Check;

// What a player could do to a screen: press at a few places, dump it, draw it.
void Exercise(Engine::World& world) {
    Engine::UISystem& ui = world.Module<Engine::UISystem>();
    std::ostringstream trace;
    world.Module<Engine::Trace>().SetOutput(&trace);
    for (const Engine::Vector2 at : {Engine::Vector2(640, 360), Engine::Vector2(1, 1), Engine::Vector2(1279, 719)}) {
        world.Module<Engine::Input>().FingerDown(0, at);
        world.Module<Engine::Input>().FingerUp(0, at);
    }
    ui.WriteDump(world.Module<Engine::Trace>());
    Engine::UIDrawLists lists;
    lists.Build(world, nullptr, nullptr);
    world.Module<Engine::Trace>().SetOutput(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using Engine::ContentInternal::LibraryAccess;
    {
        Engine::World world;
        Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
        library.SetRoot(VELKOR_FUZZ_ROOT);
        Engine::DataAsset* asset = LibraryAccess::ReadAsset(library, "fuzz.json", text, nullptr);
        if (const auto* layout = dynamic_cast<const Engine::LayoutDocument*>(asset)) {
            (void)library.WriteAsset(*layout);
            Engine::UIDocument& document = world.CreateObject("Document").AddComponent<Engine::UIDocument>();
            document.rootVisualElement()->Add(layout->Instantiate());
            Exercise(world);
        } else if (const auto* sheet = dynamic_cast<const Engine::StyleSheet*>(asset)) {
            (void)library.WriteAsset(*sheet);
            (void)Engine::CopyAsset(*sheet);
        }
    }
    {
        Engine::World world;
        Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
        library.SetRoot(VELKOR_FUZZ_ROOT);
        Engine::ContentInternal::SceneBuilder builder(world, library, "fuzz.json", text);
        while (!builder.IsBuilt() && builder.Step(7)) {
        }
        if (builder.IsBuilt()) {
            Engine::Scene* scene = builder.Release();
            world.ActivateScene(*scene);
            world.Step(0.02f);
            Exercise(world);
            world.UnloadScene(*scene);
        }
        for (const Engine::GameObject* go : world.Objects()) Check(!go || !go->GetScene(), "objects are left", text);
    }
    return 0;
}
