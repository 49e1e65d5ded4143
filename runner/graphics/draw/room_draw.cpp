#include "runner/graphics/draw/room_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/code/profile_sections.h"
#include "runner/core/error/error.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/graphics/draw/text_draw.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/display/display_builtins.h"
#include "runner/graphics/draw/sequence_draw.h"
#include "runner/graphics/effects/effects_manager.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/tileset/tilemap_draw.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/shell/input/io_state.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_views.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/support/timing.h"

RoomDrawHooks g_RoomDrawHooks;

namespace {

// Whether the application surface's last copy into the window was texel for texel.
bool g_lastCopyPlain = false;

constexpr int32_t kDrawNormal = 0, kDrawGui = 64, kDrawBegin = 72, kDrawEnd = 73, kDrawGuiBegin = 74,
                  kDrawGuiEnd = 75, kPreDraw = 76, kPostDraw = 77;

RoomDrawRect g_viewRect;
RoomDrawRoom g_room;
int32_t g_viewCurrent = 0;  // the view being drawn; 0 outside the view loop and with views off
// The port the view being drawn fills on its target; none outside the view loop and with views off.
bool g_inViewPort = false;
int32_t g_viewPort[4] = {};
int32_t g_viewSurfaceTexture = -1;
int64_t g_singleInstanceDraws = 0;

bool ObjectHasEvent(const CInstance* inst, int32_t subtype) {
    const CObject* object = Object_Get(inst->objectIndex);
    return object && object->HasEvent(EVENT_DRAW, subtype);
}

// Visible, neither destroyed nor deactivated nor waiting for a rollback destroy.
bool ActiveAndVisible(const CInstance* inst) {
    return (inst->instFlags & (InstanceFlags::Absent | InstanceFlags::Visible)) == InstanceFlags::Visible;
}

bool SelectLayer(const RoomDrawLayer& layer, int32_t passMask) {
    return layer.visible && (passMask == 0 || (layer.drawPass & passMask) != 0);
}

void PendingChanges() {
    if (g_RoomDrawHooks.pendingChanges) g_RoomDrawHooks.pendingChanges();
}

// A view's port on the application surface: scaled by the port scale, truncated.
void ScaledPort(const RoomDrawView& v, int32_t port[4]) {
    const float sx = g_GRWindowPortScaleX, sy = g_GRWindowPortScaleY;
    port[0] = static_cast<int32_t>(static_cast<float>(v.portX) * sx);
    port[1] = static_cast<int32_t>(static_cast<float>(v.portY) * sy);
    port[2] = static_cast<int32_t>(static_cast<float>(v.portWidth) * sx);
    port[3] = static_cast<int32_t>(static_cast<float>(v.portHeight) * sy);
}

// What a gui_layer layer changes to be drawn in the pixels of the current view's port.
struct GuiViewSave {
    bool pushed = false;
    int32_t viewport[4] = {};
    int32_t camera = -1;
    float view[16], projection[16];
    RoomDrawRect rect;
};

// The port of the current view becomes the viewport and the view shows (0, 0, port size). The view
// camera keeps its own matrices: the set-up goes to the device only and is undone by PopGuiView.
void PushGuiView(const RoomDrawLayer& layer, GuiViewSave* save) {
    if (layer.drawPass != kLayerPassGui) return;
    save->pushed = true;
    GR_GetViewport(save->viewport);
    GR_GetMatrix(kMatrixView, save->view);
    GR_GetMatrix(kMatrixProjection, save->projection);
    CCamera* active = g_CameraManager.GetActiveCamera();
    save->camera = active ? active->GetID() : -1;
    if (active) {
        active->RunBeginScript();
        active->Apply();
    }
    int32_t port[4] = {save->viewport[0], save->viewport[1], save->viewport[2], save->viewport[3]};
    if (g_room.viewsEnabled && g_viewCurrent >= 0 && g_viewCurrent < 8) {
        ScaledPort(g_room.views[g_viewCurrent], port);
    }
    GR_D3D_SetViewport(port[0], port[1], port[2], port[3]);
    GR_SetView(0, 0, static_cast<float>(port[2]), static_cast<float>(port[3]), 0);
    save->rect = g_viewRect;
    g_viewRect = {0, 0, static_cast<float>(port[2]), static_cast<float>(port[3])};
}

void PopGuiView(const GuiViewSave& save) {
    if (!save.pushed) return;
    GR_D3D_SetViewport(save.viewport[0], save.viewport[1], save.viewport[2], save.viewport[3]);
    g_CameraManager.SetActiveCamera(save.camera);
    if (CCamera* active = g_CameraManager.GetActiveCamera()) {
        active->RunBeginScript();
        active->Apply();
    } else {
        GR_SetMatrix(kMatrixView, save.view);
        GR_SetMatrix(kMatrixProjection, save.projection);
    }
    g_viewRect = save.rect;
}

// Around a layer's elements: its effect's begin hook, its shader and begin script, then its end
// script, the shader reset and the effect's end hook. The layer walk asks for an enabled effect; the
// draw-event walks call the hooks of any effect the layer holds.
void BeginLayer(const RoomDrawLayer& layer, int32_t subtype, bool effectMustBeEnabled,
                bool runScripts = true) {
    if (layer.effectEnabled || !effectMustBeEnabled)
        Layer_CallEffectHook(layer.effect, layer.id, "layer_begin", EVENT_DRAW, subtype);
    Layer_SetShader(layer.shaderId);
    if (runScripts) Layer_RunDrawScript(layer.id, layer.beginScript, EVENT_DRAW, subtype);
}

void EndLayer(const RoomDrawLayer& layer, int32_t subtype, bool effectMustBeEnabled, bool runScripts = true) {
    if (runScripts) Layer_RunDrawScript(layer.id, layer.endScript, EVENT_DRAW, subtype);
    if (layer.shaderId != -1) KKC_ShaderReset();
    if (layer.effectEnabled || !effectMustBeEnabled)
        Layer_CallEffectHook(layer.effect, layer.id, "layer_end", EVENT_DRAW, subtype);
}

template <typename Visit>
void ForEachLayer(Visit visit) {
    if (!g_RoomDrawHooks.firstLayer || !g_RoomDrawHooks.layerInfo || !g_RoomDrawHooks.elementInfo) return;
    RoomDrawLayer layer;
    for (const void* handle = g_RoomDrawHooks.firstLayer(); handle; handle = layer.next) {
        layer = RoomDrawLayer{};
        g_RoomDrawHooks.layerInfo(handle, &layer);
        visit(layer);
    }
}

// ---- element drawers ----------------------------------------------------------------------------

// A coloured fill of the whole target, whatever the views and matrices: a quad over all of clip
// space at the far plane. Under a user shader it is textured with the white texture, so the
// shader has something to sample.
// Whether blending writes an opaque source unchanged: off, or the usual source-over.
bool BlendKeepsOpaqueSource() {
    using RS = RenderStateManager;
    if (!RS::GetRenderState(kRS_AlphaBlendEnable)) return true;
    const bool separate = RS::GetRenderState(kRS_SepAlphaEnable) != 0;
    return RS::GetRenderState(kRS_SrcBlend) == 5 && RS::GetRenderState(kRS_DestBlend) == 6 &&
           RS::GetRenderState(kRS_BlendOp) == 0 &&
           (!separate ||
            (RS::GetRenderState(kRS_SrcBlendAlpha) == 5 && RS::GetRenderState(kRS_DestBlendAlpha) == 6 &&
             RS::GetRenderState(kRS_BlendOpAlpha) == 0));
}

void FillTarget(uint32_t colour, float alpha) {
    const auto alphaByte = static_cast<uint32_t>(std::clamp(std::trunc(alpha * 255.0f), 0.0f, 255.0f));
    const uint32_t word = (colour & 0xFFFFFFu) | (alphaByte << 24);
    // An opaque fill of the colour the target was just cleared to changes no pixel: the room's own
    // background colour under a background layer of the same colour costs one clear, not a pass.
    if (KKC_ShaderCurrent() == -1 && BlendKeepsOpaqueSource() && GR_D3D_TargetHoldsClear(word)) return;
    VertexBuilder_Flush();
    ClipSpaceMatrices clipSpace;
    RenderStateManager::Data::Entry states{};
    RenderStateManager::SaveState(&states);
    RenderStateManager::SetRenderState(kRS_CullMode, 0);
    RenderStateManager::SetRenderState(kRS_FogEnable, 0);
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    if (KKC_ShaderCurrent() != -1) {
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_AllocVerts(kPrimTriangleStrip, GR_GetWhiteTexture(), kVertexFormatTextured, 4));
        const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
        for (int k = 0; v && k < 4; ++k)
            v[k] = VertexTextured_At(xy[k][0], xy[k][1], 1, word, uv[k][0], uv[k][1]);
    } else {
        auto* v = static_cast<VertexColour*>(
            VertexBuilder_AllocVerts(kPrimTriangleStrip, nullptr, kVertexFormatColour, 4));
        for (int k = 0; v && k < 4; ++k) v[k] = {xy[k][0], xy[k][1], 1, word};
    }
    VertexBuilder_Flush();
    clipSpace.Restore();
    RenderStateManager::RestoreState(states, false);
}

