// The high-score table in running games: scripts add and read scores, draw_highscore draws the
// rows, the table is saved at game end and the next run of the game reads it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_highscore {

namespace {

E2EOptions HighScoreGame() {
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e high scores";
    setup.roomWidth = 220;
    setup.roomHeight = 120;
    setup.probeEvents.resize(9);
    setup.probeEvents[3] = {{0, 0}};  // Step
    setup.probeEvents[8] = {{0, 1}};  // Draw
    E2EOptions o = ProbeGameOptions(StepDrawProbe_Table(), setup);
    o.realGpu = true;
    return o;
}

// The saved table's path under the save folder, and its bytes.
bool FindSaved(const std::string& folder, std::string* relative, std::string* bytes) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (e.path().filename() != "hiscore.dat") continue;
        *relative = std::filesystem::relative(e.path(), folder).string();
        std::ifstream in(e.path(), std::ios::binary);
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    return false;
}

}  // namespace

TEST(HighScoreE2E, ScoresAreRankedDrawnSavedAtGameEndAndReadByTheNextRun) {
    StepProbe_Reset();
    std::string relative, bytes;
    {
        auto h = std::make_unique<E2EHarness>(HighScoreGame());
        ASSERT_TRUE(h->Start());
        EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
            EXPECT_EQ(Call(self, "highscore_name", {Val(1)}).Text(), "<nobody>");
            Call(self, "highscore_add", {Val("ann"), Val(100)});
            Call(self, "highscore_add", {Val("bob"), Val(50)});
            Call(self, "highscore_add", {Val("cy"), Val(100)});
            Call(self, "highscore_add", {Val(""), Val(30)});
            EXPECT_EQ(Call(self, "highscore_name", {Val(2)}).Text(), "cy");
            EXPECT_EQ(Call(self, "highscore_value", {Val(3)}).Real(), 50);
        }));
        // Ten rows of text: something is drawn on the first row, nothing below the last.
        DrawProbe_Closure() = [](CInstance* self) {
            Call(self, "draw_highscore", {Val(0), Val(0), Val(200), Val(105)});
        };
        h->RunFrames(2);
        DrawProbe_Closure() = nullptr;
        uint32_t below = 0, background = 0;
        bool drawn = false;
        for (int x = 0; x < 40 && !drawn; ++x)
            for (int y = 0; y < 10 && !drawn; ++y) {
                uint32_t p = 0;
                ASSERT_TRUE(h->Pixel(x, y, &p));
                ASSERT_TRUE(h->Pixel(219, 119, &background));
                drawn = p != background;
            }
        EXPECT_TRUE(drawn) << "no name drawn on the first row";
        ASSERT_TRUE(h->Pixel(100, 112, &below));
        EXPECT_EQ(below, background);
        EXPECT_FALSE(FindSaved(h->SaveFolder(), &relative, &bytes)) << "saved before the game ended";
        h->EndPass();
        ASSERT_TRUE(FindSaved(h->SaveFolder(), &relative, &bytes));
        EXPECT_EQ(bytes.substr(0, 4), "HISC");
    }
    // A new install of the game holding that file starts with the saved table.
    auto h = std::make_unique<E2EHarness>(HighScoreGame());
    const std::filesystem::path target = std::filesystem::path(h->SaveFolder()) / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << bytes;
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        EXPECT_EQ(Call(self, "highscore_name", {Val(1)}).Text(), "ann");
        EXPECT_EQ(Call(self, "highscore_value", {Val(2)}).Real(), 100);
        EXPECT_EQ(Call(self, "highscore_name", {Val(4)}).Text(), "");
        EXPECT_EQ(Call(self, "highscore_value", {Val(4)}).Real(), 30);
        EXPECT_EQ(Call(self, "highscore_name", {Val(5)}).Text(), "<nobody>");
        Call(self, "highscore_clear");
        EXPECT_EQ(Call(self, "highscore_name", {Val(1)}).Text(), "<nobody>");
    }));
}

}  // namespace e2e_highscore
