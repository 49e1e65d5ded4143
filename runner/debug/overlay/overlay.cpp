#include "runner/debug/overlay/overlay.h"

#include <imgui.h>

#include <cstring>
#include <string>

#include "runner/audio/runner/runner_audio.h"
#include "runner/core/error/console.h"
#include "runner/debug/overlay/imgui_compat.h"
#include "runner/debug/overlay/log_window.h"
#include "runner/debug/overlay/stb_library.h"
#include "runner/debug/overlay/windows.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/library/general/general.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/support/timing.h"

DebugOverlayFrameState g_OverlayFrame;

namespace {

ZVDebugWindowBase* g_windows = nullptr;
int64_t (*g_now)() = nullptr;
const char* g_settingsFile = "imgui.ini";

uint32_t WindowBits(uint32_t mask, uint32_t bit) {
    return bit & mask & ~kDebugOverlayShown;
}

void CreateContext() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    // The platform and renderer backends are this overlay's own; their records stay in the io.
    static uint8_t platformRecord = 0;
    io.BackendPlatformUserData = &platformRecord;
    io.BackendPlatformName = "imgui_impl_ZV";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.BackendRendererName = "imgui_impl_zv_gfx";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.IniFilename = g_settingsFile;
    ImGuiCompat_SetupKeyMap();
    g_OverlayFrame.initialised = true;
    DebugLog_InstallSink();
}

void CreateWindows() {
    ZVDebugWindowBase* list[] = {DebugOverlay_MakeFPSWindow(),      DebugOverlay_MakeLogWindow(),
                                 DebugOverlay_MakeAudioWindow(),    DebugOverlay_MakeMemoryWindow(),
                                 DebugOverlay_MakeTextureWindow(),  DebugOverlay_MakeFlexPanelWindow(),
                                 DebugOverlay_MakeDebugViewWindow()};
    ZVDebugWindowBase* last = nullptr;
    for (ZVDebugWindowBase* w : list) {
        if (last)
            last->next = w;
        else
            g_windows = w;
        last = w;
    }
}

// The GUI library stops the process on a frame without a font atlas, and it builds the atlas with
// the font rasteriser: without that library the overlay stays hidden, its reason in the log.
bool FontLibraryOpens() {
    std::string why;
    if (StbLibrary_Open(&why)) return true;
    if (MainConsole) MainConsole->Output("The debug overlay cannot be shown: %s\n", why.c_str());
    return false;
}

void OpenMarker(uint32_t colour, const char* name) {
    DebugOverlayFrameState& f = g_OverlayFrame;
    if (f.markerCount >= kTimingMarkerCapacity) return;
    // Callers nest no deeper than the stack; a deeper push is dropped like a surplus one so that the
    // stack is never overrun.
    if (f.stackDepth >= kTimingStackCapacity) return;
    TimingMarker& m = f.markers[f.markerCount++];
    m.start = DebugOverlay_Now();
    m.end = m.start;
    m.colour = colour;
    m.name = name;
    f.stack[f.stackDepth++] = &m;
}

