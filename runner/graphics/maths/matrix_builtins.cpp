// The matrix_* built-ins, the script matrix stack and the eight lights.
#include "runner/graphics/maths/matrix_builtins.h"

#include <cmath>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/state/gpu_state_builtins.h"
#include "runner/graphics/state/render_state.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kStackTop = 50;

struct MatrixStack {
    float entries[kStackTop + 1][16];
    int32_t depth = 0;
    MatrixStack() { Matrix_Identity(entries[0]); }
};
MatrixStack g_stack;

struct Light {
    float direction[4] = {};
    float posRange[4] = {};
    float colour[4] = {};
    float enabled = 0.0f;
    int32_t type = 0;
};
struct Lights {
    Light lights[8];
    bool lighting = false;
    uint32_t ambient = 0xFFFFFFFFu;
};
Lights g_lights;

void ResultMatrix(RValue& result, const float m[16]) {
    double d[16];
    for (int i = 0; i < 16; ++i) d[i] = m[i];
    RValue_MakeRealArray(&result, 16, d);
}

// The 16 elements of an array of exactly 16.
bool ReadMatrix(RValue* value, float out[16]) {
    double d[16];
    if (RValue_ArrayLength(value) != 16 || !RValue_ReadNumbers(value, 16, d)) return false;
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(d[i]);
    return true;
}

bool IsArray(const RValue* value) {
    return RValue_ArrayLength(value) >= 0;
}

// ---- building ----------------------------------------------------------------------------------------

void BuildIdentity(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    float m[16];
    Matrix_Identity(m);
    ResultMatrix(result, m);
}

void Build(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 9) {
        Error_Raise("Illegal argument count or type");
        return;
    }
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
    float m[16];
    Matrix_Build(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    ResultMatrix(result, m);
}

void BuildLookat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 9)) return;
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
    float m[16];
    Matrix_BuildLookAt(m, v, v + 3, v + 6);
    ResultMatrix(result, m);
}

void BuildOrtho(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    float m[16];
    Matrix_BuildOrtho(m, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                      Arg_GetFloat(args, 3));
    ResultMatrix(result, m);
}

void BuildPerspective(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    float w = Arg_GetFloat(args, 0), h = Arg_GetFloat(args, 1);
    if (w == 0.0f || h == 0.0f) {
        Error_Raise("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    float m[16];
    Matrix_BuildPerspective(m, w, h, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    ResultMatrix(result, m);
}

void BuildPerspectiveFov(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    float fov = Arg_GetFloat(args, 0), aspect = Arg_GetFloat(args, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        Error_Raise("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    float m[16];
    Matrix_BuildPerspectiveFov(m, fov * kDegToRad, aspect, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    ResultMatrix(result, m);
}

// ---- the renderer's matrices -----------------------------------------------------------------------------

void Get(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    uint32_t type = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (type > 2) {
        Error_Raise("Illegal matrix type");
        return;
    }
    float m[16];
    GR_GetMatrix(static_cast<int32_t>(type), m);
    ResultMatrix(result, m);
}

void Set(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    uint32_t type = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (type > 2) {
        Error_Raise("Illegal matrix type");
        return;
    }
    if (!IsArray(&args[1])) {
        Error_Raise("Illegal argument type, expecting matrix");
        return;
    }
    float m[16];
    if (!ReadMatrix(&args[1], m)) {
        Error_Raise("Illegal matrix");
        return;
    }
    float view[16], projection[16];
    switch (type) {
        case kMatrixWorld:
            GR_MarkTargetChanged();
            GR_SetMatrix(kMatrixWorld, m);
            break;
        case kMatrixProjection:
            GR_SetMatrix(kMatrixProjection, m);
            GR_GetMatrix(kMatrixView, view);
            GR_UpdateViewFromMatrices(view, m, nullptr, nullptr);
            break;
        default: {
            GR_SetMatrix(kMatrixView, m);
            GR_GetMatrix(kMatrixProjection, projection);
            // Undo the y flip a camera puts into the projection it installs.
            for (int c = 0; c < 4; ++c) projection[c * 4 + 1] = -projection[c * 4 + 1];
            GR_UpdateViewFromMatrices(m, projection, nullptr, nullptr);
            break;
        }
    }
}

void Multiply(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 2) {
        Error_Raise("Illegal argument count expected 2 got %d", argc);
        return;
    }
    if (!IsArray(&args[0]) || !IsArray(&args[1])) {
        Error_Raise("Illegal argument type expected array");
        return;
    }
    float a[16], b[16], m[16];
    if (!ReadMatrix(&args[0], a) || !ReadMatrix(&args[1], b)) {
        Error_Raise("Illegal matrix expected array with 16 elements");
        return;
    }
    Matrix_Multiply(m, a, b);
    ResultMatrix(result, m);
}

void TransformVertex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    double m[16];
    // Fewer than 16 elements: refused rather than read as zeros, as any other bad matrix is.
    if (!IsArray(&args[0]) || !RValue_ReadNumbers(&args[0], 16, m)) {
        Error_Raise("Illegal argument type");
        return;
    }
    double x = Arg_GetReal(args, 1), y = Arg_GetReal(args, 2), z = Arg_GetReal(args, 3);
    if (argc >= 5) {
        double w = Arg_GetReal(args, 4);
        const double out[4] = {
            m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
            m[2] * x + m[6] * y + m[10] * z + m[14] * w, m[3] * x + m[7] * y + m[11] * z + m[15] * w};
        RValue_MakeRealArray(&result, 4, out);
        return;
    }
    const double out[3] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                           m[2] * x + m[6] * y + m[10] * z + m[14]};
    RValue_MakeRealArray(&result, 3, out);
}

// ---- the stack
// ---------------------------------------------------------------------------------------------

void StackClear(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    g_stack.depth = 0;
    Matrix_Identity(g_stack.entries[0]);
}

void StackIsEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, g_stack.depth == 0 ? 1.0 : 0.0);
}

void StackPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (g_stack.depth >= kStackTop) {
        Error_Raise("matrix_stack_push() - stack is full");
        return;
    }
    const float* top = g_stack.entries[g_stack.depth];
    if (argc == 0) {
        std::memcpy(g_stack.entries[g_stack.depth + 1], top, sizeof g_stack.entries[0]);
        ++g_stack.depth;
        return;
    }
    if (!IsArray(&args[0])) {
        Error_Raise("matrix_stack_push() - argument must be matrix");
        return;
    }
    float m[16];
    if (!ReadMatrix(&args[0], m)) {
        Error_Raise("matrix_stack_push() - matrix not valid");
        return;
    }
    Matrix_Multiply(g_stack.entries[g_stack.depth + 1], m, top);
    ++g_stack.depth;
}

