// The running game's frame loop and shell services: frame pacing, the job manager's workers and
// asynchronous results, mouse events under the cursor, the error form through the platform's
// dialogs, and the options that take effect at start-up.
#include <gtest/gtest.h>

#include "runner/debug/debug_link.h"

#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/window/codes.h"
#include "platform/window/window.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/error/debug_output.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/exception/try_scope.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/object/object_model.h"
#include "runner/core/script/script.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/window_views.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/http/http_builtins.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/datafile/texture_chunk.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/error/error_form.h"
#include "runner/shell/files/game_change.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/json/json_text.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/support/csv.h"
#include "runner/shell/window/main_window.h"
#include "runner/sequences/sequence.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/mpgrid/mp_grid.h"
#include "runner/world/room.h"
#include "runner/net/rollback/sync.h"
#include "runner/world/run/run.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/chunks.h"
#include "runner/graphics/font/font.h"
#include "runner/library/highscore/highscore.h"
#include "runner/world/path/path.h"

namespace e2e_shellrun {

namespace {

constexpr int kEventOther = 7;
constexpr int kEventMouse = 6;

// What the probe's handlers saw.
struct Seen {
    int steps = 0;
    int mouse[64] = {};  // Mouse events by subtype
    std::vector<double> asyncLoads;
    double asyncLoadInStep = 0;
    std::thread::id jobThread;
    std::promise<void>* jobDone = nullptr;
    bool raiseError = false;
};
Seen g_seen;

double ReadAsyncLoad(CInstance* self) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    if (!BuiltinVar_Read(self, BuiltinVar_FindIndex("async_load"), ARRAY_INDEX_NONE, &v)) return std::nan("");
    // A ds_map handle while an event runs: its index.
    if (RValue_Kind(&v) == VALUE_REF) return static_cast<int32_t>(v.bits & 0xFFFFFFFFu);
    return RValue_Kind(&v) == VALUE_REAL ? v.real : std::nan("");
}

// The result a save-load job posts: the map index stands for the map the data structures will make.
constexpr int32_t kPostedMap = 5;

void RunJob(void*) {
    g_seen.jobThread = std::this_thread::get_id();
    Async_QueueEvent(kPostedMap, ASYNC_SAVE_LOAD);
    g_seen.jobDone->set_value();
}

void ProbeCreate(CInstance*, CInstance*, CCode*, RValue*) {
    if (g_seen.jobDone) g_JobManager->SubmitJob(RunJob, nullptr, -1, nullptr, 0, false);
}

void ProbeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    g_seen.asyncLoadInStep = ReadAsyncLoad(self);
    if (g_seen.raiseError) {
        g_seen.raiseError = false;
        Error_ShowOrThrow("shell probe failed", true, true);
    }
}

void ProbeSaveLoad(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.asyncLoads.push_back(ReadAsyncLoad(self));
}

template <int Subtype>
void ProbeMouse(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_seen.mouse[Subtype];
}

// Mouse subtypes the probe has: held, no button, pressed, released under the cursor; enter, leave;
// pressed anywhere.
constexpr int kMouseSubtypes[] = {0, 3, 4, 7, 10, 11, 53};

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Create_0", AsCompiled(&ProbeCreate)},
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
    {"zvl_Object_obj_probe_Other_72", AsCompiled(&ProbeSaveLoad)},
    {"zvl_Object_obj_probe_Mouse_0", AsCompiled(&ProbeMouse<0>)},
    {"zvl_Object_obj_probe_Mouse_3", AsCompiled(&ProbeMouse<3>)},
    {"zvl_Object_obj_probe_Mouse_4", AsCompiled(&ProbeMouse<4>)},
    {"zvl_Object_obj_probe_Mouse_7", AsCompiled(&ProbeMouse<7>)},
    {"zvl_Object_obj_probe_Mouse_10", AsCompiled(&ProbeMouse<10>)},
    {"zvl_Object_obj_probe_Mouse_11", AsCompiled(&ProbeMouse<11>)},
    {"zvl_Object_obj_probe_Mouse_53", AsCompiled(&ProbeMouse<53>)},
};
const CompiledFunctionTable kTable{kDefs, sizeof kDefs / sizeof kDefs[0]};