void DrawSpriteElement(const RoomDrawLayer& layer, const RoomDrawElement& e) {
    if (g_RoomDrawHooks.drawSprite)
        g_RoomDrawHooks.drawSprite(e.sprite, e.frame, e.x + layer.x, e.y + layer.y, e.xscale, e.yscale,
                                   e.angle, e.colour, e.alpha);
}

void DrawTileElement(const RoomDrawLayer& layer, const RoomDrawElement& e) {
    if (!e.visible || !g_RoomDrawHooks.drawSpritePart) return;
    const float x2 = e.x + static_cast<float>(e.width) * e.xscale;
    const float y2 = e.y + static_cast<float>(e.height) * e.yscale;
    const RoomDrawRect& v = g_viewRect;
    if (v.right < std::min(e.x, x2) || v.bottom < std::min(e.y, y2) || v.left > std::max(e.x, x2) ||
        v.top > std::max(e.y, y2))
        return;
    g_RoomDrawHooks.drawSpritePart(e.sprite, static_cast<float>(e.left), static_cast<float>(e.top),
                                   static_cast<float>(e.width), static_cast<float>(e.height), layer.x + e.x,
                                   layer.y + e.y, e.xscale, e.yscale, e.colour, e.alpha);
}

void DrawTilemap(const RoomDrawLayer& layer, const RoomDrawElement& e) {
    TilemapDrawSource map;
    map.tileset = e.tileset;
    map.width = e.width;
    map.height = e.height;
    map.cells = e.cells;
    map.mask = e.mask;
    map.frame = static_cast<int32_t>(e.frame);
    Layer_DrawTilemap(g_viewRect, map, layer.x + e.x, layer.y + e.y, GR_GetDepth());
}

