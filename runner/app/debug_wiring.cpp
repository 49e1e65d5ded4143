#include "runner/app/debug_wiring.h"

#include "runner/app/command_line.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/error/console.h"
#include "runner/core/error/debug_output.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/core/script/script.h"
#include "runner/debug/bytecode_listing.h"
#include "runner/debug/debug_link.h"
#include "runner/debug/memory_stats.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/profiler.h"
#include "runner/debug/source_lines.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_views.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/window/main_window.h"
#include "runner/world/run/run.h"

namespace {

bool (*g_waitingBefore)() = nullptr;

// A game the debugger paused runs no frame body, like one waiting for the debugger.
// The debugger's pixel read-back: a texture page read as a rectangle, a surface through its page;
// only resident 8-bit RGBA pages.
uint8_t* ReadPixelsForDebugger(int32_t id, bool isTexture, int32_t* page, int32_t* width, int32_t* height) {
    const bool surface = !isTexture && GR_Surface_Exists(id);
    *page = isTexture ? id : (surface ? GR_Surface_GetTexture(id) : -1);
    GPUTexture* texture =
        surface ? GR_Surface_GetGPUTexture(id) : (isTexture ? GR_Texture_GetD3DTexture(id) : nullptr);
    if (!texture || !texture->objects || !texture->objects->texture || texture->kind != kFormatRGBA8)
        return nullptr;
    *width = texture->width;
    *height = texture->height;
    return isTexture ? GR_D3D_ReadTextureRect(texture, 0, 0, *width, *height)
                     : GR_D3D_ReadTexturePixels(texture, 0, 0, *width, *height);
}

void RenderStatesForDebugger(uint32_t states[37], uint32_t* colour, uint32_t* alpha) {
    for (int32_t i = 0; i < 37; ++i) states[i] = RenderStateManager::GetRenderState(i + 1);
    *alpha = Colour_AlphaToByte(GR_Draw_GetAlpha());
    *colour = Colour_SetAlphaByte(GR_Draw_GetColour(), *alpha);
}

void TexturesAndSurfacesForDebugger(std::vector<int32_t>* pages, std::vector<int32_t>* surfacePairs) {
    for (int32_t id = 0; id < GR_Texture_Count(); ++id)
        if (GR_Texture_Find(id)) pages->push_back(id);
    for (int32_t id : GR_Surface_Ids()) {
        surfacePairs->push_back(id);
        surfacePairs->push_back(GR_Surface_GetTexture(id));
    }
}

// Whether the debugger thread was started for the blocking dialog that is open.
bool g_modalServed = false;

bool WaitingOrPaused() {
    return Debug_IsPaused() || (g_waitingBefore && g_waitingBefore());
}

}  // namespace

void QueueForDebugger(uint16_t kind, const char* text) {
    if (g_GameData.header.releaseFlag == 0) Debug_QueueOutput(kind, "%s", text);
}

void Startup_WireDebug(FrameDriverHooks* frame) {
    g_ProfilerSections.begin = Profiler::BeginSection;
    g_ProfilerSections.end = Profiler::EndSection;
    g_ProfilerSections.beginStep = Profiler::BeginStep;
    g_ProfilerSections.endStep = Profiler::EndStep;
    g_ProfilerSections.addSurfacePopTime = Profiler::AddSurfacePopTime;
    g_MemoryHooks.stats = Debug_GetMemoryStats;
    frame->startProfilerFrame = Profiler::FrameStart;
    frame->profilerOverhead = [] { return g_profiler_active ? g_profiler_last_overhead : int64_t{0}; };
    frame->marker = g_RunHooks.profilerMarker;
    frame->endProfilerFrame = Profiler::FrameEnd;
    g_VMHooks.sourceLine = DebugInfo_LineAt;
    g_VMHooks.errorSource = DebugInfo_ErrorSource;
    g_VMHooks.listCode = [](const char* label, const VMBuffer* buffer) {
        VM_ListCode(label, buffer, DebugConsole);
    };

    Debug_InstallMachineHooks();
    frame->debuggerService = Debug_UpdateRemoteInterface;
    if (frame->waitingForDebugger != WaitingOrPaused) g_waitingBefore = frame->waitingForDebugger;
    frame->waitingForDebugger = WaitingOrPaused;
    g_RunHooks.debuggerStopped = Debug_IsPaused;
    g_RunHooks.debuggerRestart = Debug_RearmAfterRestart;
    g_RunHooks.debugRestartNotice = [] {
        if (g_GameData.header.releaseFlag == 0) Debug_QueueOutput(kDebugOutputGameEvent, "Game restarted");
    };
    g_RunHooks.debugRoomSwitch = [](const char* from, const char* to) {
        if (g_GameData.header.releaseFlag == 0)
            Debug_QueueOutput(kDebugOutputGameEvent, "Room switch from %s to %s", from ? from : "",
                              to ? to : "");
    };
    g_ErrorHooks.debuggerTakesError = Debug_TakeError;
    g_DebugOutputHooks.queue = QueueForDebugger;
    g_DebugLinkHooks.flushDrawing = VertexBuilder_Flush;
    g_DebugLinkHooks.readPixels = ReadPixelsForDebugger;
    g_DebugLinkHooks.renderStates = RenderStatesForDebugger;
    g_DebugLinkHooks.texturesAndSurfaces = TexturesAndSurfacesForDebugger;
    g_DebugLinkHooks.bringToFront = [] {
        if (!GR_Window_GetFullscreen()) Win32_BringWindowToFront();
    };
    g_DebugLinkHooks.fpsReal = DebugOverlay_FpsReal;
    g_DebugLinkHooks.windowToRoom = GR_Window_ToRoomCoords;
    g_DebugOutputHooks.consoleEcho = Debug_AppendConsoleEcho;
    g_DebugOutputHooks.modalBegin = [] {
        g_modalServed = Debug_IsDebuggerConnected();
        if (g_modalServed) Debug_StartDebuggerThread();
    };
    g_DebugOutputHooks.modalEnd = [] {
        if (g_modalServed) Debug_StopDebuggerThread();
        g_modalServed = false;
    };
}

void Startup_DebugInitRemoteInterface() {
    g_ScriptHooks.waitForDebugger = nullptr;
    const CommandLineSettings& c = g_CommandLine;
    if (c.debuggerPort < 0) {
        if ((c.debuggerWait || c.debuggerPingPort > 0) && MainConsole)
            MainConsole->Output("Debugger link: -debuggerwait and -debuggerping need -debuggerport\n");
        return;
    }
    if (!Debug_ServerExists() && !Debug_InitRemoteInterface(c.debuggerPort)) return;
    if (c.debuggerPingPort > 0) Debug_StartPing(c.debuggerPingPort);
    Debug_SetWaitForDebugger(c.debuggerWait);
    // Script preparation then holds the game until the IDE has sent its breakpoints.
    if (c.debuggerWait) g_ScriptHooks.waitForDebugger = Debug_WaitForDebuggerStep;
}

void Startup_DebugRunStart() {
    if (g_GameData.header.releaseFlag != 0 || Profiler::Initialised()) return;
    Profiler::SetGameName(g_GameFileName.c_str());
    const std::string& file = g_CommandLine.profileDumpFile;
    Profiler::Init(file.empty() ? nullptr : file.c_str(), file.empty() ? 0 : g_CommandLine.profileDumpCount);
}

void Startup_DebugGameEnd() {
    Profiler::FinalDump();
}

void Startup_DebugShutdown() {
    Debug_ShutdownRemoteInterface();
    Profiler::Shutdown();
}
