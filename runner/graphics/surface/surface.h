// Surfaces: render targets scripts create, draw into and draw with, addressed by integer ids, and the
// surface stack of what setting a target saves and resetting it restores.
#pragma once

#include <cstdint>
#include <vector>

struct GPUTexture;

struct SurfaceRecord {
    int32_t id = 0;
    int32_t colourPage = -1;
    int32_t depthPage = -1;
    int32_t width = 0, height = 0;
};

constexpr int32_t kApplicationSurfaceNone = static_cast<int32_t>(0xFEEEDEADu);
constexpr int32_t kSurfaceStackLimit = 16;

// The application surface's bookkeeping.
struct ApplicationSurface_t {
    int32_t id = kApplicationSurfaceNone;
    int32_t width = -1, height = -1;
    bool enabled = true;
    bool usedLastFrame = true;
    bool resizePending = false;
    int32_t pendingWidth = 0, pendingHeight = 0;
    // The size it is made again with after being turned off, and the size it was last made with.
    int32_t rememberedWidth = -1, rememberedHeight = -1;
    int32_t createdWidth = -1, createdHeight = -1;
    bool creating = false;  // raised while room drawing makes it
    // A script has been given its id (it read application_surface, or asked for the target while the
    // surface was it): from then on the surface may be read, so the room is always drawn into it.
    bool named = false;
    // This frame's room is drawn straight into the screen, which stands in for the surface.
    bool inScreen = false;
};
extern ApplicationSurface_t ApplicationSurface;

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, uint32_t kind);
bool GR_Surface_Exists(int32_t id);
SurfaceRecord* GR_Surface_Find(int32_t id);
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
int32_t GR_Surface_GetTexture(int32_t id);
int32_t GR_Surface_GetDepthTexture(int32_t id);
// The colour page's record, null when none.
GPUTexture* GR_Surface_GetGPUTexture(int32_t id);
bool GR_Surface_HasDepth(int32_t id);
uint32_t GR_Surface_GetFormat(int32_t id);
bool GR_Surface_FormatIsValid(uint32_t kind);
const char* GR_Surface_FormatName(uint32_t kind);
bool GR_Surface_IsInUse(int32_t id);
void GR_Surface_SetDepthEnabled(bool enabled);
bool GR_Surface_DepthEnabled();

void GR_Surface_Free(int32_t id, bool force);
void GR_Surface_FreeAll();
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
SurfaceRecord* GR_Surface_FreeTextures(int32_t id);

bool GR_Surface_SetTarget(int32_t stage, int32_t id, int32_t depthId);
// Sets surface id as the target (stack, view and what scripts read of the target as for the surface)
// while drawing into colour and depth in place of its own pages.
bool GR_Surface_SetTargetDrawingInto(int32_t id, GPUTexture* colour, GPUTexture* depth);
bool GR_Surface_ResetTarget();
// Surfaces a and b trade their colour pages, where both are alike (size, format, sampling): a pass
// that read one and wrote the other so leaves its result in the surface it read, with nothing drawn
// back. The target drawn into now follows its surface. Refused (false) while the target stack holds
// either texture below its top. A page id a script took from either before the trade names the
// other surface's page after it.
bool GR_Surface_SwapColour(int32_t a, int32_t b);
int32_t GR_Surface_GetTarget();
int32_t GR_Surface_GetTargetDepth();
int32_t GR_Surface_GetTargetExt(int32_t stage);
int32_t GR_Surface_StackCount();
// Surfaces that exist now.
int32_t GR_Surface_Count();
// The ids of the surfaces that exist now, in increasing order.
std::vector<int32_t> GR_Surface_Ids();
void GR_Surface_ForgetCamera(int32_t cameraId);
// Set while the Draw GUI events are drawn; an emptied stack then restores the GUI view.
extern bool g_GRDrawingGui;
using GR_RestoreGuiViewHook = void (*)();
void GR_Surface_SetGuiViewHook(GR_RestoreGuiViewHook hook);

// Pixels of a rectangle of a kind-6 surface (zero outside it), width x height x 4 bytes, caller frees
// with MemoryManager_Free; null on failure.
uint8_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// Drawing a surface's colour page by id; an id not in the table draws nothing.
void GR_Surface_Draw(int32_t id, float x, float y);
void GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle,
                        uint32_t colour, float alpha);
void GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                              float alpha);
// Raises "Trying to use non-existing surface." for an unknown id.
bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
void GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, uint32_t colour,
                          float alpha, float roomWidth, float roomHeight);
