// The display: device creation, swap chain, scene bracket, presentation, recovery and shutdown.
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/gpu/recording.h"
#include "platform/window/window.h"
#include "runner/core/error/console.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/window/game_window.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/window/main_window.h"

GR_WindowState g_GRWindow;

namespace {

GpuDevice* DefaultFactory(void* window, std::string* error) {
    return GpuDevice_CreateGL(window, error);
}

// Nobody reads a headless run's log of calls: only the latest are kept.
GpuDevice* HeadlessFactory(void*, std::string*) {
    auto* device = new GpuRecordingDevice;
    device->SetLogLimit(1 << 12);
    return device;
}

GR_DeviceFactory g_factory = DefaultFactory;
std::string g_startupError;
std::vector<GR_DeviceObjectsHook> g_objectHooks;

void TellObjectHooks(bool create) {
    for (GR_DeviceObjectsHook h : g_objectHooks) h(create);
}

void ClearBackBuffer() {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !DisplayDevice.backBufferView) return;
    const float black[4] = {0, 0, 0, 1};
    dev->ClearRenderTargetView(DisplayDevice.backBufferView, black);
}

void ReleaseDeviceObjects() {
    TellObjectHooks(false);
    GR_D3D_FreeSpecialTextures();
    VertexBuilder_Shutdown();
    GR_D3D_ReleaseAllTextureObjects(true);
    StateManager_ReleaseObjects();
    DisplayDevice.ready = false;
}

void ReleaseSwapChain() {
    Gpu_SafeRelease(DisplayDevice.backBufferView);
    Gpu_SafeRelease(DisplayDevice.backBuffer);
    Gpu_SafeRelease(DisplayDevice.swapChain);
}

// Unbinds the targets and lets the device finish, frees the surfaces when asked, then releases what
// lives on the device, the swap chain and the device itself, in that order.
void ReleaseDevice(bool freeSurfaces) {
    if (GpuDevice* dev = DisplayDevice.device) {
        dev->OMSetRenderTargets(0, nullptr, nullptr);
        dev->Flush();
    }
    if (freeSurfaces) GR_Surface_FreeAll();
    ReleaseDeviceObjects();
    ReleaseSwapChain();
    delete DisplayDevice.device;
    DisplayDevice.device = nullptr;
}

// Makes again what lives on a newly created device and marks the device ready to draw.
void MakeDeviceObjects() {
    GR_D3D_SetMaxTextureSize();
    GR_D3D_RecreateSpecialTextures();
    VertexBuilder_Init();
    TellObjectHooks(true);
    StateManager_DirtyGroups = 0xFFFFFFFFu;
    DisplayDevice.ready = true;
}

OsWindow* PlatformWindow() {
    return g_MainWindow.window ? g_MainWindow.window : OsWindow_Main();
}

template <typename T>
void StoreByte(T& field, bool on) {
    __atomic_store_n(&field, static_cast<T>(on ? 1 : 0), __ATOMIC_SEQ_CST);
}

void StoreClientSize(int32_t width, int32_t height) {
    SharedRunnerBlock* b = Window_Block();
    g_GRWindow.clientWidth = width;
    g_GRWindow.clientHeight = height;
    __atomic_store_n(&b->clientWidth, width, __ATOMIC_SEQ_CST);
    __atomic_store_n(&b->clientHeight, height, __ATOMIC_SEQ_CST);
}

