// The composition root: every area's chunk readers, preparation steps, built-in groups and hooks are
// installed here, in the order the lower areas expect them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/app/overlay_wiring.h"
#include "runner/app/steam_wiring.h"
#include "runner/audio/builtins/audio_builtins.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/debug/overlay/refs.h"
#include "runner/audio/runner/video_sound.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/debug/overlay/virtual_keys_draw.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/graphics/tileset/background.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera_builtins.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/display/display_builtins.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/device/graphics_variables.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/font/font_builtins.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/font/text.h"
#include "runner/library/highscore/highscore.h"
#include "runner/library/video/video_builtins.h"
#include "runner/library/resource/tags.h"
#include "runner/sequences/animcurve.h"
#include "runner/sprites/sprite_nineslice.h"
#include "runner/graphics/maths/matrix_builtins.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/texgroup/texture_uvs.h"
#include "runner/graphics/tileset/tileset_builtins.h"
#include "runner/sprites/sprite_texture_builtins.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader_builtins.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/surface/surface_builtins.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/graphics/vertex/vertex_format.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/effects/effect_builtins.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_hooks.h"
#include "runner/graphics/window/window_views.h"
#include "runner/library/buffer/buffer.h"
#include "runner/net/wallpaper/wallpaper_link.h"
#include "runner/net/rollback/session.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/buffer/gif_writer.h"
#include "runner/library/date/date.h"
#include "runner/library/hash/hash_builtins.h"
#include "runner/library/hash/secure_map.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/library/resource/language.h"
#include "runner/library/resource/resource_builtins.h"
#include "runner/library/resource/room_access.h"
#include "runner/library/system/system_builtins.h"
#include "runner/library/system/system_stubs.h"
#include "runner/library/ds/ds_builtins.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/ds/ds_services.h"
#include "runner/library/general/general.h"
#include "runner/library/maths/handle_builtins.h"
#include "runner/library/maths/maths_builtins.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/core_hooks.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/instance_variables.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/objects/timesource/timesource_builtins.h"
#include "runner/objects/timesource/timesource.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/builtins/shell_variables.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/http/http_builtins.h"
#include "runner/shell/http/http_request.h"
#include "runner/library/zip/zip_builtins.h"
#include "runner/shell/datafile/code_refs.h"
#include "runner/shell/dialog/dialog_builtins.h"
#include "runner/shell/datafile/compiled_table.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/error/error_form.h"
#include "runner/shell/files/game_change.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/support/file_write.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/input_builtins.h"
#include "runner/shell/input/input_recording.h"
#include "runner/shell/input/virtual_keys.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/platform/random.h"
#include "runner/core/value/number.h"
#include "runner/shell/json/json_builtins.h"
#include "runner/shell/json/json_text.h"
#include "runner/shell/support/csv.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/support/release_mode.h"
#include "runner/shell/support/support.h"
#include "runner/shell/support/timing.h"
#include "runner/shell/window/main_window.h"
#include "runner/app/camera_wiring.h"
#include "runner/app/savestate/game_save_state.h"
#include "runner/app/command_line.h"
#include "runner/app/debug_wiring.h"
#include "runner/app/entry.h"
#include "runner/app/extension_wiring.h"
#include "runner/app/startup.h"
#include "runner/shell/datafile/options.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_builtins.h"
#include "runner/sprites/sprite_instance.h"
#include "runner/sprites/sprite_load.h"
#include "runner/sprites/sprite_variables.h"
#include "runner/library/maths/maths.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/path/path_builtins.h"
#include "runner/world/collision/collision_builtins.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/collision/trees.h"
#include "runner/world/tilemap/tilemap_collision.h"
#include "runner/world/layer_builtins.h"
#include "runner/sequences/sequence.h"
#include "runner/sprites/sprite_sequence.h"
#include "runner/world/flex/flex_node.h"
#include "runner/world/mpgrid/mp_grid.h"
#include "runner/world/path/path.h"
#include "runner/app/physics_particle_wiring.h"
#include "runner/world/physics/physics_builtins.h"
#include "runner/world/physics/physics_install.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/run/run.h"
#include "runner/world/run/run_install.h"
#include "runner/world/run/world_variables.h"
#include "runner/app/run_wiring.h"
#include "runner/app/particle_wiring.h"
#include "runner/app/roomdraw_wiring.h"
#include "runner/app/seqdraw_wiring.h"
#include "runner/app/effects_wiring.h"
#include "runner/sprites/particles/particle.h"
#include "runner/app/texture_wiring.h"
#include "runner/net/network_builtins.h"
#include "runner/net/network_update.h"
#include "runner/net/socket.h"

