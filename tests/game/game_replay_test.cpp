// A whole run of the real game recorded from input alone and played back: the scripted player goes
// from the main menu through a new run at difficulty 1, several rounds with merges, the gold recap,
// the shop (a purchase, a reroll), the passive shop, a pause, lost lives and the game over to the run
// recap, while the runner records its input stream. Two playbacks with their own clocks, no input of
// their own and their own window end with the same save files and the same pictures (every 500th
// frame and the last) as the recording; a playback against another data file is refused.
//
// The pictures are the drawn frames with ZV_REPLAY_PIXELS set (the real device, slow on a software
// renderer), else what each frame shows: every visible instance with its sprite, frame and place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "platform/window/codes.h"
#include "runner/graphics/device/startup.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "tests/game/replay_driver.h"

namespace e2e_game_replay {

namespace {

constexpr int kPictureEvery = 500;
constexpr int kPadA = 0;  // SDL's first face button
constexpr uint32_t kRecordingSeed = 5;

// A player who finished the tutorial and may pick difficulties up to 1, on the low graphics preset.
const char kPlayerData[] =
    "{\"_ommetaphobia\":false,\"_unlocksItems\":[],\"_unlocksPassive\":[],\"_soundvol\":0.5,\"_musicvol\":0."
    "5,"
    "\"_language\":0,\"_unlockmedals\":[\"@ref object(TutoMedal)\"],\"_datasrecord\":{\"NbDestroy\":0.0,"
    "\"NbMalus\":0.0,\"MedalsList\":[0.0],\"GoldSpent\":0.0,\"MaxScore\":0.0,\"MaxRound\":0.0,"
    "\"MaxNbObjects\":0.0,\"NbPlayed\":0.0,\"NbCreated\":0.0},\"_datasalltime\":{\"Reroll\":0.0},"
    "\"_unlockdifficulty\":1.0,\"_fullclear\":false,\"_totalobjecteaten\":0,"
    "\"_timerecord\":{\"arena0\":0.0,\"arena1\":0.0,\"arena2\":0.0,\"arena3\":0.0,\"arena4\":0.0,"
    "\"arena5\":0.0,\"arena6\":0.0,\"arena7\":0.0},\"_timeultimaterecord\":0.0}";
const char kDeviceData[] =
    "{\"_ratio\":0.0,\"_statusfullscreen\":1.0,\"_savenumber\":0.0,\"_savecontroller\":1.0,"
    "\"_savefontsize\":1.0,\"_savevibrations\":true,\"_savecursorspeed\":1.0,\"_aa\":0.0,\"_vsync\":false,"
    "\"_fpsstatus\":false,\"_fpsnum\":60.0,\"_perf\":1.0,\"_phyperf\":180.0}";

using Files = std::map<std::string, std::string>;

// Set by the tests that compare drawn pixels whatever the environment asks.
bool g_pixelsWanted = false;

bool RealPixels() {
    return g_pixelsWanted || std::getenv("ZV_REPLAY_PIXELS") != nullptr;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under the folder, by its path inside it.
Files Tree(const std::string& folder) {
    Files files;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), folder).string()] = ReadAll(e.path());
    return files;
}

void WriteTree(const std::string& folder, const Files& files) {
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
}

double Global(const char* name) {
    return std::atof(GameSteps_GlobalText(name).c_str());
}

bool PileEmpty() {
    return GameSteps_GlobalText("deckTemporary").find_first_of("0123456789") == std::string::npos;
}

// What the frame shows: the drawn picture, or each visible instance with what it draws and where.
std::string Picture(E2EHarness& h, const std::string& folder) {
    if (RealPixels()) {
        const std::string file = folder + "/picture.png";
        if (!GR_SaveScreenshot(file.c_str())) return "no picture";
        return ReadAll(file);
    }
    std::ostringstream out;
    out << "room " << h.CurrentRoom() << "\n";
    for (CInstance* inst : h.Instances()) {
        if (h.InstanceReal(inst, "visible") == 0) continue;
        const CObject* o = Object_Get(inst->objectIndex);
        out << (o && o->name ? o->name : "?");
        for (const char* v : {"x", "y", "sprite_index", "image_index", "image_xscale", "image_yscale",
                              "image_angle", "image_alpha", "image_blend", "depth"})
            out << " " << h.InstanceReal(inst, v);
        out << "\n";
    }
    return out.str();
}

