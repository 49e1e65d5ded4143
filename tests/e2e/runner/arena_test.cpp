// The arena scene built from content/benchmark_arena with zvpack and played headless: pieces fall
// into the U, merge by tier and stay inside; the same seed gives the same game; the frame report comes
// out at the wanted count and the game ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/benchmark_arena/arena.h"
#include "game/game_functions.h"
#include "game/game_table.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/heap_bound.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_arena {

namespace {

E2EOptions ArenaOptions() {
    return ContentGame_Options(ContentGame_Folder("benchmark_arena"));
}

// The counts come from the environment; each test sets its own.
class Arena : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("PIECES", "150", 1);
        unsetenv("FRAMES");
    }
    void TearDown() override {
        unsetenv("PIECES");
        unsetenv("FRAMES");
    }
};

struct Outcome {
    double score = 0;
    double merges = 0;
    int pieces = 0;
};

Outcome Play(int frames, double* scoreHalfWay = nullptr) {
    E2EHarness h(ArenaOptions());
    EXPECT_TRUE(h.Start());
    h.RunFrames(frames / 2);
    if (scoreHalfWay) *scoreHalfWay = h.GlobalReal("merge_score");
    h.RunFrames(frames - frames / 2);
    Outcome o;
    o.score = h.GlobalReal("merge_score");
    o.merges = h.GlobalReal("merges");
    o.pieces = h.InstanceCount("obj_arena_piece");
    // Inside the U: nothing below its floor, nothing beside its walls once below their tops.
    for (CInstance* piece : h.Instances("obj_arena_piece")) {
        const double x = h.InstanceReal(piece, "x"), y = h.InstanceReal(piece, "y");
        const double r = 18 + 9 * h.InstanceReal(piece, "tier");
        EXPECT_LE(y + r, arena::kBottom + 2) << "a piece fell through the floor at " << x << "," << y;
        if (y > arena::kTop) {
            EXPECT_GE(x - r, arena::kLeft - 2) << "a piece left by the left wall at " << x << "," << y;
            EXPECT_LE(x + r, arena::kRight + 2) << "a piece left by the right wall at " << x << "," << y;
        }
    }
    return o;
}

TEST_F(Arena, PiecesMergeInsideTheWallsAndTheScoreGrows) {
    double halfWay = 0;
    const Outcome o = Play(120, &halfWay);
    EXPECT_GT(o.merges, 0);
    EXPECT_GT(o.score, halfWay);
    EXPECT_GT(halfWay, 0);
    // Merges take pieces away; drops only top the count back up to the wanted 150.
    EXPECT_GT(o.pieces, 0);
    EXPECT_LE(o.pieces, 150);
}

TEST_F(Arena, TheSameSeedPlaysTheSameGame) {
    const Outcome a = Play(120);
    const Outcome b = Play(120);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.merges, b.merges);
    EXPECT_EQ(a.pieces, b.pieces);
}

TEST_F(Arena, TheReportComesOutAtTheWantedFrameCountAndTheGameEnds) {
    setenv("PIECES", "40", 1);
    setenv("FRAMES", "30", 1);
    E2EHarness h(ArenaOptions());
    ASSERT_TRUE(h.Start());
    // Frames are unpaced, so the injected clock moves only as the test moves it: 5 ms a frame.
    for (int i = 0; i < arena::kWarmUpFrames + 40 && h.Running(); ++i) {
        h.AdvanceClock(5000);
        h.RunFrames(1);
    }
    EXPECT_TRUE(h.ConsoleHas("arena pieces=40 frames=30 mean_ms=5.000 median_ms=5.000"));
    EXPECT_FALSE(h.Running());
}

// Once the scene has settled, its frames drawn on the GL device ask the system for memory at most now
// and then: the C heap keeps what a frame frees instead of handing its top back (brk), and neither
// it nor the driver maps and unmaps blocks every frame. Counted as calls on every thread.
TEST_F(Arena, SettledFramesAskTheSystemForNoMemory) {
    E2EHarness h(ContentGame_Options(ContentGame_Folder("benchmark_arena"), true));
    ASSERT_TRUE(h.Start());
    h.RunFrames(arena::kWarmUpFrames);
    HeapBound_ExpectSettledFrames(h, 60);
}

}  // namespace

}  // namespace e2e_arena