void StackPop(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    if (--g_stack.depth < 0) {
        g_stack.depth = 0;
        Matrix_Identity(g_stack.entries[0]);
    }
}

void StackSet(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 1 || !IsArray(&args[0])) {
        Error_Raise("matrix_stack_set() - expects matrix");
        return;
    }
    float m[16];
    if (!ReadMatrix(&args[0], m)) {
        Error_Raise("matrix_stack_set() - Illegal matrix");
        return;
    }
    std::memcpy(g_stack.entries[g_stack.depth], m, sizeof m);
}

void StackTop(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultMatrix(result, g_stack.entries[g_stack.depth]);
}

// ---- lights
// ------------------------------------------------------------------------------------------------

constexpr float kByteToUnit = 0.003921569f;

bool LightIndex(RValue* args, int32_t* index) {
    uint32_t i = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (i > 7) {
        Error_Raise("Light index out of range - must be between 0 and 7 (inclusive)");
        return false;
    }
    *index = static_cast<int32_t>(i);
    return true;
}

void DefineDirection(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 5)) return;
    int32_t index = 0;
    if (!LightIndex(args, &index)) return;
    float dx = Arg_GetFloat(args, 1), dy = Arg_GetFloat(args, 2), dz = Arg_GetFloat(args, 3);
    uint32_t colour = static_cast<uint32_t>(Arg_GetInt32(args, 4));
    float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A light without a direction lights nothing; zeros keep NaN out of the shaders.
    float nx = 0, ny = 0, nz = 0;
    if (len > 0.0f && std::isfinite(len)) nx = dx / len, ny = dy / len, nz = dz / len;
    Light& l = g_lights.lights[index];
    l.direction[0] = -nx, l.direction[1] = -ny, l.direction[2] = -nz, l.direction[3] = 1.0f;
    std::memset(l.posRange, 0, sizeof l.posRange);
    l.type = 0;
    for (int c = 0; c < 3; ++c) l.colour[c] = static_cast<float>((colour >> (8 * c)) & 0xFF) * kByteToUnit;
    l.colour[3] = 1.0f;
    StateManager_SetDirectionalLight(index, nx, ny, nz, colour);
}

