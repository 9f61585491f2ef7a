/*
 * Implements the shared behaviour of UI graphics, the sprite lookup behind images, and text
 * measuring. While enabled, a graphic registers itself on its object's RectTransform through
 * m_graphic. Image::SetSprite goes through LoadSprite, which checks a path and reads the image's
 * size once, then answers from a cache held per world. The OnValidate methods pass authored fields
 * through the same setters that code uses.
 */
#include "engine/ui/Graphics.h"

#include <stb_image.h>

#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/internal/Require.h"

namespace Engine {
namespace {

// Keyed by the path exactly as written, so two spellings of one file make two entries. Entries are
// not refreshed if the file changes.
class SpriteCache final : public WorldModule {
public:
    explicit SpriteCache(World&) {}
    std::unordered_map<std::string, std::shared_ptr<const SpriteInfo>> sprites;
};

}  // namespace

std::shared_ptr<const SpriteInfo> LoadSprite(World& world, const std::string& assetPath) {
    SpriteCache& cache = world.Module<SpriteCache>();
    if (auto it = cache.sprites.find(assetPath); it != cache.sprites.end()) return it->second;
    ContentLibrary& library = world.Module<ContentLibrary>();
    const std::filesystem::path relative(assetPath);
    const std::string file = library.DisplayName(assetPath);
    // An absolute path would replace the content root when joined below. Any ".." part is refused,
    // even in a path such as a/../b.png that would end up inside the root.
    bool leaves = relative.is_absolute() || relative.empty();
    for (const auto& part : relative)
        if (part == "..") leaves = true;
    if (leaves) throw std::invalid_argument("sprite " + file + " is outside the content folder");
    int width = 0, height = 0, channels = 0;
    const std::string full = (library.Root() / relative).string();
    // Reads the image's dimensions without decoding its pixels.
    if (!stbi_info(full.c_str(), &width, &height, &channels) || width <= 0 || height <= 0)
        throw std::invalid_argument("sprite " + file + " cannot be read as an image");
    auto info = std::make_shared<SpriteInfo>(SpriteInfo{assetPath, full, width, height});
    // Reached only on success: a path that failed is not cached, and a later call tries it again.
    cache.sprites.emplace(assetPath, info);
    return info;
}

Color Graphic::DrawnColor() const {
    // The product is taken per channel, alpha included: a colour alpha of 0.8 under a tint alpha
    // of 0.5 draws at 0.4.
    return {m_color.r * m_tint.r, m_color.g * m_tint.g, m_color.b * m_tint.b, m_color.a * m_tint.a};
}

void Graphic::Awake() { Internal::EnsureRectTransform(*this); }

void Graphic::OnEnable() {
    if (RectTransform* rect = RectTransform::Of(GetGameObject())) rect->m_graphic = this;
}

void Graphic::OnDisable() {
    // Clears the slot only if it still points here, so another graphic registered since then is
    // not dropped.
    if (RectTransform* rect = RectTransform::Of(GetGameObject()); rect && rect->m_graphic == this) rect->m_graphic = nullptr;
}

void Graphic::OnValidate() {
    Internal::CheckRectTransform(*this);
    std::vector<Graphic*> graphics;
    GetGameObject().GetComponents(graphics);
    if (graphics.size() > 1) throw std::invalid_argument("an object shows one graphic; put the others on children");
}

// Dereferences without a check, so the object must have a RectTransform; Awake ensures one.
RectTransform& Graphic::GetRectTransform() const { return *GetGameObject().GetComponent<RectTransform>(); }

void Image::SetSprite(const std::string& path) {
    if (path.empty()) {
        m_sprite.clear();
        m_spriteInfo.reset();
        return;
    }
    // Loads before storing the path: if LoadSprite throws, the image keeps its previous sprite and
    // data.
    m_spriteInfo = LoadSprite(GetWorld(), path);
    m_sprite = path;
}

void Image::OnValidate() {
    Graphic::OnValidate();
    SetCornerRadius(m_cornerRadius);
    // Passes a copy, because SetSprite takes a reference and writes m_sprite itself. This call
    // also loads the sprite data for a path that came from content.
    SetSprite(std::string(m_sprite));
}

void Text::SetAlignment(int alignment) {
    if (alignment < 0 || alignment > 8) throw std::invalid_argument("a text alignment is 0 to 8");
    m_alignment = alignment;
}

Vector2 Text::PreferredSize() const {
    const RectTransform* rect = GetGameObject().GetComponent<RectTransform>();
    // A width of 0 makes MeasureText leave lines unwrapped, which is also what a missing
    // RectTransform gives.
    const float wrap = m_wrap && rect ? rect->Rect().width : 0.0f;
    return MeasureText(m_text, m_fontSize, m_bold, wrap);
}

void Text::OnValidate() {
    Graphic::OnValidate();
    SetAlignment(m_alignment);
    if (!(m_fontSize >= 0.0f)) throw std::invalid_argument("FontSize must not be negative");
}

}  // namespace Engine
