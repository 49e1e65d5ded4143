#include "runner/library/resource/resource_builtins.h"

#include <iterator>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/library/array/array_ops.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/library/resource/tags.h"
#include "runner/library/resource/room_access.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"

namespace {

// ---- asset queries ------------------------------------------------------------------------------

void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Asset_RefByName(Arg_GetString(args, 0), &result);
}

void F_AssetGetType(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    double type = -1;
    if (RValue_Kind(&args[0]) == VALUE_REF) {
        const auto refType = static_cast<uint32_t>(args[0].bits >> 32);
        if (refType & kAssetRefFamily) type = refType & 0xFF;
    } else {
        int32_t found = -1;
        if (Asset_FindByName(Arg_GetString(args, 0), &found) >= 0) type = found;
    }
    Arg_ResultReal(result, type);
}

void F_AssetGetIds(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t type = Arg_GetInt32(args, 0);
    std::vector<int32_t> ids;
    Asset_CollectIds(type, &ids);
    Array_NewResult(result);
    // From the last element so the array is sized once.
    for (size_t i = ids.size(); i-- > 0;)
        if (RValue* cell = Array_ElementForWrite(&result, static_cast<int32_t>(i)))
            Asset_MakeRef(cell, type, ids[i]);
}

// ---- object definitions -------------------------------------------------------------------------

// Strict: type and range errors raised.
int32_t ObjectArg(RValue* args, int32_t i) {
    return Arg_GetRef(args, i, REFTYPE_OBJECT, g_ObjectCount, nullptr, false, false);
}
CObject* ObjectOf(RValue* args, int32_t i) {
    return Object_Get(ObjectArg(args, i));
}

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_OBJECT, g_ObjectCount, nullptr, true, true);
    FreeValueIfCounted(&result);
    ConstructValueBool(&result, Object_Get(index) != nullptr);
}

void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    CObject* o = Object_Get(Arg_GetRef(args, 0, REFTYPE_OBJECT, g_ObjectCount, nullptr, true, false));
    RValue_AssignString(&result, o && o->name ? o->name : "<undefined>");
}

template <int32_t CObject::*Field>
void GetIndexField(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    CObject* o = ObjectOf(args, 0);
    Arg_ResultReal(result, o ? o->*Field : -1);
}

template <int32_t CObject::*Field>
void SetIndexField(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    if (CObject* o = ObjectOf(args, 0)) o->*Field = Arg_GetInt32(args, 1);
}

template <uint32_t Flag>
void GetFlag(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    CObject* o = ObjectOf(args, 0);
    Arg_ResultReal(result, o && (o->flags & Flag) ? 1 : 0);
}

template <uint32_t Flag>
void SetFlag(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    CObject* o = ObjectOf(args, 0);
    if (!o) return;
    if (Arg_GetBool(args, 1))
        o->flags |= Flag;
    else
        o->flags &= ~Flag;
}

void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    CObject* o = ObjectOf(args, 0);
    Arg_ResultReal(result, o && o->usesPhysics ? 1 : 0);
}

void F_ObjectGetParent(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    CObject* o = ObjectOf(args, 0);
    Asset_MakeRef(&result, ASSET_OBJECT, o ? o->parentIndex : -1);
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    CObject* o = ObjectOf(args, 0);
    // The argument naming the ancestor is read only for an existing object.
    const bool answer = o && o->InheritsFrom(ObjectArg(args, 1));
    Arg_ResultReal(result, answer ? 1 : 0);
}

// ---- rooms of the room table --------------------------------------------------------------------

int32_t RoomArg(RValue* args, int32_t i, bool rangeLenient) {
    return Arg_GetRef(args, i, REFTYPE_ROOM, Room_GetCount(), nullptr, rangeLenient, false);
}

void F_RoomExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_ROOM, Room_GetCount(), nullptr, true, true);
    Arg_ResultReal(result, Room_Exists(index) ? 1 : 0);
}

void F_RoomGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    RValue_AssignString(&result, Room_GetName(RoomArg(args, 0, true)));
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Room_Add());
}

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Arg_ResultReal(result, Room_Duplicate(RoomArg(args, 0, false)));
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t destination = RoomArg(args, 0, false);
    const int32_t source = RoomArg(args, 1, false);
    if (!Room_Assign(destination, source)) Error_Raise("Error assigning a room.");
}

RoomAccessHooks g_rooms;

