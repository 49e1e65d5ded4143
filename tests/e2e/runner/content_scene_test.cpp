// A small content folder with one of each drawn kind, built by zvpack and played headless: a
// nine-slice panel, a vector sprite and a particle burst on an asset layer, a skeleton sprite's
// instance, a tinted background under an effect layer, and a view that follows an instance to the
// room's right half. Pixel probes, and the frame saved as
// zv_content_scene.png in the temporary folder for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>
#include <filesystem>

#include "runner/graphics/image/image.h"
#include "tests/e2e/harness.h"
#include "tests/skeleton/hero_sprite.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_content_scene {

namespace {

constexpr uint32_t kPanelRed = 0xFF0000FFu, kPanelBlue = 0xFFFF0000u;  // 0xAABBGGRR

// A 12 x 12 panel: a 4-pixel red frame around a blue centre.
void WritePanel(const std::string& path) {
    std::vector<uint32_t> px(12 * 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            px[static_cast<size_t>(y * 12 + x)] =
                (x < 4 || y < 4 || x >= 8 || y >= 8) ? kPanelRed : kPanelBlue;
    ASSERT_TRUE(Image_WritePNGFile(path.c_str(), px.data(), 12, 12));
}

// The room is 320 wide, the window 160: the view follows obj_player (x 290) and stops at the room's
// right edge, so room x 160 is the screen's left edge.
const char kScene[] = R"({
  "general": {"width": 160, "height": 120},
  "sprites": [
    {"name": "spr_panel", "file": "panel.png", "nine_slice": {"left": 4, "top": 4, "right": 4, "bottom": 4}},
    {"name": "spr_player", "draw": {"shape": "disc", "size": 16, "inner": "#FFFFFF"}, "xorigin": 8, "yorigin": 8},
    {"name": "spr_arrow", "vector": {"width": 24, "height": 24, "frames": [{"shapes": [
      {"type": "polygon", "points": [[2, 22], [12, 2], [22, 22]], "fill": "#FF00FF",
       "outline": {"width": 2, "colour": "#FFFFFF"}}]}]}},
    {"name": "spr_hero", "skeleton": {"json": "hero.json", "atlas": "hero.atlas"}}
  ],
  "particle_systems": [
    {"name": "ps_burst", "emitters": [{"mode": "burst", "number": 40, "region": "ellipse", "centre": [0, 0],
      "size": [24, 24], "shape": "pixel", "colours": ["#FFFF00"], "life": 1000, "scale": [2, 2]}]}
  ],
  "objects": [{"name": "obj_player", "sprite": "spr_player"}, {"name": "obj_hero", "sprite": "spr_hero"}],
  "rooms": [{
    "name": "rm_scene", "width": 320, "height": 120, "colour": "#000000",
    "views": [{"width": 160, "height": 120, "port": [0, 0, 160, 120], "follow": "obj_player", "border": [40, 40]}],
    "layers": [
      {"name": "Front", "type": "assets", "depth": -10,
       "sprites": [{"sprite": "spr_panel", "x": 170, "y": 10, "xscale": 5, "yscale": 3},
                   {"sprite": "spr_arrow", "x": 170, "y": 60}],
       "particle_systems": [{"system": "ps_burst", "x": 280, "y": 90}]},
      {"name": "Instances", "type": "instances", "depth": 0,
       "instances": [{"object": "obj_player", "x": 290, "y": 50},
                     {"object": "obj_hero", "x": 240, "y": 110, "image_speed": 0}]},
      {"name": "Tint", "type": "effect", "depth": 50,
       "effect": {"type": "_filter_tint", "parameters": {"g_TintCol": "#00FF00"}}},
      {"name": "Back", "type": "background", "depth": 100, "colour": "#404040"}
    ]}]
})";

