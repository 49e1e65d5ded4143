// The ends of the dropper's range over every arena and daily map, played on the game's data: the
// run's own arena and range as the wall set-up leaves them, the game's pieces (the largest a deck of
// that run holds, a brick, a light round one) dropped by the dropper standing still at each end with
// the mouse, twice at each end. Every piece comes to rest inside the arena, none on a wall's top, and
// no life is lost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/graphics/image/png_quick.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/game/game_steps.h"

namespace e2e_game_arena_ends {

namespace {

struct EndCase {
    const char* run;  // how a player meets the arena
    double difficulty, whale, challenge, rule, map;
    const char* arena;
    // The largest piece a deck of such a run holds; null on map 5, whose side pockets are narrower
    // than the large pieces: a pineapple falls out of them wherever it is dropped over them (from
    // 540 to 730 on the left), two apples merged there make one that does, which no end of the range
    // mends.
    const char* largest;
    bool bricks;  // whether its decks may hold bricks
    // Room y of the left and the right wall's top: a piece at rest on that side whose centre lies
    // above it lies on the wall.
    double rimLeft, rimRight;
};

// Normal runs and the first three daily rules hold at most the legendary pool's apple; the daily rule
// that draws a fifth family (on any of the six maps) adds its legendary pineapple, the largest piece
// any deck holds. Bricks are dealt at level 6 (challenge 4 too), in challenge 8 (at level 1, with the
// auxiliary arena) and by daily rule 3.
const EndCase kCases[] = {
    {"level 0", 0, 0, 0, 0, 0, "Arena_1", "Apple", false, 379, 378},
    {"level 0, large", 0, 1, 0, 0, 0, "Arena_1_Large", "Apple", false, 410, 410},
    {"level 1", 1, 0, 0, 0, 0, "Arena_2", "Apple", true, 380, 382},
    {"level 1, large", 1, 1, 0, 0, 0, "Arena_2_Large", "Apple", true, 411, 412},
    {"level 2", 2, 0, 0, 0, 0, "Arena_3", "Apple", false, 446, 446},
    {"level 2, large", 2, 1, 0, 0, 0, "Arena_3_Large", "Apple", false, 463, 463},
    {"level 3", 3, 0, 0, 0, 0, "Arena_4", "Apple", false, 387, 386},
    {"level 3, large", 3, 1, 0, 0, 0, "Arena_4_Large", "Apple", false, 395, 394},
    {"level 4", 4, 0, 0, 0, 0, "Arena_5", "Apple", false, 388, 387},
    {"level 4, large", 4, 1, 0, 0, 0, "Arena_5_Large", "Apple", false, 395, 393},
    {"level 5", 5, 0, 0, 0, 0, "Arena_6", "Apple", false, 387, 387},
    {"level 5, large", 5, 1, 0, 0, 0, "Arena_6_Large", "Apple", false, 387, 387},
    {"level 6", 6, 0, 0, 0, 0, "Arena_7", "Apple", true, 446, 446},
    {"level 6, large", 6, 1, 0, 0, 0, "Arena_7_Large", "Apple", true, 463, 463},
    // Challenge 8 puts the auxiliary arena over level 1's and deals bricks.
    {"challenge 8", 1, 0, 8, 0, 0, "Arena_2", "Apple", true, 380, 382},
    {"daily rule 1", 10, 0, 10, 1, 0, "Arena_DC_8", "Apple", false, 390, 389},
    {"daily rule 1, large", 10, 1, 10, 1, 0, "Arena_DC_8_L", "Apple", false, 376, 376},
    {"daily rule 2", 10, 0, 10, 2, 0, "Arena_DC_7", "Apple", false, 392, 393},
    {"daily rule 2, large", 10, 1, 10, 2, 0, "Arena_DC_7_L", "Apple", false, 369, 370},
    {"daily rule 3", 10, 0, 10, 3, 0, "Arena_Aux", "Apple", true, 446, 446},
    {"daily rule 3, large", 10, 1, 10, 3, 0, "Arena_Aux_Large", "Apple", true, 463, 463},
    {"daily map 1", 10, 0, 10, 8, 1, "Arena_DC_1", "Ananas", false, 386, 385},
    {"daily map 1, large", 10, 1, 10, 8, 1, "Arena_DC_1_L", "Ananas", false, 363, 364},
    {"daily map 2", 10, 0, 10, 8, 2, "Arena_DC_2", "Ananas", false, 434, 436},
    {"daily map 2, large", 10, 1, 10, 8, 2, "Arena_DC_2_L", "Ananas", false, 381, 382},
    {"daily map 3", 10, 0, 10, 8, 3, "Arena_DC_3", "Ananas", false, 540, 353},
    {"daily map 3, large", 10, 1, 10, 8, 3, "Arena_DC_3_L", "Ananas", false, 489, 291},
    {"daily map 4", 10, 0, 10, 8, 4, "Arena_DC_4", "Ananas", false, 583, 377},
    {"daily map 4, large", 10, 1, 10, 8, 4, "Arena_DC_4_L", "Ananas", false, 550, 346},
    {"daily map 5", 10, 0, 10, 8, 5, "Arena_DC_5", nullptr, false, 487, 489},
    {"daily map 5, large", 10, 1, 10, 8, 5, "Arena_DC_5_L", nullptr, false, 488, 488},
    {"daily map 6", 10, 0, 10, 8, 6, "Arena_DC_6", "Ananas", false, 390, 384},
    {"daily map 6, large", 10, 1, 10, 8, 6, "Arena_DC_6_L", "Ananas", false, 381, 388},
};

constexpr int kLives = 3;
constexpr int kMouseY = 600;  // below the HUD's buttons, which take a click for themselves
constexpr int kSettleFrames = 420;

class ArenaEnds : public GameTest {
  protected:
    void SetUp() override {
        zv::Value datas;
        ASSERT_NO_FATAL_FAILURE(StartNewRun(datas));
        ASSERT_NO_FATAL_FAILURE(AfterStart());
    }
    void AfterStart() {
        // The medal manager grants nothing behind the test's back.
        GameSteps_SetGlobalObjects("UnlockListMedals", {game::TutoMedal});
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {game::TutoMedal});
        cloud = h->FirstInstance("Cloud");
        ASSERT_NE(cloud, nullptr);
    }