// The swap chain's full-screen state: exclusive full screen is wanted when full screen is requested
// and the borderless kind is not enabled.
void ApplyExclusiveFullscreen() {
    SharedRunnerBlock* b = Window_Block();
    const bool requested = __atomic_load_n(&b->fullscreen, __ATOMIC_SEQ_CST) != 0;
    const bool borderless = __atomic_load_n(&b->switchingFullscreen, __ATOMIC_SEQ_CST) != 0;
    OsWindow* win = PlatformWindow();
    if (requested && !borderless) {
        const bool ok = win == nullptr || OsWindow_IsFullscreen(win) || OsWindow_SetFullscreen(win, true);
        if (!ok)
            MainConsole->Output(
                "Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
        StoreByte(b->wantFullscreen, ok);
        return;
    }
    // A borderless full-screen window is a plain window the size of the monitor.
    if (win && OsWindow_IsFullscreen(win) && !(requested && borderless)) OsWindow_SetFullscreen(win, false);
    StoreByte(b->wantFullscreen, false);
}

// The client area the system really gave the full-screen window: a window manager may keep it
// smaller than the monitor, and the picture and the pointer follow the window as it is. An
// off-screen display's screen is a stand-in whose size the window need not take: the stand-in holds.
void FullscreenGivenSize(int32_t* width, int32_t* height) {
    OsDisplayInfo display;
    if (OsWindow_GetDisplayInfo(&display) && display.offscreen) return;
    int cw = 0, ch = 0;
    if (OsWindow* win = PlatformWindow()) OsWindow_GetClientSize(win, &cw, &ch);
    if (cw <= 0 || ch <= 0) return;
    *width = cw;
    *height = ch;
    StoreClientSize(cw, ch);
}

// Places a client area of the size centred on the monitor.
void PlaceCentred(OsWindow* win, int32_t width, int32_t height) {
    int32_t m[4];
    GR_Display_GetMonitorRect(m);
    const int32_t left = m[0] + (m[2] - m[0] - width + 1) / 2;
    const int32_t top = m[1] + (m[3] - m[1] - height + 1) / 2;
    OsWindow_SetClientSize(win, width, height);
    OsWindow_SetPosition(win, left, top);
}

void ProbeMultisample() {
    GpuDevice* dev = DisplayDevice.device;
    DisplayDevice.multisampleSupport = 0;
    if (!dev) return;
    for (uint32_t count : {2u, 4u, 8u, 16u}) {
        uint32_t q = 0;
        GpuResult r = dev->CheckMultisampleQualityLevels(GpuFormat::R8G8B8A8_UNorm, count, &q);
        GR_D3D_CheckResult(r, "GR_D3D_Device->CheckMultisampleQualityLevels", __FILE__, __LINE__);
        if (!Gpu_Failed(r) && q) DisplayDevice.multisampleSupport |= count;
    }
    for (uint32_t count : {2u, 4u, 8u, 16u}) {
        uint32_t q = 0;
        GpuResult r = dev->CheckMultisampleQualityLevels(GpuFormat::D24_UNorm_S8_UInt, count, &q);
        GR_D3D_CheckResult(r, "GR_D3D_Device->CheckMultisampleQualityLevels", __FILE__, __LINE__);
        if (Gpu_Failed(r) || !q) DisplayDevice.multisampleSupport &= ~count;
    }
}

}  // namespace

void GR_D3D_AddDeviceObjectsHook(GR_DeviceObjectsHook hook) {
    for (GR_DeviceObjectsHook h : g_objectHooks)
        if (h == hook) return;
    if (hook) g_objectHooks.push_back(hook);
}

void GR_D3D_SetDeviceFactory(GR_DeviceFactory factory) {
    g_factory = factory ? factory : DefaultFactory;
}

void GR_D3D_UseHeadlessDevice() {
    g_factory = HeadlessFactory;
}

const std::string& GR_D3D_StartupError() {
    return g_startupError;
}

bool GR_D3D_CreateDevice() {
    DisplayDevice.deviceRemoved = false;
    std::string error;
    GpuDevice* dev = g_factory(DisplayDevice.window, &error);
    if (!dev) {
        g_startupError = error.empty() ? "no graphics device could be made" : error;
        GR_D3D_CheckResult(kGpu_Fail, "", __FILE__, __LINE__);
        return false;
    }
    g_startupError.clear();
    DisplayDevice.device = dev;
    DisplayDevice.featureLevel = dev->FeatureLevel();
    DisplayDevice.adapterDesc = dev->AdapterInfo();
    const std::string& name = DisplayDevice.adapterDesc.description;
    bool software = name.find("llvmpipe") != std::string::npos ||
                    name.find("softpipe") != std::string::npos ||
                    std::strcmp(dev->DriverName(), "recording") == 0;
    MainConsole->Output(software ? "DirectX11: Using warp device\n" : "DirectX11: Using hardware device\n");
    return true;
}

