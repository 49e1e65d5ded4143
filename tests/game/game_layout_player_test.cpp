// Where things land on the screen as a player meets them, at the three screen shapes (16:9, 16:10,
// 4:3): hover tooltips beside the pointer and clear of the codex's bottom buttons, the codex's pieces
// at rest inside the screen and on their shelves, the shop's right column lined up, and the reset
// question's two answers, and the inventory's count badges on their pieces. Played with the mouse at
// the drawn places on the real game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/game/game_steps.h"

namespace e2e_game_layout_player {

namespace {

using zv::Value;

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};
bool Overlap(const Box& a, const Box& b) {
    return std::min(a.right, b.right) > std::max(a.left, b.left) &&
           std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}
std::string Show(const Box& b) {
    return "(" + std::to_string(static_cast<int>(b.left)) + ", " + std::to_string(static_cast<int>(b.top)) +
           ")-(" + std::to_string(static_cast<int>(b.right)) + ", " +
           std::to_string(static_cast<int>(b.bottom)) + ")";
}

struct Shape {
    double ratio, height, top;  // the settings' ratio, the view's height and its top in the room
};
const Shape kShapes[] = {{0, 1080, 0}, {1, 1200, -40}, {2, 1440, -120}};

class LayoutGame : public GameTest {
  protected:
    void Begin(bool device = false) {
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame(device)));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 2000)) << Console();
        manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
    }
    // The shape takes effect with the next room.
    void Enter(int32_t room, const Shape& shape, int frames = 1) {
        Global("ratio", shape.ratio);
        ASSERT_NO_FATAL_FAILURE(GoTo(room, frames));
        shape_ = shape;
        Park();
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
        h->MouseMove(wx, wy);
    }
    // The pointer where it points at nothing the tests look at (a move of more than 6 pixels hands the
    // pointer to the mouse).
    void Park() {
        h->MouseMove(3, 3);
        h->RunFrames(1);
        h->MouseMove(12, 12);
        h->RunFrames(1);
    }
    void Click(double x, double y) {
        int wx = 0, wy = 0;
        ToWindow(x, y, &wx, &wy);
        h->Click(wx, wy);
        h->RunFrames(2);
    }
    // An instance's box on the screen (the application surface: the room less the view's top).
    Box ScreenBox(CInstance* instance) const {
        return Box{h->InstanceReal(instance, "bbox_left"), h->InstanceReal(instance, "bbox_top") - shape_.top,
                   h->InstanceReal(instance, "bbox_right"),
                   h->InstanceReal(instance, "bbox_bottom") - shape_.top};
    }
    // The texts one frame draws on the screen, by their text.
    std::map<std::string, Box> Frame() {
        static std::map<std::string, Box>* seen = nullptr;
        std::map<std::string, Box> texts;
        seen = &texts;
        DrawProbe_Install(
            [](const DrawProbeText& t, void*) {
                if (t.onScreen) (*seen)[t.text] = Box{t.left, t.top, t.right, t.bottom};
            },
            nullptr, false);
        h->RunFrames(1);
        DrawProbe_Remove();
        seen = nullptr;
        return texts;
    }
    static const Box* Find(const std::map<std::string, Box>& texts, const std::string& part) {
        for (const auto& [text, box] : texts)
            if (text.find(part) != std::string::npos) return &box;
        return nullptr;
    }
    // The texts a rest of the pointer on (x, y) adds: the hover tooltip and its family line.
    std::map<std::string, Box> HoverTexts(double x, double y) {
        const std::map<std::string, Box> before = Frame();
        MouseAt(x, y);
        h->RunFrames(20);  // past the hover delay of 0.2 s
        std::map<std::string, Box> added;
        for (const auto& [text, box] : Frame())
            if (!before.count(text)) added[text] = box;
        return added;
    }
    // Landed and still: a piece rolling away takes its tooltip with it.
    bool Settle(CInstance* piece) {
        h->RunFrames(30);
        for (int wait = 0; wait < 60; ++wait) {
            const double x = h->InstanceReal(piece, "x"), y = h->InstanceReal(piece, "y");
            h->RunFrames(10);
            if (std::hypot(h->InstanceReal(piece, "x") - x, h->InstanceReal(piece, "y") - y) < 0.5)
                return true;
        }
        return false;
    }
    Shape shape_ = kShapes[0];
};

