// The runner as a whole: start-up to the first room, headless runs, restarts with -exit, the
// command-line switch table, flattened names and the splash.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "runner/core/value/value.h"
#include "runner/graphics/image/image.h"
#include "runner/app/command_line.h"
#include "runner/app/crash.h"
#include "runner/app/entry.h"
#include "runner/app/flatten.h"
#include "runner/app/startup.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/world/path/path.h"
#include "runner/world/run/run.h"
#include "runner/shell/frame/frame_driver.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tests/shell/dialog_replies.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_startup {

namespace {

int g_creates = 0;
int g_steps = 0;
int g_clicks = 0;
int g_spaces = 0;

void CountCreate(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_creates;
}
void CountStep(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_steps;
}
void EndGame(CInstance*, CInstance*, CCode*, RValue*) {
    Game_End();
}
void CountClick(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_clicks;
}
void CountSpace(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_spaces;
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_a_Create_0", AsCompiled(&CountCreate)},
    {"zvl_Object_obj_a_Step_0", AsCompiled(&CountStep)},
    {"zvl_Object_obj_end_Step_0", AsCompiled(&EndGame)},
    {"zvl_Object_obj_a_Mouse_53", AsCompiled(&CountClick)},
    {"zvl_Object_obj_a_KeyPress_32", AsCompiled(&CountSpace)},
};
const CompiledFunctionTable kTable{kDefs, 5};

// Two rooms: the first holds two obj_a, the second one obj_end (which ends the game on its first
// step when it is placed).
// A game built for debugging (release flag clear) sets up the profiler.
std::vector<uint8_t> SmallGame(bool endInFirstRoom = false, bool debugBuild = false) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e startup";
    if (debugBuild) g.releaseFlag = 0;
    g.roomOrder = {0, 1};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo a;
    a.name = "obj_a";
    a.events.resize(10);
    a.events[0] = {{0, 0}};   // Create
    a.events[3] = {{0, 1}};   // Step
    a.events[6] = {{53, 3}};  // global left button pressed
    a.events[9] = {{32, 4}};  // space pressed
    ObjectInfo end;
    end.name = "obj_end";
    end.events.resize(4);
    end.events[3] = {{0, 2}};
    Zvpack_WriteOBJT(w, 17, {a, end});
    RoomInfo first;
    first.name = "rm_first";
    LayerInfo layer;
    layer.name = "Instances";
    layer.id = 1;
    first.instances = {{10, 20, 0, 100001}, {30, 40, 0, 100002}};
    layer.instanceIds = {100001, 100002};
    if (endInFirstRoom) {
        first.instances.push_back({0, 0, 1, 100003});
        layer.instanceIds.push_back(100003);
    }
    first.layers = {layer};
    RoomInfo second;
    second.name = "rm_second";
    Zvpack_WriteROOM(w, {first, second});
    return w.Build();
}

E2EOptions Options(std::vector<std::string> arguments = {}, bool endInFirstRoom = false) {
    E2EOptions o;
    o.dataFile = SmallGame(endInFirstRoom);
    o.functions = &kTable;
    o.arguments = std::move(arguments);
    return o;
}

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        g_creates = 0;
        g_steps = 0;
        g_clicks = 0;
        g_spaces = 0;
    }
};

TEST_F(Startup, ReachesTheFirstRoomAndRunsFrames) {
    E2EHarness h(Options());
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(h.ConsoleHas("Entering main loop."));
    EXPECT_EQ(h.CurrentRoom(), 0);
    EXPECT_EQ(h.InstanceCount("obj_a"), 2);
    EXPECT_EQ(g_creates, 2);
    CInstance* first = h.FirstInstance("obj_a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(h.InstanceReal(first, "x"), 10.0);
    const int64_t before = h.NowMicroseconds();
    // The first frame is shown as soon as it is drawn; the next one keeps the game's speed.
    EXPECT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_FrameDriver.lastWait, 0);
    EXPECT_EQ(h.RunFrames(2), 2);
    EXPECT_GT(g_FrameDriver.lastWait, 0);
    EXPECT_EQ(g_steps, 6);
    EXPECT_TRUE(h.Running());
    // Frames are paced by the injected clock, never the wall clock.
    EXPECT_GT(h.NowMicroseconds(), before);
    // The start-up steps are traced in order on the verbose console.
    const std::vector<std::string>& lines = h.ConsoleLines();
    auto at = [&](const char* text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("Create Error Form"), at("Get Resolution"));
    EXPECT_LT(at("Get Resolution"), at("Create Window"));
    EXPECT_LT(at("Create Window"), at("Init Graphics"));
    EXPECT_LT(at("Init Graphics"), at("Run_Start"));
    EXPECT_GE(at("Create Error Form"), 0);
}

