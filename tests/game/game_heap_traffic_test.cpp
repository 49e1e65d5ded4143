// The game's arena asks the system for no memory frame after frame: a round with pieces dropped by
// the mouse, counted as calls on every thread once the pieces have settled (on the recording device:
// the arena scene's test counts the GL driver's part).
#include <gtest/gtest.h>

#include "content_ids/game.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/heap_bound.h"
#include "tests/game/game_steps.h"

namespace e2e_game_heap_traffic {

namespace {

class GameHeapTraffic : public GameTest {};

TEST_F(GameHeapTraffic, TheArenasFramesAskTheSystemForNoMemory) {
    zv::Value datas;
    ASSERT_NO_FATAL_FAILURE(StartNewRun(datas));
    // Twenty cherries in the draw pile, dropped across the arena one click each.
    GameSteps_SetGlobalArray("deckTemporary", std::vector<double>(20, game::Cherry));
    h->RunFrames(60);
    for (int drop = 0; drop < 20; ++drop) {
        h->MouseMove(700 + (drop * 53) % 520, 60);
        h->MouseButton(1, true);
        h->RunFrames(1);
        h->MouseButton(1, false);
        h->RunFrames(8);
    }
    h->RunFrames(120);
    int pieces = 0;
    for (CInstance* instance : h->Instances()) pieces += GameSteps_Descends(instance, game::Fruits);
    ASSERT_GE(pieces, 5) << Console();
    HeapBound_ExpectSettledFrames(*h, 60);
}

}  // namespace

}  // namespace e2e_game_heap_traffic