// ---- the hover tooltips ----------------------------------------------------------------------------

// A rest of the pointer on a piece shows its tooltip at the piece, all of it on the screen at every
// shape, also for the pieces on the lowest shelf with their counter lines and the medals with their
// long texts.
TEST_F(LayoutGame, TooltipsOpenAtThePieceAndStayOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // Counter lines make the codex's tooltips three lines tall.
    GameSteps_SetGlobalStruct("DataAllTime", {{"Triangle1played", 12},
                                              {"Triangle1lava", 3},
                                              {"Triangle15played", 4},
                                              {"Triangle15lava", 1},
                                              {"Whaleplayed", 2},
                                              {"Whalelava", 1},
                                              {"Ananasplayed", 7},
                                              {"ElephantMedalplayed", 1},
                                              {"TutoMedalplayed", 1}});
    struct Case {
        int32_t room;
        const char* piece;
        const char* text;  // a part of the tooltip's text
    };
    const Case cases[] = {
        {game::Unlocks_Child_3, "Triangle1", "Times made:\u00A012"},
        {game::Unlocks_Child_3, "Triangle15", "Times made:\u00A04"},
        {game::Unlocks, "Whale", "Times made:\u00A02"},
        {game::Unlocks, "Ananas", "Times made:\u00A07"},
        {game::Unlocks_Child_2, "TutoMedal", "Times made:\u00A01"},
        {game::Unlocks_Child_2, "ElephantMedal", "Times made:\u00A01"},
    };
    for (const Shape& shape : kShapes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.piece) + " at ratio " + std::to_string(static_cast<int>(shape.ratio)));
            ASSERT_NO_FATAL_FAILURE(Enter(c.room, shape, 90));
            CInstance* piece = h->FirstInstance(c.piece);
            ASSERT_NE(piece, nullptr);
            const Box p = ScreenBox(piece);
            const double px = (p.left + p.right) / 2, py = (p.top + p.bottom) / 2 + shape.top;
            const std::map<std::string, Box> added = HoverTexts(px, py);
            const Box* tip = Find(added, c.text);
            ASSERT_NE(tip, nullptr) << "no tooltip";
            EXPECT_GE(tip->left, 0);
            EXPECT_LE(tip->right, 1920);
            EXPECT_GE(tip->top, 0);
            EXPECT_LE(tip->bottom, shape.height);
            Park();
        }
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// In the shop a piece's tooltip and its family line open at the piece and stay on the screen.
TEST_F(LayoutGame, AShopTooltipAndItsFamilyLineOpenAtThePiece) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {1}));
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.ratio);
        ASSERT_NO_FATAL_FAILURE(Enter(game::Shop, shape, 2));
        CInstance* strawberry = Make(game::Strawberry, 760, 360);  // on the offers' shelf, between two spots
        ASSERT_NE(strawberry, nullptr);
        ASSERT_TRUE(Settle(strawberry));
        const Box p = ScreenBox(strawberry);
        const double px = (p.left + p.right) / 2, py = (p.top + p.bottom) / 2 + shape.top;
        const std::map<std::string, Box> added = HoverTexts(px, py);
        const Box* tip = Find(added, "Strawberry");
        const Box* family = Find(added, "Fruits");
        ASSERT_NE(tip, nullptr);
        ASSERT_NE(family, nullptr);
        // The text starts 20 pixels right of the piece's position.
        const double x = h->InstanceReal(strawberry, "x");
        EXPECT_NEAR(tip->left, x + 20, 4) << Show(*tip);
        EXPECT_NEAR(family->left, tip->left, 4) << Show(*family);
        EXPECT_GT(family->top, tip->bottom);
        EXPECT_LE(family->bottom, shape.height);
        Park();
        GameSteps_SetInstanceReal(strawberry, "x", -500);
        Run("instance_destroy", strawberry);
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The inventory shows the deck as pieces and, like every room showing pieces, holds the tooltip
// manager: a rest of the pointer on one shows its tooltip and family line, on the screen at every shape.
TEST_F(LayoutGame, AnInventoryPieceShowsItsTooltipAtThePiece) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.ratio);
        GameSteps_SetGlobalObjects("deck", {game::Strawberry});
        GameSteps_SetGlobalObjects("deckTemporary", {game::Strawberry});
        GameSteps_SetGlobalObjects("deckPlayed", {});
        ASSERT_NO_FATAL_FAILURE(Enter(game::Inventory, shape, 2));
        CInstance* strawberry = h->FirstInstance("Strawberry");
        ASSERT_NE(strawberry, nullptr);
        ASSERT_TRUE(Settle(strawberry));
        const Box p = ScreenBox(strawberry);
        const std::map<std::string, Box> added =
            HoverTexts((p.left + p.right) / 2, (p.top + p.bottom) / 2 + shape.top);
        const Box* tip = Find(added, "Strawberry");
        const Box* family = Find(added, "Fruits");
        ASSERT_NE(tip, nullptr) << "no tooltip";
        ASSERT_NE(family, nullptr) << "no family line";
        EXPECT_GE(tip->left, 0);
        EXPECT_LE(std::max(tip->right, family->right), 1920);
        EXPECT_GE(tip->top, 0);
        EXPECT_GT(family->top, tip->bottom);
        EXPECT_LE(family->bottom, shape.height);
        Park();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- the codex's pieces ----------------------------------------------------------------------------

