// Level 5's arena spans the room, so its dropper reaches both corners of the HUD: at either end the
// HUD stays on top of the dropper and the piece it holds, readable and clickable, at the three screen
// shapes; and its floor, in both sizes, passes clear of "End the round" and the help mark in the
// bottom corners. Played with the real mouse on the real game and device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/png_quick.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/game/game_steps.h"

namespace e2e_game_level5_hud {

namespace {

struct Shape {
    double ratio, height, top;  // the settings' ratio, the view's height and its top in the room
};
const Shape kShapes[] = {{0, 1080, 0}, {1, 1200, -40}, {2, 1440, -120}};

// The HUD's parts the dropper passes over at level 5, as boxes in the room: on the left the hearts,
// "Score" and the gold, on the right the round track, the pause button and "Inventory".
struct Region {
    const char* name;
    double left, top, right, bottom;
};
const Region kLeft[] = {
    {"the hearts", 85, 40, 215, 80}, {"Score", 75, 80, 250, 150}, {"the gold", 75, 185, 200, 230}};
const Region kRight[] = {{"the round track", 1475, 40, 1730, 80},
                         {"the pause button", 1805, 15, 1895, 105},
                         {"Inventory", 1570, 112, 1890, 208}};

struct Picture {
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
};

class Level5Hud : public GameTest {
  protected:
    void Begin(const Shape& shape) {
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame(true)));
        h->RunFrames(1);
        shape_ = shape;
        GameSteps_SetGlobal("ratio", shape.ratio);
        // A level-5 run of a player past the tutorial, holding an apple to drop.
        GameSteps_SetGlobal("difficulty", 5);
        GameSteps_SetGlobal("difficultyunlocked", 6);
        ASSERT_TRUE(GameSteps_RunScript("CreateGame", h->FirstInstance("GlobalManager"), {0}));
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena, 2));
        GameSteps_SetGlobalObjects("UnlockListMedals", {game::TutoMedal});
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {game::TutoMedal});
        GameSteps_SetGlobalObjects("deckTemporary", {game::Apple, game::Apple, game::Apple});
        GameSteps_SetGlobal("Lives", 3);
        GameSteps_SetGlobal("Money", 12);
        cloud = h->FirstInstance("Cloud");
        ASSERT_NE(cloud, nullptr);
        ASSERT_EQ(h->InstanceReal(cloud, "_min_ship_pos"), 50);
        ASSERT_EQ(h->InstanceReal(cloud, "_max_ship_pos"), 1870);
    }
    // The 16:9 window shows a taller view narrower, centred between bars.
    void ToWindow(double x, double y, int* wx, int* wy) const {
        const double scale = 1080 / shape_.height;
        *wx = static_cast<int>(std::lround(960 + (x - 960) * scale));
        *wy = static_cast<int>(std::lround((y - shape_.top) * scale));
    }
    void MouseAt(double x, double y) {
        int wx = 0, wy = 0;
        ToWindow(x, y, &wx, &wy);
        h->MouseMove(wx > 100 ? wx - 40 : wx + 40, wy);
        h->RunFrames(1);
        h->MouseMove(wx, wy);
        h->RunFrames(3);
    }
    Picture Take(const char* name) {
        h->RunFrames(2);
        Picture p;
        p.w = 4096;
        p.h = 4096;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &p.w, &p.h, &kind);
        EXPECT_NE(px, nullptr);
        if (!px) return p;
        p.px.assign(px, px + static_cast<size_t>(p.w) * p.h * 4);
        if (const char* dir = std::getenv("ZV_SCREENSHOT_DIR"))
            Image_WritePNGFileQuick((std::string(dir) + "/" + name).c_str(), px, p.w, p.h);
        MemoryManager_Free(px, false);
        return p;
    }
    // The HUD's own pixels in a region: those the HUD changes against the same frame without it.
    int HudPixels(const Picture& with, const Picture& without, const Region& r) const {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ToPicture(with, r.left, r.top, &x0, &y0);
        ToPicture(with, r.right, r.bottom, &x1, &y1);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = (static_cast<size_t>(y) * with.w + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(with.px[i + c] - without.px[i + c]));
                n += d > 40;
            }
        return n;
    }
    // Room point to picture pixel: the picture is the window, or the view when it is read at its size.
    void ToPicture(const Picture& p, double x, double y, int* px, int* py) const {
        if (p.h == static_cast<int32_t>(shape_.height)) {
            *px = static_cast<int>(x);
            *py = static_cast<int>(y - shape_.top);
        } else {
            ToWindow(x, y, px, py);
        }
        *px = std::clamp(*px, 0, p.w);
        *py = std::clamp(*py, 0, p.h);
    }
    // Picture pixel back to the room point.
    void FromPicture(const Picture& p, int px, int py, double* x, double* y) const {
        if (p.h == static_cast<int32_t>(shape_.height)) {
            *x = px;
            *y = py + shape_.top;
        } else {
            const double scale = 1080 / shape_.height;
            *x = 960 + (px - 960) / scale;
            *y = py / scale + shape_.top;
        }
    }
    // The HUD's pixels in each region with the dropper at room x, against the HUD hidden (F3's flag).
    template <size_t N>
    std::vector<int> Visible(double x, const Region (&regions)[N], const std::string& name) {
        MouseAt(x, 600);
        const Picture with = Take((name + ".png").c_str());
        GameSteps_SetGlobal("visibilily_ui", 0);
        const Picture without = Take((name + "_nohud.png").c_str());
        GameSteps_SetGlobal("visibilily_ui", 1);
        h->RunFrames(1);
        std::vector<int> counts;
        for (const Region& r : regions)
            counts.push_back(with.px.empty() || without.px.empty() ? 0 : HudPixels(with, without, r));
        return counts;
    }
    // Where an instance shows in the picture: the box, in the room, of the pixels that change when it
    // is hidden, searched in a box of the room; empty (left > right) when none change.
    Region Drawn(CInstance* instance, const Region& search, const std::string& name) {
        const Picture with = Take((name + ".png").c_str());
        GameSteps_SetInstanceReal(instance, "visible", 0);
        const Picture without = Take((name + "_hidden.png").c_str());
        GameSteps_SetInstanceReal(instance, "visible", 1);
        h->RunFrames(1);
        Region box{"", 1e9, 1e9, -1e9, -1e9};
        if (with.px.empty() || without.px.empty()) return box;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ToPicture(with, search.left, search.top, &x0, &y0);
        ToPicture(with, search.right, search.bottom, &x1, &y1);
        // A picture's pixel is this many room pixels wide.
        const double step = with.h == static_cast<int32_t>(shape_.height) ? 1 : shape_.height / 1080;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = (static_cast<size_t>(y) * with.w + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(with.px[i + c] - without.px[i + c]));
                if (d <= 40) continue;
                double rx = 0, ry = 0;
                FromPicture(with, x, y, &rx, &ry);
                box.left = std::min(box.left, rx);
                box.top = std::min(box.top, ry);
                box.right = std::max(box.right, rx + step);
                box.bottom = std::max(box.bottom, ry + step);
            }
        return box;
    }
    Shape shape_ = kShapes[0];
    CInstance* cloud = nullptr;
};

