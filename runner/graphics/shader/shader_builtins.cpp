// The shader built-ins: selection of the current shader, uniform setters that apply a pending shader
// first, and textures bound to extra sampler stages.
#include "runner/graphics/shader/shader_builtins.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/vertex/vertex_buffer.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

constexpr int32_t kMatrixWorldIndex = 2;

// The record of a shader handle; raises for an index outside the table.
ShaderRecord* HandleRecord(RValue* a, int32_t i, bool* bad) {
    const int32_t index = Arg_GetInt32(a, i);
    *bad = index < 0 || index >= Shader_Count();
    if (*bad) Error_Raise("Illegal shader handle");
    return *bad ? nullptr : Shader_Get(index);
}

// Every uniform setter flushes what was drawn with the old values and brings a pending shader in.
void PrepareUniformSet() {
    VertexBuilder_Flush();
    if (Shader_PendingChanged()) Shader_ApplyPending();
}

// Up to four values after the handle; ints are truncated from the reals.
void SetUniformValues(int32_t handle, int32_t count, const double* values, bool ints) {
    PrepareUniformSet();
    count = std::min(count, 4);
    if (ints) {
        Shader_SetUniformInts(handle, count, values);
        return;
    }
    float floats[4] = {};
    for (int32_t i = 0; i < count; ++i) floats[i] = static_cast<float>(values[i]);
    Shader_SetUniformFloats(handle, count, floats);
}

void F_ShaderSet(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    KKC_ShaderSet(Arg_GetInt32(a, 0));
}

void F_ShaderGetName(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    const int32_t index = Arg_GetInt32(a, 0);
    if (index < 0 || index >= Shader_Count()) {
        Error_Raise("Illegal shader index %d", index);
        return;
    }
    FreeValueIfCounted(&r);
    r.flags = 0;
    RValue_InitString(&r, Shader_GetName(index));
}

void F_ShaderReset(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    KKC_ShaderReset();
}

void F_ShaderCurrent(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(r, KKC_ShaderCurrent());
}

void F_ShaderGetUniform(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    Arg_ResultReal(r, -1);
    bool bad;
    ShaderRecord* record = HandleRecord(a, 0, &bad);
    if (!bad) Arg_ResultReal(r, Shader_GetUniform(record, Arg_GetString(a, 1)));
}

void F_ShaderGetSamplerIndex(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    Arg_ResultReal(r, -1);
    bool bad;
    ShaderRecord* record = HandleRecord(a, 0, &bad);
    if (!bad) Arg_ResultReal(r, Shader_GetSamplerIndex(record, Arg_GetString(a, 1)));
}

void F_ShaderIsCompiled(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    Arg_ResultReal(r, 0);
    bool bad;
    ShaderRecord* record = HandleRecord(a, 0, &bad);
    if (!bad) Arg_ResultReal(r, record != nullptr && record->errorText == nullptr ? 1 : 0);
}

void UniformValues(int32_t argc, RValue* a, bool ints) {
    ZV_NEED(2);
    const int32_t handle = Arg_GetInt32(a, 0);
    const int32_t count = std::min(argc - 1, 4);
    double values[4] = {};
    for (int32_t i = 0; i < count; ++i) values[i] = Arg_GetReal(a, i + 1);
    SetUniformValues(handle, count, values, ints);
}

void F_ShaderSetUniformF(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    UniformValues(argc, a, false);
}

void F_ShaderSetUniformI(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    UniformValues(argc, a, true);
}

// The elements of an array argument, or null after the error for another kind.
ScriptArray* ArrayArg(RValue* a, int32_t i) {
    if (RValue_Kind(&a[i]) != VALUE_ARRAY || a[i].arr == nullptr) {
        Error_Raise("Illegal argument type");
        return nullptr;
    }
    return a[i].arr;
}

void UniformArray(int32_t argc, RValue* a, bool ints) {
    ZV_NEED(2);
    const int32_t handle = Arg_GetInt32(a, 0);
    ScriptArray* arr = ArrayArg(a, 1);
    if (arr == nullptr) return;
    PrepareUniformSet();
    const int32_t n = arr->length;
    if (n <= 0) {
        Error_Raise("Illegal array count");
        return;
    }
    // Four zero words after the values: a vector uniform may read up to its full width.
    if (ints) {
        std::vector<int32_t> values(static_cast<size_t>(n) + 4, 0);
        for (int32_t k = 0; k < n; ++k) values[k] = Arg_GetInt32(arr->items, k);
        Shader_SetUniformIntArray(handle, n, values.data());
    } else {
        std::vector<float> values(static_cast<size_t>(n) + 4, 0.0f);
        for (int32_t k = 0; k < n; ++k) values[k] = Arg_GetFloat(arr->items, k);
        Shader_SetUniformFloatArray(handle, n, values.data());
    }
}

void F_ShaderSetUniformFArray(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    UniformArray(argc, a, false);
}

void F_ShaderSetUniformIArray(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    UniformArray(argc, a, true);
}