// Every tile of an old-style collection, culled and drawn as a tile element.
void DrawOldTiles(const RoomDrawLayer& layer, const RoomDrawElement& e) {
    if (!g_RoomDrawHooks.forEachOldTile) return;
    g_RoomDrawHooks.forEachOldTile(
        e.record,
        [](const RoomDrawElement& tile, const void* context) {
            DrawTileElement(*static_cast<const RoomDrawLayer*>(context), tile);
        },
        &layer);
}

// An instance element: its Draw event, or its sprite when its object has none.
void DrawInstance(CInstance* inst) {
    if (!ActiveAndVisible(inst)) return;
    // An instance a sequence draws is left to it.
    if ((inst->instFlags & InstanceFlags::SequenceCreated) == InstanceFlags::SequenceCreated) return;
    if (!Object_Get(inst->objectIndex)) return;
    const bool drawEvent = ObjectHasEvent(inst, kDrawNormal);
    // A sprite drawn fully transparent shows nothing: the probe sees only what shows.
    if (DrawProbe_Active() && (drawEvent || inst->imageAlpha > 0)) DrawProbe_InstanceDrawn(inst);
    if (drawEvent) {
        // Put back as the event leaves, a script error's exception too: the instance may not outlive it.
        struct Drawing {
            CInstance* saved;
            explicit Drawing(CInstance* inst)
                : saved(g_RoomDrawHooks.setDrawingInstance ? g_RoomDrawHooks.setDrawingInstance(inst) : nullptr) {}
            ~Drawing() {
                if (g_RoomDrawHooks.setDrawingInstance) g_RoomDrawHooks.setDrawingInstance(saved);
            }
        } drawing(inst);
        Event_Perform(inst, inst, EVENT_DRAW, kDrawNormal);
    } else if (g_RoomDrawHooks.drawInstanceSprite) {
        g_RoomDrawHooks.drawInstanceSprite(inst);
    }
}

void DrawElement(const RoomDrawLayer& layer, const RoomDrawElement& e) {
    switch (e.kind) {
        case 1:
            return Layer_DrawBackground(g_viewRect, layer, e);
        case 4:
            return DrawSpriteElement(layer, e);
        case 3:
            return DrawOldTiles(layer, e);
        case 5:
            return DrawTilemap(layer, e);
        case 6:
            if (g_RoomDrawHooks.drawParticleElement) g_RoomDrawHooks.drawParticleElement(e.record);
            return;
        case 7:
            return DrawTileElement(layer, e);
        case 8:
            return Layer_DrawSequence(g_viewRect, layer, e);
        case 9:
            return Layer_DrawText(g_viewRect, layer, e);
        default:
            return;
    }
}

void SetView(const RoomDrawRect& rect) {
    g_viewRect = rect;
}

RoomDrawRect CameraRect(const CCamera* camera, const RoomDrawView& fallback) {
    if (!camera) return {fallback.x, fallback.y, fallback.x + fallback.width, fallback.y + fallback.height};
    return {camera->viewRectX, camera->viewRectY, camera->viewRectX + camera->viewRectWidth,
            camera->viewRectY + camera->viewRectHeight};
}

// One view through its camera: begin script, the camera applied, the view drawn, end script. A
// view whose camera is gone shows its own rectangle.
void DrawThroughCamera(int32_t cameraId, const RoomDrawView& view) {
    CCamera* camera = g_CameraManager.SetActiveCamera(cameraId);
    if (camera) {
        camera->RunBeginScript();
        camera->Apply();
    } else {
        GR_SetView(view.x, view.y, view.width, view.height, view.angle);
    }
    Room_DrawView(CameraRect(camera, view));
    // The view's own camera ends the view, whatever the drawing left active.
    if (CCamera* again = g_CameraManager.SetActiveCamera(cameraId)) again->RunEndScript();
    g_CameraManager.SetActiveCamera(-1);
}

// The window cleared with the window colour (its depth and stencil too).
void ClearWindow() {
    GR_D3D_Clear(g_GRGameWindow.windowColour, 1.0f, 0, 7);
}

RoomDrawRect WindowRect() {
    return {0, 0, static_cast<float>(g_GRWindow.windowWidth), static_cast<float>(g_GRWindow.windowHeight)};
}

// Runs a draw-type event of an instance on a layer when the instance is active and visible and
// its object has the event; a pending window clear happens just before.
void RunDrawEvent(CInstance* inst, int32_t subtype, bool* clearPending) {
    if (!ActiveAndVisible(inst) || !ObjectHasEvent(inst, subtype)) return;
    if (clearPending && *clearPending) {
        *clearPending = false;
        ClearWindow();
    }
    Event_Perform(inst, inst, EVENT_DRAW, subtype);
}