namespace {

const CompiledFunctionTable* g_functions = nullptr;
std::vector<CompiledFunctionEntry> g_linkedFunctions;
std::vector<CompiledNameEntry> g_scriptNames;
CompiledLinkData g_link{};

ByteView Image(const GameDataChunk& chunk) {
    return ByteView{chunk.file.Image(), chunk.file.Size()};
}

// ---- chunk readers ------------------------------------------------------------------------

bool ReadGeneral(const GameDataChunk& chunk) {
    if (!General_LoadChunk(chunk)) return false;
    const GameDataHeader& h = g_GameData.header;
    if (!Room_LoadOrder(Image(chunk), chunk.payloadOffset, chunk.length, h.version))
        return GameData_Fail("Damaged GEN8 chunk: the room order does not fit");
    Game_SetNextInstanceId(static_cast<int32_t>(h.firstInstanceId));
    Game_SetSecondIdCounter(static_cast<int32_t>(h.secondIdCounter));
    BuiltinGameState& s = BuiltinCatalogue_State();
    s.gameId = h.gameId;
    if (h.displayName) s.displayName = h.displayName;
    if (h.projectName) s.projectName = h.projectName;
    LoadSave_SetGameFilePath(g_GameFileName.empty() ? g_GameData.fileName.c_str() : g_GameFileName.c_str());
    Startup_HoldSaveArea();
    BuiltinVar_InitWorkingDirectory(g_GameFileName.c_str());
    return true;
}

// The CODE entries are linked to the compiled functions as soon as they are read: the objects and
// scripts read after them make their code objects from the link.
bool ReadCode(const GameDataChunk& chunk) {
    if (!Code_LoadChunk(chunk)) return false;
    static const CompiledFunctionTable kEmpty{};
    if (!CompiledTable_LinkCode(g_functions ? *g_functions : kEmpty, &g_linkedFunctions, &g_scriptNames))
        return false;
    g_link.codeCount = static_cast<int32_t>(g_linkedFunctions.size());
    g_link.functions = g_linkedFunctions.data();
    CompiledLinkData_Init(&g_link);
    return true;
}

bool ReadObjects(const GameDataChunk& chunk) {
    return Object_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length, g_GameData.header.version);
}

bool ReadRooms(const GameDataChunk& chunk) {
    // Room records carry their physics settings from format 6 on.
    g_RoomDataFormatVersion = g_GameData.header.version;
    return Room_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

bool ReadScripts(const GameDataChunk& chunk) {
    return Script_LoadChunk(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length);
}

bool ReadSequences(const GameDataChunk& chunk) {
    std::string why;
    if (Sequence_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length, &why)) return true;
    return GameData_Fail("SEQN chunk is damaged: %s", why.c_str());
}

