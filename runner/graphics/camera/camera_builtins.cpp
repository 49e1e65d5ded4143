// The camera_* and view_* built-ins: scripts create, steer and query cameras and read and write the
// current room's views through the view variables.
#include "runner/graphics/camera/camera_builtins.h"

#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/prim/array_values.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

// Every camera built-in with a fixed count answers -1 to a wrong count, after its message.
bool CheckCount(RValue& result, const char* name, int32_t argc, int32_t wanted) {
    if (argc == wanted) return true;
    Arg_ResultReal(result, -1);
    Error_Raise("%s() - wrong number of arguments", name);
    return false;
}

// The camera named by argument 0; null (result -1) for an id no camera has.
CCamera* CameraArg(RValue& result, RValue* args) {
    Arg_ResultReal(result, -1);
    return g_CameraManager.GetCamera(Arg_GetInt32(args, 0));
}

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    Arg_ResultReal(result, -1);
    if (argc != 0) return Error_Raise("camera_create() - doesn't take any arguments");
    Arg_ResultReal(result, g_CameraManager.CreateCamera()->id);
}

void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc < 4) return Error_Raise("camera_create_view() - must have at least 4 arguments");
    CCamera* c = g_CameraManager.CreateCamera();
    c->viewRectX = Arg_GetFloat(args, 0);
    c->viewRectY = Arg_GetFloat(args, 1);
    c->viewRectWidth = Arg_GetFloat(args, 2);
    c->viewRectHeight = Arg_GetFloat(args, 3);
    c->angle = argc > 4 ? Arg_GetFloat(args, 4) : 0.0f;
    c->target = argc > 5 ? Arg_GetInt32(args, 5) : -1;
    c->speedX = argc > 6 ? Arg_GetFloat(args, 6) : -1.0f;
    c->speedY = argc > 7 ? Arg_GetFloat(args, 7) : -1.0f;
    c->borderX = argc > 8 ? Arg_GetFloat(args, 8) : 0.0f;
    c->borderY = argc > 9 ? Arg_GetFloat(args, 9) : 0.0f;
    c->BuildOrtho(c->viewRectX + c->viewRectWidth / 2, c->viewRectY + c->viewRectHeight / 2);
    Arg_ResultReal(result, c->id);
}

void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!CheckCount(result, "camera_destroy", argc, 1)) return;
    Arg_ResultReal(result, -1);
    const int32_t id = Arg_GetInt32(args, 0);
    const CCamera* active = g_CameraManager.GetActiveCamera();
    if (active && active->id == id) g_CameraManager.SetActiveCamera(-1);
    g_CameraManager.DestroyCamera(id);
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!CheckCount(result, "camera_apply", argc, 1)) return;
    if (CCamera* c = CameraArg(result, args)) c->Apply();
}

void F_CameraCopyTransforms(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!CheckCount(result, "camera_copy_transforms", argc, 2)) return;
    Arg_ResultReal(result, -1);
    CCamera* to = g_CameraManager.GetCamera(Arg_GetInt32(args, 0));
    if (!to) return Error_Raise("camera_copy_transforms() - camera to copy to doesn't exist");
    CCamera* from = g_CameraManager.GetCamera(Arg_GetInt32(args, 1));
    if (!from) return Error_Raise("camera_copy_transforms() - camera to copy from doesn't exist");
    if (to == from)
        return Error_Raise("camera_copy_transforms() - source and destination cameras are the same");
    to->viewRectX = from->viewRectX;
    to->viewRectY = from->viewRectY;
    to->viewRectWidth = from->viewRectWidth;
    to->viewRectHeight = from->viewRectHeight;
    to->speedX = from->speedX;
    to->speedY = from->speedY;
    to->borderX = from->borderX;
    to->borderY = from->borderY;
    to->angle = from->angle;
    to->SetViewMatrix(from->viewMatrix);
    to->SetProjMatrix(from->projMatrix);
}

void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    const CCamera* c = g_CameraManager.GetActiveCamera();
    Arg_ResultReal(result, c ? c->id : -1);
}

void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, g_CameraManager.GetCamera(defaultCameraId) ? defaultCameraId : -1);
}

void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // Reading a missing argument would run past the caller's array.
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t id = Arg_GetInt32(args, 0);
    if (g_CameraManager.GetCamera(id)) defaultCameraId = id;
}

// ---- matrices ----------------------------------------------------------------------------------