TEST_F(Startup, ScriptedKeysAndClicksBecomeEvents) {
    E2EHarness h(Options());
    ASSERT_TRUE(h.Start());
    h.Click(20, 30);
    h.RunFrames(1);
    EXPECT_EQ(g_clicks, 2);  // both obj_a instances
    h.PressKey(' ');
    h.RunFrames(1);
    EXPECT_EQ(g_spaces, 2);
    h.RunFrames(3);
    EXPECT_EQ(g_clicks, 2);
    EXPECT_EQ(g_spaces, 2);
}

TEST_F(Startup, HeadlessRunsTheFirstRoomsStartWithoutAFrameLoopAndEnds) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "zv_e2e_headless";
    std::filesystem::create_directories(dir);
    const std::string game = (dir / "game.win").string();
    {
        const std::vector<uint8_t> bytes = SmallGame(false, true);
        std::ofstream out(game, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream(dir / "splash.png") << "never read";
    Splash_SetFolder(dir.string());
    const int splashFrames = Splash_FramesDrawn();
    g_CommandLine = CommandLineSettings{};
    // The run's end writes the profile a headless run asked for, though its game never ends.
    const std::string profile = (dir / "profile.txt").string();
    const char* argv[] = {"zorvant", "-game", game.c_str(), "-headless", "-profiledump", profile.c_str(), "0"};
    EXPECT_EQ(Runner_Main(7, argv, kTable), 0);
    Crash_Uninstall();
    Splash_SetFolder("");
    EXPECT_EQ(g_creates, 2);
    EXPECT_EQ(g_steps, 0);
    EXPECT_EQ(Splash_FramesDrawn(), splashFrames);
    std::ifstream report(profile);
    const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Frame Count:"), std::string::npos) << text;
    g_CommandLine = CommandLineSettings{};
    std::filesystem::remove_all(dir);
}

TEST_F(Startup, AGameEndedWithExitRestartsOnTheNamedGame) {
    // The returning game is the same small game in another file.
    const std::string other = ::testing::TempDir() + "zv_e2e_return.win";
    {
        const std::vector<uint8_t> bytes = SmallGame();
        std::ofstream out(other, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    E2EHarness h(Options({"-exit", other}, true));
    ASSERT_TRUE(h.Start());
    h.RunFrames(5);
    EXPECT_FALSE(h.Running());
    EXPECT_TRUE(h.EndPass());
    EXPECT_EQ(g_CommandLineText, "-game \"" + other + "\"");
    EXPECT_TRUE(g_CommandLine.exitGame.empty());
    EXPECT_EQ(h.CurrentRoom(), 0);
    EXPECT_EQ(h.InstanceCount("obj_a"), 2);
    EXPECT_TRUE(h.Running());
    EXPECT_EQ(h.RunFrames(2), 2);
    // The second game ends without another restart.
    EXPECT_FALSE(h.EndPass());
    std::filesystem::remove(other);
}

// The end of a pass releases the tables the game added to, so the next pass starts clean.
TEST_F(Startup, TheEndOfAPassReleasesTheTablesTheGameAddedTo) {
    E2EHarness h(Options());
    ASSERT_TRUE(h.Start());
    CInstance* first = h.FirstInstance("obj_a");
    for (const char* add : {"timeline_add", "path_add"}) {
        RValue result;
        ASSERT_TRUE(h.RunScript(add, first, {}, &result)) << add;
    }
    EXPECT_EQ(TimeLine_GetCount(), 1);
    EXPECT_EQ(Path_GetCount(), 1);
    EXPECT_FALSE(h.EndPass());
    EXPECT_EQ(TimeLine_GetCount(), 0);
    EXPECT_EQ(Path_GetCount(), 0);
}

// A request to end the process (SIGTERM) ends the game at its next frame, even one that would restart
// on another game, and nothing follows.
TEST_F(Startup, ARequestToEndEndsTheGameAtItsNextFrame) {
    E2EHarness h(Options({"-exit", "another.win"}));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(h.RunFrames(2), 2);
    const int stepsBefore = g_steps;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_FALSE(h.Running());
    EXPECT_LE(h.RunFrames(3), 1);
    EXPECT_EQ(g_steps, stepsBefore);
    EXPECT_FALSE(h.EndPass());
    EXPECT_EQ(h.ExitCode(), 0);
}

// -oldexec runs no code: the room starts and frames run, but no Create or Step handler does; the next
// run without it executes its code again.
TEST_F(Startup, OldExecRunsNoCodeObjects) {
    {
        E2EHarness h(Options({"-oldexec"}));
        ASSERT_TRUE(h.Start());
        EXPECT_EQ(h.InstanceCount("obj_a"), 2);
        EXPECT_EQ(h.RunFrames(3), 3);
        EXPECT_EQ(g_creates, 0);
        EXPECT_EQ(g_steps, 0);
    }
    E2EHarness h(Options());
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_creates, 2);
    EXPECT_GT(g_steps, 0);
}

// A start that names no game asks the player for one with the open-file dialog; cancelled, the start
// ends as for a missing game.
TEST_F(Startup, WithoutAGameThePlayerPicksOne) {
    DialogScript script;
    {
        E2EOptions o = Options();
        o.withoutGameSwitch = true;
        o.dialogDriver = Dialog_ScriptedDriver(&script);
        E2EHarness h(std::move(o));
        script.replies = {DialogReply_Ok(h.GameFolder() + "/chosen.win")};
        ASSERT_TRUE(h.Start());
        EXPECT_EQ(h.InstanceCount("obj_a"), 2);
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].kind, DIALOG_OPEN_FILE);
    }
    {
        E2EOptions o = Options();
        o.withoutGameSwitch = true;
        o.dialogDriver = Dialog_ScriptedDriver(&script);
        E2EHarness h(std::move(o));
        EXPECT_FALSE(h.Start());
        EXPECT_EQ(script.asked.size(), 2u);
    }
}

