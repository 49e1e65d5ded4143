// The services the lower areas reach through their hook tables, each filled by the area above that
// answers it: collision, core, objects, input, graphics, sprites, debug, the shell, motion grids
// and physics, and the bytecode machine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include "runner/audio/runner/runner_audio.h"
#include "runner/debug/overlay/refs.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/font/font_builtins.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/sequences/animcurve.h"
#include "runner/sprites/sprite_nineslice.h"
#include "runner/graphics/texgroup/texture_uvs.h"
#include "runner/sprites/sprite_texture_builtins.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader_builtins.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/graphics/vertex/vertex_format.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/window_views.h"
#include "runner/library/buffer/buffer.h"
#include "runner/net/wallpaper/wallpaper_link.h"
#include "runner/net/rollback/session.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/date/date.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/ds/ds_services.h"
#include "runner/library/general/general.h"
#include "runner/library/maths/handle_builtins.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/objects/timesource/timesource_builtins.h"
#include "runner/objects/timesource/timesource.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/http/http_builtins.h"
#include "runner/shell/datafile/compiled_table.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/error/error_form.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/platform/random.h"
#include "runner/core/value/number.h"
#include "runner/shell/json/json_text.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/support/support.h"
#include "runner/shell/thread/thread.h"
#include "runner/shell/window/main_window.h"
#include "runner/app/savestate/game_save_state.h"
#include "runner/app/command_line.h"
#include "runner/app/entry.h"
#include "runner/app/startup.h"
#include "runner/shell/datafile/options.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_builtins.h"
#include "runner/sprites/sprite_instance.h"
#include "runner/sprites/sprite_load.h"
#include "runner/library/maths/maths.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/collision/collision_builtins.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/collision/trees.h"
#include "runner/world/tilemap/tilemap_collision.h"
#include "runner/world/layer_builtins.h"
#include "runner/sequences/sequence.h"
#include "runner/world/flex/flex_node.h"
#include "runner/world/mpgrid/mp_grid.h"
#include "runner/world/path/path.h"
#include "runner/app/physics_particle_wiring.h"
#include "runner/world/physics/physics_install.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/run/run.h"
#include "runner/app/particle_wiring.h"
#include "runner/sprites/particles/particle.h"
#include "runner/app/wiring_parts.h"

// ---- input events -------------------------------------------------------------------------

namespace {

// Gestures: objects with gesture events, instances by id, and window-to-room conversions.
void InstallGestureServices() {
    GestureHooks gestures;
    gestures.objectsWithEvent = [](int32_t type, int32_t subtype) {
        int32_t count = 0;
        if (g_ObjectTable)
            g_ObjectTable->ForEach([&](CObject* o) {
                const CEvent* e = o->GetEvent(type, subtype);
                if (e && e->code) ++count;
            });
        return count;
    };
    gestures.findInstance = Instance_Find;
    gestures.instanceId = [](CInstance* inst) { return inst->id; };
    gestures.instanceHasEvent = [](CInstance* inst, int32_t type, int32_t subtype) {
        return inst->object && inst->object->HasEvent(type, subtype);
    };
    gestures.windowToRoom = GR_Window_ToRoomCoords;
    gestures.windowToView = [](int32_t view, int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
        GR_Window_ToViewCoords(static_cast<uint32_t>(view), x, y, rx, ry);
    };
    gestures.viewAtPoint = GR_Window_FindViewAtPoint;
    Gesture_SetHooks(gestures);
}

}  // namespace