struct Session {
    Files saves;
    std::map<int, std::string> pictures;  // by frame
    int frames = 0;
    int exitCode = -1;
    double seconds = 0;
    std::vector<std::string> console;
};

class GameReplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = (std::filesystem::temp_directory_path() / ("zv-game-replay-" + std::to_string(getpid())))
                      .string();
        std::filesystem::create_directories(folder_);
        stream_ = folder_ + "/run.stream";
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static E2EOptions Options(std::vector<std::string> arguments) {
        E2EOptions options = ContentGame_RealGame(RealPixels());
        options.arguments = std::move(arguments);
        return options;
    }

    // The player's files as the game keeps them: written once through a run of the game, so that the
    // save area's layout is the game's own.
    static const Files& Profile() {
        static const Files files = [] {
            E2EHarness h(ContentGame_RealGame());
            EXPECT_TRUE(h.Start());
            EXPECT_TRUE(h.WriteSavedFile("0playerdata.save", std::string(kPlayerData, sizeof kPlayerData)));
            EXPECT_TRUE(h.WriteSavedFile("0devicedata.device", std::string(kDeviceData, sizeof kDeviceData)));
            Files profile;
            for (auto& [name, bytes] : Tree(h.SaveFolder()))
                if (name.find("0playerdata.save") != std::string::npos ||
                    name.find("0devicedata.device") != std::string::npos)
                    profile[name] = bytes;
            return profile;
        }();
        return files;
    }

    static void TakePicture(E2EHarness& h, Session& run, int frame) {
        if (frame % kPictureEvery == 0) run.pictures[frame] = Picture(h, folder_);
    }

    // Plays back the recorded stream until it runs out, on a clock of its own.
    // A hiccup, when given, is a pause of the machine's own clock after every seventh frame (a slow
    // frame, another program's turn): what the game shows must not follow it.
    static Session Playback(E2EOptions options, int64_t startMicroseconds = 7'000'000'000,
                            int64_t frameMicroseconds = 33'333, const Files& profile = Profile(),
                            int64_t hiccup = 0) {
        Session run;
        // Another clock than the recording's: what scripts read must come from the recording.
        options.startMicroseconds = startMicroseconds;
        options.frameMicroseconds = frameMicroseconds;
        E2EHarness h(std::move(options));
        WriteTree(h.SaveFolder(), profile);
        if (!h.Start()) {
            run.console = h.ConsoleLines();
            return run;
        }
        const auto start = std::chrono::steady_clock::now();
        while (h.Running() && run.frames < 20000) {
            if (h.RunFrames(1) == 0) break;
            if (!h.Running()) break;  // the frame that found the stream's end ran nothing
            TakePicture(h, run, ++run.frames);
            if (hiccup > 0 && run.frames % 7 == 0) h.AdvanceClock(hiccup);
        }
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.pictures[-1] = Picture(h, folder_);
        h.EndPass();
        run.exitCode = h.ExitCode();
        run.saves = Tree(h.SaveFolder());
        run.console = h.ConsoleLines();
        return run;
    }

    static std::string folder_, stream_;
};
std::string GameReplay::folder_, GameReplay::stream_;