// The instance that alone could run a draw-type event: one object has the event and that object
// has one instance, which is alive. *walk tells when more could run and the layers must be walked;
// null without *walk: nothing runs the event.
CInstance* SingleDrawInstance(int32_t subtype, bool* walk) {
    *walk = false;
    const int32_t* objects = nullptr;
    int32_t count = 0;
    Event_ObjectList(EVENT_DRAW, subtype, &objects, &count);
    for (int32_t k = 0; k < count; ++k) {
        const CObject* object = Object_Get(objects[k]);
        if (!object || !object->ownInstances.head) continue;
        CInstance* inst = object->ownInstances.head->item;
        if (inst->instFlags & (InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending)) continue;
        if (count == 1 && !object->ownInstances.head->next) return inst;
        *walk = true;
        return nullptr;
    }
    return nullptr;
}

// The single instance's event inside its layer's set-up; nothing when its layer is hidden or not
// in this pass. The pre-draw pass (passMask 0) keeps the port and depth and runs the layer scripts.
void PerformSingleDrawEvent(CInstance* inst, int32_t subtype, int32_t passMask, bool* clearPending) {
    ForEachLayer([&](const RoomDrawLayer& layer) {
        if (layer.id != inst->layerId || !SelectLayer(layer, passMask)) return;
        const bool preDraw = passMask == 0;
        GuiViewSave gui;
        if (!preDraw) PushGuiView(layer, &gui);
        BeginLayer(layer, subtype, false, preDraw);
        if (!preDraw && ActiveAndVisible(inst)) GR_SetDepth(static_cast<float>(layer.depth));
        RunDrawEvent(inst, subtype, clearPending);
        EndLayer(layer, subtype, false, preDraw);
        PopGuiView(gui);
    });
}

// One draw-type event over the layers. `clearPending`, when set, clears the window just before the
// first handler runs and is then lowered. Until a layer has a script, an event only one instance
// could run goes straight to that instance, and an event no object has costs nothing.
void PerformDrawEvent(const RoomDrawRect& rect, int32_t subtype, int32_t passMask, bool* clearPending) {
    SetView(rect);
    const bool preDraw = passMask == 0;
    const bool scriptInstance =
        g_RoomDrawHooks.layerScriptInstanceExists && g_RoomDrawHooks.layerScriptInstanceExists();
    if (!scriptInstance) {
        bool walk = false;
        CInstance* single = SingleDrawInstance(subtype, &walk);
        if (single) {
            ++g_singleInstanceDraws;
            PerformSingleDrawEvent(single, subtype, passMask, clearPending);
            return;
        }
        if (!walk) return;
    }
    const bool runScripts = scriptInstance || preDraw;
    ForEachLayer([&](const RoomDrawLayer& layer) {
        if (!SelectLayer(layer, passMask)) return;
        GuiViewSave gui;
        if (!preDraw) PushGuiView(layer, &gui);
        BeginLayer(layer, subtype, false, runScripts);
        if (!preDraw) GR_SetDepth(static_cast<float>(layer.depth));
        // The instance elements lead the list, the active ones first.
        RoomDrawElement e;
        for (const void* handle = layer.firstElement; handle; handle = e.next) {
            e = RoomDrawElement{};
            g_RoomDrawHooks.elementInfo(handle, &e);
            if (e.kind != 2 || !e.instance || e.instance->HasFlag(InstanceFlags::Deactivated)) break;
            RunDrawEvent(e.instance, subtype, clearPending);
        }
        EndLayer(layer, subtype, false, runScripts);
        PopGuiView(gui);
    });
}

// The views (or the whole room through the default camera) into the current target: the
// application surface when it is in use, else the window.
void DrawViews() {
    const RoomDrawRoom& room = g_room;
    if (!room.viewsEnabled) {
        g_viewCurrent = 0;
        VertexBuilder_Flush();
        GR_D3D_SetViewport(0, 0, ApplicationSurface.width, ApplicationSurface.height);
        const float roomW = static_cast<float>(room.width), roomH = static_cast<float>(room.height);
        Camera_ApplyDefaultView(0, 0, roomW, roomH, 0);
        const CCamera* camera = g_CameraManager.GetActiveCamera();
        RoomDrawView whole;
        whole.width = roomW;
        whole.height = roomH;
        DrawThroughCamera(camera ? camera->id : -1, whole);
        return;
    }
    if (room.clearViewBackground) ClearWindow();
    for (g_viewCurrent = 0; g_viewCurrent < 8; ++g_viewCurrent) {
        const RoomDrawView& view = room.views[g_viewCurrent];
        if (!view.visible) continue;
        const float sx = g_GRWindowPortScaleX, sy = g_GRWindowPortScaleY;
        int32_t port[4];
        const bool intoSurface = view.surfaceId != -1 && GR_Surface_Exists(view.surfaceId);
        if (intoSurface) {
            // A view with its own surface fills it and leaves the application surface alone.
            VertexBuilder_Flush();
            g_CameraManager.SetActiveCamera(view.cameraId);
            GR_Surface_SetTarget(0, view.surfaceId, -1);
            g_viewSurfaceTexture = GR_Surface_GetTexture(view.surfaceId);
            port[0] = port[1] = 0;
            port[2] = GR_Surface_GetWidth(view.surfaceId);
            port[3] = GR_Surface_GetHeight(view.surfaceId);
        } else {
            ScaledPort(view, port);
        }
        GR_D3D_SetViewport(port[0], port[1], port[2], port[3]);
        std::memcpy(g_viewPort, port, sizeof g_viewPort);
        g_inViewPort = true;
        DrawThroughCamera(view.cameraId, view);
        g_inViewPort = false;
        if (intoSurface) GR_Surface_ResetTarget();
        // A surface or gui-layer push inside the view may have changed them.
        g_GRWindowPortScaleX = sx;
        g_GRWindowPortScaleY = sy;
    }
    g_viewCurrent = 0;
    VertexBuilder_Flush();
}