// Read, change and write back the room's settings; nothing happens for a missing room.
template <typename Change>
void ChangeSettings(int32_t room, Change change) {
    RoomSettings settings;
    if (!g_rooms.getSettings || !g_rooms.getSettings(room, &settings)) return;
    change(settings);
    g_rooms.setSettings(room, settings);
}

// The room's view; false for a view index outside the room's or a room without views.
bool GetView(int32_t room, int32_t view, RoomViewPort* port) {
    return view >= 0 && view < kRoomViewCount && g_rooms.getView && g_rooms.getView(room, view, port);
}

template <typename Change>
void ChangeView(int32_t room, int32_t view, Change change) {
    RoomViewPort port;
    if (!GetView(room, view, &port)) return;
    change(port);
    g_rooms.setView(room, view, port);
}

template <int32_t RoomSettings::*Field>
void F_RoomSetSize(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t room = RoomArg(args, 0, false);
    const int32_t value = Arg_GetInt32(args, 1);
    ChangeSettings(room, [&](RoomSettings& s) { s.*Field = value; });
}

template <bool RoomSettings::*Field>
void F_RoomSetFlag(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t room = RoomArg(args, 0, false);
    const bool value = Arg_GetBool(args, 1);
    ChangeSettings(room, [&](RoomSettings& s) { s.*Field = value; });
}

void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    const int32_t room = RoomArg(args, 0, false);
    const int32_t colour = Arg_GetInt32(args, 1);
    const bool show = Arg_GetBool(args, 2);
    ChangeSettings(room, [&](RoomSettings& s) {
        s.colour = colour;
        s.showColour = show;
    });
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 7)) return;
    const int32_t room = RoomArg(args, 0, false);
    const int32_t view = Arg_GetInt32(args, 1);
    const bool visible = Arg_GetBool(args, 2);
    const int32_t x = Arg_GetInt32(args, 3), y = Arg_GetInt32(args, 4);
    const int32_t w = Arg_GetInt32(args, 5), h = Arg_GetInt32(args, 6);
    ChangeView(room, view, [&](RoomViewPort& p) {
        p.visible = visible;
        p.x = x;
        p.y = y;
        p.w = w;
        p.h = h;
    });
}

