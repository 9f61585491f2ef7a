#include "game/ui/ColorPropertySetter.h"

#include "engine/core/GameObject.h"
#include "engine/services/Log.h"

namespace {
const auto kRegistered = Engine::RegisterType<ColorPropertySetter>();
}

void ColorPropertySetter::Reflect(Engine::FieldVisitor& v) { v.Field("MaterialColor", MaterialColor); }

void ColorPropertySetter::Apply() {
    // While content loads nothing is active yet, so the look-up at validation includes inactive ones.
    Engine::Renderer* renderer = GetGameObject().GetComponentInChildren<Engine::Renderer>(!IsAwake());
    if (!renderer) {
        Engine::Log::Warning("ColorPropertySetter on \"" + GetGameObject().Name() + "\" finds no renderer to tint");
        return;
    }
    if (!propertyBlock) propertyBlock.emplace();
    propertyBlock->SetColor(Engine::Material::kBaseColor, MaterialColor);
    renderer->SetPropertyBlock(*propertyBlock);
}