// With the dropper and its apple at either end of level 5, the HUD corner it passes under shows as
// much of itself as with the dropper in the middle; then a click on the drawn "Inventory" opens the
// inventory and drops nothing.
TEST_F(Level5Hud, TheHudStaysOnTopOfTheDropperAtBothEnds) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(static_cast<int>(shape.height));
        h.reset();
        ASSERT_NO_FATAL_FAILURE(Begin(shape));
        const std::string tag = "level5_" + std::to_string(static_cast<int>(shape.height));
        auto check = [&](double end, const auto& regions, const char* side) {
            const std::vector<int> middle = Visible(960, regions, tag + "_middle");
            const std::vector<int> atEnd = Visible(end, regions, tag + side);
            EXPECT_EQ(h->InstanceReal(cloud, "x"), end);
            for (size_t i = 0; i < middle.size(); ++i) {
                SCOPED_TRACE(regions[i].name);
                EXPECT_GT(middle[i], 150);
                EXPECT_GE(atEnd[i], middle[i] * 97 / 100) << "HUD pixels with the dropper in the middle "
                                                          << middle[i] << ", at the end " << atEnd[i];
            }
        };
        check(50, kLeft, "_left");
        check(1870, kRight, "_right");
        const std::string pile = GameSteps_GlobalText("deckTemporary");
        int wx = 0, wy = 0;
        ToWindow(1730, 160, &wx, &wy);
        h->MouseMove(wx - 20, wy);
        h->RunFrames(1);
        h->MouseMove(wx, wy);
        h->RunFrames(2);
        h->Click(wx, wy);
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Inventory; }, 120)) << Console();
        EXPECT_EQ(GameSteps_GlobalText("deckTemporary"), pile);
    }
}