// Every codex page's pieces come to rest within one and a half seconds, wholly inside the screen (the dog,
// the pineapple, the letters, the penalties once ran past its edges), each passive item on its shelf; a piece
// rested on stays under the pointer long enough for its tooltip.
TEST_F(LayoutGame, CodexPiecesComeToRestInsideTheScreenAndOnTheirShelves) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const int32_t pages[] = {game::Unlocks,         game::Unlocks_Child_0, game::Unlocks_Child_1,
                             game::Unlocks_Child_2, game::Unlocks_Child_3, game::Unlocks_Child_4,
                             game::Unlocks_Child_5};
    for (const Shape& shape : kShapes) {
        for (int32_t page : pages) {
            SCOPED_TRACE("room " + std::to_string(page) + " at ratio " +
                         std::to_string(static_cast<int>(shape.ratio)));
            ASSERT_NO_FATAL_FAILURE(Enter(page, shape, 90));
            std::vector<CInstance*> pieces, shelves;
            for (CInstance* i : h->Instances()) {
                if (GameSteps_Descends(i, game::CirclesBehavior)) pieces.push_back(i);
                if (GameSteps_Descends(i, game::ItemShelf)) shelves.push_back(i);
            }
            ASSERT_FALSE(pieces.empty());
            std::map<CInstance*, std::pair<double, double>> at;
            for (CInstance* piece : pieces)
                at[piece] = {h->InstanceReal(piece, "x"), h->InstanceReal(piece, "y")};
            h->RunFrames(30);
            for (CInstance* piece : pieces) {
                const std::string name = Object_GetName(piece->objectIndex);
                const Box b = ScreenBox(piece);
                EXPECT_GE(b.left, 0) << name;
                EXPECT_LE(b.right, 1920) << name;
                EXPECT_LT(std::hypot(h->InstanceReal(piece, "x") - at[piece].first,
                                     h->InstanceReal(piece, "y") - at[piece].second),
                          1.0)
                    << name << " still moving after one and a half seconds";
                if (!GameSteps_Descends(piece, game::PassiveParent)) continue;
                // The shelf it stands on: the nearest top below its bottom.
                const Box* shelf = nullptr;
                Box best;
                for (CInstance* s : shelves) {
                    const Box sb = ScreenBox(s);
                    if (sb.right - sb.left < 200 || sb.top < b.bottom - 4) continue;
                    if (!shelf || sb.top < best.top) best = sb, shelf = &best;
                }
                ASSERT_NE(shelf, nullptr) << name;
                EXPECT_GE(b.left, shelf->left) << name << " past its shelf's end";
                EXPECT_LE(b.right, shelf->right) << name << " past its shelf's end";
            }
        }
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The codex's header cards read at their fonts' size in every language: the medals' card at full size,
// the passive items' card (lower than a heading and a line at full size) at the largest scale its box
// allows, its explanation one line, as the other pages' explanations are not shrunk to a second line.
TEST_F(LayoutGame, TheCodexHeaderCardsReadAtTheirFontsSize) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    static std::vector<DrawProbeText>* seen = nullptr;
    const std::pair<int32_t, double> cards[] = {{game::Unlocks_Child_2, 0.999}, {game::Unlocks_Child_3, 0.9}};
    for (int locale = 0; locale < 8; ++locale) {
        Global("locale", locale);
        for (const auto& [page, least] : cards) {
            SCOPED_TRACE("room " + std::to_string(page) + " in locale " + std::to_string(locale));
            ASSERT_NO_FATAL_FAILURE(Enter(page, kShapes[0], 2));
            std::vector<DrawProbeText> texts;
            seen = &texts;
            DrawProbe_Install([](const DrawProbeText& t, void*) { seen->push_back(t); }, nullptr, false);
            h->RunFrames(1);
            DrawProbe_Remove();
            seen = nullptr;
            int headings = 0;
            for (const DrawProbeText& t : texts) {
                if (t.text.rfind("[BigFont]", 0) != 0) continue;
                ++headings;
                EXPECT_GE(t.letterScale, least) << t.text;
            }
            EXPECT_EQ(headings, 1);
        }
    }
}

