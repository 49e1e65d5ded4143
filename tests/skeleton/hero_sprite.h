// The hero skeleton of tests/fixtures/skeleton as a skeleton sprite written by zvpack: one 32 x 32
// atlas page on a texture page (body red, head green, sword blue, staff yellow), and the SPRT
// record whose frame entry is that page.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

inline std::string HeroFixture(const char* name) {
    const char* dir = std::getenv("ZV_FIXTURES");
    std::ifstream in(std::string(dir ? dir : "tests/fixtures") + "/skeleton/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The page's pixels, 0xAABBGGRR.
inline std::vector<uint8_t> HeroPagePixels() {
    std::vector<uint8_t> px(32 * 32 * 4, 0);
    struct Block {
        int x, y, w, h;
        uint32_t colour;
    };
    const Block blocks[] = {{0, 0, 8, 16, 0xFF0000FFu},
                            {8, 0, 8, 8, 0xFF00FF00u},
                            {16, 0, 4, 16, 0xFFFF0000u},
                            {20, 0, 4, 16, 0xFF00FFFFu}};
    for (const Block& b : blocks)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) std::memcpy(&px[size_t(y * 32 + x) * 4], &b.colour, 4);
    return px;
}

// Writes TXTR and TPAG (the page) and the SPRT sprites: the hero (index 0, of the given collision
// kind), then the others, then one bitmap sprite per framed pair, whose single frame is that entry of
// the hero's page.
inline void WriteHeroSprites(DataFileWriter& w, std::vector<std::optional<SpriteInfo>> others = {},
                             const std::string& json = HeroFixture("hero.json"),
                             const std::string& atlas = HeroFixture("hero.atlas"),
                             const std::vector<std::pair<SpriteInfo, TexturePageEntry>>& framed = {},
                             int32_t heroCollisionKind = 3) {
    const std::vector<uint8_t> px = HeroPagePixels();
    TexturePageInfo page;
    page.width = page.height = 32;
    page.data = Zvpack_EncodeQoif(px.data(), 32, 32, false);
    Zvpack_WriteTXTR(w, {page});
    std::vector<TexturePageEntry> entries = {{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0}};
    for (const auto& f : framed) entries.push_back(f.second);
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, entries);
    SpriteInfo hero;
    hero.name = "spr_hero";
    hero.kind = 2;
    hero.width = hero.height = 32;
    hero.bboxRight = hero.bboxBottom = 31;
    hero.originX = hero.originY = 16;
    // Collides by its skeleton's shapes unless told otherwise.
    hero.collisionKind = heroCollisionKind;
    hero.frames = {{"TPAG", at[0]}};
    hero.skeletonBlock = Zvpack_SkeletonBlock(json, atlas, {{32, 32}});
    others.insert(others.begin(), hero);
    for (size_t i = 0; i < framed.size(); ++i) {
        SpriteInfo s = framed[i].first;
        s.frames = {{"TPAG", at[i + 1]}};
        others.push_back(s);
    }
    Zvpack_WriteSPRT(w, others);
}
