// Sprites: PNG strips of the content folder, or drawn here, and sprites made by other kinds (fonts).
#include "tools/zvpack/lib/content/content_internal.h"

#include <algorithm>
#include <cmath>

#include "tools/zvpack/lib/images.h"

namespace zvpack_content {

// A disc drawn here: {"shape": "disc", "size" (the square's side), "radius", "inner" (the colour at
// the centre), "outer" (the colour "fade" pixels from the centre)}, the colour blended linearly in
// between; transparent outside the radius.
std::vector<uint8_t> DrawDisc(json_object* d, int32_t* width, int32_t* height, const std::string& where) {
    const std::string shape = Text(d, "shape", where);
    if (shape != "disc") Fail("%s: unknown shape \"%s\" (known: disc)", where.c_str(), shape.c_str());
    const int32_t size = Int(d, "size", 0, 1, 4096, where);
    if (size == 0) Fail("%s: \"size\" is needed", where.c_str());
    const double radius = Number(d, "radius", size / 2.0, 0.0, 4096.0, where);
    const double fade = Number(d, "fade", radius, 0.001, 1e6, where);
    const uint32_t inner = Colour(d, "inner", 0xFFFFFF, where);
    const uint32_t outer = Colour(d, "outer", inner, where);
    const double centre = size / 2.0;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const double dist = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            if (dist > radius) continue;
            const double t = std::min(dist / fade, 1.0);
            uint8_t* p =
                &pixels[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
            for (int c = 0; c < 3; ++c) {
                const double a = (inner >> (8 * c)) & 0xFF, b = (outer >> (8 * c)) & 0xFF;
                p[c] = static_cast<uint8_t>(std::lround(a + (b - a) * t));
            }
            p[3] = 255;
        }
    }
    *width = *height = size;
    return pixels;
}

// Sprites from PNG strips: each image becomes a page of its own with one entry per frame; the box
// covers the opaque pixels of every frame and precise sprites get a mask per frame.
void ReadSprites(json_object* root, Game* game, std::map<std::string, int32_t>* spriteIndices) {
    ForEach(ArrayMember(root, "sprites", "the game"), [&](json_object* o, size_t i) {
        const std::string where = Where("sprite", i, o);
        SpriteInfo info;
        info.name = Text(o, "name", where);
        if (!spriteIndices->emplace(info.name, static_cast<int32_t>(i)).second)
            Fail("sprite \"%s\" is described twice", info.name.c_str());
        const int32_t frames = Int(o, "frames", 1, 1, 1024, where);
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        std::string why;
        if (json_object* draw = Member(o, "draw")) {
            rgba = DrawDisc(draw, &width, &height, where);
        } else {
            const std::string file = Text(o, "file", where);
            if (!Zvpack_ReadPng(game->folder.empty() ? file : game->folder + "/" + file, &rgba, &width,
                                &height, &why))
                Fail("%s: %s", where.c_str(), why.c_str());
        }
        if (width > 4096 || height > 4096) Fail("%s: the image is larger than a page", where.c_str());
        const int32_t fw = width / frames;
        if (fw < 1) Fail("%s: %d frames do not fit %d pixels", where.c_str(), frames, width);
        info.width = fw;
        info.height = height;
        info.originX = Int(o, "xorigin", 0, -(1 << 20), 1 << 20, where);
        info.originY = Int(o, "yorigin", 0, -(1 << 20), 1 << 20, where);
        const bool precise = Bool(o, "precise", true, where);
        info.collisionKind = precise ? 1 : 0;
        const auto alpha = [&](int32_t x, int32_t y) {
            return rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 +
                        3];
        };
        int32_t l = fw, t = height, r = -1, b = -1;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < fw * frames; ++x)
                if (alpha(x, y)) {
                    l = std::min(l, x % fw);
                    r = std::max(r, x % fw);
                    t = std::min(t, y);
                    b = std::max(b, y);
                }
        if (r < 0) l = t = r = b = 0;
        info.bboxLeft = l;
        info.bboxTop = t;
        info.bboxRight = r;
        info.bboxBottom = b;
        const int16_t pageIndex = AddPage(game, rgba, width, height, where);
        std::vector<size_t> entries;
        const auto s16 = [](int32_t v) { return static_cast<int16_t>(v); };
        for (int32_t f = 0; f < frames; ++f) {
            entries.push_back(game->entries.size());
            game->entries.push_back({s16(f * fw), 0, s16(fw), s16(height), 0, 0, s16(fw), s16(height),
                                     s16(fw), s16(height), pageIndex});
            if (precise)
                info.masks.push_back(
                    Zvpack_PackSpriteMask(rgba.data(), width, height, f * fw + l, t, f * fw + r, b));
        }
        game->spriteEntries.push_back(std::move(entries));
        game->sprites.push_back(std::move(info));
    });
}

// A sprite of one page made here; frames are (x, y, w, h, xoffset, yoffset) on the page, of a
// width x height sprite.
void AddGeneratedSprite(Game* game, const std::string& name, int32_t width, int32_t height,
                        const std::vector<uint8_t>& rgba, int32_t pageWidth, int32_t pageHeight,
                        const std::vector<std::array<int32_t, 6>>& frames, std::vector<std::string> tags,
                        std::map<std::string, int32_t>* spriteIndices) {
    const auto index = static_cast<int32_t>(game->sprites.size());
    if (!spriteIndices->emplace(name, index).second) Fail("sprite \"%s\" is described twice", name.c_str());
    const int16_t pageIndex = AddPage(game, rgba, pageWidth, pageHeight, "sprite \"" + name + "\"");
    SpriteInfo info;
    info.name = name;
    info.width = width;
    info.height = height;
    info.collisionKind = 0;
    int32_t l = width, t = height, r = -1, b = -1;
    std::vector<size_t> entries;
    const auto s16 = [](int32_t v) { return static_cast<int16_t>(v); };
    for (const auto& [x, y, w, h, xo, yo] : frames) {
        entries.push_back(game->entries.size());
        game->entries.push_back({s16(x), s16(y), s16(w), s16(h), s16(xo), s16(yo), s16(w), s16(h), s16(width),
                                 s16(height), pageIndex});
        l = std::min(l, xo);
        t = std::min(t, yo);
        r = std::max(r, xo + w - 1);
        b = std::max(b, yo + h - 1);
    }
    info.bboxLeft = l;
    info.bboxTop = t;
    info.bboxRight = r;
    info.bboxBottom = b;
    game->spriteEntries.push_back(std::move(entries));
    game->sprites.push_back(std::move(info));
    AddTags(game, kAssetSprite, static_cast<size_t>(index), std::move(tags));
}

}  // namespace zvpack_content