TEST(ContentSceneE2E, OneOfEachDrawnKindFromAContentFolder) {
    const std::string folder = ::testing::TempDir() + "zv_content_scene_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    WritePanel(folder + "/panel.png");
    const std::vector<uint8_t> hero = HeroPagePixels();
    ASSERT_TRUE(Image_WritePNGFile((folder + "/hero.png").c_str(),
                                   reinterpret_cast<const uint32_t*>(hero.data()), 32, 32));
    for (const char* name : {"hero.json", "hero.atlas"})
        std::ofstream(folder + "/" + name) << HeroFixture(name);
    E2EOptions o;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(kScene, ContentNames{}, &o.dataFile, &error, folder)) << error;
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(3), 3);

    std::vector<uint32_t> shot(160 * 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_TRUE(h.Pixel(x, y, &shot[static_cast<size_t>(y * 160 + x)]));
    // The picture outlives the run under one name (the last run's); the content folder is this
    // process's own and goes.
    EXPECT_TRUE(Image_WritePNGFile((::testing::TempDir() + "zv_content_scene.png").c_str(), shot.data(), 160, 120));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    const auto at = [&](int x, int y) { return shot[static_cast<size_t>(y * 160 + x)]; };

    // The view followed the player: the panel (room x 170) shows at screen x 10, 60 x 36 pixels, its
    // frame 4 pixels wide at every edge (nine-slice), not stretched with the centre.
    EXPECT_EQ(at(11, 12), kPanelRed) << std::hex << at(11, 12);
    EXPECT_EQ(at(13, 25), kPanelRed) << std::hex << at(13, 25);
    EXPECT_EQ(at(15, 25), kPanelBlue) << std::hex << at(15, 25);
    EXPECT_EQ(at(64, 25), kPanelBlue) << std::hex << at(64, 25);
    EXPECT_EQ(at(66, 25), kPanelRed) << std::hex << at(66, 25);
    EXPECT_EQ(at(40, 43), kPanelRed) << std::hex << at(40, 43);
    EXPECT_EQ(at(40, 41), kPanelBlue) << std::hex << at(40, 41);
    // The player's disc at room (290, 50).
    EXPECT_EQ(at(130, 50), 0xFFFFFFFFu) << std::hex << at(130, 50);
    // The burst's yellow particles around room (280, 90) = screen (120, 90).
    int yellow = 0;
    for (int y = 74; y < 106; ++y)
        for (int x = 104; x < 136; ++x) yellow += (at(x, y) & 0xFFFFFF) == 0x00FFFF;
    EXPECT_GT(yellow, 20);
    // The vector arrow at room (170, 60): magenta inside its white outline, nothing left of its tip.
    const auto near = [&](int x, int y, uint32_t rgb) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int((at(x, y) >> (8 * c)) & 0xFF) - int((rgb >> (8 * c)) & 0xFF)) > 3) return false;
        return true;
    };
    EXPECT_TRUE(near(22, 76, 0xFF00FF)) << std::hex << at(22, 76);
    EXPECT_TRUE(near(22, 81, 0xFFFFFF)) << std::hex << at(22, 81);
    EXPECT_TRUE(near(14, 64, at(100, 20))) << std::hex << at(14, 64);
    // The hero skeleton at room (240, 110) in its default skin: the red body below, the head (green
    // through the slot's orange) above, on the darker tinted background.
    EXPECT_EQ(at(90, 104) & 0xFFFFFF, 0x0000FFu) << std::hex << at(90, 104);
    EXPECT_TRUE(near(90, 75, 0x008000)) << std::hex << at(90, 75);
    // The grey background under the effect layer, tinted green.
    const uint32_t back = at(100, 20);
    EXPECT_LT(back & 0xFF, 8u) << std::hex << back;
    EXPECT_NEAR(static_cast<int>((back >> 8) & 0xFF), 64, 3) << std::hex << back;
    EXPECT_LT((back >> 16) & 0xFF, 8u) << std::hex << back;
}

}  // namespace

}  // namespace e2e_content_scene