// The view named by the room and view index of arguments 0 and 1.
bool ViewArgs(RValue* args, RoomViewPort* port) {
    const int32_t room = RoomArg(args, 0, false);
    return GetView(room, Arg_GetInt32(args, 1), port);
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    RoomViewPort port;
    const bool found = ViewArgs(args, &port);
    const double values[5] = {found && port.visible ? 1.0 : 0.0, found ? double(port.x) : 0,
                              found ? double(port.y) : 0, found ? double(port.w) : 0,
                              found ? double(port.h) : 0};
    Array_NewResult(result);
    for (int32_t i = 4; i >= 0; --i)
        if (RValue* cell = Array_ElementForWrite(&result, i)) AssignReal(cell, values[i]);
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    RoomViewPort port;
    const bool found = ViewArgs(args, &port);
    Arg_ResultReal(result, found ? port.camera : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    const int32_t room = RoomArg(args, 0, false);
    const int32_t view = Arg_GetInt32(args, 1);
    const int32_t camera = Arg_GetInt32(args, 2);
    ChangeView(room, view, [&](RoomViewPort& p) { p.camera = camera; });
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    const int32_t room = RoomArg(args, 0, false);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    const int32_t object = Arg_GetInt32(args, 3);
    const int32_t id = g_rooms.addInstance ? g_rooms.addInstance(room, x, y, object) : -1;
    FreeValueIfCounted(&result);
    result = MakeRef(REFTYPE_INSTANCE, id);
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t room = RoomArg(args, 0, false);
    if (g_rooms.clearInstances) g_rooms.clearInstances(room);
}

// The group's built-ins in the order they take their indices; areas outside the library register some
// of them (sprites, textures, fonts, paths, effects, room information).
const char* const kResourceGroupOrder[] = {
    // sprites
    "sprite_exists",
    "sprite_get_name",
    "sprite_get_number",
    "sprite_get_width",
    "sprite_get_height",
    "sprite_get_xoffset",
    "sprite_get_yoffset",
    "sprite_get_bbox_mode",
    "sprite_get_bbox_left",
    "sprite_get_bbox_right",
    "sprite_get_bbox_top",
    "sprite_get_bbox_bottom",
    "sprite_collision_mask",
    "sprite_set_cache_size",
    "sprite_set_cache_size_ext",
    "font_set_cache_size",
    "sprite_get_tpe",
    "sprite_set_offset",
    "sprite_set_bbox_mode",
    "sprite_set_bbox",
    "sprite_set_alpha_from_sprite",
    "sprite_add",
    "sprite_add_ext",
    "sprite_create_from_surface",
    "sprite_add_from_surface",
    "sprite_replace",
    "sprite_save_strip",
    "sprite_delete",
    "sprite_duplicate",
    "sprite_assign",
    "sprite_merge",
    "sprite_save",
    "sprite_prefetch",
    "sprite_prefetch_multi",
    "sprite_flush",
    "sprite_flush_multi",
    "sprite_set_speed",
    "sprite_get_speed_type",
    "sprite_get_speed",
    "sprite_get_nineslice",
    "sprite_set_nineslice",
    "sprite_nineslice_create",
    // textures and texture groups
    "texture_is_ready",
    "texture_prefetch",
    "texture_flush",
    "texturegroup_get_textures",
    "texturegroup_get_sprites",
    "texturegroup_get_fonts",
    "texturegroup_get_tilesets",
    "texturegroup_get_names",
    "texturegroup_load",
    "texturegroup_unload",
    "texturegroup_get_status",
    "texturegroup_set_mode",
    "texture_debug_messages",
    // fonts
    "font_exists",
    "font_get_name",
    "font_get_fontname",
    "font_get_size",
    "font_get_bold",
    "font_get_italic",
    "font_get_first",
    "font_get_last",
    "font_add_enable_aa",
    "font_add_get_enable_aa",
    "font_add",
    "font_add_sprite",
    "font_add_sprite_ext",
    "font_replace_sprite",
    "font_replace_sprite_ext",
    "font_delete",
    // scripts
    "script_exists",
    "script_get_name",
    "script_execute",
    "script_execute_ext",
    // paths
    "path_exists",
    "path_get_name",
    "path_get_length",
    "path_get_kind",
    "path_get_closed",
    "path_get_precision",
    "path_get_number",
    "path_get_point_x",
    "path_get_point_y",
    "path_get_point_speed",
    "path_get_x",
    "path_get_y",
    "path_get_speed",
    "path_set_kind",
    "path_set_closed",
    "path_set_precision",
    "path_add",
    "path_duplicate",
    "path_assign",
    "path_append",
    "path_delete",
    "path_add_point",
    "path_insert_point",
    "path_change_point",
    "path_delete_point",
    "path_clear_points",
    "path_reverse",
    "path_mirror",
    "path_flip",
    "path_rotate",
    "path_rescale",
    "path_shift",
    // timelines
    "timeline_exists",
    "timeline_get_name",
    "timeline_add",
    "timeline_delete",
    "timeline_moment_clear",
    "timeline_clear",
    "timeline_moment_add_script",
    "timeline_size",
    "timeline_max_moment",
    // object definitions
    "object_exists",
    "object_get_name",
    "object_get_sprite",
    "object_get_solid",
    "object_get_visible",
    "object_get_persistent",
    "object_get_mask",
    "object_get_parent",
    "object_get_physics",
    "object_is_ancestor",
    "object_set_sprite",
    "object_set_solid",
    "object_set_visible",
    "object_set_persistent",
    "object_set_mask",
    // rooms
    "room_exists",
    "room_get_name",
    "room_get_info",
    "room_set_width",
    "room_set_height",
    "room_set_persistent",
    "room_set_background_color",
    "room_set_background_colour",
    "room_set_viewport",
    "room_get_viewport",
    "room_set_view_enabled",
    "room_add",
    "room_duplicate",
    "room_assign",
    "room_instance_add",
    "room_instance_clear",
    "room_get_camera",
    "room_set_camera",
    // asset queries
    "asset_get_index",
    "asset_get_type",
    "asset_get_ids",
    // animation curves and sequences
    "animcurve_get",
    "animcurve_get_channel",
    "animcurve_get_channel_index",
    "animcurve_channel_evaluate",
    "sequence_create",
    "sequence_destroy",
    "sequence_get",
    "sequence_exists",
    "animcurve_create",
    "animcurve_destroy",
    "animcurve_exists",
    "animcurve_channel_new",
    "animcurve_point_new",
    "sequence_keyframe_new",
    "sequence_keyframedata_new",
    "sequence_track_new",
    "sequence_get_objects",
    "sequence_instance_override_object",
    // effects and layer effects
    "fx_create",
    "fx_get_name",
    "fx_get_parameter_names",
    "fx_get_parameter",
    "fx_get_parameters",
    "fx_get_single_layer",
    "fx_set_parameter",
    "fx_set_parameters",
    "fx_set_single_layer",
    "layer_set_fx",
    "layer_get_fx",
    "layer_clear_fx",
    "layer_enable_fx",
    "layer_fx_is_enabled",
    // asset tags
    "tag_get_asset_ids",
    "tag_get_assets",
    "asset_get_tags",
    "asset_add_tags",
    "asset_remove_tags",
    "asset_has_tags",
    "asset_has_any_tag",
    "asset_clear_tags",
};

}  // namespace