    // The run's arena as the wall set-up puts it in; false when it did not.
    bool Enter(const EndCase& c) {
        ClearPieces();
        GameSteps_SetGlobal("difficulty", c.difficulty);
        GameSteps_SetGlobal("WhaleCreate", c.whale);
        GameSteps_SetGlobal("id_challenge", c.challenge);
        GameSteps_SetGlobal("dailychallengeid", c.rule);
        GameSteps_SetGlobal("mapdaily", c.map);
        GameSteps_SetGlobal("scoreobjectiveid", 1);
        Run("WallManagement", cloud);
        h->RunFrames(2);
        return h->InstanceCount(c.arena) == 1;
    }
    void ClearPieces() {
        for (CInstance* p : Pieces())
            Run("instance_destroy", nullptr, {zv::Value(static_cast<double>(p->id))});
        h->RunFrames(1);
        GameSteps_SetGlobal("Lives", kLives);
    }
    std::vector<CInstance*> Pieces() const {
        std::vector<CInstance*> out;
        for (CInstance* i : h->Instances())
            if (GameSteps_Descends(i, game::CirclesBehavior)) out.push_back(i);
        return out;
    }
    // The mouse far past one end, the dropper standing still at it, and a click: the pile's one piece
    // falls from there.
    void DropAt(bool right, const char* piece) {
        GameSteps_SetGlobalObjects("deckTemporary", {Run("asset_get_index", nullptr, {piece}).Real()});
        const int x = right ? 1915 : 5;
        h->MouseMove(x, kMouseY);
        h->RunFrames(3);
        h->Click(x, kMouseY);
        h->RunFrames(1);
    }
    double At(CInstance* i, const char* v) const { return h->InstanceReal(i, v); }
    std::string Where() const {
        std::string s;
        char line[160];
        for (CInstance* p : Pieces()) {
            std::snprintf(line, sizeof line, " %s (%.1f, %.1f)", p->object->name, At(p, "x"), At(p, "y"));
            s += line;
        }
        return s;
    }