void InstallInputEventWorld() {
    InputEventWorld world;
    world.takeDispatchStamp = [] { return static_cast<int64_t>(Event_TakePass()); };
    world.forEachInstanceWithEvent = Event_ForEachInstanceWithEvent;
    world.instanceFlags = [](CInstance* inst) { return inst->instFlags; };
    world.eventStamp = [](CInstance* inst) { return static_cast<int64_t>(inst->creationStamp); };
    world.setEventStamp = [](CInstance* inst, int64_t stamp) {
        inst->creationStamp = static_cast<uint64_t>(stamp);
    };
    world.performEvent = Event_Perform;
    world.mouseOverState = [](CInstance* inst) { return inst->mouseOverState; };
    world.setMouseOverState = [](CInstance* inst, uint16_t state) { inst->mouseOverState = state; };
    // Under-cursor tests use the instance's mask, per pixel where its sprite asks for it.
    world.collidesWithPoint = [](CInstance* inst, float x, float y, bool precise) {
        return Instance_CollidesWithPoint(inst, x, y, precise);
    };
    Input_SetEventWorld(world);
    InstallGestureServices();
}

// ---- services of the areas above the lower ones -------------------------------------------

// Collision: the trees and the stage, and the ds_lists the list queries append to.
void InstallCollisionServices() {
    Collision_InstallHooks();
    g_CollisionListHooks.exists = [](int32_t list) { return DsList_Find(list) != nullptr; };
    g_CollisionListHooks.append = [](int32_t list, const RValue* value) {
        if (CDS_List* l = DsList_Find(list)) l->Add(value);
    };
    g_LayerResourceHooks.fontCount = Font_Count;
}

// Core: the catalogue's lives/health events and clock, and the context an error text names.
void InstallCoreServices() {
    BuiltinCatalogueHooks catalogue;
    catalogue.performForAll = Event_PerformForAll;
    catalogue.microseconds = RunReplay_Microseconds;
    catalogue.currentTm = Date_GetCurrentTm;
    BuiltinCatalogue_SetHooks(catalogue);
    g_ErrorHooks.currentRoomName = [] { return Room_GetName(g_Run.currentRoomIndex); };
    g_ErrorHooks.prepareForModalDialog = GR_PrepareForModalDialog;
    g_ErrorHooks.postQuit = Win32_PostQuit;
    g_ErrorHooks.exitProcess = Runner_EndProcess;
    // The variable table's internal errors go to the platform's message box (a console line when
    // it has none).
    VariableWorld world = Variable_World();
    world.showMessage = [](const char* text) { Platform_ShowMessage(text); };
    Variable_SetWorld(world);
    // Dispose methods are script code: none runs once the game has ended. The freeing thread keeps
    // the game's pace.
    g_GCHooks.gameRunning = [] { return g_Run.running; };
    g_GCHooks.frameRate = GameSpeed_GetWholeFPS;
    g_GCHooks.checkMainThread = Thread_CheckMainThread;
}

// Objects: the event stages' mouse-type events, JSON and the -nodirectinput switch, and the GUI
// display settings a new game starts from.
void InstallObjectServices() {
    g_EventStageHooks.performMouseEvent = IO_PerformMouseEventForAll;
    g_EventStageHooks.jsonParseToValue = Json_ParseToValue;
    g_EventStageHooks.noDirectInput = g_CommandLine.noDirectInput;
    g_EventStageHooks.joystickQuery = Gamepad_QueryOldJoystick;
    g_RoomTableHooks.resetGuiDisplay = [] { g_GRGui = GuiTransformState{}; };
}

namespace {

// What a recorded run's playback compares after each frame: the random generator, the room, and the
// room's instances with where they stand. Any of them drifting means the run went its own way.
void ReplayWorld(RunReplayWorld* out) {
    out->random = Hash_CRC32Bytes(&g_RandomState, static_cast<int32_t>(sizeof g_RandomState));
    out->room = g_Run.currentRoomIndex;
    out->instances.clear();
    if (!g_RunRoom) return;
    out->instances.reserve(static_cast<size_t>(std::max(g_RunRoom->active.count, 0)));
    for (CInstance* inst = g_RunRoom->active.first; inst; inst = inst->roomNext)
        out->instances.push_back({inst->id, inst->objectIndex, inst->x, inst->y});
}

}  // namespace