// The second argument as 16 floats; false after the built-in's error.
bool ReadMatrixArg(const char* name, RValue* args, float out[16]) {
    const int32_t length = RValue_ArrayLength(&args[1]);
    if (length < 0) {
        Error_Raise("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    if (length != 16) {
        Error_Raise("%s() - must be 16 entries in array", name);
        return false;
    }
    // The elements are read as arguments of their own, so a bad one is named by its place.
    RValue cells[16];
    for (int32_t i = 0; i < 16; ++i) {
        if (RValue* cell = Array_ElementOrNull(&args[1], i))
            cells[i] = *cell;
        else
            ConstructValueReal(&cells[i], 0);
    }
    for (int32_t i = 0; i < 16; ++i) out[i] = Arg_GetFloat(cells, i);
    return true;
}

template <bool Projection>
void F_CameraSetMat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = Projection ? "camera_set_proj_mat" : "camera_set_view_mat";
    if (!CheckCount(result, name, argc, 2)) return;
    CCamera* c = CameraArg(result, args);
    float m[16];
    if (!c || !ReadMatrixArg(name, args, m)) return;
    if (c->dirty) c->Rebuild();
    if (Projection)
        c->SetProjMatrix(m);
    else
        c->SetViewMatrix(m);
}

template <bool Projection>
void F_CameraGetMat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!CheckCount(result, Projection ? "camera_get_proj_mat" : "camera_get_view_mat", argc, 1)) return;
    CCamera* c = CameraArg(result, args);
    if (!c) return;
    if (c->dirty) c->Rebuild();
    float m[16];
    if (Projection)
        c->GetDeviceProjection(m);
    else
        std::memcpy(m, c->viewMatrix, sizeof m);
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m[i];
    FreeValueIfCounted(&result);
    RValue_MakeRealArray(&result, 16, values);
}

// ---- scripts -----------------------------------------------------------------------------------

enum ScriptSlot { kBegin, kEnd, kUpdate };

RValue* ScriptField(CCamera* c, ScriptSlot slot) {
    return slot == kBegin ? &c->beginScript : slot == kEnd ? &c->endScript : &c->updateScript;
}

template <ScriptSlot Slot>
void F_CameraSetScript(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    static const char* const kNames[] = {"camera_set_begin_script", "camera_set_end_script",
                                         "camera_set_update_script"};
    if (!CheckCount(result, kNames[Slot], argc, 2)) return;
    CCamera* c = CameraArg(result, args);
    if (!c) return;
    if (!ScriptRef_CheckArg(&args[1], kNames[Slot])) return;
    c->SetScript(ScriptField(c, Slot), &args[1]);
}

template <ScriptSlot Slot>
void F_CameraGetScript(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    static const char* const kNames[] = {"camera_get_begin_script", "camera_get_end_script",
                                         "camera_get_update_script"};
    if (!CheckCount(result, kNames[Slot], argc, 1)) return;
    CCamera* c = CameraArg(result, args);
    if (!c) return;
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, ScriptField(c, Slot));
}

// ---- position, size, following -----------------------------------------------------------------

struct FieldPair {
    const char* setName;
    float CCamera::*first;
    float CCamera::*second;  // used when values is 2
    int32_t values;
    bool marksDirty;
};

constexpr FieldPair kSetters[] = {
    {"camera_set_view_pos", &CCamera::viewRectX, &CCamera::viewRectY, 2, true},
    {"camera_set_view_size", &CCamera::viewRectWidth, &CCamera::viewRectHeight, 2, true},
    {"camera_set_view_angle", &CCamera::angle, &CCamera::angle, 1, true},
    {"camera_set_view_speed", &CCamera::speedX, &CCamera::speedY, 2, false},
    {"camera_set_view_border", &CCamera::borderX, &CCamera::borderY, 2, false},
};

template <int Index>
void F_CameraSetField(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const FieldPair& f = kSetters[Index];
    if (!CheckCount(result, f.setName, argc, f.values + 1)) return;
    CCamera* c = CameraArg(result, args);
    if (!c) return;
    c->*f.first = Arg_GetFloat(args, 1);
    if (f.values == 2) c->*f.second = Arg_GetFloat(args, 2);
    if (f.marksDirty) c->dirty = true;
}

void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!CheckCount(result, "camera_set_view_target", argc, 2)) return;
    if (CCamera* c = CameraArg(result, args)) c->target = Arg_GetInt32(args, 1);
}

struct FieldGetter {
    const char* name;
    float CCamera::*field;
};

constexpr FieldGetter kGetters[] = {
    {"camera_get_view_x", &CCamera::viewRectX},         {"camera_get_view_y", &CCamera::viewRectY},
    {"camera_get_view_width", &CCamera::viewRectWidth}, {"camera_get_view_height", &CCamera::viewRectHeight},
    {"camera_get_view_speed_x", &CCamera::speedX},      {"camera_get_view_speed_y", &CCamera::speedY},
    {"camera_get_view_border_x", &CCamera::borderX},    {"camera_get_view_border_y", &CCamera::borderY},
    {"camera_get_view_angle", &CCamera::angle},
};

template <int Index>
void F_CameraGetField(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!CheckCount(result, kGetters[Index].name, argc, 1)) return;
    if (CCamera* c = CameraArg(result, args)) Arg_ResultReal(result, c->*kGetters[Index].field);
}

void F_CameraGetViewTarget(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!CheckCount(result, "camera_get_view_target", argc, 1)) return;
    CCamera* c = CameraArg(result, args);
    if (!c) return;
    if (c->target < 0)
        Arg_ResultReal(result, c->target);
    else
        BuiltinVar_ResultRef(&result, REFTYPE_INSTANCE, c->target);
}