TEST_F(Startup, AMissingGameFileEndsTheStartWithItsMessage) {
    E2EOptions o = Options();
    o.dataFile.clear();
    E2EHarness h(std::move(o));
    EXPECT_FALSE(h.Start());
    EXPECT_FALSE(h.Running());
}

// A switch whose value cannot be used says what it leaves out, and the game runs without it.
TEST_F(Startup, SwitchesWithoutAUsableValueSayWhatTheyLeaveOut) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zv-switches-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "a folder");
    // The game runs from a file of this folder, so that a switch can name it.
    const std::vector<uint8_t> data = SmallGame();
    const std::string game = (folder / "game.win").string(), missing = (folder / "missing/out.txt").string(),
                      inFolder = (folder / "a folder").string();
    std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"-debuggerport", "99999"},
         "-debuggerport 99999 is no port from 0 to 65535: the debugger link stays off"},
        {{"-debuggerport"},
         "-debuggerport (nothing) is no port from 0 to 65535: the debugger link stays off"},
        {{"-debuggerping", "x"}, "-debuggerping x is no port from 1 to 65535: no ping is sent"},
        {{"-output", missing},
         "-output " + missing +
             " cannot be written: No such file or directory: the console's lines are not "
             "written to it"},
        {{"-debugoutput", inFolder},
         "-debugoutput " + inFolder + " is a folder, not a file: the console's lines are not written to it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        E2EOptions o = Options(c.arguments);
        o.dataFile.clear();
        o.dataFileFrom = game;
        {
            E2EHarness h(std::move(o));
            ASSERT_TRUE(h.Start());
            EXPECT_TRUE(h.ConsoleHas(c.line)) << h.ConsoleText();
            EXPECT_EQ(h.RunFrames(2), 2);
            EXPECT_TRUE(h.Running());
        }
        EXPECT_EQ(std::filesystem::file_size(game), data.size());
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
    // A console file that is one the run reads refuses the start: the data file, by another name.
    for (const char* option : {"-output", "-debugoutput"}) {
        E2EOptions o = Options({option, game});
        o.dataFile.clear();
        o.dataFileFrom = game;
        {
            E2EHarness h(std::move(o));
            EXPECT_FALSE(h.Start());
            EXPECT_EQ(h.ExitCode(), 1);
            EXPECT_TRUE(h.ConsoleHas("Console output refused: " + std::string(option) + " " + game +
                                     " is the game's data file"))
                << h.ConsoleText();
        }
        EXPECT_EQ(std::filesystem::file_size(game), data.size());
    }
    std::filesystem::remove_all(folder);
}