struct GameSetup {
    float speed = 60.0f;
    OptionsInfo options;
    std::map<std::string, std::string> files;
    std::vector<std::string> arguments;
    bool realGpu = false;
    bool showRoomColour = true;
};

// A 160 x 120 room holding one probe at (40, 40) whose object has every handler above.
E2EOptions ProbeGame(const GameSetup& setup) {
    ProbeGameSetup game;
    game.displayName = "e2e shell";
    game.gameSpeed = setup.speed;
    game.options = setup.options;
    game.showRoomColour = setup.showRoomColour;
    game.probeX = game.probeY = 40;
    // Sprite 0: a solid 32 x 32 square with its origin at the top-left corner.
    static const std::vector<uint8_t> kSquare(32 * 32 * 4, 0xFF);
    TexturePageInfo page;
    page.width = page.height = 32;
    page.data = Zvpack_EncodeQoif(kSquare.data(), 32, 32, false);
    game.texturePages = {page};
    game.moreChunks = [](DataFileWriter& w) {
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0}});
        SpriteInfo square;
        square.name = "spr_square";
        square.width = square.height = 32;
        square.bboxRight = square.bboxBottom = 31;
        square.frames = {{"TPAG", at[0]}};
        square.masks = {Zvpack_PackSpriteMask(kSquare.data(), 32, 32, 0, 0, 31, 31)};
        Zvpack_WriteSPRT(w, {square});
    };
    game.probeSprite = 0;
    game.probeEvents.resize(8);
    game.probeEvents[0] = {{0, 0}};
    game.probeEvents[3] = {{0, 1}};
    game.probeEvents[kEventOther] = {{72, 2}};
    for (int i = 0; i < 7; ++i) game.probeEvents[kEventMouse].push_back({kMouseSubtypes[i], 3 + i});
    E2EOptions o = ProbeGameOptions(kTable, game);
    o.files = setup.files;
    o.arguments = setup.arguments;
    o.realGpu = setup.realGpu;
    return o;
}

class ShellRun : public ::testing::Test {
  protected:
    void Begin(const GameSetup& setup = GameSetup{}) {
        harness_.reset();
        std::promise<void>* done = g_seen.jobDone;
        g_seen = Seen{};
        g_seen.jobDone = done;
        harness_ = std::make_unique<E2EHarness>(ProbeGame(setup));
        ASSERT_TRUE(harness_->Start()) << Console();
        ASSERT_EQ(harness_->CurrentRoom(), 0);
    }
    std::string Console() const { return harness_->ConsoleText(); }
    void TearDown() override {
        harness_.reset();
        g_seen.jobDone = nullptr;
        // The options of one game must not leak into the next test's.
        Option_SetDefaults();
        g_AbortOnErrorOption = false;
    }
    std::unique_ptr<E2EHarness> harness_;
};

// ---- frame pacing ------------------------------------------------------------------------------