bool ReadTimeLines(const GameDataChunk& chunk) {
    return TimeLine_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

bool ReadPaths(const GameDataChunk& chunk) {
    return Path_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

bool ReadSprites(const GameDataChunk& chunk) {
    std::string why;
    if (Sprite_LoadChunk(chunk.file, chunk.payloadOffset, chunk.length, &why)) return true;
    return GameData_Fail("%s", why.c_str());
}

void BeforeWalk() {
    Startup_ResetCameras();
    GR_ForgetFileEntries();
    g_linkedFunctions.clear();
    g_scriptNames.clear();
    // The names the compiled code uses are known before the walk: the loader binds the variables
    // before the chunks and the functions after them.
    g_link = CompiledLinkData{};
    if (g_functions && g_functions->HasNames()) {
        g_link.variableCount = g_functions->globalCount;
        g_link.variableCount2 = g_functions->instanceCount;
        g_link.variableNames = g_functions->variableNames;
        g_link.functionNames = g_functions->functionNames;
        CompiledLinkData_Init(&g_link);
    } else {
        CompiledLinkData_Init(nullptr);
    }
    Script_Init();
    Particles_BeforeLoad();
    // The embedded images of an earlier load point into its data, which is gone.
    EmbeddedImage_Clear();
    Sprite_InitTable();
    Object_CreateTable();
    Room_ResetTables();
    TimeLine_CreateTables();
    Font_Init();
    Sequence_Clear();
    Path_FreeAll();
    Language_Clear();
    Tags_Reset();
    AnimCurve_FreeAll();
    Texture_ForgetGameData();
}

// A file cut short at a chunk boundary (its length fixed) loads as a game of nothing: no rooms, or
// rooms of nothing, or objects with nothing to show. A chunk that a loaded one refers to must be
// there; the load ends naming it. Files without the referring chunk (small test games) need none.
std::string NameOr(const char* name, int32_t index) {
    return name && *name ? std::string(name) : std::to_string(index);
}

bool CheckReferences() {
    size_t at = 0;
    uint32_t length = 0;
    // The line names the chunk a loaded one needs, and the game's other main chunks missing too. The
    // checks go in the file's order, so a cut file is named by the first chunk it lost.
    auto missing = [&](const char* id, const std::string& why) {
        std::vector<const char*> others;
        for (const char* other : {"ROOM", "TXTR", "OBJT", "FONT", "SCPT", "SPRT"})
            if (std::strcmp(other, id) != 0 && !GameData_FindChunk(other, &at, &length))
                others.push_back(other);
        std::string also;
        for (size_t i = 0; i < others.size(); ++i)
            also += std::string(i == 0 ? "" : i + 1 == others.size() ? " or " : ", ") + others[i];
        if (!also.empty()) also = "; it has no " + also + " chunk either";
        return GameData_Fail("The game data file has no %s chunk, which %s%s (is the file cut short?)", id,
                             why.c_str(), also.c_str());
    };
    if (!Room_Order().empty() && !GameData_FindChunk("ROOM", &at, &length))
        return missing("ROOM", "its room order names");
    uint32_t entries = 0;
    if (GameData_FindChunk("TPAG", &at, &length) && GameData_View().U32(at, &entries) && entries > 0 &&
        !GameData_FindChunk("TXTR", &at, &length))
        return missing("TXTR", "the texture entries of its TPAG chunk lie on");
    if (!GameData_FindChunk("OBJT", &at, &length))
        for (int32_t i = 0; i < Room_GetCount(); ++i)
            if (const CRoom* room = Room_Get(i); room && room->InstanceRecordCount() > 0)
                return missing("OBJT",
                               std::string("the instances of room ") + NameOr(Room_GetName(i), i) + " name");
    if (!GameData_FindChunk("SPRT", &at, &length)) {
        std::vector<int> objects;
        Object_CollectIds(objects);
        for (int id : objects)
            if (const CObject* o = Object_Get(id); o && (o->spriteIndex >= 0 || o->maskIndex >= 0))
                return missing(
                    "SPRT", std::string("object ") + NameOr(Object_GetName(id), id) + " names a sprite of");
    }
    return true;
}

void AfterWalk() {
    HighScore_Load();
    // A data file whose header names a last instance id below its rooms' own would give new
    // instances the ids of placed ones: new ids start after every id the rooms place.
    for (int32_t i = 0; i < Room_GetCount(); ++i)
        if (const CRoom* room = Room_Get(i))
            for (int32_t k = 0; k < room->InstanceRecordCount(); ++k)
                g_NextInstanceIdFromData = std::max(g_NextInstanceIdFromData, room->InstanceRecord(k)->id);
    // The event lists were computed from the last game's objects.
    EventStages_ResetObjectLists();
    Particle_BindShapeImages();
    Gesture_ResetObjectCount();
    Script_SetGlobalInitList(g_GameData.globalInitScripts.data(),
                             static_cast<int32_t>(g_GameData.globalInitScripts.size()));
    // Compiled games name their globals as they run: the global scope takes members on demand.
    if (Variable_GlobalSlotCount() == 0) Variable_SetGlobalSlotCount(std::max(Variable_GlobalNameCount(), 1));
    // The global scope lives in the oldest generation for the whole run.
    if (!g_GlobalObject) {
        GC_SetAllocationGeneration(4);
        auto* global = new KKObjectBase(static_cast<uint32_t>(std::max(Variable_GlobalSlotCount(), 1)));
        GC_RegisterObject(global);
        GC_SetAllocationGeneration(0);
        g_GlobalObject = global;
    }
    GC_SetupGlobalObject(g_GlobalObject);
    Sequence_AddRoots();
    Font_InitSdfShaders();
}

// ---- preparation --------------------------------------------------------------------------

// ---- built-in groups ----------------------------------------------------------------------

void RegisterFileGroup() {
    File_RegisterBuiltins();  // the ini built-ins come with it
    Json_RegisterBuiltins();
    Http_RegisterBuiltins();
    Zip_RegisterBuiltins();
}

// Platform services and general built-ins.
void RegisterInteractionGroup() {
    HighScore_RegisterBuiltins();
    Dialog_RegisterBuiltins();
    General_RegisterShowError();
    Input_RegisterInteractionBuiltins();
    Input_RegisterKeyboardBuiltins();
    Gesture_Register();
}

void RegisterKavokoGroup() {
    System_RegisterBuiltins();
    Input_RegisterDeviceMouseBuiltins();
    Function_Register("zvl_release_mode", F_ZvlReleaseMode, 1);
    Hash_RegisterBuiltins();
    VirtualKey_RegisterBuiltins();
    InputRecording_RegisterBuiltins();
    Video_RegisterBuiltins();
    SystemStubs_Register();
    // The script-object internals end the general built-ins; the live-tile and app-bar stubs and
    // the layer built-ins follow them.
    Function_RegisterInternals();
    Input_RegisterPlatformStubs();
    Layer_RegisterBuiltins(Tileset_RegisterBuiltins);
}

void RegisterGraphicGroup() {
    Window_RegisterBuiltins();
    Display_RegisterBuiltins();
    Sprite_RegisterDrawBuiltins();
    Prim_RegisterBuiltins();
    Path_RegisterDrawBuiltin();
    Font_RegisterDrawBuiltins();
    Surface_RegisterBuiltins();
    Shader_RegisterCornerIdBuiltin();
    Texture_RegisterBuiltins();
    Sprite_RegisterTextureBuiltins();
    Skeleton_RegisterBuiltins();
    DebugView_RegisterBuiltins();
}

void RegisterDsGroup() {
    Ds_RegisterFunctions();
    SecureDsMap_RegisterBuiltins();
}

// Buffers read and write surface pixels through the renderer's textures and copy vertex buffers' bytes.
void InstallBufferSurfaces() {
    BufferSurfaceHooks hooks;
    hooks.exists = GR_Surface_Exists;
    hooks.describe = [](int32_t id, bool depth, int32_t* w, int32_t* h, int32_t* bpp) {
        GPUTexture* t =
            depth ? GR_Texture_GetD3DTexture(GR_Surface_GetDepthTexture(id)) : GR_Surface_GetGPUTexture(id);
        if (t == nullptr) return false;
        *w = GR_Surface_GetWidth(id);
        *h = GR_Surface_GetHeight(id);
        const uint32_t bytes = depth ? 4 : Surface_FormatBytesPerPixel(GR_Surface_GetFormat(id));
        *bpp = bytes ? static_cast<int32_t>(bytes) : 1;
        return true;
    };
    hooks.read = [](int32_t id, bool depth, int32_t* w, int32_t* h, int32_t* bpp) -> uint8_t* {
        if (!Buffer_SurfaceHooks().describe(id, depth, w, h, bpp)) return nullptr;
        if (depth)
            return reinterpret_cast<uint8_t*>(
                GR_D3D_ReadDepthPixels(GR_Texture_GetD3DTexture(GR_Surface_GetDepthTexture(id))));
        return GR_D3D_ReadTexturePixels(GR_Surface_GetGPUTexture(id), 0, 0, *w, *h);
    };
    hooks.write = [](int32_t id, bool depth, const uint8_t* pixels) {
        if (depth)
            return GR_D3D_WriteDepthPixels(reinterpret_cast<const float*>(pixels),
                                           GR_Texture_GetD3DTexture(GR_Surface_GetDepthTexture(id)));
        GR_D3D_WriteTexturePixels(pixels, GR_Surface_GetGPUTexture(id), 0, 0, GR_Surface_GetWidth(id),
                                  GR_Surface_GetHeight(id));
        return true;
    };
    hooks.format = GR_Surface_GetFormat;
    hooks.formatName = GR_Surface_FormatName;
    Buffer_SetSurfaceHooks(hooks);
    VideoSurfaceHooks video;
    video.create = [](int32_t width, int32_t height) {
        // The video's surface never has a depth buffer, whatever new surfaces get.
        const bool depth = GR_Surface_DepthEnabled();
        GR_Surface_SetDepthEnabled(false);
        const int32_t id = GR_Surface_Create(width, height, -1, 6);  // surface_rgba8unorm
        GR_Surface_SetDepthEnabled(depth);
        return id;
    };
    video.exists = GR_Surface_Exists;
    video.free = [](int32_t id) { GR_Surface_Free(id, false); };
    Video_SetSurfaceHooks(video);
    Video_SetSoundHooks(Audio_VideoSoundHooks());
    Buffer_SetVertexLookup([](int32_t index, BufferVertexSource* out) {
        VertexBuffer* vb = VertexBuffer_Get(index);
        if (vb == nullptr) return false;
        const VertexFormat* format = VertexFormat_Find(vb->format);
        out->data = vb->data;
        out->frozen = vb->frozen;
        out->vertexSize = format ? static_cast<int32_t>(format->stride) : 0;
        // Never more vertices than the written bytes hold.
        out->vertexCount =
            out->vertexSize > 0
                ? std::min<int64_t>(vb->vertexCount, VertexBuffer_HeldVertices(vb, format->stride))
                : vb->vertexCount;
        return true;
    });
}

void RegisterBuffersGroup() {
    BufferManager_Register();
    VertexBuffer_RegisterBuiltins();
}

void RegisterShadersGroup() {
    Shader_RegisterBuiltins();
    VertexFormat_RegisterBuiltins();
}

void RegisterGameGroup() {
    Game_RegisterBuiltins();
    MotionGrid_RegisterBuiltins();
}

void RegisterMiscGroup() {
    FlexPanel_RegisterBuiltins();
    Input_RegisterMiscBuiltins();
    General_RegisterEventBuiltins();
    General_RegisterDebugBuiltins();
    VM_RegisterBuiltins();
    General_RegisterAlarmBuiltins();
    General_RegisterVariableBuiltins();
    General_RegisterCollectorBuiltins();
    Date_RegisterBuiltins();
    General_RegisterSpeedBuiltins();
    Extension_RegisterGroup();
    Gif_RegisterBuiltins();
}

// Every time-source built-in belongs here.
void RegisterTimeGroup() {
    TimeSource_RegisterBuiltins();
}

void RegisterMultiplayerGroup() {
    Rollback_RegisterFunctions();
    Wallpaper_RegisterBuiltins();
}

void RegisterNetworkGroup() {
    g_NetworkSettings.liveWallpaper = g_CommandLine.wallpaper;
    g_NetworkSettings.debugDump = g_CommandLine.networkDebug;
    Network_RegisterBuiltins();
}

// A group whose built-ins several registration functions add takes its indices in the order of its
// own list of names, whatever order they register in. The list holds every one of them: a name left
// out would land after all the listed ones.
void OrderGroup(FunctionGroup group, const char* const* (*list)(int32_t* count)) {
    int32_t count = 0;
    const char* const* names = list(&count);
    Function_SetGroupOrder(group, names, count);
}

void RegisterResourceGroup() {
    Sprite_RegisterLoadBuiltins();
    Sprite_RegisterQueryBuiltins();
    Texture_RegisterGroupBuiltins();
    Font_RegisterBuiltins();
    Path_RegisterBuiltins();
    Room_RegisterInfoBuiltin();
    Resource_RegisterBuiltins();
    Effects_RegisterBuiltins();
}

// The room built-ins reach the world's room definitions.
void InstallRoomAccess() {
    RoomAccessHooks rooms;
    rooms.getSettings = [](int32_t index, RoomSettings* out) {
        const CRoom* r = Room_Get(index);
        if (!r) return false;
        *out = {r->width,      r->height,     r->persistent, static_cast<int32_t>(r->colour),
                r->showColour, r->enableViews};
        return true;
    };
    rooms.setSettings = [](int32_t index, const RoomSettings& in) {
        CRoom* r = Room_Get(index);
        if (!r) return false;
        r->width = in.width;
        r->height = in.height;
        r->persistent = in.persistent;
        r->colour = static_cast<uint32_t>(in.colour);
        r->showColour = in.showColour;
        r->enableViews = in.enableViews;
        return true;
    };
    rooms.getView = [](int32_t index, int32_t view, RoomViewPort* out) {
        const CRoom* r = Room_Get(index);
        if (!r) return false;
        const RoomView& v = r->views[view];
        *out = {v.visible, v.xport, v.yport, v.wport, v.hport, v.cameraID};
        return true;
    };
    rooms.setView = [](int32_t index, int32_t view, const RoomViewPort& in) {
        CRoom* r = Room_Get(index);
        if (!r) return false;
        RoomView& v = r->views[view];
        v.visible = in.visible;
        v.xport = in.x;
        v.yport = in.y;
        v.wport = in.w;
        v.hport = in.h;
        v.cameraID = in.camera;
        return true;
    };
    rooms.addInstance = [](int32_t index, float x, float y, int32_t object) {
        CRoom* r = Room_Get(index);
        return r ? r->AddInstanceRecord(x, y, object) : -1;
    };
    rooms.clearInstances = [](int32_t index) {
        CRoom* r = Room_Get(index);
        if (r) r->FreeInstanceTable();
        return r != nullptr;
    };
    Room_SetAccessHooks(rooms);
}

// The asset kinds whose tables live above the library.
void InstallAssetKinds() {
    Asset_SetKindHooks(ASSET_SPRITE, {Sprite_Exists, Sprite_GetName, Sprite_Find, Sprite_Count});
    Asset_SetKindHooks(ASSET_SOUND, {[](int32_t i) { return Audio_AssetName(i) != nullptr; }, Audio_AssetName,
                                     Audio_SoundFindByName, Audio_AssetSlots});
    Asset_SetKindHooks(ASSET_TILESET,
                       {Tileset_Exists, Background_GetName, Background_FindByName, Background_Count});
    Asset_SetKindHooks(ASSET_PATH, {Path_Exists, Path_GetName, Path_FindByName, Path_GetCount});
    Asset_SetKindHooks(ASSET_FONT, {Font_Exists, Font_GetName, Font_Find, Font_Count});
    Asset_SetKindHooks(ASSET_SHADER,
                       {[](int32_t i) { return Shader_Peek(i) != nullptr; },
                        [](int32_t i) { return Shader_Peek(i) ? Shader_Peek(i)->name : nullptr; },
                        Shader_FindByName, Shader_Count});
}

// ---- input events -------------------------------------------------------------------------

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

// debug_event's resource counts and instance list.
void InstallDebugServices() {
    DebugEventHooks debug;
    debug.surfaces = [](int32_t*, int32_t*) { return GR_Surface_Count(); };
    debug.mpGrids = MotionGrid_Count;
    debug.paths = Path_CountExisting;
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

}  // namespace

void Runner_SetCompiledFunctions(const CompiledFunctionTable* table) {
    g_functions = table;
}

void Startup_HoldSaveArea() {
    const GameDataHeader& h = g_GameData.header;
    SaveArea_SetRoaming((h.windowFlags & kGameFlagRoamingSaveArea) != 0);
    const char* name = h.displayName && *h.displayName ? h.displayName : h.projectName;
    if (name && *name) SaveArea_SetGameName(name);
    // The saves are the run's, every name of the folder among them (the folder may be made later): no
    // output replaces one, nor takes a name a save will have.
    char saved[kResolvedPathSize];
    if (LoadSave_ResolveSavePath(saved, sizeof(saved), "x") == 0) {
        std::string folder = saved;
        folder.resize(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
        if (!folder.empty()) File_HoldFolder(kHeldSaveArea, folder.c_str(), true);
    }
}

void Startup_InstallAll() {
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

    // The data file's readers. A pass starts without the failure of a load before it (the options'
    // reader stops at any recorded failure).
    GameData_ClearError();
    GameData_ResetChunkReaders();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("GEN8"), ReadGeneral);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("CODE"), ReadCode);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("OBJT"), ReadObjects);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("ROOM"), ReadRooms);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SCPT"), ReadScripts);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TMLN"), ReadTimeLines);
    Audio_InstallRunner();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("FONT"), Font_LoadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SEQN"), ReadSequences);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("PATH"), ReadPaths);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SPRT"), ReadSprites);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("LANG"), Language_ReadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TAGS"), Tags_ReadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("ACRV"), [](const GameDataChunk& chunk) {
        if (AnimCurve_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length)) return true;
        return GameData_Fail("ACRV chunk is damaged: a count, offset or text does not fit the chunk");
    });
    GR_InstallStartupHooks();
    GameDataProcessHooks process;
    process.beforeWalk = BeforeWalk;
    process.checkReferences = CheckReferences;
    process.afterWalk = AfterWalk;
    GameData_SetProcessHooks(process);

    PrepareGameSteps steps;
    steps.audioInit = Startup_AwaitAudio;
    steps.gamepadInit = Startup_AwaitGamepads;
    steps.gamePrepare = Game_Prepare;
    steps.timeLinePrepare = TimeLine_Prepare;
    steps.objectPrepare = Object_Prepare;
    steps.roomPrepare = Room_Prepare;
    GameData_SetPrepareSteps(steps);

    // Built-in groups with something registered today; the others print their label only.
    // The high-score table starts at its defaults; the stored one is read once the save area is
    // known (after the header), before any script runs. Its built-ins are the interaction group's.
    Function_SetGroupRegistrar(FunctionGroup::HighScore, HighScore_Init);
    Function_SetGroupRegistrar(FunctionGroup::Interaction, RegisterInteractionGroup);
    OrderGroup(FunctionGroup::Interaction, Dialog_InteractionGroupOrder);
    g_HighScoreDrawHooks.drawText = [](float x, float y, const char* text) { Text_Draw(x, y, text, -1, -1); };
    g_HighScoreDrawHooks.textWidth = [](const char* text) -> float {
        return static_cast<float>(Text_GetWidth(text, -1, -1));
    };
    Function_SetGroupRegistrar(FunctionGroup::Game, RegisterGameGroup);
    OrderGroup(FunctionGroup::Game, Game_GroupOrder);
    Function_SetGroupRegistrar(FunctionGroup::Math, Maths_RegisterGroup);
    Function_SetGroupRegistrar(FunctionGroup::Sound, Function_Sound_Init);
    Function_SetGroupRegistrar(FunctionGroup::Graphic, RegisterGraphicGroup);
    // The matrix, GPU state and light built-ins are the 3-D group, whole.
    Function_SetGroupRegistrar(FunctionGroup::ThreeD, MatrixLights_RegisterBuiltins);
    Function_SetGroupRegistrar(FunctionGroup::File, RegisterFileGroup);
    Function_SetGroupRegistrar(FunctionGroup::Resource, RegisterResourceGroup);
    OrderGroup(FunctionGroup::Resource, Resource_GroupOrder);
    InstallAssetKinds();
    InstallRoomAccess();
    Function_SetGroupRegistrar(FunctionGroup::Misc, RegisterMiscGroup);
    OrderGroup(FunctionGroup::Misc, General_MiscGroupOrder);
    Function_SetGroupRegistrar(FunctionGroup::Time, RegisterTimeGroup);
    Function_SetGroupRegistrar(FunctionGroup::Multiplayer, RegisterMultiplayerGroup);
    Function_SetGroupRegistrar(FunctionGroup::DS, RegisterDsGroup);
    OrderGroup(FunctionGroup::DS, Ds_GroupOrder);
    Function_SetGroupRegistrar(FunctionGroup::Gamepad, Gamepad_RegisterBuiltins);
    Function_SetGroupRegistrar(FunctionGroup::Kavoko, RegisterKavokoGroup);
    Function_SetGroupRegistrar(FunctionGroup::Buffers, RegisterBuffersGroup);
    Function_SetGroupRegistrar(FunctionGroup::Physics, Physics_RegisterBuiltins);
    Function_SetGroupRegistrar(FunctionGroup::Shaders, RegisterShadersGroup);
    Function_SetGroupRegistrar(FunctionGroup::Networking, RegisterNetworkGroup);
    CsvHooks csv = Csv_Hooks();
    Ds_FillCsvHooks(&csv);
    Csv_SetHooks(csv);
    VertexBuffer_SetBinaryBufferLookup(BufferManager_GetBytes);
    InstallBufferSurfaces();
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