// Input: mouse positions in room coordinates, the window's pixels onto the picture's, the GUI
// transform and the device for window_device.
// The client size and the cursor warp keep the main window, which is what their defaults use.
void InstallInputServices() {
    InputHooks input;
    input.mouseRoomX = GR_Window_GetMouseRoomX;
    input.mouseRoomY = GR_Window_GetMouseRoomY;
    input.guiTransform = [] { return static_cast<const float*>(g_GRGui.inverseView); };
    input.clientToPicture = GR_D3D_ClientToPictureScale;
    input.graphicsDevice = [] { return static_cast<void*>(DisplayDevice.device); };
    Input_SetHooks(input);

    RunReplayHooks replay;
    replay.gameFile = [] { return g_GameFileName.c_str(); };
    replay.world = ReplayWorld;
    replay.roomName = Room_GetName;
    replay.objectName = Object_GetName;
    replay.takeScreenSize = [](int32_t width, int32_t height) {
        OsDisplayInfo screen;
        if (width <= 0 || height <= 0 || !OsWindow_GetDisplayInfo(&screen) || !screen.offscreen) return false;
        OsWindow_SetOffscreenDisplaySize(width, height);
        DisplayDevice.displayWidth = width;
        DisplayDevice.displayHeight = height;
        return true;
    };
    replay.endGame = [](int32_t code) {
        RunnerExitCode = code;
        Game_End();
    };
    RunReplay_SetHooks(replay);
}

// Graphics: custom vertex formats and the current game shader in the batcher and the vertex
// buffers, the GUI view an emptied surface stack restores, and the shader a compile error's header
// names.
void InstallGraphicsServices() {
    GR_Surface_SetGuiViewHook(GR_RestoreGuiTransform);
    g_ErrorHooks.shaderErrorName = Shader_ErrorName;
    Prim_Install();
    Prim_SetDrawEventSwitch([](bool on) { g_Run.drawEventsEnabled = on; });
}