TEST_F(ShellRun, FramesRunAtTheGameSpeedOnTheRunnersClock) {
    struct Case {
        const char* name;
        float speed;
        bool realGpu;
        int frames;
    };
    const Case cases[] = {
        {"speed 60, recording device", 60, false, 120},
        {"speed 30, recording device", 30, false, 60},
        {"speed 60, GL device", 60, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSetup setup;
        setup.speed = c.speed;
        setup.realGpu = c.realGpu;
        Begin(setup);
        harness_->RunFrames(1);  // the first frame may carry start-up's time
        const int64_t start = harness_->NowMicroseconds();
        ASSERT_EQ(harness_->RunFrames(c.frames), c.frames);
        const double seconds = static_cast<double>(harness_->NowMicroseconds() - start) / 1e6;
        const double expected = c.frames / c.speed;
        EXPECT_NEAR(seconds, expected, expected * 0.02);
    }
}

// ---- jobs and asynchronous results -------------------------------------------------------------

TEST_F(ShellRun, AJobOnAWorkerPostsAResultThatScriptsReadThroughAsyncLoad) {
    std::promise<void> done;
    g_seen.jobDone = &done;
    Begin();
    ASSERT_NE(g_JobManager, nullptr);
    EXPECT_GE(g_JobManager->workerCount, 1);
    // The Create event submitted the job; its worker thread queues the result.
    done.get_future().wait();
    EXPECT_NE(g_seen.jobThread, std::this_thread::get_id());
    ASSERT_EQ(harness_->RunFrames(2), 2);
    // Scripts see the event's map index during the event only.
    EXPECT_EQ(g_seen.asyncLoads, std::vector<double>{kPostedMap});
    EXPECT_EQ(g_seen.asyncLoadInStep, -1);
}

// ---- mouse events ------------------------------------------------------------------------------

TEST_F(ShellRun, MouseEventsRunForTheInstanceUnderTheCursorAndOnCrossingIt) {
    Begin();
    // The probe's sprite is a 32 x 32 square at its position.
    CInstance* probe = harness_->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);

    const int w = g_GRWindow.clientWidth, h = g_GRWindow.clientHeight;
    enum Act { Move, Down, Up, Nothing };
    struct Step {
        const char* what;
        Act act;
        int roomX, roomY;  // where a Move goes
        // held, no button, pressed, released, enter, leave, pressed anywhere: counts so far
        int counts[7];
    };
    const Step steps[] = {
        {"created away from the cursor", Move, 10, 10, {0, 0, 0, 0, 0, 0, 0}},
        {"moved onto it", Move, 50, 50, {0, 1, 0, 0, 1, 0, 0}},
        {"left button down", Down, 0, 0, {1, 1, 1, 0, 1, 0, 1}},
        {"held", Nothing, 0, 0, {2, 1, 1, 0, 1, 0, 1}},
        {"released", Up, 0, 0, {2, 2, 1, 1, 1, 0, 1}},
        {"moved off it", Move, 100, 100, {2, 2, 1, 1, 1, 1, 1}},
        {"pressed away from it", Down, 0, 0, {2, 2, 1, 1, 1, 1, 2}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.act == Move) harness_->MouseMove(s.roomX * w / 160, s.roomY * h / 120);
        if (s.act == Down || s.act == Up) harness_->MouseButton(1, s.act == Down);
        Win32_ProcessMessages();  // as the frame sleeper's spin does
        ASSERT_EQ(harness_->RunFrames(1), 1);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(g_seen.mouse[kMouseSubtypes[i]], s.counts[i]) << "subtype " << kMouseSubtypes[i];
    }
}

// ---- the error form ----------------------------------------------------------------------------