void DefinePoint(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 6)) return;
    int32_t index = 0;
    if (!LightIndex(args, &index)) return;
    float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
    float range = Arg_GetFloat(args, 4);
    uint32_t colour = static_cast<uint32_t>(Arg_GetInt32(args, 5)) | 0xFF000000u;
    Light& l = g_lights.lights[index];
    std::memset(l.direction, 0, sizeof l.direction);
    l.posRange[0] = x, l.posRange[1] = y, l.posRange[2] = z, l.posRange[3] = range;
    l.type = 1;
    for (int c = 0; c < 4; ++c) l.colour[c] = static_cast<float>((colour >> (8 * c)) & 0xFF) * kByteToUnit;
    StateManager_SetPointLight(index, x, y, z, range, colour & 0xFFFFFFu);
}

void Enable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    int32_t index = 0;
    if (!LightIndex(args, &index)) return;
    bool on = Arg_GetBool(args, 1);
    g_lights.lights[index].enabled = on ? 1.0f : 0.0f;
    StateManager_EnableLight(index, on ? 1 : 0);
}

uint32_t ColourWord(const float c[4]) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
        float v = std::trunc(c[i] * 255.0f);
        uint32_t b = v > 255.0f ? 255u : (v > 0.0f ? static_cast<uint32_t>(v) : 0u);
        w |= b << (8 * i);
    }
    return w;
}

void LightGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 1) {
        Error_Raise("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    uint32_t i = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (i > 7) {
        Error_Raise("draw_light_get() - light index out of range");
        return;
    }
    const Light& l = g_lights.lights[i];
    const float* v = l.type == 1 ? l.posRange : l.direction;
    // A directional light's fourth number is always 1, also for a light never defined.
    const double out[7] = {l.enabled != 0.0f ? 1.0 : 0.0,
                           static_cast<double>(l.type),
                           v[0],
                           v[1],
                           v[2],
                           l.type == 1 ? v[3] : 1.0,
                           static_cast<double>(ColourWord(l.colour))};
    RValue_MakeRealArray(&result, 7, out);
}

void DefineAmbient(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    g_lights.ambient = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    StateManager_SetAmbientLight(g_lights.ambient);
}

void GetAmbient(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, g_lights.ambient);
}

void SetLighting(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    g_lights.lighting = Arg_GetBool(args, 0);
    GR_SetLighting(g_lights.lighting);
}

void GetLighting(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, g_lights.lighting ? 1.0 : 0.0);
}

}  // namespace

void MatrixLights_ShaderLights(ShaderLights* out) {
    for (int i = 0; i < 8; ++i) {
        const Light& l = g_lights.lights[i];
        for (int k = 0; k < 4; ++k) {
            out->direction[i][k] = l.direction[k];
            out->posRange[i][k] = l.posRange[k];
            out->colour[i][k] = l.colour[k] * l.enabled;
        }
    }
    for (int k = 0; k < 4; ++k)
        out->ambient[k] = static_cast<float>((g_lights.ambient >> (8 * k)) & 0xFF) / 255.0f;
    out->lighting = g_lights.lighting ? 1 : 0;
}

void MatrixLights_RegisterBuiltins() {
    Function_Register("matrix_get", Get, 1);
    Function_Register("matrix_set", Set, 2);
    Function_Register("matrix_build_identity", BuildIdentity, 0);
    Function_Register("matrix_build", Build, 9);
    Function_Register("matrix_build_lookat", BuildLookat, 9);
    Function_Register("matrix_build_projection_ortho", BuildOrtho, 4);
    Function_Register("matrix_build_projection_perspective", BuildPerspective, 4);
    Function_Register("matrix_build_projection_perspective_fov", BuildPerspectiveFov, 4);
    Function_Register("matrix_multiply", Multiply, 2);
    Function_Register("matrix_transform_vertex", TransformVertex, 4);
    GpuState_RegisterFlushBuiltins();
    Function_Register("matrix_stack_push", StackPush, 0);
    Function_Register("matrix_stack_pop", StackPop, 0);
    Function_Register("matrix_stack_set", StackSet, 1);
    Function_Register("matrix_stack_clear", StackClear, 0);
    Function_Register("matrix_stack_top", StackTop, 0);
    Function_Register("matrix_stack_is_empty", StackIsEmpty, 0);
    GpuState_RegisterBuiltins();
    Function_Register("draw_light_define_ambient", DefineAmbient, 1);
    Function_Register("draw_light_define_direction", DefineDirection, 5);
    Function_Register("draw_light_define_point", DefinePoint, 6);
    Function_Register("draw_light_enable", Enable, 2);
    Function_Register("draw_set_lighting", SetLighting, 1);
    Function_Register("draw_light_get_ambient", GetAmbient, 0);
    Function_Register("draw_light_get", LightGet, 1);
    Function_Register("draw_get_lighting", GetLighting, 0);
}