void GR_D3D_CreateSwapChain(void* window, int32_t width, int32_t height, uint32_t displayFlags) {
    DisplayDevice.window = window;
    DisplayDevice.backBufferWidth = width;
    DisplayDevice.backBufferHeight = height;
    DisplayDevice.displayFlags = displayFlags;
    g_GRWindow.windowWidth = width;
    g_GRWindow.windowHeight = height;
    GpuDevice* dev = DisplayDevice.device;
    if (!dev) return;
    ApplyExclusiveFullscreen();
    if (DisplayDevice.swapChain) {
        MainConsole->Output("Resizing swap chain...\n");
        DisplayDevice.resizing = true;
        GR_D3D_ReleaseScreenWindowBuffers();
        dev->OMSetRenderTargets(0, nullptr, nullptr);
        Gpu_SafeRelease(DisplayDevice.backBufferView);
        Gpu_SafeRelease(DisplayDevice.backBuffer);
        GpuResult r = dev->SwapChainResizeBuffers(DisplayDevice.swapChain, 2, static_cast<uint32_t>(width),
                                                  static_cast<uint32_t>(height), GpuFormat::B8G8R8A8_UNorm);
        DisplayDevice.resizing = false;
        if (r == kGpu_DeviceRemoved) {
            GR_D3D_RecoverLostDevice();
            return;
        }
        GR_D3D_CheckResult(r, "g_SwapChain->ResizeBuffers", __FILE__, __LINE__);
    } else {
        dev->OMSetRenderTargets(0, nullptr, nullptr);
        Gpu_SafeRelease(DisplayDevice.backBufferView);
        Gpu_SafeRelease(DisplayDevice.backBuffer);
        dev->Flush();
        DisplayDevice.adapterDesc = dev->AdapterInfo();
        if (DisplayDevice.adapterDesc.outputWidth > 0 && DisplayDevice.adapterDesc.outputHeight > 0) {
            DisplayDevice.displayWidth = DisplayDevice.adapterDesc.outputWidth;
            DisplayDevice.displayHeight = DisplayDevice.adapterDesc.outputHeight;
        }
        // Off-screen (no window): frames go to the screen texture only.
        if (!window) return;
        GpuSwapChainDesc d;
        d.window = window;
        d.width = static_cast<uint32_t>(width);
        d.height = static_cast<uint32_t>(height);
        d.format = GpuFormat::B8G8R8A8_UNorm;
        d.bufferCount = 1;
        d.windowed = true;
        GpuResult r = dev->CreateSwapChain(d, &DisplayDevice.swapChain);
        GR_D3D_CheckResult(r, "pDXGIFactory->CreateSwapChain", __FILE__, __LINE__);
    }
    if (!DisplayDevice.swapChain) return;
    GpuResult r = dev->SwapChainGetBuffer(DisplayDevice.swapChain, &DisplayDevice.backBuffer);
    GR_D3D_CheckResult(r, "g_SwapChain->GetBuffer", __FILE__, __LINE__);
    if (DisplayDevice.backBuffer) {
        r = dev->CreateRenderTargetView(DisplayDevice.backBuffer, nullptr, &DisplayDevice.backBufferView);
        GR_D3D_CheckResult(r, "GR_D3D_Device->CreateRenderTargetView", __FILE__, __LINE__);
    }
    GpuViewport vp;
    vp.width = static_cast<float>(width);
    vp.height = static_cast<float>(height);
    dev->RSSetViewports(1, &vp);
    dev->OMSetRenderTargets(1, &DisplayDevice.backBufferView, nullptr);
    ClearBackBuffer();
    g_GRWindow.requestedWidth = g_GRWindow.requestedHeight = -1;
}