namespace {

bool DescribeAdapter(VideoAdapterInfo* out) {
    if (!DisplayDevice.device) return false;
    out->description = DisplayDevice.adapterDesc.description;
    out->dedicatedVideoMemory = DisplayDevice.adapterDesc.dedicatedVideoMemory;
    out->device = DisplayDevice.device;
    out->context = DisplayDevice.device;  // one object is both here
    out->swapChain = DisplayDevice.swapChain;
    return true;
}

// Sprites: what instances read of their sprite (frames, kind, room box), and the room, the options and
// the epsilon the sprite code reads.
// The frame an instance shows, wrapped into its sprite's frames.
int32_t InstanceFrame(const CInstance* inst, const CSprite* s) {
    const int32_t n = std::max(s->frameCount, 1);
    const int32_t f = static_cast<int32_t>(std::floor(inst->imageIndex));
    return ((f % n) + n) % n;
}

// A whole pixel, halves to even, as the collision geometry rounds.
int32_t Pixel(float v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

SpriteBox InstanceBox(const CInstance* inst) {
    return SpriteBox{inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom};
}

void InstallSpriteMasks() {
    CollisionMaskHooks masks;
    masks.mask = [](int32_t sprite, CollisionMask* out) {
        const CSprite* s = Sprite_Data(sprite);
        if (!s || s->frameCount <= 0) return false;
        out->left = s->bboxLeft;
        out->top = s->bboxTop;
        out->right = s->bboxRight;
        out->bottom = s->bboxBottom;
        out->xorigin = s->originX;
        out->yorigin = s->originY;
        out->frameCount = s->frameCount;
        out->kind = s->collisionKind == kCollisionPrecise       ? kCollisionMaskPrecise
                    : s->collisionKind == kCollisionRotatedRect ? kCollisionMaskRotated
                                                                : kCollisionMaskRectangle;
        out->nineSlice = s->nineSlice && s->nineSlice->enabled;
        return true;
    };
    masks.nineSliceBox = [](int32_t sprite, float xscale, float yscale, float box[4]) {
        const CSprite* s = Sprite_Data(sprite);
        if (!s) return false;
        s->GetTransformedBBox(box, xscale, yscale);
        return true;
    };
    // In integer-bounds mode the tests sample pixel centres at whole-pixel places (the snapped forms);
    // otherwise the point test places the sprite at the instance's truncated position.
    masks.precisePoint = [](CInstance* inst, int32_t sprite, float px, float py) {
        const CSprite* s = Sprite_Data(sprite);
        if (!s) return false;
        if (g_InstanceIntegerBounds)
            return s->CollidePointSnapped(InstanceFrame(inst, s), Pixel(inst->x), Pixel(inst->y),
                                          inst->imageXScale, inst->imageYScale, inst->imageAngle, Pixel(px),
                                          Pixel(py));
        return s->CollidePoint(InstanceFrame(inst, s), static_cast<int32_t>(inst->x),
                               static_cast<int32_t>(inst->y), inst->imageXScale, inst->imageYScale,
                               inst->imageAngle, px, py);
    };
    masks.preciseRectangle = [](CInstance* inst, int32_t sprite, float x1, float y1, float x2, float y2) {
        const CSprite* s = Sprite_Data(sprite);
        if (!s) return false;
        if (g_InstanceIntegerBounds)
            return s->CollideRectangleSnapped(
                InstanceFrame(inst, s), InstanceBox(inst), Pixel(inst->x), Pixel(inst->y), inst->imageXScale,
                inst->imageYScale, inst->imageAngle,
                SpriteBox{std::nearbyint(x1), std::nearbyint(y1), std::nearbyint(x2), std::nearbyint(y2)});
        return s->CollideRectangle(InstanceFrame(inst, s), InstanceBox(inst), inst->x, inst->y,
                                   inst->imageXScale, inst->imageYScale, inst->imageAngle,
                                   SpriteBox{x1, y1, x2, y2});
    };
    masks.preciseEllipse = [](CInstance* inst, int32_t sprite, float l, float t, float r, float b) {
        const CSprite* s = Sprite_Data(sprite);
        return s && s->CollideEllipse(InstanceFrame(inst, s), InstanceBox(inst), Pixel(inst->x),
                                      Pixel(inst->y), inst->imageXScale, inst->imageYScale, inst->imageAngle,
                                      SpriteBox{l, t, r, b});
    };
    masks.preciseLine = [](CInstance* inst, int32_t sprite, float x1, float y1, float x2, float y2) {
        const CSprite* s = Sprite_Data(sprite);
        if (!s) return false;
        if (g_InstanceIntegerBounds)
            return s->CollideLineSnapped(InstanceFrame(inst, s), InstanceBox(inst), Pixel(inst->x),
                                         Pixel(inst->y), inst->imageXScale, inst->imageYScale,
                                         inst->imageAngle, Pixel(x1), Pixel(y1), Pixel(x2), Pixel(y2));
        return s->CollideLine(InstanceFrame(inst, s), InstanceBox(inst), inst->x, inst->y, inst->imageXScale,
                              inst->imageYScale, inst->imageAngle, x1, y1, x2, y2);
    };
    masks.precisePair = [](CInstance* a, int32_t spriteA, CInstance* b, int32_t spriteB) {
        const CSprite* sa = Sprite_Data(spriteA);
        const CSprite* sb = Sprite_Data(spriteB);
        if (!sa || !sb) return false;
        const auto test = g_InstanceIntegerBounds ? &CSprite::CollideSpriteSnapped : &CSprite::CollideSprite;
        return (sa->*test)(InstanceFrame(a, sa), InstanceBox(a), a->x, a->y, a->imageXScale, a->imageYScale,
                           a->imageAngle, sb, InstanceFrame(b, sb), InstanceBox(b), b->x, b->y,
                           b->imageXScale, b->imageYScale, b->imageAngle);
    };
    g_CollisionMaskHooks = masks;
}

}  // namespace

void InstallSpriteServices() {
    g_InstanceWorldHooks.spriteExists = Sprite_Exists;
    g_InstanceWorldHooks.spriteFrameCount = Sprite_FrameCountOf;
    g_RoomWorldHooks.spriteFrameCount = Skeleton_SpriteFrameCount;
    g_InstanceWorldHooks.spriteIsSkeleton = Sprite_IsSkeleton;
    // The instance geometry places boxes; it reads masks and per-pixel tests from the sprites.
    if (!g_InstanceBoxHooks.computeBBox) g_InstanceBoxHooks.computeBBox = Sprite_ComputeInstanceBBox;
    InstallSpriteMasks();
    Skeleton_Install();
    Sprite_InstallImageRequests();
    g_RoomDrawHooks.setDrawingInstance = [](CInstance* inst) { return std::exchange(g_CurrentDrawInstance, inst); };
    g_RoomDrawHooks.drawInstanceSprite = [](CInstance* inst) {
        CSprite* s = Sprite_Data(inst->spriteIndex);
        if (!s) return;
        // An instance drawn without transform takes the simple draw and its own frame rule.
        if (inst->instFlags & InstanceFlags::SimpleDraw)
            s->DrawForInstanceSimple(inst);
        else
            s->DrawForInstance(inst);
    };
}

namespace {

// Reference values read from text (handle_parse, JSON) name something only where its table holds it.
void InstallHandleChecks() {
    Handle_SetCheck(REFTYPE_OBJECT, Object_Exists);
    Handle_SetCheck(REFTYPE_ROOM, Room_Exists);
    Handle_SetCheck(REFTYPE_TIMELINE, TimeLine_Exists);
    Handle_SetCheck(REFTYPE_SCRIPT, Script_IsValidId);
    Handle_SetCheck(REFTYPE_SURFACE, GR_Surface_Exists);
    Handle_SetCheck(REFTYPE_SHADER, Shader_Exists);
    Handle_SetCheck(REFTYPE_TIME_SOURCE, TimeSource_Exists);
    Handle_SetCheck(REFTYPE_DBGREF, [](int32_t index) { return index >= 0 && index < DebugView_RefCount(); });
    Handle_SetCheck(REFTYPE_SPRITE, Sprite_Exists);
    Handle_SetCheck(REFTYPE_INSTANCE, [](int32_t index) { return index >= 0 && index < Instance_Count(); });
    Handle_SetCheck(REFTYPE_BUFFER,
                    [](int32_t index) { return index >= 0 && index < BufferManager_Count(); });
    Handle_SetCheck(REFTYPE_VERTEX_BUFFER,
                    [](int32_t index) { return index >= 0 && index < VertexBuffer_Count(); });
    Handle_SetCheck(REFTYPE_VERTEX_FORMAT, [](int32_t id) { return VertexFormat_Find(id) != nullptr; });
    Handle_SetCheck(REFTYPE_PATH, Path_Exists);
    Handle_SetCheck(REFTYPE_ANIMCURVE, AnimCurve_Exists);
    Handle_SetCheck(REFTYPE_FONT, Font_Exists);
    Handle_SetCheck(REFTYPE_SOUND, Audio_SoundExists);
    Handle_SetCheck(REFTYPE_SEQUENCE, Sequence_Exists);
    Handle_SetCheck(REFTYPE_LAYER,
                    [](int32_t id) { return Layer_FindById(Layer_GetTargetRoom(), id) != nullptr; });
}

}  // namespace

// debug_event's resource counts and instance list.
void InstallDebugServices() {
    DebugEventHooks debug;
    debug.surfaces = [](int32_t*, int32_t*) { return GR_Surface_Count(); };
    debug.mpGrids = MotionGrid_Count;
    debug.paths = Path_Count;
    debug.fonts = [](int32_t*, int32_t*) { return Font_CountLoaded(); };
    debug.sprites = [](int32_t*, int32_t*) { return Sprite_CountUsed(); };
    debug.timeSources = [](int32_t*, int32_t*) { return TimeSource_Count(); };
    debug.audioEmitters = Audio_EmitterGetCounts;
    Particles_FillDebugHooks(&debug);
    debug.forEachRoomInstance = [](void (*visit)(CInstance*, void*), void* user) {
        if (!g_RunRoom) return false;
        for (CInstance* inst = g_RunRoom->active.first; inst; inst = inst->roomNext) visit(inst, user);
        return true;
    };
    DebugEvent_SetHooks(debug);
}

namespace {

// HTTP: response headers land in ds_maps, request headers come from one, and bodies go to and come
// from buffers.
void InstallHttpServices() {
    HttpHooks http;
    http.mapAddText = [](int32_t map, const char* key, const char* value) {
        DsMap_AddString(map, key, value);
    };
    http.mapVisit = [](int32_t map, void (*visit)(const char*, bool, const char*, void*), void* user) {
        CDS_Map* m = DsMap_Get(map);
        if (!m) return false;
        DsLockScope lock;
        for (DsMapEntry* e = m->FirstEntry(); e; e = m->NextEntry(&e->key)) {
            ScopedTextCursor key(64);
            ScopedTextCursor value(64);
            RValue_AppendText(&key.cursor, &e->key);
            RValue_AppendText(&value.cursor, &e->value);
            visit(key.cursor.start, RValue_Kind(&e->key) == VALUE_STRING, value.cursor.start, user);
        }
        return true;
    };
    http.bufferBytes = [](int32_t index, const uint8_t** data, int64_t* used) {
        CBuffer* b = BufferManager_GetBuffer(index);
        if (!b) return false;
        *data = b->data;
        *used = b->data ? b->usedSize : 0;
        return true;
    };
    http.bufferHold = [](int32_t index) {
        if (CBuffer* b = BufferManager_GetBuffer(index)) ++b->asyncUseCount;
    };
    http.bufferRelease = [](int32_t index) {
        CBuffer* b = BufferManager_GetBuffer(index);
        if (b && --b->asyncUseCount < 0) {
            MainConsole->Output("Decrementing buffer ref count to less than zero\n");
            b->asyncUseCount = 0;
        }
    };
    http.bufferDeliver = [](int32_t index, const uint8_t* data, int64_t count) -> int64_t {
        CBuffer* b = BufferManager_GetBuffer(index);
        if (!b) return -1;
        const int64_t end = CBuffer::CopyFromMemory(b, data, count, 0, count, b->position,
                                                    b->type == kBufferGrow, b->type == kBufferWrap, false);
        if (end >= 0) b->position = end;
        return b->position;
    };
    Http_SetHooks(http);
}

}  // namespace

// Shell: the error form's waits go through the frame sleeper's clock, asynchronous results raise
// their Other events and free their buffers, and the OS queries describe the adapter.
void InstallShellServices() {
    ErrorFormHooks form;
    form.sleepMs = [](int milliseconds) { Timing_Sleep(int64_t{milliseconds} * 1000, false); };
    form.pumpMessages = Win32_ProcessMessages;
    ErrorForm_SetHooks(form);
    AsyncHooks async;
    async.freeBuffer = BufferManager_FreeBuffer;
    async.raiseOtherEvent = Async_DispatchEvent;
    // The events' maps are ds_maps, which scripts read through async_load's handle.
    async.createMap = [] { return DsMap_Create(); };
    async.createMapFromEntries = [](const AsyncMapEntry* entries, int32_t count) {
        std::vector<DsMapTriple> triples;
        for (int32_t i = 0; i < count; ++i)
            triples.push_back({entries[i].key, entries[i].real, entries[i].text});
        return DsMap_CreateFromEntries(triples.data(), count);
    };
    async.destroyMap = DsMap_Destroy;
    async.lockDs = Ds_Lock;
    async.unlockDs = Ds_Unlock;
    async.runDeferredCalls = Async_RunDeferredCalls;
    Async_SetHooks(async);
    InstallHttpServices();
    // JSON encodes and decodes ds_maps and ds_lists.
    JsonHooks json = Json_Hooks();
    Ds_FillJsonHooks(&json);
    json.referenceExists = [](ReferenceType type, int32_t index) { return Handle_IsValid(type, index); };
    // Saved asset references name their asset ("@ref object(Cherry)") and are found again by it.
    json.assetName = [](ReferenceType type, int32_t index) {
        return Asset_GetName(index, static_cast<int32_t>(type & 0xFFFF));
    };
    json.assetFind = [](const char* name, int32_t kind) {
        const AssetKindHooks& hooks = Asset_KindHooks(kind);
        return hooks.find ? hooks.find(name) : -1;
    };
    Json_SetHooks(json);
    InstallHandleChecks();
    PlatformHooks platform;
    platform.adapterInfo = DescribeAdapter;
    // os_get_info's map is a ds_map.
    platform.dsMapCreate = [] { return DsMap_Create(); };
    platform.dsMapAdd = [](int32_t map, const char* key, const RValue* value) {
        if (CDS_Map* m = DsMap_Get(map)) {
            RValue name;
            name.flags = 0;
            RValue_InitString(&name, key);
            m->Add(&name, value);
            FreeValue(&name);
        }
    };
    platform.dsLock = Ds_Lock;
    platform.dsUnlock = Ds_Unlock;
    Platform_SetHooks(platform);
}

// Motion-planning grids and ds_grids convert into each other.
void InstallMotionGridServices() {
    g_MotionGridDsHooks.size = [](int32_t index, int32_t* width, int32_t* height) {
        const CDS_Grid* grid = DsGridTable().Get(index);
        if (!grid) return false;
        *width = grid->width;
        *height = grid->height;
        return true;
    };
    g_MotionGridDsHooks.setReal = [](int32_t index, int32_t x, int32_t y, double value) {
        CDS_Grid* grid = DsGridTable().Get(index);
        if (!grid || !grid->Inside(x, y)) return;
        RValue real = MakeReal(value);
        grid->Store(grid->Cell(x, y), &real);
    };
    g_DsMotionGridHooks.size = [](int32_t index, int32_t* columns, int32_t* rows) {
        const CGrid* grid = MotionGrid_Find(index);
        if (!grid) return false;
        *columns = grid->columns;
        *rows = grid->rows;
        return true;
    };
    g_DsMotionGridHooks.setCell = [](int32_t index, int32_t column, int32_t row, bool blocked) {
        if (blocked)
            MotionGrid_AddCell(index, column, row);
        else
            MotionGrid_ClearCell(index, column, row);
    };
    // mp_grid_draw fills each cell with the primitives' rectangle in one colour.
    g_MotionGridHooks.fillRectangle = [](float x1, float y1, float x2, float y2, uint32_t colour) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
    };
}

// Physics: the world's hooks and its debug drawing with the runner's primitives.
void InstallPhysicsServices() {
    Physics_InstallHooks();
    PhysicsHooks& h = g_PhysicsHooks;
    h.getColour = GR_Draw_GetColour;
    h.setColour = [](uint32_t colour) { GR_Draw_SetColour(colour); };
    h.line = GR_Draw_Line;
    h.triangle = GR_Draw_Triangle;
    h.ellipse = GR_Draw_Ellipse;
    PhysicsParticles_InstallHooks();
}

// The frame driver hands the real time that passed to the time sources that run on it; the game
// root takes the frame's delta in its own stage.
void AdvanceRealTimeSources(int64_t microseconds) {
    if (GlobalTimeSourceRoot) GlobalTimeSourceRoot->AddTime(microseconds);
    if (CallLaterTimeSourceRoot) CallLaterTimeSourceRoot->AddTime(microseconds);
}

// The bytecode machine, reading string constants from the loaded game's string table.
void InstallBytecodeMachine() {
    g_VMHooks.stringTable = GameData_StringTableText;
    g_VMHooks.branchPump = Win32_ProcessMessages;
}