// ---- the shelves' posts -----------------------------------------------------------------------------

// The pieces a room lays out around a spawner appear between the posts of the shelf under it, never in a
// post: the inventory's deck and bought passives, and the deck room's pieces moved into the deck (the
// offsets each spawner draws, grown by half the largest piece it lays out there).
TEST_F(LayoutGame, PiecesAppearBetweenTheirShelfsPosts) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    const std::vector<double> deck = {game::Cherry, game::Moon,     game::Mouse, game::Strawberry,
                                      game::Pluton, game::Ladybugs, game::Coins, game::Bullet,
                                      game::Raisin, game::Earth};
    GameSteps_SetGlobalObjects("deck", deck);
    GameSteps_SetGlobalObjects("deckTemporary", deck);
    GameSteps_SetGlobalObjects("deckPlayed", {});
    GameSteps_SetGlobalObjects("ObjectBought",
                               {game::Triangle1, game::Triangle5, game::Triangle31, game::Triangle43});
    GameSteps_SetGlobalObjects(
        "UnlockListMedals", {game::CapitalismMedal, game::WhaleMedal, game::ComputerMedal, game::HealthyMedal,
                             game::CelebrationMedal, game::TutoMedal, game::EmptyMedal, game::StrikeMedal,
                             game::InflationMedal, game::ElephantMedal, game::RealityMedal, game::GamingMedal,
                             game::LuckMedal, game::ClaustrophobiaMedal, game::CompletionMedal});
    struct Spawn {
        int32_t room;
        const char* spawner;
        double dx, dy;
        bool passives;  // the bought passives, else the pieces (in the deck room those of the pool)
    } const spawns[] = {{game::Inventory, "InventorySpawner", 200, 100, false},
                        {game::Inventory, "ObjectSpawner", 300, 150, true},
                        {game::DeckEdit, "PersonalizedDeckSpawner", 300, 50, false}};
    for (const Spawn& spawn : spawns) {
        SCOPED_TRACE(spawn.spawner);
        ASSERT_NO_FATAL_FAILURE(Enter(spawn.room, kShapes[0], 1));
        CInstance* spawner = h->FirstInstance(spawn.spawner);
        ASSERT_NE(spawner, nullptr);
        double halfWidth = 0, halfHeight = 0;
        for (CInstance* i : h->Instances()) {
            if (!GameSteps_Descends(i, game::CirclesBehavior) ||
                GameSteps_Descends(i, game::PassiveParent) != spawn.passives)
                continue;
            const Box b = ScreenBox(i);
            halfWidth = std::max(halfWidth, (b.right - b.left) / 2);
            halfHeight = std::max(halfHeight, (b.bottom - b.top) / 2);
        }
        ASSERT_GT(halfWidth, 0);
        const double x = h->InstanceReal(spawner, "x"), y = h->InstanceReal(spawner, "y");
        const Box area{x - spawn.dx - halfWidth, y - spawn.dy - halfHeight, x + spawn.dx + halfWidth,
                       y + spawn.dy + halfHeight};
        int posts = 0;
        for (CInstance* i : h->Instances()) {
            if (!GameSteps_Descends(i, game::ItemShelf)) continue;
            const Box post = ScreenBox(i);
            // A post: narrow and short (the screen's side walls run its whole height).
            if (post.right - post.left > 50 || post.bottom - post.top > 300) continue;
            if (post.top > area.bottom + 120 || post.bottom < area.top) continue;
            ++posts;
            EXPECT_FALSE(Overlap(area, post)) << "pieces in " << Show(area) << ", a post at " << Show(post);
        }
        EXPECT_GE(posts, 2);
    }
}

