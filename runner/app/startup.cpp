#include "runner/app/startup.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "platform/audio/audio.h"
#include "platform/window/gamepad.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/code/code.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/script/script.h"
#include "runner/core/value/number.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/camera/camera_builtins.h"
#include "runner/core/startup/watch_table.h"
#include "runner/graphics/device/graphics.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/font/text.h"
#include "runner/graphics/image/builtin_image.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/state/render_state.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/highscore/highscore.h"
#include "runner/sequences/animcurve.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/tileset/background.h"
#include "runner/graphics/vertex/vertex_format.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/objects/timesource/timesource.h"
#include "runner/sprites/sprite.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/dialog/dialog_queue.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/http/http_request.h"
#include "runner/net/wallpaper/wallpaper_link.h"
#include "runner/net/network_update.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/error/error_form.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/video/video_player.h"
#include "runner/world/physics/physics_install.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/debug/overlay/refs.h"
#include "runner/library/general/general.h"
#include "runner/library/video/video_builtins.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/job/shared_block.h"
#include "runner/app/command_line.h"
#include "runner/app/debug_wiring.h"
#include "runner/app/entry.h"
#include "runner/shell/support/timing.h"
#include "runner/shell/thread/thread.h"
#include "runner/shell/window/main_window.h"
#include "runner/world/flex/flex_node.h"
#include "runner/world/mpgrid/mp_grid.h"
#include "runner/world/path/path.h"
#include "runner/world/run/run.h"
#include "runner/app/effects_wiring.h"
#include "runner/app/particle_wiring.h"
#include "runner/app/steam_wiring.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/particles/particle.h"
#include "runner/sprites/skeleton/skeleton.h"

StartupState g_Startup;
RunCaptions g_RunCaptions;