std::string Tail(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(GameReplay, AWholeRunPlaysBackFromItsInputAloneAndAnotherDataFileIsRefused) {
    Session recorded;
    struct Seen {
        int rounds = 0, recaps = 0, purchases = 0, rerolls = 0, passives = 0, pauses = 0, padDrops = 0;
        double bestScore = 0, fewestLives = 1e9;
    } seen;
    {
        // The recording's game is the same each time: randomize takes this seed (the playbacks take
        // the recorded one, with no fixed seed of their own).
        GameSteps_FixedClock clock(kRecordingSeed);
        // The pad is there from the start, as a player's would be; the playbacks have none.
        GameSteps_Pad pad;
        ASSERT_TRUE(pad.Attached());
        E2EHarness h(Options({"-record", stream_}));
        WriteTree(h.SaveFolder(), Profile());
        ASSERT_TRUE(h.Start());
        ReplayDriver d(h, &pad);
        d.SetAfterFrame([&](int frame) { TakePicture(h, recorded, frame); });

        ASSERT_TRUE(d.WaitForRoom(game::Home, 3000));
        ASSERT_TRUE(d.ClickOn("B_NewGame"));
        d.Frames(5);
        for (int i = 0; i < 4 && Global("difficulty") != 1; ++i)
            ASSERT_TRUE(
                d.ClickOn(Global("difficulty") < 1 ? "B_IncreaseDifficulty" : "B_DecreaseDifficulty"));
        ASSERT_EQ(Global("difficulty"), 1);
        ASSERT_TRUE(d.ClickOn("B_Start"));
        ASSERT_TRUE(d.WaitForRoom(game::Arena, 60));

        for (int round = 0; round < 30 && Global("Lives") > 0; ++round) {
            d.Frames(3);
            if (round == 0) {
                // A pause and back to the round.
                ASSERT_TRUE(d.ClickOn("B_PauseButton"));
                ASSERT_TRUE(d.WaitForRoom(game::Pause, 30));
                ASSERT_TRUE(d.ClickOn("B_ContinueGame"));
                ASSERT_TRUE(d.WaitForRoom(game::Arena, 30));
                ++seen.pauses;
            }
            if (round == 1) {
                // One piece goes with the gamepad's button; the mouse takes over again after it.
                const std::string pile = GameSteps_GlobalText("deckTemporary");
                d.PressPad(kPadA);
                seen.padDrops += GameSteps_GlobalText("deckTemporary") != pile;
            }
            // The pile goes in at the left rim: pieces meet and merge there, and the heap grows over it.
            for (int i = 0; i < 80 && !PileEmpty() && Global("Lives") > 0; ++i) {
                d.Click(600, 300);
                d.Frames(5);
            }
            d.Frames(60);
            seen.bestScore = std::max(seen.bestScore, Global("Score"));
            seen.fewestLives = std::min(seen.fewestLives, Global("Lives"));
            if (Global("Lives") <= 0) break;
            ++seen.rounds;

            ASSERT_TRUE(d.ClickOn("B_EndRound")) << "round " << round;
            ASSERT_TRUE(d.WaitForRoom(game::RoundEnd, 30));
            ++seen.recaps;
            d.Frames(20);
            d.PressKey(VK_SPACE);  // the recap's lines at once
            d.Frames(65);          // the door takes a use a second after it shows
            d.PressKey(VK_SPACE);  // on to the shop
            ASSERT_TRUE(d.RunUntil(
                [&] { return h.CurrentRoom() == game::Shop || h.CurrentRoom() == game::PassiveShop; }, 30));
            d.Frames(60);  // the shelf comes in and the leave button wakes
            auto shelf = [&] {
                std::vector<CInstance*> on;
                for (CInstance* inst : h.Instances())
                    if (GameSteps_Descends(inst, game::CirclesBehavior) && inst->y < 500) on.push_back(inst);
                return on;
            };
            if (h.CurrentRoom() == game::PassiveShop) {
                for (CInstance* passive : shelf()) {
                    if (h.InstanceReal(passive, "objcost") > Global("Money")) continue;
                    const double before = Global("Money");
                    d.Click(static_cast<int>(passive->x), static_cast<int>(passive->y));
                    d.Frames(5);
                    seen.passives += Global("Money") < before;
                    break;
                }
                ASSERT_TRUE(d.ClickOn("B_AccessShop"));
                ASSERT_TRUE(d.WaitForRoom(game::Shop, 30));
                d.Frames(60);
            }
            if (seen.rerolls == 0 && Global("Money") >= 2) {
                const double before = Global("Money");
                ASSERT_TRUE(d.ClickOn("B_Reroll"));
                d.Frames(5);
                seen.rerolls += Global("Money") < before;
            }
            for (int k = 0; k < 3; ++k) {
                CInstance* dearest = nullptr;
                for (CInstance* piece : shelf()) {
                    const double cost = h.InstanceReal(piece, "objcost");
                    if (cost <= Global("Money") && (!dearest || cost > h.InstanceReal(dearest, "objcost")))
                        dearest = piece;
                }
                if (!dearest) break;
                const double before = Global("Money");
                d.Click(static_cast<int>(dearest->x), static_cast<int>(dearest->y));
                d.Frames(3);
                seen.purchases += Global("Money") < before;
            }
            ASSERT_TRUE(d.ClickOn("B_QuitShop"));
            ASSERT_TRUE(d.WaitForRoom(game::Arena, 30));
        }
        // The game over screen, its button, and the run's recap.
        ASSERT_LE(Global("Lives"), 0) << "the arena never overflowed";
        int x = 0, y = 0;
        ASSERT_TRUE(d.RunUntil([&] { return d.Where("B_EndGame", &x, &y); }, 400));
        d.Frames(170);
        ASSERT_TRUE(d.ClickOn("B_EndGame"));
        ASSERT_TRUE(d.WaitForRoom(game::Recap, 30));
        d.Frames(30);
        recorded.frames = d.FramesRun();
        recorded.pictures[-1] = Picture(h, folder_);
        h.EndPass();
        recorded.exitCode = h.ExitCode();
        recorded.saves = Tree(h.SaveFolder());
    }
    EXPECT_GE(seen.rounds, 3);
    EXPECT_GE(seen.recaps, 3);
    EXPECT_GT(seen.bestScore, 0) << "no merge scored";
    EXPECT_LT(seen.fewestLives, 5);
    EXPECT_GE(seen.purchases, 1);
    EXPECT_EQ(seen.rerolls, 1);
    EXPECT_GE(seen.passives, 1);
    EXPECT_EQ(seen.pauses, 1);
    EXPECT_EQ(seen.padDrops, 1);
    ASSERT_TRUE(std::filesystem::exists(stream_ + ".run"));
    EXPECT_EQ(std::filesystem::file_size(stream_) % 5146, 0u);
    EXPECT_EQ(std::filesystem::file_size(stream_) / 5146, static_cast<uintmax_t>(recorded.frames));

    std::vector<Session> played;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("playback " + std::to_string(i + 1));
        played.push_back(Playback(Options({"-playback", stream_})));
        const Session& run = played.back();
        std::printf(
            "[ replay   ] playback %d: %d frames in %.2f s: %.0f frames per second, %.1f times real time\n",
            i + 1, run.frames, run.seconds, run.frames / run.seconds, run.frames / run.seconds / 60);
        EXPECT_EQ(run.exitCode, 0) << Tail(run.console);
        EXPECT_TRUE(Has(run.console, "Playback finished: the recording's " + std::to_string(recorded.frames) +
                                         " frames were played back"))
            << Tail(run.console);
        EXPECT_EQ(run.frames, recorded.frames);
        ASSERT_EQ(run.saves.size(), recorded.saves.size());
        for (const auto& [name, bytes] : recorded.saves) EXPECT_EQ(run.saves.at(name), bytes) << name;
        EXPECT_EQ(run.pictures.size(), recorded.pictures.size());
        for (const auto& [frame, picture] : recorded.pictures)
            EXPECT_EQ(run.pictures.count(frame) ? run.pictures.at(frame) : "none", picture)
                << "frame " << frame;
    }

    // The same recording against a data file that is not the one it was made with.
    E2EOptions changed = Options({"-playback", stream_});
    ContentCommand_HoldDataFile(&changed);
    const std::string key = "spr_DeathLine";
    auto at = std::search(changed.dataFile.begin(), changed.dataFile.end(), key.begin(), key.end());
    ASSERT_NE(at, changed.dataFile.end());
    at[key.size() - 1] = 'x';  // one letter of a sprite's name
    const Session refused = Playback(changed);
    EXPECT_TRUE(
        Has(refused.console, "Playback refused: " + stream_ + ".run was recorded with another data file"))
        << Tail(refused.console);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_LE(refused.frames, 1);
}