// ---- the shop's right column -----------------------------------------------------------------------

// The shop's buttons on the right end at one edge, 40 pixels from the screen's (Reroll ran to 1907),
// clear of the offers' shelf posts; "Arena" and "Leave the shop" are one width, one under the other.
TEST_F(LayoutGame, TheShopsRightColumnLinesUp) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    // A run past the tutorial: every button of the shop is out.
    SetGlobal(g_VAR_difficulty, 1);
    SetGlobal(g_VAR_tutorialstep, 20);
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.ratio);
        ASSERT_NO_FATAL_FAILURE(Enter(game::Shop, shape, 2));
        std::vector<CInstance*> shelves;
        for (CInstance* i : h->Instances())
            if (GameSteps_Descends(i, game::ItemShelf)) shelves.push_back(i);
        for (const char* button :
             {"B_Freeze", "B_Reroll", "B_Inventory", "B_Wiki", "B_Arena", "B_QuitShop"}) {
            CInstance* instance = h->FirstInstance(button);
            // The inventory's button is out while the inventory is empty.
            if (!instance && std::string(button) == "B_Inventory") continue;
            ASSERT_NE(instance, nullptr) << button;
            const Box b = ScreenBox(instance);
            EXPECT_NEAR(b.right, 1880, 1) << button;
            for (CInstance* s : shelves) EXPECT_FALSE(Overlap(b, ScreenBox(s))) << button << " on a shelf";
        }
        const Box arena = ScreenBox(h->FirstInstance("B_Arena")),
                  leave = ScreenBox(h->FirstInstance("B_QuitShop"));
        EXPECT_NEAR(arena.left, 1496, 1);
        EXPECT_NEAR(leave.left, 1496, 1);
        EXPECT_LT(arena.bottom, leave.top);
        const std::map<std::string, Box> texts = Frame();
        const Box* reroll = Find(texts, "Reroll");
        ASSERT_NE(reroll, nullptr);
        EXPECT_LE(reroll->right, 1880);
    }
    // The passive shop's four buttons stand in the column of "Go to the shop", clear of the shelf and
    // of the offered passives' descriptions.
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.ratio);
        ASSERT_NO_FATAL_FAILURE(Enter(game::PassiveShop, shape, 2));
        std::vector<Box> shelves;
        for (CInstance* i : h->Instances())
            if (GameSteps_Descends(i, game::ItemShelf)) shelves.push_back(ScreenBox(i));
        const std::map<std::string, Box> texts = Frame();
        CInstance* access = h->FirstInstance("B_AccessShop");
        ASSERT_NE(access, nullptr);
        const Box column = ScreenBox(access);
        for (const char* button : {"B_Inventory", "B_Wiki", "B_Arena"}) {
            CInstance* instance = h->FirstInstance(button);
            if (!instance && std::string(button) == "B_Inventory") continue;
            ASSERT_NE(instance, nullptr) << button;
            const Box b = ScreenBox(instance);
            EXPECT_NEAR(b.left, column.left, 1) << button;
            EXPECT_NEAR(b.right, column.right, 1) << button;
            for (const Box& s : shelves) EXPECT_FALSE(Overlap(b, s)) << button << " on a shelf " << Show(s);
            // A text starting left of the button is not its label.
            for (const auto& [text, box] : texts) {
                if (box.left < b.left - 1) {
                    EXPECT_FALSE(Overlap(b, box)) << button << " over \"" << text << "\"";
                }
            }
        }
    }
}