// ---- splash ---------------------------------------------------------------------------------

TEST_F(Startup, AMissingSplashIsSkippedAndAPresentOneShowsFiveFramesWithFourWaits) {
    {
        E2EHarness h(Options());
        ASSERT_TRUE(h.Start());
        EXPECT_EQ(Splash_FramesDrawn(), 0);
    }
    // A small red picture.
    const std::string png = ::testing::TempDir() + "zv_e2e_splash.png";
    std::vector<uint8_t> pixels(8 * 4 * 4, 0xFF);
    ASSERT_TRUE(Image_WritePNGFile(png.c_str(), pixels.data(), 8, 4));
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(png);
    E2EOptions o = Options();
    o.files["splash.png"] = bytes;
    E2EHarness h(std::move(o));
    const int before = Splash_FramesDrawn();
    // The harness's splash wait moves the injected clock; only the first splash frame of the
    // process is drawn without one.
    const int64_t start = h.NowMicroseconds();
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(Splash_FramesDrawn() - before, 5);
    const int waits = before == 0 ? 4 : 5;
    // Besides the waits only the presents' own pacing moved the clock (less than a frame each).
    const int64_t spent = h.NowMicroseconds() - start;
    EXPECT_GE(spent, int64_t{waits} * 500000);
    EXPECT_LT(spent, int64_t{waits} * 500000 + 5 * 16667);
}

// ---- command line ---------------------------------------------------------------------------

TEST(CommandLine, TokensHonourQuotesAndBlanksAndFillTheParameterList) {
    g_GameFileName.clear();
    CommandLine_Parse("zorvant  -game \"/a b/c.win\"\t-noaudio x\"y z\"");
    EXPECT_EQ(g_CommandLine.gameFile, "/a b/c.win");
    EXPECT_FALSE(g_CommandLine.audio);
    ASSERT_EQ(CommandLine_ParameterCount(), 5);
    EXPECT_STREQ(CommandLine_Parameter(0), "zorvant");
    EXPECT_STREQ(CommandLine_Parameter(2), "/a b/c.win");
    EXPECT_STREQ(CommandLine_Parameter(4), "xy z");
    EXPECT_EQ(CommandLine_Parameter(5), nullptr);

    // A parse resets the switches it owns.
    CommandLine_Parse("zorvant");
    EXPECT_TRUE(g_CommandLine.audio);

    // Long tokens are cut, and only a hundred are listed.
    std::string many = "zorvant " + std::string(5000, 'a');
    for (int i = 0; i < 150; ++i) many += " t";
    CommandLine_Parse(many.c_str());
    EXPECT_EQ(CommandLine_ParameterCount(), 100);
    EXPECT_EQ(std::string(CommandLine_Parameter(1)).size(), 4095u);
    g_CommandLine = CommandLineSettings{};
}

struct SwitchCase {
    const char* line;
    bool (*check)();
};

