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

// ---- hook tables -------------------------------------------------------------------------------

// Entries start-up leaves empty, as "Table.entry", each with the reason. A subsystem that arrives
// installs its entries and takes them off this list.
struct WaitingEntry {
    const char* name;
    const char* why;
};
// clang-format off
const WaitingEntry kWaitingForSubsystems[] = {
    {"ViewSetupHooks.maxDisplaySize", "no Part gives a largest display size to clamp to: the room's size is taken whole"},
    {"InstanceWorldHooks.defaultDrawDepth", "no Part sets the layer system's default depth: its unset value 0 is the answer"},
    {"PlatformHooks.spawn", "empty means the platform layer starts the process itself; tests fill it to watch"},
    {"MainWindowHooks.createGamepadPool", "the gamepad layer makes its devices when input starts, not with the window"},
    {"MainWindowHooks.dialogMessage", "dialogs are modal on this platform: no modeless dialog takes window messages"},
    {"RoomWorldHooks.loadSequences", "no Part gives the layout of a room record's own sequence records or what reading them does "
                                     "(the room reader only hands their offset on): a room's sequences are its layers' sequence "
                                     "elements, and zvpack writes the list empty"},
    {"RunHooks.loadSavedGame", "game_load goes through the save-state hooks (applyQueuedLoad): nothing asks for this room change"},
    {"RunHooks.runEndOfGameCode", "no Part fills the list of end-of-game code, so nothing is ever queued"},
    {"GCHooks.extraRoots", "no owner installs it yet: unset, the collector adds no roots beyond the game's root set"},
    {"GCHooks.gameRunning", "no owner installs it yet: unset, a game counts as running and dispose methods are looked for"},
    {"GCHooks.frameRate", "no owner installs it yet: unset, the freeing thread is paced for 60 frames a second"},
    {"GCHooks.instanceRemoveRoot", "no owner installs it yet: unset, no physics body goes with an instance that stops being a root"},
};
// clang-format on

// Entries whose empty answer is the behaviour their table describes (the shell's clock, the core's
// code runner and variable tables, the stages' own event lists, the frame driver, the runtime's
// report, the main window, no debug side file or debug-output channel, no debugger waited for or
// evaluating an expression).
const char* const kEmptyByDesign[] = {
    "CodeDebugInfoHooks.findForCode",
    "CodeDebugInfoHooks.sourceForCode",
    "ConsoleHooks.debugString",
    "ErrorHooks.variableTablesExist",
    "EventStageHooks.objectList",
    "FrameDriverHooks.reportUnhandled",
    "InputHooks.clientSize",
    "InputHooks.setMousePosition",
    "MainWindowHooks.runFrame",
    "RunHooks.runCode",
    "ScriptHooks.waitForDebugger",
    "VMHooks.debugString",
};

struct HookEntry {
    std::string name;
    bool filled;
};

#define F(field)                       \
    HookEntry {                        \
#field, hooks.field != nullptr \
    }