// Two playbacks of one recording draw the same pixels though their own clocks differ (another start,
// another pace, slow frames): the screen filters of the arena (the wall's glow, the noise, the
// ripples) animate by the recorded clock.
TEST_F(GameReplay, TwoPlaybacksDrawTheSamePixelsWhateverTheirOwnClocks) {
    const std::string stream = folder_ + "/pixels.stream";
    g_pixelsWanted = true;
    struct Reset {
        ~Reset() { g_pixelsWanted = false; }
    } reset;
    auto options = [&](std::vector<std::string> arguments) {
        E2EOptions o = ContentGame_RealGame(true);
        o.arguments = std::move(arguments);
        return o;
    };
    // The high graphics preset, which lays the arena's filters on.
    Files profile = Profile();
    for (auto& [name, bytes] : profile)
        if (name.find("0devicedata.device") != std::string::npos) {
            const size_t at = bytes.find("\"_perf\":1.0");
            ASSERT_NE(at, std::string::npos) << bytes;
            bytes.replace(at, 11, "\"_perf\":3.0");
        }
    int frames = 0;
    {
        GameSteps_FixedClock clock(kRecordingSeed);
        E2EHarness h(options({"-record", stream}));
        WriteTree(h.SaveFolder(), profile);
        ASSERT_TRUE(h.Start());
        ReplayDriver d(h);
        ASSERT_TRUE(d.WaitForRoom(game::Home, 3000));
        ASSERT_TRUE(d.ClickOn("B_NewGame"));
        d.Frames(5);
        ASSERT_TRUE(d.ClickOn("B_Start"));
        ASSERT_TRUE(d.WaitForRoom(game::Arena, 60));
        for (int i = 0; i < 3; ++i) {
            d.Click(600, 300);
            d.Frames(25);
        }
        d.Frames(10);
        frames = d.FramesRun();
        h.EndPass();
    }
    // The arena's last frame, on two clocks that share neither start nor pace.
    const std::string pictures[2] = {
        [&] {
            const Session run = Playback(options({"-playback", stream}), 7'000'000'000, 33'333, profile);
            EXPECT_EQ(run.frames, frames) << Tail(run.console);
            return run.pictures.at(-1);
        }(),
        [&] {
            const Session run = Playback(options({"-playback", stream}), 123'456'789, 9'001, profile, 45'000);
            EXPECT_EQ(run.frames, frames) << Tail(run.console);
            return run.pictures.at(-1);
        }()};
    ASSERT_GT(pictures[0].size(), 1000u) << pictures[0];
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the two playbacks drew different pictures";
}