bool GR_D3D_InitDisplay(void* window, int32_t width, int32_t height, uint32_t displayFlags) {
    DisplayDevice.window = window;
    DisplayDevice.windowPending = true;  // a new window: shown by the first present
    DisplayDevice.multisampleLevel = 0;
    DisplayDevice.vsync = (displayFlags & kDisplayVsync) != 0;
    // On a first start the game data decides full screen; after a handover, the runner before.
    SharedRunnerBlock* block = Window_Block();
    const bool inherited = SharedRunnerBlock_WasInherited();
    const bool full = inherited ? __atomic_load_n(&block->fullscreen, __ATOMIC_SEQ_CST) != 0
                                : (displayFlags & kDisplayFullscreen) != 0;
    if (!full || g_MainWindow.config.wallpaperMode) {
        StoreByte(block->fullscreen, false);
        StoreByte(block->wantFullscreen, false);
        // The client area as the window was made (it may have been fitted to the screen).
        int cw = width, ch = height;
        if (OsWindow* win = PlatformWindow()) OsWindow_GetClientSize(win, &cw, &ch);
        StoreClientSize(cw > 0 ? cw : width, ch > 0 ? ch : height);
    } else {
        int32_t mw = 0, mh = 0;
        GR_Display_GetMonitorSize(&mw, &mh);
        StoreByte(block->fullscreen, true);
        StoreByte(block->wantFullscreen, __atomic_load_n(&block->switchingFullscreen, __ATOMIC_SEQ_CST) == 0);
        if (!inherited) {
            g_GRGameWindow.savedWindowedWidth = width;
            g_GRGameWindow.savedWindowedHeight = height;
        }
        if (mw > 0 && mh > 0) {
            width = mw;
            height = mh;
            StoreClientSize(width, height);
        }
        ApplyExclusiveFullscreen();
        FullscreenGivenSize(&width, &height);
    }
    if (!DisplayDevice.device) GR_D3D_CreateDevice();
    GR_D3D_CreateSwapChain(window, width, height, displayFlags);
    if (DisplayDevice.device) {
        MakeDeviceObjects();
        ProbeMultisample();
    }
    return true;
}

void GR_D3D_SetMultisample(int32_t count) {
    DisplayDevice.multisampleLevel =
        count != 0 && (static_cast<uint32_t>(count) & DisplayDevice.multisampleSupport) ? count : 0;
}

void GR_D3D_SetVsync(bool on) {
    DisplayDevice.vsync = on;
}

bool GR_D3D_ShadersSupported() {
    return true;
}

int32_t GR_Display_GetWidth() {
    return DisplayDevice.displayWidth;
}

int32_t GR_Display_GetHeight() {
    return DisplayDevice.displayHeight;
}

int32_t GR_D3D_GetWindowWidth() {
    return g_GRWindow.clientWidth;
}

int32_t GR_D3D_GetWindowHeight() {
    return g_GRWindow.clientHeight;
}

void GR_PrepareForModalDialog() {}

void GR_Display_GetMonitorRect(int32_t out[4]) {
    OsDisplayInfo info;
    out[0] = out[1] = 0;
    out[2] = DisplayDevice.displayWidth;
    out[3] = DisplayDevice.displayHeight;
    if (OsWindow_GetDisplayInfo(&info) && info.width > 0 && info.height > 0) {
        out[2] = info.width;
        out[3] = info.height;
    }
}

void GR_Display_GetMonitorSize(int32_t* width, int32_t* height) {
    int32_t r[4];
    GR_Display_GetMonitorRect(r);
    if (width) *width = r[2] - r[0];
    if (height) *height = r[3] - r[1];
}

int32_t GR_Display_GetMouseX() {
    int x = 0, y = 0;
    OsCursor_GetScreenPos(&x, &y);
    return x;
}

int32_t GR_Display_GetMouseY() {
    int x = 0, y = 0;
    OsCursor_GetScreenPos(&x, &y);
    return y;
}

void GR_Display_SetMouse(int32_t x, int32_t y) {
    // Only a window the player is using may move the cursor.
    if (!__atomic_load_n(&Window_Block()->focused, __ATOMIC_SEQ_CST)) return;
    OsWindow* win = PlatformWindow();
    if (!win) return;
    int wx = 0, wy = 0;
    OsWindow_GetPosition(win, &wx, &wy);
    OsCursor_Warp(win, x - wx, y - wy);
}

namespace {
GR_SceneHooks g_sceneHooks;
}  // namespace

void GR_D3D_SetSceneHooks(const GR_SceneHooks& hooks) {
    g_sceneHooks = hooks;
}

const GR_SceneHooks& GR_D3D_SceneHooks() {
    return g_sceneHooks;
}

