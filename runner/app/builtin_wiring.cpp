// The built-in functions' groups: each group's registrar and, where the order is a name list, its
// order; the asset kinds and room access the resource built-ins reach; the buffers' surfaces.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "runner/audio/builtins/audio_builtins.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/audio/runner/video_sound.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/code/code.h"
#include "runner/core/function/function.h"
#include "runner/core/object/object_model.h"
#include "runner/debug/overlay/virtual_keys_draw.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/graphics/tileset/background.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/display/display_builtins.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/font/font_builtins.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/font/text.h"
#include "runner/library/highscore/highscore.h"
#include "runner/library/video/video_builtins.h"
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
#include "runner/graphics/effects/effect_builtins.h"
#include "runner/library/buffer/buffer.h"
#include "runner/net/wallpaper/wallpaper_link.h"
#include "runner/net/rollback/session.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/buffer/gif_writer.h"
#include "runner/library/date/date.h"
#include "runner/library/hash/hash_builtins.h"
#include "runner/library/hash/secure_map.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/library/resource/resource_builtins.h"
#include "runner/library/resource/room_access.h"
#include "runner/library/system/system_builtins.h"
#include "runner/library/system/system_stubs.h"
#include "runner/library/ds/ds_builtins.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/ds/ds_services.h"
#include "runner/library/general/general.h"
#include "runner/library/maths/maths_builtins.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timesource/timesource_builtins.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/http/http_builtins.h"
#include "runner/library/zip/zip_builtins.h"
#include "runner/shell/dialog/dialog_builtins.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/input_builtins.h"
#include "runner/shell/input/input_recording.h"
#include "runner/shell/input/virtual_keys.h"
#include "runner/shell/json/json_builtins.h"
#include "runner/shell/support/csv.h"
#include "runner/shell/support/release_mode.h"
#include "runner/shell/window/main_window.h"
#include "runner/app/command_line.h"
#include "runner/app/extension_wiring.h"
#include "runner/shell/datafile/options.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_builtins.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/path/path_builtins.h"
#include "runner/world/layer_builtins.h"
#include "runner/world/flex/flex_node.h"
#include "runner/world/mpgrid/mp_grid.h"
#include "runner/world/path/path.h"
#include "runner/world/physics/physics_builtins.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "runner/sprites/particles/particle.h"
#include "runner/app/texture_wiring.h"
#include "runner/net/network_builtins.h"
#include "runner/net/socket.h"
#include "runner/app/wiring_parts.h"

namespace {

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
    Display_RegisterApplicationBuiltins();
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

}  // namespace

void Startup_WireBuiltinGroups() {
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
}