namespace {

tagIConsole* Verbose() {
    return TraceConsole;
}

void Step(const char* text) {
    if (Verbose()) Verbose()->Output("%s\n", text);
}

// Runs a start-up step; a script exception escaping it is reported as unhandled.
template <typename F>
bool Guarded(F&& step) {
    try {
        step();
        return true;
    } catch (const KKZVLException& e) {
        Exception_ReportUnhandled(&e.value);
    }
    return false;
}

// ---- splash -------------------------------------------------------------------------------

struct SplashState {
    std::string folder;  // empty: the executable's folder
    std::vector<uint8_t> file;
    GPUTexture* texture = nullptr;
    int32_t width = 0, height = 0;
    bool drawnOnce = false;  // the first drawn frame of the process waits for nothing
    int32_t framesDrawn = 0;
    void (*wait)(int32_t milliseconds) = nullptr;
};
SplashState g_splash;

std::string SplashPath() {
    std::string folder = g_splash.folder.empty() ? Platform_GetExecutableFolder() : g_splash.folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "splash.png";
}

void SplashWait(int32_t milliseconds) {
    if (g_splash.wait) {
        g_splash.wait(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ShowSplash() {
    // The splash draws with the default sampling; the game's states come back afterwards.
    RenderStateManager::PushState();
    RenderStateManager::SetDefaults();
    for (int32_t frame = 0; frame < 5; ++frame) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        Splash_Draw(frame);
        End_Frame(true);
        Win32_ProcessMessages();
        VertexBuilder_Flush();
    }
    RenderStateManager::PopState(true);
    Splash_Draw(-1);
}

// The window layer: headless runs keep every window in memory and draw with a device that accepts
// every call; without a display the runner falls back to the same and says so.
void StartWindowLayer() {
    if (g_CommandLine.headless) {
        if (OsWindow_Driver() != OsWindow_HeadlessDriver()) OsWindow_Init(OsWindow_HeadlessDriver());
        GR_D3D_UseHeadlessDevice();
        return;
    }
    if (OsWindow_Driver()) return;
    std::string error;
    if (OsWindow_Init(nullptr, &error)) return;
    if (MainConsole) MainConsole->Output("No display (%s): running off-screen\n", error.c_str());
    OsWindow_Init(OsWindow_HeadlessDriver());
    GR_D3D_UseHeadlessDevice();
}

// The options whose effect lies outside the data file's readers, once options.ini and the options
// chunk have been read (the window exists by then).
void ApplyGameOptions() {
    g_MainWindow.config.optionsAllowSwitching = g_Options.altEnterTogglesFullScreen;
    g_AbortOnErrorOption = g_Options.errorsAreFatal;
    // The command line wins; a margin neither names keeps the one the scheduler resolution chose.
    if (g_CommandLine.sleepMargin >= 0)
        Timing_SetSleepMargin(g_CommandLine.sleepMargin);
    else if (g_PreGraphics.sleepMarginGiven)
        Timing_SetSleepMargin(g_PreGraphics.sleepMargin);
    g_PreGraphics.sleepMarginGiven = false;
    GR_Window_SetColour(g_Options.windowColour);
    g_InstanceIntegerBounds = g_Options.collisionSetting;
}

// ---- sound and gamepads -------------------------------------------------------------------

struct DeviceStart {
    std::thread thread;
    bool begun = false;  // the thread started both; the steps only wait for it
    bool audioStarted = false;
};
DeviceStart g_deviceStart;

void StartGamepads() {
    Gamepad_Init(g_CommandLine.noDirectInput, g_GameData.header.featureMask);
}

// A start-up that ends before PrepareGame still waits for the thread.
struct DeviceStartJoin {
    ~DeviceStartJoin() {
        if (g_deviceStart.thread.joinable()) g_deviceStart.thread.join();
        g_deviceStart.begun = false;
    }
};

}  // namespace

// ---- sound and gamepads -------------------------------------------------------------------

void Startup_BeginAudioAndGamepads() {
    if (g_deviceStart.thread.joinable()) return;
    g_deviceStart.begun = true;
    // The choice of SDL's audio backends is a hint the window's thread reads meanwhile: made here.
    PlatformAudio_ChooseSdlBackends();
    g_deviceStart.thread = std::thread([] {
        g_deviceStart.audioStarted = Audio_StartLibrary();
        StartGamepads();
        OsPad_EndThread();
    });
}

bool Startup_AwaitAudio() {
    if (!g_deviceStart.begun) return Audio_Init();
    if (g_deviceStart.thread.joinable()) g_deviceStart.thread.join();
    Audio_CreateMainBus();
    return g_deviceStart.audioStarted;
}

void Startup_AwaitGamepads() {
    if (g_deviceStart.begun) {
        g_deviceStart.begun = false;
        return;
    }
    StartGamepads();
}

// ---- splash -------------------------------------------------------------------------------

bool Splash_IsAvailable() {
    // A folder of that name is no splash (reading one would throw).
    return File_IsRegularFile(SplashPath().c_str());
}

void Splash_SetWait(void (*wait)(int32_t milliseconds)) {
    g_splash.wait = wait;
}

void Splash_SetFolder(const std::string& folder) {
    g_splash.folder = folder;
}

int32_t Splash_FramesDrawn() {
    return g_splash.framesDrawn;
}

void Splash_Draw(int32_t frame) {
    if (frame < 0) {
        if (g_splash.texture) GR_D3D_FreeTexture(g_splash.texture);
        g_splash.texture = nullptr;
        g_splash.file.clear();
        g_splash.file.shrink_to_fit();
        return;
    }
    if (g_splash.file.empty()) {
        if (!Splash_IsAvailable()) return;
        std::ifstream in(SplashPath(), std::ios::binary);
        if (!in) return;
        g_splash.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (g_splash.file.empty()) return;
    }
    if (!g_splash.texture) {
        TextureInfo info{};
        // The blob stays ours; the texture only borrows it until Splash_Draw(-1).
        g_splash.texture =
            GR_D3D_CreateTextureFromImage(g_splash.file.data(), g_splash.file.size(), &info, false, true);
        if (!g_splash.texture) return;
        g_splash.width = info.width;
        g_splash.height = info.height;
    }
    if (g_splash.drawnOnce) SplashWait(500);
    g_splash.drawnOnce = true;
    ++g_splash.framesDrawn;

    const float W = static_cast<float>(GR_D3D_GetWindowWidth() > 0 ? GR_D3D_GetWindowWidth() : 1);
    const float H = static_cast<float>(GR_D3D_GetWindowHeight() > 0 ? GR_D3D_GetWindowHeight() : 1);
    const float w = static_cast<float>(g_splash.width > 0 ? g_splash.width : 1);
    const float h = static_cast<float>(g_splash.height > 0 ? g_splash.height : 1);
    const float r = W / H, a = w / h;
    float b = 0.0f, c = 0.0f;
    if (r > a)
        b = (1.0f - a / r) * 0.5f;
    else if (r < a)
        c = (1.0f - r / a) * 0.5f;
    float projection[16], identity[16];
    Matrix_BuildOrtho(projection, W, -H, 1.0f, 32000.0f);
    Matrix_Identity(identity);
    // The orthographic projection is centred: move the view so (0, 0) is the top-left corner.
    float view[16];
    Matrix_Identity(view);
    view[12] = -W * 0.5f;
    view[13] = -H * 0.5f;
    GR_SetViewProjMatrices(identity, view, projection);
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, g_splash.texture, kVertexFormatTextured, 6));
    if (!v) return;
    const float x0 = W * b, y0 = H * c, x1 = W * (1.0f - b), y1 = H * (1.0f - c);
    const uint32_t white = 0xFFFFFFFFu;
    v[0] = VertexTextured_At(x0, y0, 0.0f, white, 0.0f, 0.0f);
    v[1] = VertexTextured_At(x1, y0, 0.0f, white, 1.0f, 0.0f);
    v[2] = VertexTextured_At(x1, y1, 0.0f, white, 1.0f, 1.0f);
    v[3] = VertexTextured_At(x0, y0, 0.0f, white, 0.0f, 0.0f);
    v[4] = VertexTextured_At(x1, y1, 0.0f, white, 1.0f, 1.0f);
    v[5] = VertexTextured_At(x0, y1, 0.0f, white, 0.0f, 1.0f);
}