TEST(CommandLine, EverySwitchOfTheTableHasItsEffect) {
    const SwitchCase cases[] = {
        {"-trace", [] { return g_CommandLine.trace; }},
        {"-vmtrace", [] { return g_CommandLine.vmTrace; }},
        {"-ext", [] { return !g_CommandLine.extensionCalls; }},
        {"-noerrors", [] { return g_CommandLine.noErrors; }},
        {"-oldexec", [] { return !g_CommandLine.executeCode; }},
        {"-noaudio", [] { return !g_CommandLine.audio; }},
        {"-inawindow", [] { return g_CommandLine.inAWindow; }},
        {"-minidump", [] { return g_CommandLine.crashHandling && !g_CommandLine.fullDumps; }},
        {"-fullminidump", [] { return g_CommandLine.crashHandling && g_CommandLine.fullDumps; }},
        {"-outputdebugstring", [] { return g_CommandLine.outputDebugString; }},
        {"-minidumpdir /d", [] { return g_CommandLine.minidumpDir == "/d"; }},
        {"-game g.win", [] { return g_CommandLine.gameFile == "g.win" && g_GameFileName == "g.win"; }},
        {"-exit e.win", [] { return g_CommandLine.exitGame == "e.win"; }},
        {"-dir x -kkdebugpath y -software -intel -vanillaGFX -compresstextures -runTest -nosteamrestart",
         [] { return CommandLine_ParameterCount() == 11; }},
        {"-record r.bin", [] { return g_CommandLine.recording && g_CommandLine.recordFile == "r.bin"; }},
        {"-playback p.bin", [] { return g_CommandLine.playback && g_CommandLine.playbackFile == "p.bin"; }},
        {"-steam", [] { return g_CommandLine.steam; }},
        {"-audiodebug", [] { return g_CommandLine.audioDebugFlags == kAudioDebugFlagsAudioDebug; }},
        {"-networkdebug", [] { return g_CommandLine.networkDebug; }},
        {"-output o.txt", [] { return g_CommandLine.outputFile == "o.txt"; }},
        {"-debugoutput d.txt", [] { return g_CommandLine.debugOutputFile == "d.txt"; }},
        {"-headless", [] { return g_CommandLine.headless && g_CommandLine.crashHandling; }},
        {"-profiledump p.csv 25",
         [] { return g_CommandLine.profileDumpFile == "p.csv" && g_CommandLine.profileDumpCount == 25; }},
        {"-sleepmargin 4", [] { return g_CommandLine.sleepMargin == 4; }},
        {"-multivb", [] { return g_CommandLine.multiVB && !g_CommandLine.noVB; }},
        {"-novb", [] { return g_CommandLine.noVB && !g_CommandLine.multiVB; }},
        {"-manualvsync", [] { return g_CommandLine.manualVSync; }},
        {"-nodirectinput", [] { return g_CommandLine.noDirectInput; }},
        {"-wallpaper", [] { return g_CommandLine.wallpaper; }},
        {"-monitor span", [] { return g_CommandLine.monitor == kMonitorSpan; }},
        {"-monitor main", [] { return g_CommandLine.monitor == kMonitorMain; }},
        {"-monitor 2", [] { return g_CommandLine.monitor == 2; }},
        {"-debug",
         [] {
             return g_CommandLine.debugMode && g_CommandLine.audioDebugFlags == kAudioDebugFlagsDebugMode;
         }},
        {"-unknown", [] { return CommandLine_ParameterCount() == 2; }},
    };
    for (const SwitchCase& c : cases) {
        g_CommandLine = CommandLineSettings{};
        g_GameFileName.clear();
        CommandLine_Parse((std::string("zorvant ") + c.line).c_str());
        EXPECT_TRUE(c.check()) << c.line;
    }
    g_CommandLine = CommandLineSettings{};
    g_GameFileName.clear();
}

TEST(CommandLine, DebugAfterGameOrBesideADefaultGameHasNoEffect) {
    g_CommandLine = CommandLineSettings{};
    g_GameFileName.clear();
    CommandLine_Parse("zorvant -game g.win -debug");
    EXPECT_FALSE(g_CommandLine.debugMode);
    g_GameFileName = "/program/data.win";  // found beside the executable
    CommandLine_Parse("zorvant -debug");
    EXPECT_FALSE(g_CommandLine.debugMode);
    g_GameFileName.clear();
    CommandLine_Parse("zorvant -debug -game g.win");
    EXPECT_TRUE(g_CommandLine.debugMode);
    g_CommandLine = CommandLineSettings{};
    g_GameFileName.clear();
}