void Room_SetAccessHooks(const RoomAccessHooks& hooks) {
    g_rooms = hooks;
}

const char* const* Resource_GroupOrder(int32_t* count) {
    *count = static_cast<int32_t>(std::size(kResourceGroupOrder));
    return kResourceGroupOrder;
}

void Resource_RegisterBuiltins() {
    Resource_RegisterScriptBuiltins();
    Tags_RegisterBuiltins();
    Resource_RegisterTimelineBuiltins();
    Resource_RegisterAnimCurveBuiltins();
    Resource_RegisterSequenceBuiltins();
    Function_Register("object_exists", F_ObjectExists, 1);
    Function_Register("object_get_name", F_ObjectGetName, 1);
    Function_Register("object_get_sprite", GetIndexField<&CObject::spriteIndex>, 1);
    Function_Register("object_get_solid", GetFlag<OBJECT_SOLID>, 1);
    Function_Register("object_get_visible", GetFlag<OBJECT_VISIBLE>, 1);
    Function_Register("object_get_persistent", GetFlag<OBJECT_PERSISTENT>, 1);
    Function_Register("object_get_mask", GetIndexField<&CObject::maskIndex>, 1);
    Function_Register("object_get_parent", F_ObjectGetParent, 1);
    Function_Register("object_get_physics", F_ObjectGetPhysics, 1);
    Function_Register("object_is_ancestor", F_ObjectIsAncestor, 2);
    Function_Register("object_set_sprite", SetIndexField<&CObject::spriteIndex>, 2);
    Function_Register("object_set_solid", SetFlag<OBJECT_SOLID>, 2);
    Function_Register("object_set_visible", SetFlag<OBJECT_VISIBLE>, 2);
    Function_Register("object_set_persistent", SetFlag<OBJECT_PERSISTENT>, 2);
    Function_Register("object_set_mask", SetIndexField<&CObject::maskIndex>, 2);
    Function_Register("room_exists", F_RoomExists, 1);
    Function_Register("room_get_name", F_RoomGetName, 1);
    Function_Register("room_set_width", F_RoomSetSize<&RoomSettings::width>, 2);
    Function_Register("room_set_height", F_RoomSetSize<&RoomSettings::height>, 2);
    Function_Register("room_set_persistent", F_RoomSetFlag<&RoomSettings::persistent>, 2);
    Function_Register("room_set_background_color", F_RoomSetBackgroundColour, 3);
    Function_Register("room_set_background_colour", F_RoomSetBackgroundColour, 3);
    Function_Register("room_set_viewport", F_RoomSetViewport, 7);
    Function_Register("room_get_viewport", F_RoomGetViewport, 2);
    Function_Register("room_set_view_enabled", F_RoomSetFlag<&RoomSettings::enableViews>, 2);
    Function_Register("room_add", F_RoomAdd, 0);
    Function_Register("room_duplicate", F_RoomDuplicate, 1);
    Function_Register("room_assign", F_RoomAssign, 2);
    Function_Register("room_instance_add", F_RoomInstanceAdd, 4);
    Function_Register("room_instance_clear", F_RoomInstanceClear, 1);
    Function_Register("room_get_camera", F_RoomGetCamera, 2);
    Function_Register("room_set_camera", F_RoomSetCamera, 3);
    Function_Register("asset_get_index", F_AssetGetIndex, 1);
    Function_Register("asset_get_type", F_AssetGetType, 1);
    Function_Register("asset_get_ids", F_AssetGetIds, 1);
}