// ---- views -------------------------------------------------------------------------------------

// The view built-ins read and write the view variable of the same name at the view's index.
template <const char* Variable>
void F_ViewGet(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t index = BuiltinVar_FindIndex(Variable);
    if (index < 0) return;
    FreeValueIfCounted(&result);
    ConstructValueUnset(&result);
    BuiltinVar_Read(self, index, Arg_GetInt32(args, 0), &result);
}

template <const char* Variable>
void F_ViewSet(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t index = BuiltinVar_FindIndex(Variable);
    if (index < 0) return;
    const int32_t view = Arg_GetInt32(args, 0);
    RValue value;
    ConstructValueReal(&value, Arg_GetReal(args, 1));
    BuiltinVar_Write(self, index, view, &value);
}

constexpr char kViewCamera[] = "view_camera";
constexpr char kViewVisible[] = "view_visible";
constexpr char kViewXport[] = "view_xport";
constexpr char kViewYport[] = "view_yport";
constexpr char kViewWport[] = "view_wport";
constexpr char kViewHport[] = "view_hport";
constexpr char kViewSurfaceId[] = "view_surface_id";

}  // namespace

void Camera_RegisterBuiltins() {
    Function_Register("camera_create", F_CameraCreate, 0);
    Function_Register("camera_create_view", F_CameraCreateView, 4);
    Function_Register("camera_destroy", F_CameraDestroy, 1);
    Function_Register("camera_apply", F_CameraApply, 1);
    Function_Register("camera_copy_transforms", F_CameraCopyTransforms, 2);
    Function_Register("camera_get_active", F_CameraGetActive, 0);
    Function_Register("camera_get_default", F_CameraGetDefault, 0);
    Function_Register("camera_set_default", F_CameraSetDefault, 1);
    Function_Register("camera_set_view_mat", F_CameraSetMat<false>, 2);
    Function_Register("camera_set_proj_mat", F_CameraSetMat<true>, 2);
    Function_Register("camera_get_view_mat", F_CameraGetMat<false>, 1);
    Function_Register("camera_get_proj_mat", F_CameraGetMat<true>, 1);
    Function_Register("camera_set_begin_script", F_CameraSetScript<kBegin>, 2);
    Function_Register("camera_set_end_script", F_CameraSetScript<kEnd>, 2);
    Function_Register("camera_set_update_script", F_CameraSetScript<kUpdate>, 2);
    Function_Register("camera_get_begin_script", F_CameraGetScript<kBegin>, 1);
    Function_Register("camera_get_end_script", F_CameraGetScript<kEnd>, 1);
    Function_Register("camera_get_update_script", F_CameraGetScript<kUpdate>, 1);
    Function_Register("camera_set_view_pos", F_CameraSetField<0>, 3);
    Function_Register("camera_set_view_size", F_CameraSetField<1>, 3);
    Function_Register("camera_set_view_angle", F_CameraSetField<2>, 2);
    Function_Register("camera_set_view_speed", F_CameraSetField<3>, 3);
    Function_Register("camera_set_view_border", F_CameraSetField<4>, 3);
    Function_Register("camera_set_view_target", F_CameraSetViewTarget, 2);
    const Builtin getters[] = {F_CameraGetField<0>, F_CameraGetField<1>, F_CameraGetField<2>,
                               F_CameraGetField<3>, F_CameraGetField<4>, F_CameraGetField<5>,
                               F_CameraGetField<6>, F_CameraGetField<7>, F_CameraGetField<8>};
    for (int i = 0; i < 9; ++i) Function_Register(kGetters[i].name, getters[i], 1);
    Function_Register("camera_get_view_target", F_CameraGetViewTarget, 1);

    Function_Register("view_get_camera", F_ViewGet<kViewCamera>, 1);
    Function_Register("view_set_camera", F_ViewSet<kViewCamera>, 2);
    Function_Register("view_get_visible", F_ViewGet<kViewVisible>, 1);
    Function_Register("view_set_visible", F_ViewSet<kViewVisible>, 2);
    Function_Register("view_get_xport", F_ViewGet<kViewXport>, 1);
    Function_Register("view_set_xport", F_ViewSet<kViewXport>, 2);
    Function_Register("view_get_yport", F_ViewGet<kViewYport>, 1);
    Function_Register("view_set_yport", F_ViewSet<kViewYport>, 2);
    Function_Register("view_get_wport", F_ViewGet<kViewWport>, 1);
    Function_Register("view_set_wport", F_ViewSet<kViewWport>, 2);
    Function_Register("view_get_hport", F_ViewGet<kViewHport>, 1);
    Function_Register("view_set_hport", F_ViewSet<kViewHport>, 2);
    Function_Register("view_get_surface_id", F_ViewGet<kViewSurfaceId>, 1);
    Function_Register("view_set_surface_id", F_ViewSet<kViewSurfaceId>, 2);
}