TEST(CommandLine, RestartBuildsTheNextCommandLine) {
    g_CommandLine = CommandLineSettings{};
    g_RestartRequested = false;
    CommandLine_BuildRestart();
    EXPECT_FALSE(g_RestartRequested);

    g_CommandLine.exitGame = "/games/menu.win";
    CommandLine_BuildRestart();
    EXPECT_TRUE(g_RestartRequested);
    EXPECT_EQ(g_CommandLineText, "-game \"/games/menu.win\"");
    EXPECT_TRUE(g_CommandLine.exitGame.empty());

    // A game change wins over -exit, and carries its own way back.
    g_RestartRequested = false;
    g_CommandLine.exitGame = "/games/menu.win";
    CommandLine_RequestGameChange("/games/level.win", "/games/hub.win");
    CommandLine_BuildRestart();
    EXPECT_EQ(g_CommandLineText, "-game \"/games/level.win\" -exit \"/games/hub.win\"");
    EXPECT_FALSE(CommandLine_GameChangePending());
    CommandLine_RequestGameChange("/games/level.win", nullptr);
    CommandLine_BuildRestart();
    EXPECT_EQ(g_CommandLineText, "-game \"/games/level.win\"");
    g_CommandLine = CommandLineSettings{};
    g_RestartRequested = false;
}

TEST(CommandLine, ArgumentsAreJoinedSoTheTokenizerReadsThemBack) {
    const char* argv[] = {"/bin/zorvant", "-game", "/my games/a.win", ""};
    const std::string line = CommandLine_Join(4, argv);
    EXPECT_EQ(line, "/bin/zorvant -game \"/my games/a.win\" \"\"");
    g_GameFileName.clear();
    CommandLine_Parse(line.c_str());
    EXPECT_EQ(g_CommandLine.gameFile, "/my games/a.win");
    g_CommandLine = CommandLineSettings{};
    g_GameFileName.clear();
    // Quotes and the backslashes before them come back as they were given.
    for (const char* name : {"sh\"ot.png", "\"", "a\\\"b", "my dir\\", "c:\\x\\y", "\"a b\""}) {
        const char* args[] = {"/bin/zorvant", "-screenshot", name};
        CommandLine_Parse(CommandLine_Join(3, args).c_str());
        EXPECT_EQ(g_CommandLine.screenshotFile, name) << CommandLine_Join(3, args);
        g_CommandLine = CommandLineSettings{};
    }
}

// ---- flattened names ------------------------------------------------------------------------

TEST(FlattenedNames, FilesMoveIntoTheFoldersTheirNamesStandFor) {
    EXPECT_EQ(Flatten_RestoredName("a@b.txt"), "a/b.txt");
    EXPECT_EQ(Flatten_RestoredName("a@b@c.txt"), "a/b/c.txt");
    EXPECT_EQ(Flatten_RestoredName("plain.txt"), "");
    for (const char* bad : {"..@x.txt", "a@..@x", "@x", "a@", "a@@b", ".@x"})
        EXPECT_EQ(Flatten_RestoredName(bad), "") << bad;

    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "zv_flatten";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto put = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    put("a@b.txt", "one");
    put("x@y@z.txt", "two");
    put("..@escape.txt", "three");
    put("keep.txt", "four");
    std::filesystem::create_directories(dir / "t");
    put("t@exists.txt", "new");
    std::ofstream(dir / "t" / "exists.txt") << "old";
    EXPECT_EQ(Flatten_RepairFolder(dir.string()), 2);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(dir / "a" / "b.txt"), "one");
    EXPECT_EQ(read(dir / "x" / "y" / "z.txt"), "two");
    EXPECT_TRUE(std::filesystem::exists(dir / "..@escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escape.txt"));
    // An existing file is never replaced.
    EXPECT_EQ(read(dir / "t" / "exists.txt"), "old");
    EXPECT_TRUE(std::filesystem::exists(dir / "t@exists.txt"));
    std::filesystem::remove_all(dir);
}

}  // namespace

}  // namespace e2e_startup