#define TABLE(Type, access, ...)                                                         \
    do {                                                                                 \
        const Type& hooks = access;                                                      \
        for (HookEntry e : {__VA_ARGS__}) out.push_back({#Type "." + e.name, e.filled}); \
    } while (0)

std::vector<HookEntry> HookTableEntries() {
    std::vector<HookEntry> out;
    TABLE(ExtensionCallHooks, Extension_CallHooks(), F(kindOf), F(nativeIndexOf), F(callNative));
    TABLE(ErrorHooks, g_ErrorHooks, F(eventContext), F(eventName), F(objectName), F(currentRoomName),
          F(timeLineName), F(shaderErrorName), F(variableTablesExist), F(showErrorForm),
          F(debuggerTakesError), F(prepareForModalDialog), F(clearInputState), F(postQuit), F(exitProcess));
    TABLE(TryEventHooks, ScriptTry_EventHooks(), F(save), F(restore));
    TABLE(BuiltinCatalogueHooks, BuiltinCatalogue_Hooks(), F(performForAll), F(microseconds), F(currentTm));
    TABLE(VariableWorld, Variable_World(), F(findInstance), F(forEachRoomInstance), F(forEachObjectInstance),
          F(instanceFlags), F(instanceId), F(instanceObjectIndex), F(objectName), F(objectIsManaged),
          F(showMessage), F(firstTargetObject));
    TABLE(RoomDrawHooks, g_RoomDrawHooks, F(currentRoom), F(firstLayer), F(layerInfo), F(elementInfo),
          F(beforeDrawing), F(drawInstanceSprite), F(drawParticleElement), F(spriteSize), F(drawSprite),
          F(drawSpritePart), F(drawSpriteTiled));
    TABLE(TexturePageLoaderHooks, GR_Texture_LoaderHooks(), F(placeholderPage));
    TABLE(ViewSetupHooks, View_Hooks(), F(room), F(roomView), F(maxDisplaySize), F(frameNumber));
    TABLE(WindowViewHooks, GR_Window_ViewHooks(), F(currentRoom), F(roomViewVisible), F(mouseWindowPosition));
    TABLE(EventRoomHooks, g_EventRoomHooks, F(currentRoomPersistent));
    TABLE(EventStageHooks, g_EventStageHooks, F(objectList), F(roomSize), F(instanceHasBox), F(viewsEnabled),
          F(viewVisible), F(viewInverseViewProjection), F(frameDeltaMicroseconds), F(sequencesPerformEvent),
          F(jsonParseToValue), F(joystickQuery), F(performMouseEvent));
    TABLE(InstanceWorldHooks, g_InstanceWorldHooks, F(queueCollisionUpdate), F(removeFromCollisionTree),
          F(allObjectsInTrees), F(depthChanged), F(spriteExists), F(spriteFrameCount), F(spriteIsSkeleton),
          F(spriteSequenceFirstKey), F(skeletonCreate), F(skeletonDelete), F(skeletonFrameCount),
          F(skeletonScaleFrame), F(pathExists), F(pathLength), F(pathSample), F(physicsDestroy),
          F(physicsCreate), F(defaultDrawDepth), F(currentRoomLists));
    TABLE(MotionGridHooks, g_MotionGridHooks, F(fillRectangle));
    TABLE(MotionGridDsHooks, g_MotionGridDsHooks, F(size), F(setReal));
    TABLE(DsMotionGridHooks, g_DsMotionGridHooks, F(size), F(setCell));
    TABLE(RoomTableHooks, g_RoomTableHooks, F(create), F(destroy), F(loadFromChunk), F(initDescription),
          F(copyFrom), F(markLoadedCameras), F(resetGuiDisplay), F(freeLiveRooms), F(freeCameras));
    TABLE(AsyncHooks, Async_Hooks(), F(createMap), F(createMapFromEntries), F(destroyMap), F(freeBuffer),
          F(raiseOtherEvent), F(lockDs), F(unlockDs));
    TABLE(HttpHooks, Http_Hooks(), F(mapAddText), F(mapVisit), F(bufferBytes), F(bufferHold),
          F(bufferRelease), F(bufferDeliver));
    TABLE(GameDataProcessHooks, GameData_ProcessHooks(), F(beforeWalk), F(checkReferences), F(afterWalk));
    TABLE(TexturePageHooks, Texture_PageHooks(), F(createPage), F(rebuildGroups));
    TABLE(ErrorFormHooks, ErrorForm_Hooks(), F(sleepMs), F(pumpMessages));
    TABLE(GameChangeHooks, g_GameChangeHooks, F(leaveFullscreen), F(shutdownRunner),
          F(exitProcess));
    TABLE(FrameDriverHooks, FrameDriver_Hooks(), F(startProfilerFrame), F(advanceTimeSources), F(gameRunning),
          F(audioUpdate), F(waitingForDebugger), F(prepareDisplayChange), F(applyWindowResize),
          F(startFrame), F(frameBody), F(drawVirtualKeys), F(present), F(drawEnabled), F(roomChangePending),
          F(gameChangePending), F(handleRoomChange), F(debuggerService), F(endProfilerFrame),
          F(reportUnhandled), F(presentPacesFrames), F(profilerOverhead), F(marker));
    TABLE(DebugLinkHooks, g_DebugLinkHooks, F(flushDrawing), F(readPixels), F(renderStates),
          F(texturesAndSurfaces), F(bringToFront), F(fpsReal), F(windowToRoom));
    TABLE(TimingSleepHooks, Timing_SleepHooks(), F(wait), F(pumpMessages));
    TABLE(InputEventWorld, Input_EventWorld(), F(takeDispatchStamp), F(forEachInstanceWithEvent),
          F(instanceFlags), F(eventStamp), F(setEventStamp), F(mouseOverState), F(setMouseOverState),
          F(collidesWithPoint), F(performEvent), F(overlayWantsKeyboard), F(overlayWantsMouse),
          F(profilerOn), F(profilerBegin), F(profilerEnd));
    TABLE(GestureHooks, Gesture_Hooks(), F(objectsWithEvent), F(findInstance), F(instanceId),
          F(instanceHasEvent), F(windowToRoom), F(windowToView), F(viewAtPoint));
    TABLE(InputHooks, Input_Hooks(), F(debugOverlayAddCharacter), F(clientSize), F(setMousePosition),
          F(guiTransform), F(mouseRoomX), F(mouseRoomY), F(graphicsDevice));
    TABLE(JsonHooks, Json_Hooks(), F(lock), F(unlock), F(mapValid), F(mapForEach), F(mapCreate), F(mapAdd),
          F(listValid), F(listForEach), F(listCreate), F(listAdd), F(assetName), F(assetFind),
          F(referenceExists));
    TABLE(PlatformHooks, Platform_Hooks(), F(dsMapCreate), F(dsMapAdd), F(dsLock), F(dsUnlock),
          F(adapterInfo), F(spawn));
    TABLE(CsvHooks, Csv_Hooks(), F(createGrid), F(setCell));
    TABLE(MainWindowHooks, Window_Hooks(), F(createGamepadPool), F(setFullscreen), F(registerPauseEvent),
          F(refreshJoysticks), F(dialogMessage), F(runFrame),
          F(loadImage));
    TABLE(PathDrawHooks, g_PathDrawHooks, F(lineStrip));
    TABLE(HighScoreDrawHooks, g_HighScoreDrawHooks, F(drawText), F(textWidth));
    TABLE(FontSpriteHooks, Font_SpriteHooks(), F(describe), F(frameExtent), F(draw), F(drawGeneral));
    TABLE(GameStateHooks, g_GameStateHooks, F(saveFile), F(saveBuffer), F(loadFile), F(loadBuffer));
    TABLE(RoomWorldHooks, g_RoomWorldHooks, F(createCamera), F(cloneCamera), F(destroyCamera), F(hasBytecode),
          F(spriteFrameCount), F(loadSequences), F(spritePlayback), F(spriteFrameSequence), F(wrapSequenceHead),
          F(queueSequenceMoments), F(tilesetAnimation), F(particleAssetExists),
          F(createElementParticleSystem), F(isEffectInstance));
    TABLE(RunHooks, g_RunHooks, F(flushRenderState), F(applyQueuedLoad), F(pauseWhileInactive),
          F(textureManagerFrame), F(drawRoom), F(loadSavedGame), F(setUpRoomViews), F(dropUnkeptCameras),
          F(sizeApplicationSurface), F(effectsNotify), F(effectsReset), F(effectsClear), F(stopAudio),
          F(audioSyncUpkeep), F(resetCursor), F(renderStateDefaults), F(debugRoomSwitch), F(pauseEventUpkeep),
          F(profilerMarker), F(networkEvents), F(effectsStep), F(spriteMessages), F(physicsStep), F(particles),
          F(wallpaperMessages), F(removeParticleSystem), F(clearEffectParticles), F(removeRoomParticles),
          F(reattachParticles), F(debuggerRestart), F(effectsInit), F(renderStatePopPush), F(setCameraKept),
          F(runEndOfGameCode), F(debuggerStopped), F(runCode), F(spritePlayback), F(advanceSequenceSprite),
          F(sequenceWrap), F(sequenceMoments));
    TABLE(VMHooks, g_VMHooks, F(branchPump), F(sourceLine), F(errorSource), F(listCode), F(stringTable),
          F(debugString));
    TABLE(CodeDebugInfoHooks, g_CodeDebugInfoHooks, F(findForCode), F(sourceForCode));
    TABLE(ConsoleHooks, g_ConsoleHooks, F(logLine), F(debugString));
    TABLE(DebugOutputHooks, g_DebugOutputHooks, F(queue), F(consoleEcho), F(modalBegin), F(modalEnd));
    TABLE(GCHooks, g_GCHooks, F(extraRoots), F(gameRunning), F(frameRate), F(instanceRemoveRoot));
    TABLE(MemoryHooks, g_MemoryHooks, F(stats));
    TABLE(ObjectBaseHooks, g_ObjectBaseHooks, F(instanceId));
    TABLE(ScriptHooks, g_ScriptHooks, F(waitForDebugger));
    TABLE(InstanceBoxHooks, g_InstanceBoxHooks, F(computeBBox));
    TABLE(InstanceRegistryHooks, g_InstanceRegistryHooks, F(registered));
    TABLE(SequenceHooks, g_SequenceHooks, F(destroyParticleSystem));
    TABLE(ExtensionHooks, g_ExtensionHooks, F(makeSelfInstance));
    TABLE(RollbackSyncHooks, g_RollbackSyncHooks, F(exit));
    return out;
}

#undef TABLE
#undef F

TEST_F(ShellRun, StartUpFillsEveryHookTableButTheEntriesWaitingForSubsystems) {
    Begin();
    std::set<std::string> waiting;
    for (const WaitingEntry& e : kWaitingForSubsystems) {
        EXPECT_NE(std::string(e.why), "") << e.name << " waits without a reason";
        waiting.insert(e.name);
    }
    waiting.insert(std::begin(kEmptyByDesign), std::end(kEmptyByDesign));
    std::set<std::string> known;
    for (const HookEntry& e : HookTableEntries()) {
        known.insert(e.name);
        if (e.filled)
            EXPECT_EQ(waiting.count(e.name), 0u) << e.name << " is filled now: take it off the waiting list";
        else
            EXPECT_EQ(waiting.count(e.name), 1u) << e.name << " is empty after start-up";
    }
    for (const std::string& name : waiting) EXPECT_EQ(known.count(name), 1u) << name << " is no hook entry";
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