// ---- Runner_Init --------------------------------------------------------------------------

void Run_Init() {
    // An error that ended the last pass does not silence the errors of this one.
    ErrorAbortPending = false;
    g_RunCaptions = RunCaptions{"Score: '", "Lives: ", "Health: "};
    // Of the three texts only the health caption is a variable's start value.
    BuiltinCatalogue_SetStartCaption(g_RunCaptions.health.c_str());
    g_Run = RunState{};
    RoomChangeCode = kRoomChangeNone;
    BuiltinGameState& s = BuiltinCatalogue_State();
    s.score = 0;
    s.lives = -1;
    s.health = 100;
    s.showScore = true;
    s.showLives = false;
    s.showHealth = false;
    s.transitionKind = 0;
    s.gameId = 0;
    g_Run.drawEventsEnabled = true;
    Room_ResetDrawState();
    // The client area the last pass left would cap this pass's window (a restart into a game with a
    // larger window): the new window reports its own.
    g_GRWindow.clientWidth = g_GRWindow.clientHeight = 0;
}

bool Runner_Init() {
    return Guarded([] {
        BuiltinImage_Init(BuiltinImage_Block());
        Timing_Init();
        Hash_InitCRC32Table();
        MemoryManager_Init();
        zv::StringConstants_MakeAll();
        for (TouchSlot& slot : g_TouchSlots) slot = TouchSlot{};
        SharedRunnerBlock_Init();
        StartWindowLayer();
        Directory_CreateTemporary();
        std::setlocale(LC_CTYPE, "C.UTF-8");
        std::setlocale(LC_NUMERIC, "C");
        std::setlocale(LC_TIME, "");
        Startup_InstallAll();
        Run_Init();
        WatchTable_Init();
        BuiltinVar_InitTable();
        // The camera and view built-ins take the table's first indices, before any group.
        Camera_RegisterBuiltins();
        Run_ClearPendingLists();
        Win32_ProcessMessages();
    });
}

// ---- Runner_StartUp -----------------------------------------------------------------------

namespace {

// Skeleton sprites that did not load leave the game without their animations: once everything is
// loaded the game ends with how many there were and the last one's report.
void ReportSkeletonErrors() {
    if (Skeleton_ErrorCount <= 0) return;
    const std::string text = "Spine Errors Detected: " + std::to_string(Skeleton_ErrorCount) +
                             " errors found - last error:\n" + Skeleton_LastErrorText +
                             "\n see console output for further errors";
    Error_Show(text.c_str(), true);
}

}  // namespace

bool Graphics_Init() {
    Step("GR_D3D_Init()");
    const GameDataHeader& header = g_GameData.header;
    void* window = g_MainWindow.window ? OsWindow_NativeHandle(g_MainWindow.window) : nullptr;
    uint32_t flags = header.windowFlags;
    if (g_CommandLine.inAWindow) flags &= ~kGameFlagFullScreen;
    const int32_t width = header.windowWidth > 0 ? header.windowWidth : 640;
    const int32_t height = header.windowHeight > 0 ? header.windowHeight : 480;
    if (!GR_D3D_Init(window, width, height, flags)) {
        if (MainConsole) MainConsole->Output("%s\n", GR_D3D_StartupError().c_str());
        return false;
    }
    Step("Tileset_InitTextures()");
    Tileset_InitTextures();
    Step("Sprite_InitTextures()");
    return true;
}