// With the draw pile used up "End the round" shows under the right half of level 5's floor, and the
// help mark of the pointer sits under its left end: the floor as drawn, of the arena and of its large
// form (a train's), keeps a clear band above the button's frame and label and above the mark, at the
// three shapes.
TEST_F(Level5Hud, TheFloorPassesClearOfTheRoundsEndButtonAndTheHelpMark) {
    constexpr double kClear = 12;  // room pixels between the floor's drawn bottom and what lies below
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(static_cast<int>(shape.height));
        h.reset();
        ASSERT_NO_FATAL_FAILURE(Begin(shape));
        GameSteps_SetGlobalObjects("deckTemporary", {});
        MouseAt(960, 600);
        CInstance* button = h->FirstInstance("B_EndRound");
        CInstance* mark = h->FirstInstance("UI_CursorQuestion");
        ASSERT_NE(button, nullptr);
        ASSERT_NE(mark, nullptr);
        for (const char* arenaName : {"Arena_6", "Arena_6_Large"}) {
            SCOPED_TRACE(arenaName);
            if (std::string(arenaName) == "Arena_6_Large") {
                GameSteps_SetGlobal("WhaleCreate", 1);
                ASSERT_TRUE(GameSteps_RunScript("WallManagement", cloud));
            }
            CInstance* arena = h->FirstInstance(arenaName);
            ASSERT_NE(arena, nullptr);
            const std::string tag =
                "level5_floor_" + std::to_string(static_cast<int>(shape.height)) + "_" + arenaName;
            const double bottom = shape.top + shape.height;
            Region shown = Drawn(button, {"", 1300, 700, 1920, bottom}, tag + "_button");
            shown.name = "End the round";
            ASSERT_LT(shown.left, shown.right) << "the button is not drawn";
            EXPECT_EQ(h->InstanceReal(button, "image_alpha"), 1);
            Region help = Drawn(mark, {"", 0, 900, 200, bottom}, tag + "_mark");
            help.name = "the help mark";
            ASSERT_LT(help.left, help.right) << "the help mark is not drawn";
            // The floor alone: the button's label moves (it waves) from one frame to the next.
            GameSteps_SetInstanceReal(button, "visible", 0);
            GameSteps_SetInstanceReal(mark, "visible", 0);
            for (const Region& below : {shown, help}) {
                const Region floor =
                    Drawn(arena, {"", below.left - 20, 600, below.right + 20, bottom}, tag + "_arena");
                ASSERT_LT(floor.left, floor.right) << "no floor drawn over " << below.name;
                EXPECT_GE(below.top - floor.bottom, kClear)
                    << below.name << " drawn from y " << below.top << ", the floor above it down to y "
                    << floor.bottom;
            }
            GameSteps_SetInstanceReal(button, "visible", 1);
            GameSteps_SetInstanceReal(mark, "visible", 1);
        }
    }
}