// The application surface off the target stack; profiling counts the time it takes.
void PopApplicationSurface() {
    if (!g_profiler_active || !g_ProfilerSections.addSurfacePopTime) {
        GR_Surface_ResetTarget();
        return;
    }
    const int64_t start = Timing_GetMicroseconds();
    GR_Surface_ResetTarget();
    g_ProfilerSections.addSurfacePopTime(Timing_GetMicroseconds() - start);
}

// The cursor sprite at the mouse's window position, unscaled and unculled.
void DrawCursorSprite() {
    int32_t width = 0, height = 0;
    if (g_GRCursorSprite < 0 || !g_RoomDrawHooks.spriteSize || !g_RoomDrawHooks.drawSprite ||
        !g_RoomDrawHooks.spriteSize(g_GRCursorSprite, &width, &height))
        return;
    float view[16];
    Matrix_Identity(view);
    view[12] = -static_cast<float>(g_GRWindow.windowWidth) / 2;
    view[13] = -static_cast<float>(g_GRWindow.windowHeight) / 2;
    view[14] = 16000;
    GR_SetMatrix(kMatrixView, view);
    const int32_t mx = Input_DeviceMouseRawX(0), my = Input_DeviceMouseRawY(0);
    const ViewSetupHooks& hooks = View_Hooks();
    const int64_t frame = hooks.frameNumber ? hooks.frameNumber() : 0;
    const bool cullingOff = GR_GetSpriteCullingOff();
    GR_SetSpriteCullingOff(true);
    g_RoomDrawHooks.drawSprite(g_GRCursorSprite, static_cast<float>(frame), static_cast<float>(mx),
                               static_cast<float>(my), 1, 1, 0, 0xFFFFFF, 1);
    VertexBuilder_Flush();
    GR_SetSpriteCullingOff(cullingOff);
}

}  // namespace

int32_t g_GRCursorSprite = -1;

RoomDrawRect Room_CurrentViewRect() {
    return g_viewRect;
}

int32_t Room_ViewSurfaceTexture() {
    return g_viewSurfaceTexture;
}

int64_t Room_SingleInstanceDrawCount() {
    return g_singleInstanceDraws;
}

int32_t Room_ViewCurrent() {
    return g_viewCurrent;
}

void Room_SetViewCurrent(int32_t view) {
    g_viewCurrent = view;
}

bool Room_CurrentViewPort(int32_t port[4]) {
    if (!g_inViewPort) return false;
    std::memcpy(port, g_viewPort, sizeof g_viewPort);
    return true;
}

void Room_ResetDrawState() {
    ApplicationSurface = ApplicationSurface_t{};
    g_lastCopyPlain = false;
    g_GRCursorSprite = -1;
    g_viewCurrent = 0;
    g_inViewPort = false;
}

void GR_SetGameSize(int32_t width, int32_t height) {
    const int32_t limit = GR_D3D_MaxTextureSize();
    width = std::clamp(width, 1, std::max(limit, 1));
    height = std::clamp(height, 1, std::max(limit, 1));
    ApplicationSurface.rememberedWidth = width;
    ApplicationSurface.rememberedHeight = height;
    if (!GR_Surface_Exists(ApplicationSurface.id)) {
        ApplicationSurface.width = width;
        ApplicationSurface.height = height;
        return;
    }
    ApplicationSurface.pendingWidth = width;
    ApplicationSurface.pendingHeight = height;
    ApplicationSurface.resizePending = true;
}

void Room_UpdateApplicationSurface() {
    ApplicationSurface_t& app = ApplicationSurface;
    if (app.enabled) {
        if (!app.usedLastFrame && app.rememberedWidth > 0 && app.rememberedHeight > 0) {
            app.width = app.rememberedWidth;
            app.height = app.rememberedHeight;
        }
        if (app.id < 0 || !GR_Surface_Exists(app.id)) {
            // Without a size yet (no room asked for one) it takes the window's.
            const int32_t w = app.width > 0 ? app.width : g_GRWindow.windowWidth;
            const int32_t h = app.height > 0 ? app.height : g_GRWindow.windowHeight;
            app.creating = true;
            const int32_t id = GR_Surface_Create(w, h, -1, kFormatRGBA8);
            app.creating = false;
            app.id = id >= 0 ? id : kApplicationSurfaceNone;
            if (id >= 0) {
                app.width = app.createdWidth = w;
                app.height = app.createdHeight = h;
            }
        }
        if (app.resizePending && GR_Surface_Exists(app.id)) {
            app.resizePending = false;
            if (GR_Surface_Resize(app.id, app.pendingWidth, app.pendingHeight)) {
                app.width = app.createdWidth = app.pendingWidth;
                app.height = app.createdHeight = app.pendingHeight;
            }
        }
    } else {
        app.width = g_GRWindow.windowWidth;
        app.height = g_GRWindow.windowHeight;
        if (GR_Surface_Exists(app.id)) GR_Surface_Free(app.id, true);
        app.id = kApplicationSurfaceNone;
    }
    app.usedLastFrame = app.enabled;
}

