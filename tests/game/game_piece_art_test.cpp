// The pieces' pictures as the player meets them: read back from the real game's texture pages and
// shrunk to the 48 pixels a piece takes in the deck and the shop, no two pieces look alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content_ids/game.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/sprites/sprite.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"

namespace e2e_game_piece_art {

namespace {

constexpr int kSide = 48;
// The rooms' dark purple, which the pieces are seen on.
constexpr double kBack[3] = {0x1A, 0x0F, 0x1F};

// A frame shrunk to fit kSide x kSide (centred, aspect kept), each pixel the average of 4 x 4 samples,
// laid on the rooms' background: RGB from 0 to 255, then how much of each pixel the frame covers.
struct Shrunk {
    std::vector<double> rgb, cover;
};
Shrunk AtPlayerSize(const CSpriteBitmap& b) {
    Shrunk out{std::vector<double>(kSide * kSide * 3), std::vector<double>(kSide * kSide)};
    const double scale = static_cast<double>(std::max(b.width, b.height)) / kSide;
    const double left = (kSide - b.width / scale) / 2, top = (kSide - b.height / scale) / 2;
    constexpr int kSamples = 4;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double u = (x + (sx + 0.5) / kSamples - left) * scale;
                    const double v = (y + (sy + 0.5) / kSamples - top) * scale;
                    if (u < 0 || v < 0 || u >= b.width || v >= b.height) continue;
                    uint8_t p[4];
                    const uint32_t word = b.pixels[static_cast<size_t>(v) * static_cast<size_t>(b.width) +
                                                   static_cast<size_t>(u)];
                    std::memcpy(p, &word, 4);
                    const double a = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
                    sum[3] += a;
                }
            const double n = kSamples * kSamples;
            for (int c = 0; c < 3; ++c)
                out.rgb[(y * kSide + x) * 3 + c] = sum[c] / n + kBack[c] * (1 - sum[3] / n);
            out.cover[y * kSide + x] = sum[3] / n;
        }
    return out;
}

// The mean colour difference of two pictures over the pixels either of them covers, from 0 (the
// same) to 1 (black against white): small pieces are not let off by the background around them.
double Distance(const Shrunk& a, const Shrunk& b) {
    double sum = 0, covered = 0;
    for (size_t i = 0; i < a.cover.size(); ++i) {
        for (size_t c = 0; c < 3; ++c) sum += std::abs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]);
        covered += std::max(a.cover[i], b.cover[i]);
    }
    return covered > 0 ? sum / (3 * 255.0 * covered) : 0;
}

}  // namespace

TEST(GamePieceArt, NoTwoPiecesLookAlikeAtThePlayersSize) {
    E2EHarness h(ContentGame_RealGame(true));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    // Every object that descends from the piece parent and shows a sprite.
    const CObject* piece = Object_Get(game::CirclesBehavior);
    ASSERT_NE(piece, nullptr);
    struct Picture {
        std::string object;
        int32_t sprite;
        Shrunk pixels;
    };
    std::vector<Picture> pictures;
    for (int32_t i = 0; const CObject* o = Object_Get(i); ++i) {
        bool descends = false;
        for (const CObject* p = o->parent; p && !descends; p = p->parent) descends = p == piece;
        if (!descends || o->spriteIndex < 0) continue;
        std::unique_ptr<CSpriteBitmap> frame(Sprite_ReadFrameBitmap(Sprite_Data(o->spriteIndex), 0));
        ASSERT_NE(frame, nullptr) << o->name;
        ASSERT_GT(frame->width, 0) << o->name;
        pictures.push_back({o->name, o->spriteIndex, AtPlayerSize(*frame)});
    }
    // The seven families, the letters, the items and the passives and medals.
    ASSERT_GT(pictures.size(), 120u);
    // Pictures closer than this read as one piece at a glance: the same drawing, or one recoloured by
    // under ten levels a channel over all it covers.
    constexpr double kAlike = 0.04;
    std::vector<std::pair<double, std::string>> alike;
    double closest = 1;
    std::string closestPair;
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            const Picture &a = pictures[i], &b = pictures[j];
            const double d = a.sprite == b.sprite ? 0 : Distance(a.pixels, b.pixels);
            const std::string pair = a.object + " and " + b.object;
            if (d < closest) closest = d, closestPair = pair;
            if (d < kAlike) alike.emplace_back(d, pair);
        }
    std::sort(alike.begin(), alike.end());
    std::string list;
    for (const auto& [d, pair] : alike) list += "  " + pair + ": " + std::to_string(d) + "\n";
    EXPECT_TRUE(alike.empty()) << alike.size() << " pairs look alike:\n" << list;
    RecordProperty("closest_pair", closestPair + " " + std::to_string(closest));
}

}  // namespace e2e_game_piece_art