// At level 5's right end the next piece's tooltip stands over "Inventory" and "Codex". With the pointer
// on the piece beside the buttons, the tooltip's boxes hide what lies under them (no label reads
// through its text) and neither button lights; with the pointer on the piece where "Inventory" stands
// in front of it, the button lights and no tooltip covers it. At the three shapes.
TEST_F(Level5Hud, TheNextPiecesTooltipHidesTheCornerButtonsUnderItAndLightsNone) {
    const std::string hovered = "ref sprite " + std::to_string(game::ButtonHovered);
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(static_cast<int>(shape.height));
        h.reset();
        ASSERT_NO_FATAL_FAILURE(Begin(shape));
        GameSteps_SetGlobal("visibility_tips", 1);
        const std::string tag = "level5_tooltip_" + std::to_string(static_cast<int>(shape.height));
        CInstance* inventory = h->FirstInstance("B_Inventory");
        CInstance* codex = h->FirstInstance("B_Wiki");
        ASSERT_NE(inventory, nullptr);
        ASSERT_NE(codex, nullptr);
        MouseAt(1870, 600);
        ASSERT_EQ(h->InstanceReal(cloud, "x"), 1870);
        const double pieceY =
            h->InstanceReal(cloud, "y") + h->InstanceReal(cloud, "_variation_ui_object_secoupe") + 30;
        // On the apple where "Inventory" covers it: the button's.
        ASSERT_LT(h->InstanceReal(inventory, "bbox_top"), pieceY);
        MouseAt(1870, pieceY);
        EXPECT_EQ(GameSteps_InstanceText(inventory, "sprite_index"), hovered) << "Inventory in front of the piece";
        const Picture onButton = Take((tag + "_onbutton.png").c_str());
        // On the apple right of the buttons.
        const double right = h->InstanceReal(inventory, "bbox_right");
        MouseAt(right + 8, pieceY);
        EXPECT_EQ(h->InstanceReal(cloud, "x"), 1870);
        EXPECT_NE(GameSteps_InstanceText(inventory, "sprite_index"), hovered) << "Inventory lit under the tooltip";
        EXPECT_NE(GameSteps_InstanceText(codex, "sprite_index"), hovered) << "Codex lit under the tooltip";
        // The tooltip's pixels: what the tips add with the buttons hidden; the buttons' pixels there:
        // what hiding them changes with the tooltip up.
        const Picture shown = Take((tag + ".png").c_str());
        GameSteps_SetInstanceReal(inventory, "visible", 0);
        GameSteps_SetInstanceReal(codex, "visible", 0);
        const Picture bare = Take((tag + "_nobuttons.png").c_str());
        GameSteps_SetGlobal("visibility_tips", 0);
        const Picture plain = Take((tag + "_notips.png").c_str());
        GameSteps_SetGlobal("visibility_tips", 1);
        GameSteps_SetInstanceReal(inventory, "visible", 1);
        GameSteps_SetInstanceReal(codex, "visible", 1);
        ASSERT_FALSE(shown.px.empty() || bare.px.empty() || plain.px.empty());
        const auto differs = [](const Picture& a, const Picture& b, int x, int y) {
            const size_t i = (static_cast<size_t>(y) * a.w + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.px[i + c] - b.px[i + c]));
            return d > 40;
        };
        // The tooltip's boxes: black for the piece, purple (63, 0, 77) for its family, where the frame
        // without tips is neither.
        const auto boxColour = [](const Picture& p, int x, int y) {
            const uint8_t* c = &p.px[(static_cast<size_t>(y) * p.w + x) * 4];
            const bool black = c[0] <= 8 && c[1] <= 8 && c[2] <= 8;
            const bool purple = std::abs(c[0] - 63) <= 8 && c[1] <= 8 && std::abs(c[2] - 77) <= 8;
            return black || purple;
        };
        int tooltip = 0, through = 0;
        for (int y = 0; y < bare.h; ++y)
            for (int x = 0; x < bare.w; ++x) {
                if (!boxColour(bare, x, y) || boxColour(plain, x, y)) continue;
                ++tooltip;
                through += differs(shown, bare, x, y);
            }
        EXPECT_GT(tooltip, 5000) << "no tooltip drawn";
        int tooltipOnButton = 0;
        for (int y = 0; y < bare.h; ++y)
            for (int x = 0; x < bare.w; ++x) tooltipOnButton += boxColour(bare, x, y) && boxColour(onButton, x, y) && !boxColour(plain, x, y);
        EXPECT_LT(tooltipOnButton, tooltip / 20) << "the tooltip shown with the pointer on Inventory";
        // A few pixels of the boxes' rounded edges, scaled down with the picture, blend with what is under.
        EXPECT_LE(through, 20) << "pixels of the buttons showing through the tooltip";
        // Off the piece, on the lower half of "Codex": the button lights.
        MouseAt(h->InstanceReal(codex, "x"), h->InstanceReal(codex, "bbox_bottom") - 10);
        EXPECT_EQ(GameSteps_InstanceText(codex, "sprite_index"), hovered);
    }
}

}  // namespace

}  // namespace e2e_game_level5_hud