// A player's recording goes to another machine: the runner itself plays it back there, with no
// display, in its off-screen window, and ends when the recording does.
TEST_F(GameReplay, TheRunnerPlaysARecordingBackWithoutADisplayAndEndsWithIt) {
    const std::string dir = folder_ + "/runner";
    std::filesystem::create_directories(dir + "/home");
    const std::string stream = dir + "/player.stream";
    E2EOptions options = ContentGame_RealGame();
    ContentCommand_HoldDataFile(&options);
    {
        GameSteps_Pad pad;
        ASSERT_TRUE(pad.Attached());
        E2EHarness h([&] {
            E2EOptions o = options;
            o.arguments = {"-record", stream};
            return o;
        }());
        ASSERT_TRUE(h.Start());
        ReplayDriver d(h, &pad);
        // The pointer stays still, yet where a window pixel falls in the room depends on the
        // display's size, and this machine's off-screen display is not the harness's: the game
        // may take the pointer for the mouse while its window settles. The player holds the pad,
        // whose cursor is the pointer from the loading screen on: the press comes while that screen
        // still shows (it lasts about 30 frames).
        d.Frames(12);
        d.PressPad(kPadA);
        d.Frames(121 - d.FramesRun());
        ASSERT_EQ(d.FramesRun(), 121);
    }
    std::ofstream(dir + "/data.win", std::ios::binary)
        .write(reinterpret_cast<const char*>(options.dataFile.data()),
               static_cast<std::streamsize>(options.dataFile.size()));
    for (const auto& [name, bytes] : options.files)
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    const std::string command =
        "cd '" + dir +
        "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
        // Absolute: a relative base directory is ignored, and the machine's own saves would be read.
        "XDG_DATA_HOME='" +
        dir + "/home' XDG_CONFIG_HOME='" + dir + "/home' XDG_CACHE_HOME='" + dir +
        "/home' "
        // The whole process ends by unloading the software GL driver, which neither checker follows;
        // the runner's own paths are checked in this process.
        "ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0 '" +
        E2E_RunnerCommand() + "' -game data.win -playback player.stream > run.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string said = ReadAll(dir + "/run.log");
    EXPECT_NE(said.find("No display found: playing back off-screen"), std::string::npos) << said;
    EXPECT_NE(said.find("Playback finished: the recording's 121 frames were played back"), std::string::npos)
        << said.substr(said.size() > 3000 ? said.size() - 3000 : 0);
}

}  // namespace

}  // namespace e2e_game_replay
