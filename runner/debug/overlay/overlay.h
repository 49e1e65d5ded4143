// The in-game debug overlay's frame: the timing markers the frame loop opens and closes, the GUI
// context made at the first frame, the window list with its open and collapsed bits, the main menu,
// the real frame rate, and what the overlay withholds from the game's input.
#pragma once

#include <cstdint>

#include "runner/graphics/image/builtin_image.h"
#include "runner/shell/support/version.h"

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;
struct GPUTexture;

// Window bits of the two masks (the shown bit and the FPS and Log bits live with the switches in
// runner/library/general/general.h).
constexpr uint32_t kDebugWindowAudio = 0x10u;
constexpr uint32_t kDebugSyncGroupDisplay = 0x20u;
constexpr uint32_t kDebugTextureGroupDisplay = 0x80u;
constexpr uint32_t kDebugWindowDebugView = 0x100u;
constexpr uint32_t kDebugWindowMemory = 0x200u;
constexpr uint32_t kDebugWindowTexture = 0x400u;
constexpr uint32_t kDebugWindowFlexPanel = 0x1000u;

struct TimingMarker {
    int64_t start = 0;
    int64_t end = 0;
    uint32_t colour = 0;
    const char* name = nullptr;  // not owned: callers pass texts that live for the run
};

constexpr int32_t kTimingMarkerCapacity = 1024;
constexpr int32_t kTimingStackCapacity = 21;
constexpr float kTimingBarFullScale = 66666.664f;  // one fifteenth of a second, in microseconds

struct DebugOverlayFrameState {
    TimingMarker markers[kTimingMarkerCapacity];
    int32_t markerCount = 0;
    TimingMarker* stack[kTimingStackCapacity] = {};
    int32_t stackDepth = 0;
    int64_t frameStart = 0;
    float fpsReal = 0.0f;
    float barFullScale = kTimingBarFullScale;
    int32_t lineHeight = 15;
    bool initialised = false;
    bool frameBegun = false;
    bool newFramePending = false;
    // The graphics layer's running counters when the frame began: the frame's own counts are the
    // differences.
    int64_t textureSwapsAtStart = 0;
    int32_t batchesAtStart = 0;
};
extern DebugOverlayFrameState g_OverlayFrame;

// The base of every overlay window. Its open and collapsed states round-trip each frame through the
// two masks, so scripts, switches and clicks act on the same bits.
class ZVDebugWindowBase {
  public:
    ZVDebugWindowBase(const char* name, uint32_t idBit);
    virtual ~ZVDebugWindowBase();
    ZVDebugWindowBase(const ZVDebugWindowBase&) = delete;
    ZVDebugWindowBase& operator=(const ZVDebugWindowBase&) = delete;

    virtual void LoadOpenState();
    virtual void PrepareWindow();
    virtual void Draw() = 0;
    virtual void EmptyHook() {}
    virtual void SaveCollapsedState();
    virtual void SaveOpenState();

    ZVDebugWindowBase* next = nullptr;
    char* name = nullptr;
    bool open = false;
    uint32_t idBit = 0;
};

// The window list, in menu and drawing order (null before the first overlay frame).
ZVDebugWindowBase* DebugOverlay_Windows();

void DebugOverlay_DeviceInit();
void DebugOverlay_DeviceRelease();
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
void DebugTiming_Push(uint32_t colour, const char* name);
void DebugTiming_Pop();
bool DebugOverlay_WantsKeyboard();
bool DebugOverlay_WantsMouse();
float DebugOverlay_FpsReal();

// The clock the markers read (microseconds); null restores the shell's clock.
void DebugOverlay_SetClock(int64_t (*now)());
int64_t DebugOverlay_Now();

// Where the GUI library keeps window places between runs ("imgui.ini" in the working folder; null:
// nowhere, which tests use so that earlier runs do not move their windows).
void DebugOverlay_SetSettingsFile(const char* file);

// ---- backends and debug text -----------------------------------------------------------------

void DebugOverlay_FeedInput();
int32_t DebugOverlay_VirtualKeyToImGuiKey(int32_t virtualKey);
void DebugOverlay_AddInputCharacter(int32_t code);
void DebugOverlay_CreateFontTexture();
GPUTexture* DebugOverlay_FontTexture();
void DebugOverlay_ForgetFontTexture();
void DebugOverlay_RenderDrawData(ImDrawData* drawData);
void DebugOverlay_SetupRenderState(ImDrawData* drawData, int32_t framebufferWidth, int32_t framebufferHeight);

// The screen-space camera the overlay and the virtual keys draw under: a window of w x h pixels.
void DebugOverlay_SetScreenCamera(int32_t w, int32_t h);
// The bracket around screen-space drawing: the render state pushed, depth test, culling, lighting
// and fog remembered and switched off, blending on, the camera set to the window's pixels; End puts
// the remembered states and matrices back and pops.
struct ScreenSpaceState {
    uint32_t depth, cull, lighting, fog;
    float view[16], projection[16];
};
void ScreenSpace_Begin(ScreenSpaceState* saved);
void ScreenSpace_End(const ScreenSpaceState& saved);

// The debug text's bitmap font, the runner's built-in image 15: 105 cells for the characters 32 to 136.
const DebugGlyph& DebugText_Glyph(int32_t character);
// Loads the font image (once); false without a device or the built-in images.
bool DebugText_LoadFont();
GPUTexture* DebugText_FontTexture();
void DebugText_ForgetFont();

int32_t DebugText_Draw(float x, float y, float sx, float sy, uint32_t colour, const char* text, int32_t max);
int32_t DebugOverlay_DrawOutlinedText(float x, float y, uint32_t outline, uint32_t fill, const char* format,
                                      ...) __attribute__((format(printf, 5, 6)));
int32_t DebugText_MeasureWidth(const char* text, int32_t max);
void DebugOverlay_FillRect(float x, float y, float w, float h, uint32_t colour);


// Start-up: the graphics layer's scene bracket, the markers of the frame loop, the input gates,
// the character feed, the log sink's place and fps_real.
void DebugOverlay_Install();