    // The piece dropped at the chosen ends of the range, then again once the first ones rest (or
    // once, rounds 1); what went wrong, or "" when every piece rests inside and no life was lost.
    std::string Play(const EndCase& c, const char* piece, bool left, bool right, int rounds = 2) {
        ClearPieces();
        std::string wrong;
        double lives = kLives;
        for (int round = 0; round < rounds; ++round) {
            for (bool end : {false, true}) {
                if (!(end ? right : left)) continue;
                DropAt(end, piece);
                const double x = At(cloud, "x"),
                             expected = At(cloud, end ? "_max_ship_pos" : "_min_ship_pos");
                if (x != expected) wrong += " the dropper stood at " + std::to_string(x);
            }
            for (int frame = 0; frame < kSettleFrames; ++frame) {
                h->RunFrames(1);
                // Merges may bring hearts: a loss shows as a fall, whatever came before.
                const double now = h->GlobalReal("Lives");
                if (now < lives)
                    wrong += " a life lost at frame " + std::to_string(round * kSettleFrames + frame);
                lives = now;
            }
        }
        for (CInstance* p : Pieces()) {
            char line[200];
            if (At(p, "y") <= (At(p, "x") < 960 ? c.rimLeft : c.rimRight)) {
                std::snprintf(line, sizeof line, " %s on a wall at (%.1f, %.1f);", p->object->name,
                              At(p, "x"), At(p, "y"));
                wrong += line;
            }
        }
        return wrong.empty() ? wrong : wrong + " pieces:" + Where();
    }