void DrawMainMenu() {
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("Debug")) {
        for (ZVDebugWindowBase* w = g_windows; w; w = w->next) ImGui::MenuItem(w->name, nullptr, &w->open);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Views")) {
        DebugView_MenuItems();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("System")) {
        float& scale = g_DebugOverlay.scale;
        float& alpha = g_DebugOverlay.alpha;
        if (ImGui::BeginMenu("Scale")) {
            const struct {
                const char* label;
                float value;
            } scales[] = {{"x0.5", 0.5f}, {"x1", 1.0f}, {"x2", 2.0f}, {"x3", 3.0f}, {"x4", 4.0f}};
            for (const auto& s : scales) {
                const bool checked = s.value == 0.5f ? scale <= 0.5f : scale == s.value;
                if (ImGui::MenuItem(s.label, nullptr, checked)) scale = s.value;
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Alpha")) {
            const struct {
                const char* label;
                float value;
            } alphas[] = {{"0.5", 0.5f}, {"0.8", 0.8f}, {"1.0", 1.0f}};
            for (const auto& a : alphas) {
                const bool checked = a.value == 0.5f ? alpha <= 0.5f : alpha == a.value;
                if (ImGui::MenuItem(a.label, nullptr, checked)) alpha = a.value;
            }
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    ImGui::SameLine(ImGui::GetWindowWidth() - 400);
    ImGui::Text("Zorvant v%d.%d.%d.%d", kRunnerVersion[0], kRunnerVersion[1], kRunnerVersion[2],
                kRunnerVersion[3]);
    if (g_GameData.header.present) {
        const char* name = g_GameData.header.displayName ? g_GameData.header.displayName : "";
        ImGui::SameLine();
        ImGui::Text(" - v%d.%d.%d.%d %s", g_Options.versionMajor, g_Options.versionMinor,
                    g_Options.versionRevision, g_Options.versionBuild, name);
    }
    ImGui::EndMainMenuBar();
}

void DebugTextPass() {
    ScreenSpaceState saved;
    ScreenSpace_Begin(&saved);
    GR_D3D_SetTexture(0, DebugText_FontTexture());
    if (g_DebugOverlay.openMask & kDebugSyncGroupDisplay) Audio_SyncGroupDrawDebug();
    if (g_DebugOverlay.openMask & kDebugTextureGroupDisplay) TextureGroup_DrawInfo();
    VertexBuilder_Flush();
    GR_D3D_SetTexture(0, nullptr);
    ScreenSpace_End(saved);
}

}  // namespace

// ---- the window base ---------------------------------------------------------------------------

ZVDebugWindowBase::ZVDebugWindowBase(const char* windowName, uint32_t bit)
    : name(strdup(windowName)), idBit(bit) {}

ZVDebugWindowBase::~ZVDebugWindowBase() {
    free(name);
}

void ZVDebugWindowBase::LoadOpenState() {
    if (idBit != 0) open = WindowBits(g_DebugOverlay.openMask, idBit) != 0;
}

void ZVDebugWindowBase::PrepareWindow() {
    ImGui::SetNextWindowCollapsed(WindowBits(g_DebugOverlay.collapsedMask, idBit) != 0, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(g_DebugOverlay.alpha);
}

void ZVDebugWindowBase::SaveCollapsedState() {
    if (ImGui::IsWindowCollapsed())
        g_DebugOverlay.collapsedMask |= idBit;
    else
        g_DebugOverlay.collapsedMask &= ~(idBit & ~kDebugOverlayShown);
}

void ZVDebugWindowBase::SaveOpenState() {
    if (idBit == 0) return;
    if (open)
        g_DebugOverlay.openMask |= idBit;
    else
        g_DebugOverlay.openMask &= ~(idBit & ~kDebugOverlayShown);
}

ZVDebugWindowBase* DebugOverlay_Windows() {
    return g_windows;
}

// ---- clock --------------------------------------------------------------------------------------

void DebugOverlay_SetClock(int64_t (*now)()) {
    g_now = now;
}

int64_t DebugOverlay_Now() {
    return g_now ? g_now() : Timing_GetMicroseconds();
}

// ---- the frame ----------------------------------------------------------------------------------

void DebugOverlay_DeviceInit() {
    DebugOverlayFrameState& f = g_OverlayFrame;
    f.barFullScale = kTimingBarFullScale;
    f.stackDepth = 0;
    DebugText_LoadFont();
    f.frameBegun = false;
    f.lineHeight = DebugText_Glyph('@').h + 2;
}

void DebugOverlay_DeviceRelease() {}

void DebugOverlay_BeginFrame() {
    DebugOverlayFrameState& f = g_OverlayFrame;
    f.stackDepth = 0;
    f.frameBegun = true;
    f.frameStart = DebugOverlay_Now();
    f.markerCount = 0;
    f.textureSwapsAtStart = GR_D3D_TextureSwapCount();
    f.batchesAtStart = VertexBuilder_BatchCount();
    if (!g_windows) {
        if (!f.initialised) CreateContext();
        CreateWindows();
    }
    if (f.initialised && !f.newFramePending) {
        // Whoever took the console's line hook since (a new run's start-up) now passes lines on to
        // the overlay's log first: the log gathers lines while the overlay is hidden too.
        DebugLog_InstallSink();
        // The GUI's frame (and at the first, its font atlas, which takes milliseconds to rasterise)
        // only while the overlay is shown: a hidden overlay costs the game's frames nothing.
        if ((g_DebugOverlay.openMask & kDebugOverlayShown) && !FontLibraryOpens())
            g_DebugOverlay.openMask &= ~kDebugOverlayShown;
        if (g_DebugOverlay.openMask & kDebugOverlayShown) {
            DebugView_ApplyFontRequests();
            DebugOverlay_FeedInput();
            if (!DebugOverlay_FontTexture()) DebugOverlay_CreateFontTexture();
            ImGui::NewFrame();
            f.newFramePending = true;
        }
    }
    OpenMarker(0xff000080u, "Total");
}

void DebugOverlay_EndFrame() {
    DebugOverlayFrameState& f = g_OverlayFrame;
    if (!f.frameBegun) DebugOverlay_BeginFrame();
    DebugTiming_Pop();
    f.stackDepth = 0;
    const TimingMarker& total = f.markers[0];
    const int64_t duration = total.end - total.start;
    // A frame that measured no time at all keeps the previous rate rather than dividing by zero.
    const float fps = duration > 0 ? 1000000.0f / static_cast<float>(duration) : f.fpsReal;
    // Shown during this frame, the overlay draws from the next, whose start begins its GUI frame.
    if (f.initialised && f.newFramePending && (g_DebugOverlay.openMask & kDebugOverlayShown)) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplayFramebufferScale = ImVec2(g_DebugOverlay.scale, g_DebugOverlay.scale);
        for (ZVDebugWindowBase* w = g_windows; w; w = w->next) w->LoadOpenState();
        DrawMainMenu();
        for (ZVDebugWindowBase* w = g_windows; w; w = w->next) {
            if (!w->open) continue;
            w->PrepareWindow();
            w->Draw();
            w->EmptyHook();
        }
        ImGui::Render();
        DebugOverlay_RenderDrawData(ImGui::GetDrawData());
        f.newFramePending = false;
        for (ZVDebugWindowBase* w = g_windows; w; w = w->next) w->SaveOpenState();
    }
    f.fpsReal = fps;
    DebugTextPass();
    f.frameBegun = false;
}

void DebugTiming_Push(uint32_t colour, const char* name) {
    if (!g_OverlayFrame.frameBegun) DebugOverlay_BeginFrame();
    OpenMarker(colour, name);
}

void DebugTiming_Pop() {
    DebugOverlayFrameState& f = g_OverlayFrame;
    if (f.stackDepth <= 0) return;
    f.stack[--f.stackDepth]->end = DebugOverlay_Now();
}

bool DebugOverlay_WantsKeyboard() {
    return g_OverlayFrame.initialised && (g_DebugOverlay.openMask & kDebugOverlayShown) &&
           ImGui::GetIO().WantCaptureKeyboard;
}

bool DebugOverlay_WantsMouse() {
    return g_OverlayFrame.initialised && (g_DebugOverlay.openMask & kDebugOverlayShown) &&
           ImGui::GetIO().WantCaptureMouse;
}

void DebugOverlay_SetSettingsFile(const char* file) {
    g_settingsFile = file;
    if (g_OverlayFrame.initialised) ImGui::GetIO().IniFilename = file;
}

float DebugOverlay_FpsReal() {
    return g_OverlayFrame.fpsReal;
}