void F_ShaderSetUniformFBuffer(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(4);
    const int32_t handle = Arg_GetInt32(a, 0);
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(a, 1, REFTYPE_BUFFER, false));
    const int32_t offset = Arg_GetInt32(a, 2), count = Arg_GetInt32(a, 3);
    VertexBinarySource source;
    if (!VertexBuffer_FindBinaryBuffer(index, &source) || source.data == nullptr) {
        Error_Raise("Illegal Buffer Index %d", index);
        return;
    }
    if (offset < 0) {
        Error_Raise("Illegal Buffer Offset %d", offset);
        return;
    }
    if (count <= 0 || static_cast<uint64_t>(offset) + 4 * static_cast<uint64_t>(count) > source.size) {
        Error_Raise("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
        return;
    }
    PrepareUniformSet();
    std::vector<float> values(static_cast<size_t>(count) + 4, 0.0f);
    std::memcpy(values.data(), source.data + offset, static_cast<size_t>(count) * 4);
    Shader_SetUniformFloatArray(handle, count, values.data());
}

void F_ShaderSetUniformMatrix(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    const int32_t handle = Arg_GetInt32(a, 0);
    PrepareUniformSet();
    float world[16];
    GR_GetMatrix(kMatrixWorldIndex, world);
    Shader_SetUniformMatrices(handle, 1, world);
}

void F_ShaderSetUniformMatrixArray(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    const int32_t handle = Arg_GetInt32(a, 0);
    ScriptArray* arr = ArrayArg(a, 1);
    if (arr == nullptr) return;
    if (arr->length < 16) {
        Error_Raise("Illegal array count");
        return;
    }
    PrepareUniformSet();
    const int32_t n = arr->length / 16;
    std::vector<float> values(static_cast<size_t>(n) * 16);
    for (int32_t k = 0; k < n * 16; ++k) values[k] = Arg_GetFloat(arr->items, k);
    Shader_SetUniformMatrices(handle, n, values.data());
}

void F_ShadersAreSupported(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(r, 1);
}

// A texture value from a script: a page id that is (or is made) resident, or the address of a page
// entry the runner made; a forged address is never read.
TexturePage* ResolveTexture(int64_t value) {
    const int64_t capacity = GR_Texture_Count();
    if (value >= 0 && value < capacity) {
        const auto id = static_cast<int32_t>(value);
        return GR_Texture_EnsureLoaded(id, false, false, true, true) ? GR_Texture_Find(id) : nullptr;
    }
    if (value < capacity) return nullptr;
    auto* entry = reinterpret_cast<TPageEntry*>(static_cast<uintptr_t>(value));
    if (!GR_TPE_IsKnown(entry)) return nullptr;
    return GR_Texture_EnsureLoaded(entry->page, false, false, true, true) ? GR_Texture_Find(entry->page)
                                                                          : nullptr;
}

void F_TextureSetStage(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    VertexBuilder_Flush();
    const int32_t stage = Arg_GetInt32(a, 0);
    const int64_t value = Arg_GetPtrOrNumber(a, 1);
    TexturePage* page = ResolveTexture(value);
    if (page != nullptr) {
        GR_D3D_SetTexture(stage, page->texture);
        return;
    }
    if (value == -1 || value < GR_Texture_Count()) GR_D3D_SetTexture(stage, nullptr);
}

void TexelSize(RValue& r, RValue* a, bool width) {
    const int64_t value = Arg_GetPtrOrNumber(a, 0);
    TexturePage* page = value == -1 ? nullptr : ResolveTexture(value);
    Arg_ResultReal(r, page == nullptr ? 1.0 : width ? page->invTextureWidth : page->invTextureHeight);
}

void F_TextureGetTexelWidth(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    TexelSize(r, a, true);
}

void F_TextureGetTexelHeight(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    TexelSize(r, a, false);
}

void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    Shader_SetCornerId(Arg_GetBool(a, 0));
}

struct Entry {
    const char* name;
    Builtin fn;
    int32_t argc;
};

// Registration order is part of the function table's layout.
constexpr Entry kBuiltins[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

// The compiled-code entries read their arguments without the built-ins' type errors.
void DirectUniform(int32_t argc, const RValue* args, bool ints) {
    if (argc < 2 || args == nullptr) return;
    const int32_t count = std::min(argc - 1, 4);
    double values[4] = {};
    for (int32_t i = 0; i < count; ++i)
        values[i] = ints ? RValue_ToInt32(&args[i + 1]) : RValue_ToReal(&args[i + 1]);
    SetUniformValues(RValue_ToInt32(&args[0]), count, values, ints);
}

}  // namespace

void Shader_RegisterBuiltins() {
    for (const Entry& e : kBuiltins) Function_Register(e.name, e.fn, e.argc);
}

void Shader_RegisterCornerIdBuiltin() {
    Function_Register("shader_enable_corner_id", F_ShaderEnableCornerId, 1);
}

void KKC_ShaderSetUniformF(int32_t argc, const RValue* args) {
    DirectUniform(argc, args, false);
}

void KKC_ShaderSetUniformI(int32_t argc, const RValue* args) {
    DirectUniform(argc, args, true);
}