    CInstance* cloud = nullptr;
};

TEST_F(ArenaEnds, TheGamesPiecesDroppedAtEitherEndComeToRestInsideTheArena) {
    for (const EndCase& c : kCases) {
        ASSERT_TRUE(Enter(c)) << c.run << ": " << c.arena << "\n" << Console();
        const double low = At(cloud, "_min_ship_pos"), high = At(cloud, "_max_ship_pos");
        for (const char* piece : {c.largest, "Brick", "Cherry"}) {
            if (piece == nullptr || (piece == std::string("Brick") && !c.bricks)) continue;
            EXPECT_EQ(Play(c, piece, true, true), "")
                << c.run << " (" << c.arena << ", " << low << " to " << high << "): " << piece;
        }
    }
}

// The ends are as far out as the largest piece allows: with the range widened at one end by 25
// pixels, that piece dropped from there lands on a wall or leaves the arena, so a range narrowed
// further than its arena needs fails here. The ends listed (as measured on the game's data) leave
// more room than that, all on the range the arena's own numbers give, none on a range the game narrows.
TEST_F(ArenaEnds, TheLargestPieceDroppedJustPastAnEndLandsOnAWallOrFallsOut) {
    constexpr double kPast = 25;
    static const std::set<std::string> kRoomToSpare = {
        "level 0 right",        "level 0, large left", "level 0, large right", "level 1 right",
        "level 1, large right", "level 2 right",       "level 2, large left",  "level 2, large right",
        "challenge 8 right",    "daily map 1 right",   "daily map 6 right",    "daily map 6, large right"};
    for (const EndCase& c : kCases) {
        if (c.largest == nullptr) continue;
        for (bool right : {false, true}) {
            ASSERT_TRUE(Enter(c)) << c.run;
            const char* end = right ? "_max_ship_pos" : "_min_ship_pos";
            const double at = At(cloud, end) + (right ? kPast : -kPast);
            GameSteps_SetInstanceReal(cloud, end, at);
            const std::string where = std::string(c.run) + (right ? " right" : " left");
            const std::string wrong = Play(c, c.largest, !right, right, 1);
            EXPECT_EQ(wrong.empty(), kRoomToSpare.count(where) == 1)
                << where << " (" << c.arena << "): " << c.largest << " from " << at << ":" << wrong;
        }
    }
}

// The tutorial's box stands beside the arena (the tutorial's arena 1, whose right wall reaches x 1356),
// not over the top of its right wall, and inside the screen, at every step the arena room shows it.
TEST_F(ArenaEnds, TheTutorialsBoxStandsClearOfTheArenasRightWall) {
    GameSteps_SetGlobal("tutorialstep", 0);
    ASSERT_TRUE(Enter({"tutorial", -1, 0, 0, 0, 0, "Arena_1", "Apple", false, 379, 378}));
    for (int step = 0; step <= 13; ++step) {
        SCOPED_TRACE(step);
        GameSteps_SetGlobal("tutorialstep", step);
        h->RunFrames(1);
        const std::string own = Run("Text", cloud, {("tr_tutostep" + std::to_string(step)).c_str()}).Text();
        std::vector<DrawProbeText> texts;
        DrawProbe_Install(
            [](const DrawProbeText& t, void* user) {
                if (t.onScreen) static_cast<std::vector<DrawProbeText>*>(user)->push_back(t);
            },
            &texts, false);
        h->RunFrames(1);
        DrawProbe_Remove();
        int found = 0;
        for (const DrawProbeText& t : texts) {
            if (t.text.find(own) == std::string::npos) continue;
            ++found;
            // The text's box is the drawn box, its margins included.
            EXPECT_GT(t.left, 1356) << t.text;
            EXPECT_LE(t.right, 1920) << t.text;
        }
        EXPECT_EQ(found, 1) << own;
    }
}

// Pictures to look at, on the real device: the right end of level 6 after two bricks dropped there,
// level 5's dropper at its right end holding an apple and the tutorial's first box, saved as PNG files where
// ZV_SCREENSHOT_DIR names.
class ArenaEndPictures : public ArenaEnds {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame(true)));
        h->RunFrames(1);
        // A level-5 run of a player past the tutorial: the arena room shows its buttons.
        GameSteps_SetGlobal("difficulty", 5);
        GameSteps_SetGlobal("difficultyunlocked", 6);
        ASSERT_TRUE(GameSteps_RunScript("CreateGame", h->FirstInstance("GlobalManager"), {0}));
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena, 2));
        ASSERT_NO_FATAL_FAILURE(AfterStart());
        h->SetRasterising(false);
    }
    void Keep(const char* name) {
        h->SetRasterising(true);
        h->RunFrames(1);
        h->SetRasterising(false);
        const char* dir = std::getenv("ZV_SCREENSHOT_DIR");
        if (!dir) return;
        int32_t w = 1920, height = static_cast<int32_t>(1080 - 3 * h->GlobalReal("correctheightUI"));
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &height, &kind);
        ASSERT_NE(px, nullptr);
        EXPECT_TRUE(Image_WritePNGFileQuick((std::string(dir) + "/" + name).c_str(), px, w, height));
        MemoryManager_Free(px, false);
    }
};

TEST_F(ArenaEndPictures, LevelSixsRightEndAndLevelFivesDropper) {
    const EndCase six = {"level 6", 6, 0, 0, 0, 0, "Arena_7", "Apple", true, 446, 446};
    ASSERT_TRUE(Enter(six));
    EXPECT_EQ(Play(six, "Brick", false, true), "");
    Keep("level6_right_end.png");
    const EndCase five = {"level 5", 5, 0, 0, 0, 0, "Arena_6", "Apple", false, 387, 387};
    ASSERT_TRUE(Enter(five));
    GameSteps_SetGlobalObjects("deckTemporary", {Run("asset_get_index", nullptr, {"Apple"}).Real()});
    h->MouseMove(1915, kMouseY);
    h->RunFrames(3);
    Keep("level5_right_end.png");
    // The tutorial's first box, typed out, beside arena 1.
    GameSteps_SetGlobal("tutorialstep", 0);
    ASSERT_TRUE(Enter({"tutorial", -1, 0, 0, 0, 0, "Arena_1", "Apple", false, 379, 378}));
    h->RunFrames(240);
    Keep("tutorial_box.png");
}

}  // namespace

}  // namespace e2e_game_arena_ends