TEST_F(ShellRun, TheErrorFormAsksThePlatformDialogAndFatalErrorsOfferNoIgnore) {
    struct Case {
        const char* name;
        bool fatal;
        std::vector<std::string> answers;
        const char* offered;
        const char* clipboard;
        bool goesOn;
    };
    const Case cases[] = {
        {"copy, clear, copy, ignore",
         false,
         {"Copy", "Clear", "Copy", "Ignore"},
         "Abort,Ignore,Copy,Clear",
         "shell probe failed",
         true},
        {"abort", false, {"Abort"}, "Abort,Ignore,Copy,Clear", "", false},
        {"all errors fatal", true, {"Ignore"}, "Abort,Copy,Clear", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSetup setup;
        constexpr uint32_t kAllErrorsFatal = 1u << 21;
        if (c.fatal) setup.options.flags |= kAllErrorsFatal;
        Begin(setup);
        DialogScript script;
        script.answers = c.answers;
        Dialog_SetDriver(Dialog_ScriptedDriver(&script));
        OsClipboard_SetText("");
        g_seen.raiseError = true;
        harness_->RunFrames(1);
        ASSERT_FALSE(script.offered.empty());
        EXPECT_EQ(script.offered[0], c.offered);
        EXPECT_NE(script.texts[0].find("shell probe failed"), std::string::npos) << script.texts[0];
        if (script.texts.size() > 2) {
            EXPECT_EQ(script.texts[2], " ");  // after Clear
        }
        const std::string clipboard = OsClipboard_GetText();
        if (*c.clipboard) {
            EXPECT_NE(clipboard.find(c.clipboard), std::string::npos) << clipboard;
        } else {
            EXPECT_EQ(clipboard, "");
        }
        const int before = g_seen.steps;
        harness_->RunFrames(2);
        EXPECT_EQ(harness_->Running(), c.goesOn);
        if (c.goesOn) {
            EXPECT_EQ(g_seen.steps - before, 2);
        }
    }
}

// ---- options -----------------------------------------------------------------------------------

TEST_F(ShellRun, TheSleepMarginComesFromTheCommandLineTheDataFileOrOptionsIni) {
    struct Case {
        const char* name;
        const char* constant;  // the data file's margin, null: none
        const char* ini;       // options.ini's, null: none
        const char* argument;  // -sleepmargin, null: none
        int32_t expected;      // -1: the margin the scheduler resolution left
    };
    const Case cases[] = {
        {"none given", nullptr, nullptr, nullptr, -1}, {"data file", "4", nullptr, nullptr, 4},
        {"options.ini", nullptr, "7", nullptr, 7},     {"data file over options.ini", "4", "7", nullptr, 4},
        {"command line over both", "4", "7", "2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSetup setup;
        if (c.constant) setup.options.constants = {{"@@SleepMargin", c.constant}};
        if (c.ini) setup.files["options.ini"] = std::string("[Windows]\nSleepMargin=") + c.ini + "\n";
        if (c.argument) setup.arguments = {"-sleepmargin", c.argument};
        Begin(setup);
        const int32_t expected = c.expected >= 0 ? c.expected : Timing_GetSchedulerResolution();
        EXPECT_EQ(g_SleepMargin, expected);
    }
}

TEST_F(ShellRun, AltEnterSwitchesFullScreenOnlyWhenTheOptionsAllowIt) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        GameSetup setup;
        constexpr uint32_t kAltEnter = 1u << 9;
        setup.options.flags = allowed ? setup.options.flags | kAltEnter : setup.options.flags & ~kAltEnter;
        Begin(setup);
        ASSERT_FALSE(Window_FullscreenRequested());
        harness_->KeyDown(VK_MENU);
        harness_->KeyDown(VK_RETURN);
        harness_->RunFrames(1);
        harness_->KeyUp(VK_RETURN);
        harness_->KeyUp(VK_MENU);
        harness_->RunFrames(12);  // the display change runs its countdown
        EXPECT_EQ(Window_FullscreenRequested(), allowed);
    }
}

TEST_F(ShellRun, TheRoomClearsTheWindowWithTheWindowColourOfTheOptions) {
    GameSetup setup;
    setup.realGpu = true;
    setup.showRoomColour = false;
    setup.options.windowColour = 0x3060C0;  // 0xBBGGRR
    Begin(setup);
    // Drawn straight into the window (application_surface_enable(false)): the application surface
    // would cover the window's colour everywhere but in letterbox bands.
    ApplicationSurface.enabled = false;
    ASSERT_EQ(harness_->RunFrames(2), 2);
    uint32_t rgba = 0;
    ASSERT_TRUE(harness_->Pixel(5, 5, &rgba));
    auto near = [](uint32_t a, uint32_t b) { return a > b ? a - b <= 2 : b - a <= 2; };
    EXPECT_TRUE(near(rgba & 0xFF, 0xC0) && near((rgba >> 8) & 0xFF, 0x60) && near((rgba >> 16) & 0xFF, 0x30))
        << std::hex << rgba;
}

// Every game start ends with the memory report, and leaves the render state it starts from as the
// one entry of the render-state stack: the first start finds the stack empty and takes nothing from
// it (no complaint about dropping below its bottom); a restart pops that entry and pushes it again.
TEST_F(ShellRun, GameStartReportsMemoryAndKeepsOneRenderStateEntry) {
    Begin();
    auto reports = [&] {
        int n = 0;
        for (const std::string& line : harness_->ConsoleLines())
            if (line.rfind("Total memory used = ", 0) == 0) ++n;
        return n;
    };
    EXPECT_EQ(reports(), 1) << Console();
    EXPECT_EQ(RenderStateManager::state.depth, 1);
    RoomChangeCode = kRoomChangeRestart;
    harness_->RunFrames(2);
    EXPECT_EQ(reports(), 2);
    EXPECT_EQ(RenderStateManager::state.depth, 1);
    EXPECT_FALSE(harness_->ConsoleHas("Attempting to drop below bottom of GPU state stack")) << Console();
}

}  // namespace

}  // namespace e2e_shellrun