void Runner_StartUp() {
    g_Startup.graphicsReady = false;
    g_Startup.gameLoaded = false;
    g_Startup.runStarted = false;
    // Each pass counts the skeleton errors of its own load.
    Skeleton_ErrorCount = 0;
    Skeleton_LastErrorText.clear();
    Guarded([] {
        const DeviceStartJoin joinDeviceStart;
        Thread_MarkMainThread();
        Step("Create Error Form");
        ErrorForm_Create();
        if (!g_JobManager) {
            g_JobManager = new JobManager();
            g_JobManager->CreateWorkers();
        }
        Step("Zorvant runner");  // the banner, before the game file is looked for
        // options.ini beside the game file is read under the bundle's rules, which need the game's
        // folder before the general chunk names it again.
        LoadSave_SetGameFilePath(g_GameFileName.c_str());
        if (!RunnerLoadGame(g_GameFileName.c_str())) return;
        // Debug mode, from the command line or options.ini, reports the physics library's
        // assertions as runtime errors.
        if (g_CommandLine.debugMode || g_OptionsIni.debugMode)
            Physics_InstallAssertHandler();
        else
            Physics_RemoveAssertHandler();
        // options.ini's Trace names each script run, as -trace does.
        if (g_OptionsIni.trace) g_VMCallTrace = true;
        g_Startup.startTime = static_cast<int64_t>(std::time(nullptr));

        Step("Get Resolution");
        if (!GameData_ReadHeaderChunks()) return;
        // The header names the save area: no output may be a file the run reads or writes.
        Startup_HoldSaveArea();
        if (!CommandLine_CheckRunOutputs()) return;

        Step("Create Window");
        MainWindowConfig config;
        const GameDataHeader& header = g_GameData.header;
        config.headerFlags = header.windowFlags;
        if (g_CommandLine.inAWindow) config.headerFlags &= ~kGameFlagFullScreen;
        config.wallpaperMode = g_CommandLine.wallpaper;
        config.caption = header.displayName ? header.displayName : "";
        config.programFolder = Platform_GetExecutableFolder();
        config.noDirectInput = g_CommandLine.noDirectInput;
        if (g_CommandLine.wallpaper && g_CommandLine.monitorGiven)
            config.monitor = g_CommandLine.monitor == kMonitorSpan   ? "span"
                             : g_CommandLine.monitor == kMonitorMain ? "main"
                                                                     : std::to_string(g_CommandLine.monitor);
        const int32_t width = header.windowWidth > 0 ? header.windowWidth : 640;
        const int32_t height = header.windowHeight > 0 ? header.windowHeight : 480;
        if (!Window_Create(width, height, config)) return;

        Step("Init Graphics");
        if (!Graphics_Init()) return;
        g_Startup.graphicsReady = true;

        Step("IO Init");
        IO_Init();
        Step("Process Messages");
        Win32_ProcessMessages();

        Step("Splash!");
        if (!g_CommandLine.headless && Splash_IsAvailable()) ShowSplash();

        Step("Start Frame");
        Start_Frame();
        Step("Part Create Textures");
        Particle_CreateShapeTextures();
        Step("Debug Init Remote Interface");
        Startup_DebugInitRemoteInterface();
        Step("VM Init");
        if (g_CommandLine.wallpaper) {
            Step("Wallpaper Network");
            NetworkManager::Create();
        }
        Step("Create Load Form");
        Step("Do The Work");
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        Hash_InitCRC32Table();

        if (!LoadGameData()) {
            if (DebugConsole) DebugConsole->Output("Failed to load the game\n");
            return;
        }
        ApplyGameOptions();
        Startup_BeginAudioAndGamepads();
        // The pages exist only once the data has been walked: their GPU textures are made here
        // rather than at graphics start-up.
        Graphics_InitTextures();
        Step("Variable_Global_Init()");
        Variable_Global_Init();
        Step("PrepareGame()");
        if (PrepareGame()) {
            g_Startup.gameLoaded = true;
            Step("Run_Start");
            Run_Start();
            Audio_PostSystemStatus();
        }
        ReportSkeletonErrors();
    });
}

// ---- run start and the per-pass state -------------------------------------------------------

void Run_Start() {
    if (!g_Run.running) {
        g_Run.running = true;
        Run_GameStart();
    }
    g_Run.waitingAcknowledged = false;
    FrameDriver_Reset();
    // A live wallpaper skips its frames while other windows hide it.
    g_FrameDriver.wallpaperMode = g_CommandLine.wallpaper;
    // The first frame has no frame before it to be paced against: it is shown as soon as it is
    // drawn, and the frames after it keep the game's speed.
    g_FrameDriver.frameStart -= 1000000;
    Win32_ProcessMessages();
    if (MainConsole) {
        MainConsole->Output("**********************************.\n");
        MainConsole->Output("Entering main loop.\n");
        MainConsole->Output("**********************************.\n");
    }
    g_Run.frameBodyTime = RunReplay_Microseconds();
    Startup_DebugRunStart();
    g_Startup.runStarted = true;
    if (g_Run.waitingForDebugger) {
        g_Run.waitingAcknowledged = true;
        if (MainConsole) MainConsole->Output("...Waiting for debugger to connect...\n");
    }
}