namespace {

// Whether a background element drawn at (layer.x, layer.y), drawnWidth x drawnHeight a repeat, writes
// every pixel of the current target with an opaque pixel of its own, whatever the target held: the
// view unrotated over the whole target and inside the picture, the states the plain sprite drawing
// leaves (no shader, source-over or no blending, every channel written, no depth, stencil, alpha test
// or culling in the way), full alpha, and a frame whose pixels are all opaque.
bool CoversTargetOpaquely(const RoomDrawRect& view, const RoomDrawLayer& layer, const RoomDrawElement& e,
                          float drawnWidth, float drawnHeight) {
    using RS = RenderStateManager;
    if (e.alpha < 1.0f || drawnWidth <= 0 || drawnHeight <= 0 || KKC_ShaderCurrent() != -1 ||
        !BlendKeepsOpaqueSource() || RS::GetRenderState(kRS_ColourWriteEnable) != 15 ||
        RS::GetRenderState(kRS_ZEnable) || RS::GetRenderState(kRS_StencilEnable) ||
        RS::GetRenderState(kRS_AlphaTestEnable) || RS::GetRenderState(kRS_CullMode) != 0)
        return false;
    if (!e.htiled && (view.left < layer.x || view.right > layer.x + drawnWidth)) return false;
    if (!e.vtiled && (view.top < layer.y || view.bottom > layer.y + drawnHeight)) return false;
    float area[5];
    GR_GetView(area);
    // Turned half round the view still lies square on the target.
    if (std::fabs(std::remainder(area[4], 180.0f)) > 0.001f) return false;
    const RenderTargetLevel& level = GR_D3D_CurrentRenderTargets();
    const GPUTexture* target = level.colour[0];
    int32_t port[4];
    GR_GetViewport(port);
    if (!target || port[0] != 0 || port[1] != 0 || port[2] != target->width || port[3] != target->height)
        return false;
    return g_RoomDrawHooks.spriteFrameOpaque &&
           g_RoomDrawHooks.spriteFrameOpaque(e.sprite, std::trunc(e.frame));
}

}  // namespace

void Layer_DrawBackground(const RoomDrawRect& view, const RoomDrawLayer& layer, const RoomDrawElement& e) {
    if (!e.visible) return;
    int32_t width = 0, height = 0;
    if (e.sprite < 0 || !g_RoomDrawHooks.spriteSize ||
        !g_RoomDrawHooks.spriteSize(e.sprite, &width, &height)) {
        FillTarget(e.colour, e.alpha);
        return;
    }
    float xscale = e.xscale, yscale = e.yscale;
    if (e.stretch && g_room.width > 0 && g_room.height > 0 && width > 0 && height > 0) {
        xscale = static_cast<float>(g_room.width) / static_cast<float>(width);
        yscale = static_cast<float>(g_room.height) / static_cast<float>(height);
    }
    if (!g_RoomDrawHooks.drawSpriteTiled) return;
    const float frame = std::trunc(e.frame);
    const bool opaque = CoversTargetOpaquely(view, layer, e, static_cast<float>(width) * xscale,
                                             static_cast<float>(height) * yscale);
    // A picture that hides the whole target needs no clear under it, nor blending into it.
    RenderStateManager::Data::Entry states{};
    if (opaque) {
        GR_D3D_DiscardFreshClear();
        RenderStateManager::SaveState(&states);
        RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 0);
    }
    g_RoomDrawHooks.drawSpriteTiled(e.sprite, frame, layer.x, layer.y, xscale, yscale, e.htiled, e.vtiled,
                                    view, e.colour, e.alpha);
    if (opaque) {
        VertexBuilder_Flush();
        RenderStateManager::RestoreState(states, false);
    }
}

void Layer_SetShader(int32_t shaderId) {
    if (shaderId != -1) KKC_ShaderSet(shaderId);
}

void Layer_RunDrawScript(int32_t layerId, const RValue* script, int32_t type, int32_t subtype) {
    if (!script) return;
    EventVariablesScope saved;
    event_object = layerId;
    event_type = type;
    event_number = subtype;
    // A method runs as the camera scripts do; a script index runs as the room's layer-script
    // instance, standing on the layer for the call.
    if (RValue_Kind(script) == VALUE_OBJECT) {
        Camera_RunScriptValue(script);
        return;
    }
    int32_t index = RValue_ToInt32(script);
    if (index == -1) return;
    CInstance* self = g_RoomDrawHooks.layerScriptInstance ? g_RoomDrawHooks.layerScriptInstance() : nullptr;
    if (!self) return;
    constexpr int32_t kScriptIdBase = 100000;  // scripts' own ids start here
    if (index < kScriptIdBase) index += kScriptIdBase;
    self->instFlags |= InstanceFlags::OnLayer;
    self->layerId = layerId;
    RValue result{};
    ConstructValueUnset(&result);
    Script_Run(index, self, self, 0, &result, nullptr);
    FreeValueIfCounted(&result);
    self->instFlags &= ~InstanceFlags::OnLayer;
    self->layerId = -1;
}