// ---- the inventory's count badges ------------------------------------------------------------------

// Past 50 pieces the inventory shows one piece a kind under a badge counting them: at every screen
// shape the badge's circle (0x4D003F at 0.7) is centred on its number, 10 pixels above the piece's top.
TEST_F(LayoutGame, TheInventorysCountBadgeCircleIsCentredOnItsNumber) {
    ASSERT_NO_FATAL_FAILURE(Begin(true));
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    struct Picture {
        std::vector<uint8_t> px;
        int32_t w = 4096, h = 4096;
        int Channel(int x, int y, int c) const { return px[(static_cast<size_t>(y) * w + x) * 4 + c]; }
    };
    const auto take = [&] {
        h->RunFrames(2);
        Picture p;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &p.w, &p.h, &kind);
        EXPECT_NE(px, nullptr);
        if (!px) return Picture{};
        p.px.assign(px, px + static_cast<size_t>(p.w) * p.h * 4);
        MemoryManager_Free(px, false);
        return p;
    };
    const std::vector<double> cherries(60, game::Cherry);
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.ratio);
        GameSteps_SetGlobalObjects("deck", cherries);
        GameSteps_SetGlobalObjects("deckTemporary", cherries);
        GameSteps_SetGlobalObjects("deckPlayed", {});
        ASSERT_NO_FATAL_FAILURE(Enter(game::Inventory, shape, 120));
        CInstance* spawner = h->FirstInstance("InventorySpawner");
        CInstance* piece = h->FirstInstance("Cherry");
        ASSERT_NE(spawner, nullptr);
        ASSERT_NE(piece, nullptr);
        const Picture with = take();
        const double x = h->InstanceReal(piece, "x"), top = h->InstanceReal(piece, "bbox_top");
        // The same frame without the badges: the piece's count back at the threshold.
        ASSERT_TRUE(h->SetInstanceVar(spawner, "_arraylength", *Value(50).raw()));
        const Picture without = take();
        ASSERT_TRUE(h->SetInstanceVar(spawner, "_arraylength", *Value(60).raw()));
        ASSERT_FALSE(with.px.empty() || without.px.empty());
        ASSERT_EQ(with.w, without.w);
        ASSERT_NEAR(h->InstanceReal(piece, "bbox_top"), top, 1) << "the piece still moving";
        // The view's pixels on the picture: the picture is the view, or the 16:9 window showing it.
        const double scale = with.h == static_cast<int32_t>(shape.height) ? 1 : 1080 / shape.height;
        const double left = with.h == static_cast<int32_t>(shape.height) ? 0 : 960 - 960 * scale;
        // Where the badge belongs: centred on the piece, 10 pixels above its top, on the screen.
        const double wantX = left + x * scale, wantY = (top - 10 - shape.top) * scale;
        // Around the piece's top, wide enough to hold the circle where it strayed to, each pixel the
        // badge changed: white (the number) or the circle's colour over what the frame has there.
        double circle[4] = {1e9, 1e9, -1e9, -1e9}, number[4] = {1e9, 1e9, -1e9, -1e9};
        const auto grow = [](double* b, int px, int py) {
            b[0] = std::min<double>(b[0], px), b[1] = std::min<double>(b[1], py);
            b[2] = std::max<double>(b[2], px), b[3] = std::max<double>(b[3], py);
        };
        const int x0 = std::max(0, static_cast<int>(wantX - 80)),
                  x1 = std::min(with.w, static_cast<int>(wantX + 80));
        const int y0 = std::max(0, static_cast<int>(wantY - 200)),
                  y1 = std::min(with.h, static_cast<int>(wantY + 80));
        const int badge[3] = {0x3F, 0x00, 0x4D};
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) {
                int changed = 0, off = 0, white = 255;
                for (int c = 0; c < 3; ++c) {
                    const int now = with.Channel(px, py, c), under = without.Channel(px, py, c);
                    changed = std::max(changed, std::abs(now - under));
                    off = std::max(
                        off, std::abs(now - static_cast<int>(std::lround(0.7 * badge[c] + 0.3 * under))));
                    white = std::min(white, now);
                }
                if (changed < 12) continue;
                if (white >= 200)
                    grow(number, px, py);
                else if (off <= 4)
                    grow(circle, px, py);
            }
        ASSERT_LT(circle[0], circle[2]) << "no circle drawn";
        ASSERT_LT(number[0], number[2]) << "no number drawn";
        const double cx = (circle[0] + circle[2]) / 2, cy = (circle[1] + circle[3]) / 2;
        const double nx = (number[0] + number[2]) / 2, ny = (number[1] + number[3]) / 2;
        // Wholly drawn: 41 pixels tall on the view (the digits cover its sides).
        EXPECT_NEAR(circle[3] - circle[1], 40 * scale, 3);
        EXPECT_NEAR(cx, wantX, 3);
        EXPECT_NEAR(cy, wantY, 3) << "the circle's centre, the piece's top at " << (top - shape.top) * scale;
        EXPECT_NEAR(nx, cx, 4);
        EXPECT_NEAR(ny, cy, 4) << "the number's centre against the circle's";
    }
}