void Game_Prepare() {
    g_PreGraphics.drawColour = g_PreGraphics.defaultDrawColour;
    GR_Draw_ResetState(g_PreGraphics.defaultDrawColour);
    const float speed = g_GameData.header.gameSpeed;
    GameSpeed_SetFPS(speed > 0.0f ? speed : 60.0);
    BuiltinGameState& s = BuiltinCatalogue_State();
    s.lives = -1;
    s.score = 0;
    s.transitionKind = 0;
    g_Run.frameCounter = 0;
    GR_Window_SetCursor(g_Options.showCursor ? 0 : -1);
}

void Runner_End() {
    // A headless run ends here too, without its game ending: its profile is written all the same.
    Guarded([] {
        IO_End();
        Startup_DebugGameEnd();
    });
}

void Runner_Shutdown(bool processEnds) {
    Guarded([processEnds] {
        // Request threads write into their records: they end before anything those records name.
        HTTP_Shutdown();
        // Records no frame dispatched any more go with their clean-up, before the maps and buffers
        // they name.
        Async_Reset();
        NetworkManager::Destroy();
        Wallpaper_Reset();
        Network_Shutdown();
        Dialog_Shutdown();
        Video_Shutdown();
        Video_ResetDrawCache();
        // The overlay's views and references, its windows and the frame timing a game chose end
        // with it.
        DebugView_DeleteAll();
        DebugView_FreeRefs();
        g_DebugOverlay.openMask = 0;
        g_DebugOverlay.collapsedMask = 0;
        g_FrameDriver.timingMethod = TIMING_SLEEP_OR_SWAP;
        g_GRPacer.timingMethod = TIMING_SLEEP_OR_SWAP;
        HighScore_Save();
        Steam_FlushAtShutdown();
        Gesture_FreeAll();
        AnimCurve_FreeAll();
        Particles_Shutdown();
        Effects_Shutdown();
        Startup_DebugShutdown();
        // Memory streams keep no table to end; motion grids go with the other tables at the end.
        Room_FreeAll();
        Camera_FreeAll();
        Run_ResetPersistentLists();
        Object_FreeAll();
        VertexFormat_FreeAll();
        TimeSource_FreeRoots();
        Script_Free();
        BuiltinVar_FreeTable();
        Function_FreeTable();
        Variable_FreeNameTables();
        Variable_SetGlobalSlotCount(0);
        File_ResetTables();
        TimeLine_FreeTables();
        // Sprites and fonts of the data file read it in place: they go before the image does.
        Sprite_FreeAll();
        Extension_Shutdown();
        Background_Shutdown();
        Text_Shutdown();
        Font_Shutdown();
        EmbeddedImage_Clear();
        GameData_Release();
        Audio_Shutdown();
        // A full-screen window may have changed the display's mode, which only its own end restores.
        if (processEnds && !(g_MainWindow.window && OsWindow_IsFullscreen(g_MainWindow.window))) return;
        GR_Shutdown();
        if (g_MainWindow.window) Window_Destroy(g_MainWindow.window);
        g_MainWindow.window = nullptr;
        DS_FreeAll();
        Path_ResetTable();
        MotionGrid_FreeAll();
        FlexPanel_FreeAll();
        BufferManager_FreeAll();
        GC_ReleaseGlobalObjects();
        GC_CollectNow();
        GC_Reset();
        // The next pass starts its own collector thread with its global object.
        GC_StopThread();
    });
}

void Run_Reset(bool processEnds) {
    g_RunCaptions = RunCaptions{};
    // The captions a script gave and the game's state go with the pass: the next starts as new.
    BuiltinCatalogue_Reset();
    g_GameFileName.clear();
    BuiltinVar_ResetWorkingDirectory();
    BuiltinCatalogue_State().gameId = 0;
    g_GlobalObject = nullptr;
    if (!processEnds) {
        GC_CollectNow();
        // Whatever the pass left behind goes with it, so the next pass starts as a new process would:
        // the objects still registered, and the freed ones kept for reuse.
        GC_FreeAllObjects();
        GC_Reset();
        KKObjectBase_FreeRecycledObjects();
    }
    g_Startup.runStarted = false;
    g_Startup.gameLoaded = false;
}