namespace {

// Whether a draw-type event would run nothing: no layer script instance and no live instance of an
// object with the event.
bool DrawEventRunsNothing(int32_t subtype) {
    if (g_RoomDrawHooks.layerScriptInstanceExists && g_RoomDrawHooks.layerScriptInstanceExists())
        return false;
    bool walk = false;
    return SingleDrawInstance(subtype, &walk) == nullptr && !walk;
}

// Whether this frame's room can be drawn straight into the screen, the screen standing in for the
// application surface: the surface would be copied whole and texel for texel over the screen (as last
// frame) with nothing drawn there before or after; no script holds its id and no layer effect reads
// targets; and the room's clear covers the whole target, so nothing the screen held shows through.
// It spares the copy and the wait for the surface's pixels it brings each frame.
bool ScreenStandsInForApplicationSurface() {
    const ApplicationSurface_t& app = ApplicationSurface;
    if (app.named || !g_DisplayState.drawApplicationSurface || !g_lastCopyPlain) return false;
    if (!g_room.showColour || g_room.viewsEnabled || GR_Surface_StackCount() != 0) return false;
    const GPUTexture* screen = GR_D3D_ScreenTexture();
    const GPUTexture* surface = GR_Surface_GetGPUTexture(app.id);
    if (!screen || !surface || screen == surface || GR_D3D_CurrentRenderTargets().colour[0] != screen ||
        screen->width != surface->width || screen->height != surface->height ||
        screen->kind != surface->kind || screen->sampleCount != 1 || surface->sampleCount != 1 ||
        screen->width != g_GRWindow.windowWidth || screen->height != g_GRWindow.windowHeight)
        return false;
    if (!DrawEventRunsNothing(kPreDraw) || !DrawEventRunsNothing(kPostDraw)) return false;
    bool effects = false;
    ForEachLayer([&](const RoomDrawLayer& layer) {
        effects = effects || (layer.effect != nullptr && EffectInstance_FromValue(layer.effect) != nullptr);
    });
    return !effects;
}

// The room's pixels from the screen into the application surface, which is drawn the usual way from
// here on this frame.
void TakeRoomIntoApplicationSurface() {
    GR_D3D_CopyTexture(GR_Surface_GetGPUTexture(ApplicationSurface.id), GR_D3D_ScreenTexture());
    ApplicationSurface.inScreen = false;
}

}  // namespace

void Room_PerformDrawEvent(const RoomDrawRect& rect, int32_t subtype, int32_t passMask) {
    PerformDrawEvent(rect, subtype, passMask, nullptr);
}

bool Room_PerformPreDrawEvent(const RoomDrawRect& rect, int32_t subtype, bool clearFirst) {
    bool pending = clearFirst;
    PerformDrawEvent(rect, subtype, 0, &pending);
    return clearFirst && !pending;
}

void Room_DrawLayers(int32_t passMask) {
    ForEachLayer([&](const RoomDrawLayer& layer) {
        if (!SelectLayer(layer, passMask)) return;
        GR_SetDepth(static_cast<float>(layer.depth));
        GuiViewSave gui;
        PushGuiView(layer, &gui);
        BeginLayer(layer, kDrawNormal, true);
        RoomDrawElement e;
        for (const void* handle = layer.firstElement; handle; handle = e.next) {
            e = RoomDrawElement{};
            g_RoomDrawHooks.elementInfo(handle, &e);
            if (e.kind == 2) {
                // Deactivated instances sit at the end of the instance elements; the elements of other
                // kinds that follow them are still drawn.
                if (e.instance && !e.instance->HasFlag(InstanceFlags::Deactivated)) DrawInstance(e.instance);
                continue;
            }
            DrawElement(layer, e);
        }
        EndLayer(layer, kDrawNormal, true);
        PopGuiView(gui);
    });
    VertexBuilder_Flush();
}

void Room_DrawView(const RoomDrawRect& rect) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_DRAW_THE_ROOM);
    SetView(rect);
    // Depth and stencil are cleared with the colour or the display; a room that asks for neither
    // keeps all three.
    const int32_t clear = (g_room.clearDisplay ? 2 : 0) | (g_room.showColour ? 1 : 0);
    if (clear != 0)
        GR_D3D_Clear(g_room.showColour ? 0xFF000000u | (g_room.colour & 0xFFFFFFu) : 0, 1.0f, 0, clear | 6);
    Room_PerformDrawEvent(rect, kDrawBegin, kPassMaskViews);
    PendingChanges();
    Room_DrawLayers(kPassMaskViews);
    PendingChanges();
    Room_PerformDrawEvent(rect, kDrawEnd, kPassMaskViews);
    PendingChanges();
    VertexBuilder_Flush();
}