// ---- the reset question ----------------------------------------------------------------------------

// "Reset the save" asks its question with two boxes a player tells apart: "Yes" and "No" each 112
// pixels wide, 20 apart, neither over the shortcut list beside them.
TEST_F(LayoutGame, TheResetQuestionsAnswersAreTwoWideBoxesApart) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.ratio);
        ASSERT_NO_FATAL_FAILURE(Enter(game::Settings, shape, 2));
        CInstance* reset = h->FirstInstance("B_ResetData");
        ASSERT_NE(reset, nullptr);
        Click(h->InstanceReal(reset, "x"), h->InstanceReal(reset, "y"));
        Park();
        CInstance* yes = h->FirstInstance("B_ConfirmDeleteData");
        CInstance* no = h->FirstInstance("B_CancelDeleteData");
        ASSERT_NE(yes, nullptr);
        ASSERT_NE(no, nullptr);
        const Box y = ScreenBox(yes), n = ScreenBox(no);
        EXPECT_NEAR(y.right - y.left, 112, 1);
        EXPECT_NEAR(n.right - n.left, 112, 1);
        EXPECT_NEAR(n.left - y.right, 20, 1);
        const std::map<std::string, Box> texts = Frame();
        const Box* keys = Find(texts, "W   Codex");
        ASSERT_NE(keys, nullptr);
        EXPECT_FALSE(Overlap(n, *keys)) << Show(n) << " over the shortcuts " << Show(*keys);
        const Box* yesLabel = Find(texts, "Yes");
        const Box* noLabel = Find(texts, "No");
        ASSERT_NE(yesLabel, nullptr);
        ASSERT_NE(noLabel, nullptr);
        EXPECT_GE(yesLabel->left, y.left);
        EXPECT_LE(yesLabel->right, y.right);
        EXPECT_GE(noLabel->left, n.left);
        EXPECT_LE(noLabel->right, n.right);
        Click(h->InstanceReal(no, "x"), h->InstanceReal(no, "y"));
        EXPECT_EQ(h->InstanceCount("B_ConfirmDeleteData"), 0);
    }
}

}  // namespace

}  // namespace e2e_game_layout_player
