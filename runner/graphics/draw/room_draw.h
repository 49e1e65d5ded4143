// Drawing of the current room: the pre-draw events, every visible view (or the whole room) through
// its camera with the room's layers walked in depth order and each element drawn by its kind, the
// post-draw events, then the GUI pass in window space. The world and the sprites sit above the
// renderer, so their records and drawers are reached through the hooks the start-up installs.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

struct RoomDrawView {
    bool visible = false;
    float x = 0, y = 0, width = 0, height = 0, angle = 0;
    int32_t portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    int32_t cameraId = -1;
    int32_t surfaceId = -1;  // the surface the view draws into; -1: the application surface or window
};

struct RoomDrawRoom {
    int32_t width = 0, height = 0;
    uint32_t colour = 0;  // 0xBBGGRR
    bool showColour = false;
    bool clearDisplay = false;  // the window is cleared with the window colour first
    bool viewsEnabled = false;
    bool clearViewBackground = false;  // with views, cleared with the window colour before them
    RoomDrawView views[8];
};

// Draw passes of a layer (from its name) and the pass masks the walks select them by.
constexpr int32_t kLayerPassWorld = 1, kLayerPassGui = 2, kLayerPassGuiGui = 4;
constexpr int32_t kPassMaskViews = kLayerPassWorld | kLayerPassGui, kPassMaskGui = kLayerPassGuiGui;

// What the drawing reads of one layer; `handle` and the element handles are the world's own.
struct RoomDrawLayer {
    int32_t id = -1, depth = 0, drawPass = kLayerPassWorld;
    float x = 0, y = 0;
    bool visible = false;
    int32_t shaderId = -1;  // -1: none
    // The layer's effect value (null: none) and whether its effect is enabled.
    const RValue* effect = nullptr;
    bool effectEnabled = false;
    // Script values run around the layer (a method or a script index; -1 none); null: none.
    const RValue* beginScript = nullptr;
    const RValue* endScript = nullptr;
    const void* firstElement = nullptr;
    const void* next = nullptr;
};

// What the drawing reads of one element; the fields used depend on the kind (the world's element
// kinds: 1 background, 2 instance, 3 old tiles, 4 sprite, 5 tilemap, 6 particle system, 7 tile,
// 8 sequence, 9 text).
struct RoomDrawElement {
    uint32_t kind = 0;
    const void* next = nullptr;
    const void* record = nullptr;   // handed back to the kind's own drawer hook
    CInstance* instance = nullptr;  // instance
    bool visible = true;
    int32_t sprite = -1;  // background, sprite, tile
    float frame = 0;      // image index; a tilemap's animation frame
    float x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
    uint32_t colour = 0xFFFFFF;  // 0xBBGGRR
    float alpha = 1;
    bool htiled = false, vtiled = false, stretch = false;  // background
    int32_t left = 0, top = 0, width = 0, height = 0;      // tile source; tilemap cells across, down
    int32_t tileset = -1;                                  // tilemap
    const uint32_t* cells = nullptr;
    uint32_t mask = 0xFFFFFFFF;
    int32_t font = -1;  // text
    const char* text = nullptr;
    int32_t alignment = 0;
    float xorigin = 0, yorigin = 0, charSpacing = 0, lineSpacing = 0, frameWidth = -1, frameHeight = -1;
    bool wrap = false;
};

// The area of the room being drawn, for culling: left, top, right, bottom.
struct RoomDrawRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

