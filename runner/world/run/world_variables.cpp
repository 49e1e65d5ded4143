#include "runner/world/run/world_variables.h"

#include <cmath>
#include <cstdint>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

constexpr int32_t kViewCount = 8;

void (*g_markTargetChanged)() = nullptr;
void (*g_moveCamera)(int32_t camera, ViewAreaField field, float value) = nullptr;
bool (*g_surfaceExists)(int32_t surface) = nullptr;

bool Real(RValue* result, double value) {
    BuiltinVar_ResultReal(result, value);
    return true;
}

// Integer fields take the rounded value; out of the int32 range it is not a field's value at all.
bool RintInt32(const RValue* value, int32_t* out) {
    const double v = BuiltinVar_ValueRint(value);
    if (!(v >= INT32_MIN && v <= INT32_MAX)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// ---- the room -----------------------------------------------------------------------------------

bool GetRoom(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultRef(result, REFTYPE_ROOM, g_Run.currentRoomIndex);
    return true;
}
bool SetRoom(CInstance*, int32_t, RValue* value) {
    Room_RequestGoto(Arg_GetInt32(value, 0), g_Run.transitionKind);
    return true;
}
bool GetRoomFirst(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultRef(result, REFTYPE_ROOM, Room_GetFirst());
    return true;
}
bool GetRoomLast(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultRef(result, REFTYPE_ROOM, Room_GetLast());
    return true;
}

template <int32_t CRoom::*Field>
bool GetRoomInteger(CInstance*, int32_t, RValue* result) {
    return Real(result, g_RunRoom ? g_RunRoom->*Field : -1);
}
template <int32_t CRoom::*Field>
bool SetRoomInteger(CInstance*, int32_t, RValue* value) {
    int32_t v;
    if (g_RunRoom && RintInt32(value, &v)) g_RunRoom->*Field = v;
    return true;
}
template <bool CRoom::*Flag>
bool GetRoomFlag(CInstance*, int32_t, RValue* result) {
    return Real(result, g_RunRoom ? (g_RunRoom->*Flag ? 1 : 0) : -1);
}
template <bool CRoom::*Flag>
bool SetRoomFlag(CInstance*, int32_t, RValue* value) {
    if (g_RunRoom) g_RunRoom->*Flag = BuiltinVar_ValueRint(value) >= 1.0;
    return true;
}

bool GetRoomCaption(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    result->flags = 0;
    RValue_InitString(result, g_RunRoom ? g_RunRoom->caption.c_str() : "");
    return true;
}
bool SetRoomCaption(CInstance*, int32_t, RValue* value) {
    if (!g_RunRoom) return true;
    const bool text = RValue_Kind(value) == VALUE_STRING && value->str && value->str->text;
    g_RunRoom->caption = text ? value->str->text : "";
    return true;
}

bool GetRoomSpeed(CInstance*, int32_t, RValue* result) {
    return Real(result, GameSpeed_GetFPS());
}
bool SetRoomSpeed(CInstance*, int32_t, RValue* value) {
    const double speed = BuiltinVar_ValueReal(value);
    if (!(std::nearbyint(speed) > 0)) {
        Error_Raise("Trying to set the room speed to a value <= 0.");
        return false;
    }
    GameSpeed_SetFPS(speed);
    return true;
}

// ---- the room's instances -----------------------------------------------------------------------

bool GetInstanceCount(CInstance*, int32_t, RValue* result) {
    return Real(result, g_RunRoom ? g_RunRoom->active.count : -1);
}
bool GetInstanceId(CInstance*, int32_t index, RValue* result) {
    return Real(result, Instance_IdAt(index));
}

// ---- views --------------------------------------------------------------------------------------

RoomView* View(int32_t index) {
    if (!g_RunRoom) return nullptr;
    return &g_RunRoom->views[index >= 0 && index < kViewCount ? index : 0];
}

template <float RoomView::*Field>
bool GetViewFloat(CInstance*, int32_t index, RValue* result) {
    const RoomView* view = View(index);
    return Real(result, view ? view->*Field : -1);
}
// The view's area and angle: the renderer hears of the write even without a room. The view's
// camera moves with it, so games written for views alone still move what is drawn.
template <float RoomView::*Field, ViewAreaField Area>
bool SetViewFloat(CInstance*, int32_t index, RValue* value) {
    if (RoomView* view = View(index)) {
        view->*Field = static_cast<float>(BuiltinVar_ValueReal(value));
        if (g_moveCamera && view->cameraID >= 0) g_moveCamera(view->cameraID, Area, view->*Field);
    }
    if (g_markTargetChanged) g_markTargetChanged();
    return true;
}
template <int32_t RoomView::*Field, int32_t NoRoom = -1>
bool GetViewInteger(CInstance*, int32_t index, RValue* result) {
    const RoomView* view = View(index);
    return Real(result, view ? view->*Field : NoRoom);
}
template <int32_t RoomView::*Field>
bool SetViewInteger(CInstance*, int32_t index, RValue* value) {
    int32_t v;
    RoomView* view = View(index);
    if (view && RintInt32(value, &v)) view->*Field = v;
    return true;
}
template <int32_t RoomView::*Field>
bool SetViewPort(CInstance* self, int32_t index, RValue* value) {
    SetViewInteger<Field>(self, index, value);
    if (g_markTargetChanged) g_markTargetChanged();
    return true;
}
// A surface reference; a plain number is taken as the surface's id.
bool GetViewSurface(CInstance*, int32_t index, RValue* result) {
    const RoomView* view = View(index);
    if (!view) return Real(result, -1);
    BuiltinVar_ResultRef(result, REFTYPE_SURFACE, view->surfaceId);
    return true;
}
// A view draws into a live surface, or (-1) into none.
bool SurfaceOrNone(int32_t surface) {
    return surface == -1 || !g_surfaceExists || g_surfaceExists(surface);
}
bool SetViewSurface(CInstance*, int32_t index, RValue* value) {
    RoomView* view = View(index);
    if (!view) return true;
    view->surfaceId =
        static_cast<int32_t>(Arg_GetRefChecked(value, 0, REFTYPE_SURFACE, SurfaceOrNone, false, false));
    return true;
}
bool GetViewVisible(CInstance*, int32_t index, RValue* result) {
    const RoomView* view = View(index);
    return Real(result, view ? (view->visible ? 1 : 0) : -1);
}
bool SetViewVisible(CInstance*, int32_t index, RValue* value) {
    if (RoomView* view = View(index)) view->visible = BuiltinVar_ValueRint(value) >= 1.0;
    return true;
}

// ---- frame timing -------------------------------------------------------------------------------

bool GetFpsReal(CInstance*, int32_t, RValue* result) {
    return Real(result, g_Run.frameDelta > 0 ? 1e6 / static_cast<double>(g_Run.frameDelta) : 0);
}
bool GetDeltaTime(CInstance*, int32_t, RValue* result) {
    return Real(result, static_cast<double>(g_Run.frameDelta));
}

// ---- an instance's layer ------------------------------------------------------------------------

CInstance* AsInstance(CInstance* self) {
    KKObjectBase* object = Self_AsObject(self);
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// The layers the runner made for depths are not the script's to name.
bool GetLayer(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = AsInstance(self);
    int32_t id = -1;
    if (inst && inst->HasFlag(InstanceFlags::OnLayer) && g_RunRoom) {
        const CLayer* layer = Layer_FindById(g_RunRoom, inst->layerId);
        if (layer && !layer->dynamic) id = inst->layerId;
    }
    BuiltinVar_ResultRef(result, REFTYPE_LAYER, id);
    return true;
}
bool SetLayer(CInstance* self, int32_t, RValue* value) {
    CInstance* inst = AsInstance(self);
    if (!inst) return true;
    const auto id = static_cast<int32_t>(Arg_GetRefIndex(value, 0, REFTYPE_LAYER, false));
    Layer_RemoveInstance(g_RunRoom, inst);
    inst->layerId = id;
    if (CLayer* layer = g_RunRoom ? Layer_FindById(g_RunRoom, id) : nullptr)
        Layer_AddInstanceToLayer(g_RunRoom, layer, inst);
    return true;
}

const BuiltinCatalogueProvision kProvisions[] = {
    {"room", GetRoom, SetRoom},
    {"room_first", GetRoomFirst, nullptr},
    {"room_last", GetRoomLast, nullptr},
    {"instance_count", GetInstanceCount, nullptr},
    {"instance_id", GetInstanceId, nullptr},
    {"room_width", GetRoomInteger<&CRoom::width>, SetRoomInteger<&CRoom::width>},
    {"room_height", GetRoomInteger<&CRoom::height>, SetRoomInteger<&CRoom::height>},
    {"room_caption", GetRoomCaption, SetRoomCaption},
    {"room_speed", GetRoomSpeed, SetRoomSpeed},
    {"room_persistent", GetRoomFlag<&CRoom::persistent>, SetRoomFlag<&CRoom::persistent>},
    {"view_enabled", GetRoomFlag<&CRoom::enableViews>, SetRoomFlag<&CRoom::enableViews>},
    {"view_visible", GetViewVisible, SetViewVisible},
    {"view_xview", GetViewFloat<&RoomView::xview>, SetViewFloat<&RoomView::xview, ViewAreaField::X>},
    {"view_yview", GetViewFloat<&RoomView::yview>, SetViewFloat<&RoomView::yview, ViewAreaField::Y>},
    {"view_wview", GetViewFloat<&RoomView::wview>, SetViewFloat<&RoomView::wview, ViewAreaField::Width>},
    {"view_hview", GetViewFloat<&RoomView::hview>, SetViewFloat<&RoomView::hview, ViewAreaField::Height>},
    {"view_angle", GetViewFloat<&RoomView::angle>, SetViewFloat<&RoomView::angle, ViewAreaField::Angle>},
    {"view_xport", GetViewInteger<&RoomView::xport>, SetViewPort<&RoomView::xport>},
    {"view_yport", GetViewInteger<&RoomView::yport>, SetViewPort<&RoomView::yport>},
    {"view_wport", GetViewInteger<&RoomView::wport>, SetViewPort<&RoomView::wport>},
    {"view_hport", GetViewInteger<&RoomView::hport>, SetViewPort<&RoomView::hport>},
    {"view_hborder", GetViewInteger<&RoomView::hborder>, SetViewInteger<&RoomView::hborder>},
    {"view_vborder", GetViewInteger<&RoomView::vborder>, SetViewInteger<&RoomView::vborder>},
    {"view_hspeed", GetViewInteger<&RoomView::hspeed>, SetViewInteger<&RoomView::hspeed>},
    {"view_vspeed", GetViewInteger<&RoomView::vspeed>, SetViewInteger<&RoomView::vspeed>},
    {"view_object", GetViewInteger<&RoomView::object>, SetViewInteger<&RoomView::object>},
    {"view_camera", GetViewInteger<&RoomView::cameraID, 0>, SetViewInteger<&RoomView::cameraID>},
    {"view_surface_id", GetViewSurface, SetViewSurface},
    {"fps_real", GetFpsReal, nullptr},
    {"delta_time", GetDeltaTime, nullptr},
    {"layer", GetLayer, SetLayer},
};

}  // namespace

void World_ProvideBuiltinVariables(void (*markTargetChanged)(),
                                   void (*moveCamera)(int32_t camera, ViewAreaField field, float value),
                                   bool (*surfaceExists)(int32_t surface)) {
    g_surfaceExists = surfaceExists;
    g_markTargetChanged = markTargetChanged;
    g_moveCamera = moveCamera;
    BuiltinCatalogue_ProvideAll(kProvisions);
}
