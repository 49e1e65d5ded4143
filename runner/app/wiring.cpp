// The composition root: every area's chunk readers, preparation steps, built-in groups and hooks are
// installed from here, in the order the lower areas expect them; the parts that fill many tables at
// once live beside this file (wiring_parts.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "runner/app/overlay_wiring.h"
#include "runner/app/steam_wiring.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/debug/overlay/virtual_keys_draw.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/device/graphics_variables.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_hooks.h"
#include "runner/net/wallpaper/wallpaper_link.h"
#include "runner/net/rollback/session.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/system/system_builtins.h"
#include "runner/library/ds/ds_core.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/core_hooks.h"
#include "runner/objects/instance/instance_variables.h"
#include "runner/objects/timesource/timesource.h"
#include "runner/shell/builtins/shell_variables.h"
#include "runner/shell/files/game_change.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/input_builtins.h"
#include "runner/shell/window/main_window.h"
#include "runner/app/camera_wiring.h"
#include "runner/app/savestate/game_save_state.h"
#include "runner/app/command_line.h"
#include "runner/app/debug_wiring.h"
#include "runner/app/entry.h"
#include "runner/app/extension_wiring.h"
#include "runner/app/startup.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_variables.h"
#include "runner/world/layer_builtins.h"
#include "runner/sprites/sprite_sequence.h"
#include "runner/world/path/path.h"
#include "runner/world/physics/physics_install.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "runner/world/run/run_install.h"
#include "runner/world/run/world_variables.h"
#include "runner/app/run_wiring.h"
#include "runner/app/particle_wiring.h"
#include "runner/app/roomdraw_wiring.h"
#include "runner/app/seqdraw_wiring.h"
#include "runner/app/effects_wiring.h"
#include "runner/app/texture_wiring.h"
#include "runner/net/network_update.h"
#include "runner/app/wiring_parts.h"

namespace {

void InstallCoreAndWorld() {
    // Core.
    InstallBytecodeMachine();
    BuiltinCatalogue_SetInputRegistrar(Input_RegisterBuiltinVariables);
    // The built-in variables over each owner's state.
    Instance_ProvideBuiltinVariables();
    Shell_ProvideBuiltinVariables();
    Gesture_ProvideBuiltinVariables();
    World_ProvideBuiltinVariables(GR_MarkTargetChanged, Startup_MoveViewCamera, GR_Surface_Exists);
    Physics_ProvideBuiltinVariables();
    GR_ProvideBuiltinVariables();
    Font_ProvideBuiltinVariables();
    Sprite_ProvideBuiltinVariables();
    Sprite_InstallFontHooks();

    // Objects and world.
    Objects_InstallCoreHooks();
    Event_InstallHooks();
    World_InstallRoomHooks();
    Run_InstallHooks();
    InstallCollisionServices();
    InstallPhysicsServices();
    Layer_InstallSequenceHooks();
    Sprite_InstallSequenceHooks();
    Path_InstallInstanceHooks();
    g_PathDrawHooks.lineStrip = GR_Draw_LineStrip;
    TimeSource_CreateRoots();
}

void InstallShutdownAndWindow() {
    // A game change hands the window's place to the next runner and lets go of sound, buffers and
    // the device before that runner takes over.
    g_GameChangeHooks.leaveFullscreen = [] { GR_Window_SetFullscreen(false); };
    g_GameChangeHooks.exitProcess = Runner_EndProcess;
    g_GameChangeHooks.shutdownRunner = [] {
        Audio_Shutdown();
        DS_FreeAll();
        BufferManager_FreeAll();
        Particles_Shutdown();
        Sprite_FreeAll();
        GR_Shutdown();
    };
    MainWindowHooks windowHooks;
    GR_FillMainWindowHooks(&windowHooks);
    windowHooks.refreshJoysticks = Joystick_Probe;
    windowHooks.registerPauseEvent = Pause_RegisterEvent;
    Window_SetHooks(windowHooks);
    InstallInputEventWorld();
}

void InstallServices() {
    // Services the lower areas reach through their hook tables.
    InstallCoreServices();
    InstallObjectServices();
    InstallInputServices();
    InstallGraphicsServices();
    InstallShellServices();
    InstallDebugServices();
    InstallMotionGridServices();
    InstallSpriteServices();
    Startup_WireExtensions();
    Startup_WireSteam();
    Particles_Install();
    RoomDraw_Install();
    SequenceDraw_Install();
    Effects_Install();
    InstallTextureServices();
    Rollback_Install();
    Wallpaper_RegisterVariables();
}

void InstallRunAndFrame() {
    // The run's hooks, then the frame driver's table merged from its owners.
    Startup_WireRun();
    g_RunHooks.networkEvents = Network_Update;
    g_RunHooks.wallpaperMessages = Wallpaper_ProcessMessages;
    Startup_WireCameras();
    Startup_WireOverlay();
    GameState_Install();
    FrameDriverHooks frame;
    frame.advanceTimeSources = AdvanceRealTimeSources;
    frame.audioUpdate = Audio_Update;
    // A game change asked for ends the game at the frame's room-change handling.
    frame.gameChangePending = CommandLine_GameChangePending;
    frame.drawVirtualKeys = IO_DrawVirtualKeys;
    GR_FillFrameDriverHooks(&frame);
    Run_FillFrameDriverHooks(&frame);
    Startup_WireDebug(&frame);
    FrameDriver_SetHooks(frame);
}

}  // namespace

void Startup_InstallAll() {
    InstallCoreAndWorld();
    Startup_WireDataFile();
    Startup_WireBuiltinGroups();
    InstallShutdownAndWindow();
    InstallServices();
    InstallRunAndFrame();
}