struct RoomDrawHooks {
    // The current room's settings; false when no room runs.
    bool (*currentRoom)(RoomDrawRoom* out) = nullptr;
    // The current room's deepest layer (the list runs by descending depth); null when none.
    const void* (*firstLayer)() = nullptr;
    void (*layerInfo)(const void* layer, RoomDrawLayer* out) = nullptr;
    void (*elementInfo)(const void* element, RoomDrawElement* out) = nullptr;
    // Whether the layer-script instance exists (some layer was given a begin or end script); until
    // it does, draw-type events may take the single-instance shortcut and run no layer scripts.
    bool (*layerScriptInstanceExists)() = nullptr;
    // The room's layer-script instance, made when missing: self and other of layer scripts given as
    // script indices. Null without a room.
    CInstance* (*layerScriptInstance)() = nullptr;
    // The frame's pending changes (depths, activations, object changes), applied after each
    // draw-type pass so that the next pass sees what the last one asked for.
    void (*pendingChanges)() = nullptr;
    // An instance whose object has no Draw event shows its sprite (nothing when null).
    void (*drawInstanceSprite)(CInstance* inst) = nullptr;
    // Makes inst the instance whose Draw event runs in the layer walk, which sprite drawing inside
    // the event reads; answers the one it replaces.
    CInstance* (*setDrawingInstance)(CInstance* inst) = nullptr;
    void (*drawParticleElement)(const void* record) = nullptr;
    // Hands every tile of an old-style tile collection to draw, as a tile element.
    void (*forEachOldTile)(const void* record, void (*draw)(const RoomDrawElement& tile, const void* context),
                           const void* context) = nullptr;
    // Sprites: the size of one (false when it does not exist), a frame drawn whole, a part of
    // frame 0, and a frame tiled over an area from its top-left corner.
    bool (*spriteSize)(int32_t sprite, int32_t* width, int32_t* height) = nullptr;
    void (*drawSprite)(int32_t sprite, float frame, float x, float y, float xscale, float yscale, float angle,
                       uint32_t colour, float alpha) = nullptr;
    void (*drawSpritePart)(int32_t sprite, float left, float top, float width, float height, float x, float y,
                           float xscale, float yscale, uint32_t colour, float alpha) = nullptr;
    void (*drawSpriteTiled)(int32_t sprite, float frame, float x, float y, float xscale, float yscale,
                            bool htiled, bool vtiled, const RoomDrawRect& area, uint32_t colour,
                            float alpha) = nullptr;
    // Whether the frame draws its whole rectangle (no trimmed margin) in opaque pixels, filtering
    // included; false when that cannot be told.
    bool (*spriteFrameOpaque)(int32_t sprite, float frame) = nullptr;
};
extern RoomDrawHooks g_RoomDrawHooks;

void Room_Draw();
void Room_DrawView(const RoomDrawRect& rect);
void Room_DrawLayers(int32_t passMask);
// Runs one draw-type event (event 8, `subtype`) for the active visible instances, layer by layer;
// layers are selected by passMask, or all visible ones when passMask is 0.
void Room_PerformDrawEvent(const RoomDrawRect& rect, int32_t subtype, int32_t passMask);
// The pre-draw walk over every visible layer; with clearFirst the window is cleared with the window
// colour just before the first handler runs. Answers whether it cleared.
bool Room_PerformPreDrawEvent(const RoomDrawRect& rect, int32_t subtype, bool clearFirst);

// The area being drawn, for culling: the view's rectangle, the window's or the GUI's.
RoomDrawRect Room_CurrentViewRect();
// The texture of the surface the current view draws into; -1 when it draws into the application
// surface or the window (cleared at the start of every frame's views).
int32_t Room_ViewSurfaceTexture();
// How many draw-type event passes went straight to their one instance since start.
int64_t Room_SingleInstanceDrawCount();
// The view being drawn (view_current): 0 outside the view loop and with views off.
int32_t Room_ViewCurrent();
// view_current while a view's camera updates.
void Room_SetViewCurrent(int32_t view);
// With views on, while a view draws: the port it fills on its target (scaled by the port scale).
bool Room_CurrentViewPort(int32_t port[4]);
// cursor_sprite: the sprite drawn at the mouse at the end of every frame; -1 draws none.
extern int32_t g_GRCursorSprite;
// The application surface's upkeep at the start of a room draw: made when enabled and missing,
// resized when asked, freed when turned off.
void Room_UpdateApplicationSurface();
// The display size a room start asks for: the application surface takes it (clamped to what a
// texture can hold), at once when it does not exist yet, else at the next room draw.
void GR_SetGameSize(int32_t width, int32_t height);
// A new run: no application surface, no size yet, no cursor sprite.
void Room_ResetDrawState();

// A background element: its sprite tiled or stretched from the layer's offset, or without a sprite
// a coloured fill of the whole target.
void Layer_DrawBackground(const RoomDrawRect& view, const RoomDrawLayer& layer,
                          const RoomDrawElement& element);
// A layer's shader made current (-1: none).
void Layer_SetShader(int32_t shaderId);
// Runs a layer's begin or end script value with the event variables naming the layer and the pass.
void Layer_RunDrawScript(int32_t layerId, const RValue* script, int32_t type, int32_t subtype);