void Room_Draw() {
    g_room = RoomDrawRoom{};
    if (!g_RoomDrawHooks.currentRoom || !g_RoomDrawHooks.currentRoom(&g_room)) return;
    const RoomDrawRoom& room = g_room;
    const int32_t ww = g_GRWindow.windowWidth, wh = g_GRWindow.windowHeight;
    const RoomDrawRect window = WindowRect();

    Room_UpdateApplicationSurface();
    const bool useApp = ApplicationSurface.usedLastFrame && GR_Surface_Exists(ApplicationSurface.id);
    GR_D3D_SetViewport(0, 0, ww, wh);
    Camera_ApplyDefaultView(0, 0, static_cast<float>(ww), static_cast<float>(wh), 0);
    g_GRWindowPortScaleX = g_GRWindowPortScaleY = 1.0f;

    ApplicationSurface.inScreen = useApp && ScreenStandsInForApplicationSurface();
    // With the application surface the window's clear waits until the room is drawn into it.
    const bool cleared = Room_PerformPreDrawEvent(window, kPreDraw, room.clearDisplay);
    bool deferredClear = false;
    if (room.clearDisplay && !cleared) {
        if (useApp)
            deferredClear = true;
        else
            ClearWindow();
    }
    if (ApplicationSurface.inScreen)
        GR_Surface_SetTargetDrawingInto(ApplicationSurface.id, GR_D3D_ScreenTexture(),
                                        GR_D3D_ScreenDepthTexture());
    else if (useApp)
        GR_Surface_SetTarget(0, ApplicationSurface.id, -1);
    // The views' cameras, the window-to-room mapping and the port scale follow this frame's views.
    Room_UpdateViews();
    g_viewSurfaceTexture = -1;
    DrawViews();
    if (useApp) PopApplicationSurface();

    // Post-draw in window space.
    GR_D3D_SetViewport(0, 0, ww, wh);
    GR_SetView(0, 0, static_cast<float>(ww), static_cast<float>(wh), 0);
    const float sx = g_GRWindowPortScaleX, sy = g_GRWindowPortScaleY;
    g_GRWindowPortScaleX = g_GRWindowPortScaleY = 1.0f;
    // Something now draws after the room or reads the surface: the surface takes the room after all.
    if (ApplicationSurface.inScreen && (ApplicationSurface.named || !DrawEventRunsNothing(kPostDraw)))
        TakeRoomIntoApplicationSurface();
    if (deferredClear && !ApplicationSurface.inScreen) ClearWindow();
    Room_PerformDrawEvent(window, kPostDraw, kPassMaskViews);
    PendingChanges();
    // A surface target left set would take the GUI pass: the frame's drawing stops here.
    if (const int32_t left = GR_Surface_StackCount(); left > 0) {
        g_GRWindowPortScaleX = sx;
        g_GRWindowPortScaleY = sy;
        Error_Raise("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n",
                    left);
        return;
    }
    g_GRWindowPortScaleX = sx;
    g_GRWindowPortScaleY = sy;
    GR_SetDepth(0);
    const bool keepAspect = (DisplayDevice.displayFlags & kDisplayKeepAspect) != 0;
    const auto drawApplicationSurface = [&](bool placeOnly) {
        return GR_DrawApplicationSurface(ApplicationSurface.id, 0, 0, static_cast<float>(ww),
                                         static_cast<float>(wh), keepAspect, true, placeOnly);
    };
    g_lastCopyPlain = false;
    if (ApplicationSurface.inScreen) {
        // The screen holds what the copy would have left there, unless the copy would not be texel for texel.
        g_lastCopyPlain = drawApplicationSurface(true) && !ApplicationSurface.named;
        if (!g_lastCopyPlain) {
            TakeRoomIntoApplicationSurface();
            if (deferredClear) ClearWindow();
            drawApplicationSurface(false);
        }
        ApplicationSurface.inScreen = false;
    } else if (g_DisplayState.drawApplicationSurface && useApp) {
        g_lastCopyPlain = drawApplicationSurface(false);
    }

    // The GUI pass in window space: draw-GUI events run for the instances of world and gui_layer
    // layers, while gui_gui_layer layers get their begin and end events around their own walk.
    g_GRDrawingGui = true;
    GR_RestoreGuiTransform();
    RoomDrawRect gui;
    GR_GetGuiViewRect(&gui.left, &gui.top, &gui.right, &gui.bottom);
    Room_PerformDrawEvent(gui, kDrawBegin, kPassMaskGui);
    PendingChanges();
    Room_PerformDrawEvent(gui, kDrawGuiBegin, kPassMaskViews);
    PendingChanges();
    SetView(gui);
    Room_DrawLayers(kPassMaskGui);
    PendingChanges();
    Room_PerformDrawEvent(gui, kDrawGui, kPassMaskViews);
    PendingChanges();
    Room_PerformDrawEvent(gui, kDrawEnd, kPassMaskGui);
    PendingChanges();
    Room_PerformDrawEvent(gui, kDrawGuiEnd, kPassMaskViews);
    PendingChanges();
    VertexBuilder_Flush();
    g_GRDrawingGui = false;
    DrawCursorSprite();
    g_viewCurrent = 0;
}
