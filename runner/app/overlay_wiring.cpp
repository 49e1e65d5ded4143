#include "runner/app/overlay_wiring.h"

#include "runner/app/command_line.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/library/general/general.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/world/run/run.h"

namespace {

void (*g_nextMarker)(const char*, uint32_t, bool) = nullptr;

// The frame loop's phase markers time the overlay's bar and plot, and still reach whatever else
// listens to them.
void Marker(const char* name, uint32_t colour, bool open) {
    if (open)
        DebugTiming_Push(colour, name);
    else
        DebugTiming_Pop();
    if (g_nextMarker) g_nextMarker(name, colour, open);
}

bool GetFpsReal(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    ConstructValueReal(result, DebugOverlay_FpsReal());
    return true;
}

// The switches that open the overlay at start: options.ini's Debug key, then -debug and -audiodebug.
void ApplyStartSwitches() {
    // Debug mode's audio debug flags are the overlay windows it opens.
    if (g_OptionsIni.debugMode) g_DebugOverlay.openMask = g_OptionsIni.audioDebugFlags;
    if (g_CommandLine.debugMode) {
        g_DebugOverlay.openMask = kAudioDebugFlagsDebugMode;
        g_DebugOverlay.collapsedMask = kAudioDebugFlagsDebugMode;
    }
    if (g_CommandLine.audioDebugFlags & kDebugWindowAudio)
        g_DebugOverlay.openMask |= kAudioDebugFlagsAudioDebug;
}

void DeviceObjects(bool create) {
    if (create) {
        ApplyStartSwitches();
        DebugOverlay_DeviceInit();
    } else {
        // The device's textures go with it; the overlay makes its own again on the next device.
        DebugOverlay_DeviceRelease();
        DebugText_ForgetFont();
        DebugOverlay_ForgetFontTexture();
    }
}

// The texture-group table the debug text pass draws (switched by texturegroup_set_mode), with the
// overlay's text.
void WireTextureGroupInfo() {
    TextureGroupInfoHooks info;
    info.drawOutlinedText = [](float x, float y, uint32_t outline, uint32_t fill, const char* text) {
        return DebugOverlay_DrawOutlinedText(x, y, outline, fill, "%s", text);
    };
    info.textWidth = [](const char* text) { return DebugText_MeasureWidth(text, -1); };
    info.lineHeight = [] { return static_cast<float>(g_OverlayFrame.lineHeight); };
    // Switching the table on shows the overlay too; switching it off leaves the overlay as it is.
    info.show = [](bool on) {
        if (on)
            g_DebugOverlay.openMask |= kDebugOverlayShown | kDebugTextureGroupDisplay;
        else
            g_DebugOverlay.openMask &= ~kDebugTextureGroupDisplay;
    };
    TextureGroup_SetInfoHooks(info);
}

// What the audio area's debug displays draw with.
void WireAudioDebug() {
    AudioDebugHooks audio;
    audio.drawOutlinedText = [](float x, float y, uint32_t outline, uint32_t fill, const char* text) {
        DebugOverlay_DrawOutlinedText(x, y, outline, fill, "%s", text);
    };
    audio.fillRect = DebugOverlay_FillRect;
    audio.lineHeight = [] { return static_cast<float>(g_OverlayFrame.lineHeight); };
    Audio_SetDebugHooks(audio);
}

}  // namespace

void Startup_WireOverlay() {
    GR_SceneHooks scene;
    scene.begin = DebugOverlay_BeginFrame;
    scene.end = DebugOverlay_EndFrame;
    GR_D3D_SetSceneHooks(scene);
    GR_D3D_AddDeviceObjectsHook(DeviceObjects);
    if (g_RunHooks.profilerMarker != Marker) {
        g_nextMarker = g_RunHooks.profilerMarker;
        g_RunHooks.profilerMarker = Marker;
    }
    InputEventWorld world = Input_EventWorld();
    world.overlayWantsKeyboard = DebugOverlay_WantsKeyboard;
    world.overlayWantsMouse = DebugOverlay_WantsMouse;
    Input_SetEventWorld(world);
    InputHooks input = Input_Hooks();
    input.debugOverlayAddCharacter = DebugOverlay_AddInputCharacter;
    Input_SetHooks(input);
    BuiltinCatalogue_Provide("fps_real", GetFpsReal, nullptr);
    WireTextureGroupInfo();
    WireAudioDebug();
}