void GR_D3D_BeginScene() {
    if (DisplayDevice.inScene || !DisplayDevice.device) return;
    GR_D3D_ResetTextureStages();
    GPUTexture* screen = GR_D3D_ScreenTexture();
    GR_D3D_SetRenderTarget(0, screen, GR_D3D_ScreenDepthTexture());
    DisplayDevice.inScene = 1;
    if (g_sceneHooks.begin) g_sceneHooks.begin();
}

void GR_D3D_EndScene() {
    if (!DisplayDevice.inScene) return;
    if (DisplayDevice.device) {
        if (g_sceneHooks.end) g_sceneHooks.end();
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    DisplayDevice.inScene = 0;
}

GR_FramePacer g_GRPacer;

namespace {

int64_t DefaultNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void DefaultSleep(int64_t us) {
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace

int64_t GR_PacerNow() {
    return g_GRPacer.now ? g_GRPacer.now() : DefaultNow();
}

bool GR_D3D_WaitForVsync() {
    GR_FramePacer& p = g_GRPacer;
    if (p.timingMethod == 2) return true;
    p.previousTime = p.lastTime;
    int64_t now = GR_PacerNow();
    // The frame driver's whole-number rate, taken from the game speed each frame.
    const int32_t frameRate = g_FrameDriver.frameSpeed;
    int64_t framePeriod =
        static_cast<int64_t>(1000000.0f / static_cast<float>(frameRate > 0 ? frameRate : 60));
    // The first frame has no frame before it to be paced against: it counts as due, so it is shown
    // as soon as it is drawn rather than a frame period after start-up.
    if (p.lastTime == -1) p.lastTime = now - framePeriod;
    float refreshPeriod = 1000000.0f / (p.refresh > 0 ? p.refresh : 60.0f);
    bool answer;
    if (p.windowChangeCountdown == 1 || g_FrameDriver.displayChangeCountdown == 1) {
        answer = false;
    } else if (p.vsyncsPerFrame < 1) {
        answer = true;
    } else if (now - p.lastTime - p.drift >= framePeriod) {
        answer = true;  // already late: no sleep and no wait
    } else {
        int64_t budget =
            static_cast<int64_t>(static_cast<float>(framePeriod - 1500 - (now - p.lastTime) + p.drift));
        budget = budget < 0 ? 0 : (budget > 1000000 ? 1000000 : budget);
        budget = Run_TrimFreeLists(budget);
        if (p.sleep)
            p.sleep(budget);
        else
            DefaultSleep(budget);
        // The device offers no wait for the vertical blank of an output.
        if (!p.vsyncFailed)
            MainConsole->Output(
                "Vsync timing not supported in this output configuration - reverting to sleep-based "
                "timing\n");
        p.vsyncFailed = true;
        answer = false;
    }
    p.lastTime = GR_PacerNow();
    if (p.previousTime != -1) {
        int64_t limit = static_cast<int64_t>(refreshPeriod);
        p.drift += framePeriod - (p.lastTime - p.previousTime);
        p.drift = p.drift < -limit ? -limit : (p.drift > limit ? limit : p.drift);
    }
    return answer;
}

bool GR_D3D_Present() {
    GpuDevice* dev = DisplayDevice.device;
    if (DisplayDevice.windowPending) {
        // The window shows with its first frame; a framed window gets a few passes of messages so
        // the desktop has placed it before the frame lands.
        OsWindow* win = PlatformWindow();
        const int passes = (DisplayDevice.displayFlags & kDisplayBorderless) ? 1 : 10;
        for (int i = 0; win && i < passes; ++i) {
            OsWindow_SetVisible(win, true);
            Win32_ProcessMessages();
        }
        DisplayDevice.windowPending = false;
    }
    // The first frame is on screen: a runner that started this one by a game change may now end.
    if (DisplayDevice.presentCount == 1 && SharedRunnerBlock_Get() != nullptr)
        SharedRunnerBlock_SignalTakeOver();
    GR_Window_CopyScreenToBackBuffer();
    if (!dev) return true;
    g_GRPacer.lastWaitDuration = 0;
    // The frame before a window change is not shown.
    if (g_GRPacer.windowChangeCountdown == 1 || g_FrameDriver.displayChangeCountdown == 1) return true;
    uint32_t interval;
    if (g_GRPacer.timingMethod == 1 && !g_GRPacer.vsyncFailed) {
        int64_t start = GR_PacerNow();
        bool noWait = GR_D3D_WaitForVsync();
        g_GRPacer.lastWaitDuration = GR_PacerNow() - start;
        interval = !noWait ? 1 : (g_GRPacer.vsyncsPerFrame ? 1 : 0);
    } else {
        interval = DisplayDevice.vsync ? 1 : 0;
    }
    // Off-screen there is nothing to show; the frame still counts as presented.
    GpuResult r =
        DisplayDevice.swapChain ? dev->SwapChainPresent(DisplayDevice.swapChain, interval) : kGpu_Ok;
    ++DisplayDevice.presentCount;
    if (r == kGpu_DeviceRemoved || r == kGpu_DeviceReset) {
        GR_D3D_RecoverLostDevice();
    } else if (r == kGpu_InvalidCall) {
        // Only the window the player is using gets its swap chain back; the pause gives the desktop
        // time to settle before the next present.
        if (__atomic_load_n(&Window_Block()->focused, __ATOMIC_SEQ_CST)) {
            GR_D3D_CreateSwapChain(DisplayDevice.window, DisplayDevice.backBufferWidth,
                                   DisplayDevice.backBufferHeight, DisplayDevice.displayFlags);
            GR_D3D_RecreateScreenTexture();
            if (g_GRPacer.sleep)
                g_GRPacer.sleep(1000000);
            else
                DefaultSleep(1000000);
        }
    } else {
        GR_D3D_CheckResult(r, "", __FILE__, __LINE__);
    }
    return true;
}

void GR_D3D_RecoverLostDevice() {
    ReleaseDevice(true);
    if (!GR_D3D_CreateDevice()) return;
    GR_D3D_CreateSwapChain(DisplayDevice.window, DisplayDevice.backBufferWidth,
                           DisplayDevice.backBufferHeight, DisplayDevice.displayFlags);
    MakeDeviceObjects();
}

void GR_D3D_Shutdown() {
    // Without a device the surface table is left as it stands.
    ReleaseDevice(DisplayDevice.device != nullptr);
    DisplayDevice.inScene = 0;
    DisplayDevice.ready = false;
}

void GR_D3D_ResizeWindow() {
    g_GRPacer.vsyncFailed = false;
    GameWindowState& gw = g_GRGameWindow;
    SharedRunnerBlock* block = Window_Block();
    OsWindow* win = PlatformWindow();
    const bool requested = Window_FullscreenRequested();
    const bool borderless = GR_Window_GetBorderlessFullscreen();
    int32_t rw = g_GRWindow.requestedWidth, rh = g_GRWindow.requestedHeight;
    bool keep = gw.keepWindowPosition;
    // A size the player gave the window with its frame: it stays where it was put.
    if (rw == -1 && !requested && g_MainWindow.wantedWidth > 0 && g_MainWindow.wantedHeight > 0) {
        rw = g_MainWindow.wantedWidth;
        rh = g_MainWindow.wantedHeight;
        keep = true;
    }
    g_MainWindow.wantedWidth = g_MainWindow.wantedHeight = -1;

    // Leaving full screen returns to the windowed size remembered on entering it, unless the game
    // asked for another size since.
    bool wasFull;
    if (!requested && gw.savedWindowedWidth != -1) {
        if (rw == -1) {
            rw = gw.savedWindowedWidth;
            rh = gw.savedWindowedHeight;
        }
        gw.savedWindowedWidth = gw.savedWindowedHeight = -1;
        __atomic_store_n(&block->windowedWidth, -1, __ATOMIC_SEQ_CST);
        __atomic_store_n(&block->windowedHeight, -1, __ATOMIC_SEQ_CST);
        wasFull = true;
    } else {
        wasFull = __atomic_load_n(&block->wantFullscreen, __ATOMIC_SEQ_CST) != 0;
    }
    const bool stays = requested && wasFull;
    const bool rSet = rw != -1;
    int32_t bw = g_GRWindow.windowWidth, bh = g_GRWindow.windowHeight;
    const int32_t tw = rSet && !stays ? rw : bw, th = rSet && !stays ? rh : bh;
    const bool unchanged = (tw == bw && th == bh) || stays;
    if (unchanged) keep = true;

    g_MainWindow.switching = true;
    if (!requested) {
        if (wasFull && win) OsWindow_SetBordered(win, gw.bordered);
    } else if (!stays) {
        if (borderless && win) OsWindow_SetBordered(win, false);
        int32_t mw = 0, mh = 0;
        GR_Display_GetMonitorSize(&mw, &mh);
        if (mw > 0 && mh > 0) {
            bw = mw;
            bh = mh;
            StoreClientSize(bw, bh);
            DisplayDevice.displayWidth = mw;
            DisplayDevice.displayHeight = mh;
        }
        if (borderless) keep = false;
    }
    if (rSet && !stays && !requested) {
        bw = rw;
        bh = rh;
    }
    if (requested) {
        if (rSet && !stays) {
            DisplayDevice.windowedWidth = rw;
            DisplayDevice.windowedHeight = rh;
        }
        if (!keep) {
            MainConsole->Output("Resizing fullscreen window...\n");
            if (win) PlaceCentred(win, bw, bh);
        }
        ApplyExclusiveFullscreen();
        FullscreenGivenSize(&bw, &bh);
        GR_D3D_CreateSwapChain(DisplayDevice.window, bw, bh, DisplayDevice.displayFlags);
    } else {
        if (rSet) {
            DisplayDevice.windowedWidth = rw;
            DisplayDevice.windowedHeight = rh;
        }
        if (!unchanged) {
            StoreClientSize(DisplayDevice.windowedWidth, DisplayDevice.windowedHeight);
            bw = DisplayDevice.windowedWidth;
            bh = DisplayDevice.windowedHeight;
        }
        GR_D3D_CreateSwapChain(DisplayDevice.window, bw, bh, DisplayDevice.displayFlags);
        if (win) {
            if (keep) {
                OsWindow_SetClientSize(win, g_GRWindow.clientWidth, g_GRWindow.clientHeight);
            } else {
                MainConsole->Output("Resizing window...\n");
                PlaceCentred(win, g_GRWindow.clientWidth, g_GRWindow.clientHeight);
            }
        }
        GR_Window_KeepOnMonitor();
    }
    g_MainWindow.switching = false;

    gw.keepWindowPosition = false;
    GR_D3D_RecreateScreenTexture();
    GR_SetRenderSize(bw, bh);
    GR_D3D_Clear(0, 1.0f, 0, 7);
    if (!stays) g_GRWindow.requestedWidth = g_GRWindow.requestedHeight = -1;
}

void GR_D3D_RestoreWindowSize() {
    SharedRunnerBlock* block = Window_Block();
    if (__atomic_load_n(&block->fullscreen, __ATOMIC_SEQ_CST) ||
        __atomic_load_n(&block->wantFullscreen, __ATOMIC_SEQ_CST))
        return;
    if (g_GRWindow.requestedWidth == -1 || g_GRWindow.requestedHeight == -1) return;
    // The platform keeps the client area's top-left where it is.
    if (OsWindow* win = PlatformWindow())
        OsWindow_SetClientSize(win, g_GRWindow.requestedWidth, g_GRWindow.requestedHeight);
    GR_SetRenderSize(g_GRWindow.requestedWidth, g_GRWindow.requestedHeight);
}

void GR_D3D_ClientToPictureScale(float* sx, float* sy) {
    *sx = *sy = 1.0f;
    OsDisplayInfo display;
    if (OsWindow_GetDisplayInfo(&display) && display.offscreen) return;
    const int32_t bw = DisplayDevice.backBufferWidth, bh = DisplayDevice.backBufferHeight;
    int cw = 0, ch = 0;
    if (OsWindow* win = PlatformWindow()) OsWindow_GetClientSize(win, &cw, &ch);
    if (bw <= 0 || bh <= 0 || cw <= 0 || ch <= 0) return;
    *sx = static_cast<float>(bw) / static_cast<float>(cw);
    *sy = static_cast<float>(bh) / static_cast<float>(ch);
}

bool GR_ApplyWindowResize() {
    GR_Surface_FreeAll();
    GR_D3D_ResizeWindow();
    GR_D3D_Clear(0, 1.0f, 0, 7);
    RenderStateManager::FlushAll();
    return true;
}
