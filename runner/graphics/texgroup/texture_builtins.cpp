// texture_get_width, texture_get_height, texture_get_uvs, texture_preload, texture_set_priority and
// texture_global_scale.
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/texgroup/texture_uvs.h"

TPageEntry* TextureHandle_Entry(int64_t handle) {
    if (handle == -1 || handle == 0 || handle <= GR_Texture_Count()) return nullptr;
    auto* entry = reinterpret_cast<TPageEntry*>(static_cast<intptr_t>(handle));
    // Only entries the data file or the runner made are read; a forged number names nothing.
    return GR_TPE_IsKnown(entry) ? entry : nullptr;
}

int32_t TextureHandle_Page(int64_t handle) {
    if (const TPageEntry* e = TextureHandle_Entry(handle)) return e->page;
    return static_cast<int32_t>(handle & 0xFFFFFFFF);
}

void Texture_MakeUVArray(RValue* result, const TPageEntry* e, const TexturePage* p) {
    const float iw = p->invTextureWidth, ih = p->invTextureHeight;
    const double values[8] = {
        static_cast<float>(e->x) * iw,
        static_cast<float>(e->y) * ih,
        static_cast<float>(e->x + e->width) * iw,
        static_cast<float>(e->y + e->height) * ih,
        static_cast<double>(e->xOffset),
        static_cast<double>(e->yOffset),
        e->frameWidth != 0 ? static_cast<double>(e->cropWidth) / e->frameWidth : 1.0,
        e->frameHeight != 0 ? static_cast<double>(e->cropHeight) / e->frameHeight : 1.0,
    };
    RValue_MakeRealArray(result, 8, values);
}

void Texture_MakeDefaultUVArray(RValue* result) {
    const double values[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    RValue_MakeRealArray(result, 8, values);
}

void Texture_UVsOfHandle(RValue* result, int64_t handle) {
    if (const TPageEntry* e = TextureHandle_Entry(handle)) {
        if (const TexturePage* p = GR_Texture_GetForDraw(e->page, false, false, false, true))
            return Texture_MakeUVArray(result, e, p);
    }
    Texture_MakeDefaultUVArray(result);
}

void Texture_ResultHandle(RValue* result, int64_t handle) {
    FreeValueIfCounted(result);
    result->flags = 0;
    result->i64 = handle;
    result->kind = VALUE_PTR;
}

namespace {

// The fraction of its texture the page's image covers, 1 when there is none.
double CoveredFraction(int64_t handle, bool width) {
    if (handle == -1) return 1;
    int32_t page = static_cast<int32_t>(handle & 0xFFFFFFFF);
    if (!GR_Texture_EnsureLoaded(page, true, false, false, true)) {
        const TPageEntry* e = TextureHandle_Entry(handle);
        if (!e) return 1;
        page = e->page;
    }
    const TexturePage* p = GR_Texture_GetForDraw(page, true, false, false, true);
    if (!p) return 1;
    return width ? p->width * p->invTextureWidth : p->height * p->invTextureHeight;
}

void F_TextureGetWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, CoveredFraction(Arg_GetPtrOrNumber(args, 0), true));
}

void F_TextureGetHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, CoveredFraction(Arg_GetPtrOrNumber(args, 0), false));
}

void F_TextureGetUvs(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Texture_UVsOfHandle(&result, Arg_GetPtrOrNumber(args, 0));
}

void F_TexturePreload(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    GR_Texture_Preload(TextureHandle_Page(Arg_GetPtrOrNumber(args, 0)));
}

void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    GR_Texture_SetPriority(TextureHandle_Page(Arg_GetPtrOrNumber(args, 0)), Arg_GetInt32(args, 1));
}

void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t scale = Arg_GetInt32(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0)
        return Error_Raise(
            "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    g_ImageTextureGlobalScale = scale;
}

}  // namespace

void Texture_RegisterBuiltins() {
    Function_Register("texture_get_width", F_TextureGetWidth, 1, 1);
    Function_Register("texture_get_height", F_TextureGetHeight, 1, 1);
    Function_Register("texture_get_uvs", F_TextureGetUvs, 1, 1);
    Function_Register("texture_preload", F_TexturePreload, 1, 1);
    Function_Register("texture_set_priority", F_TextureSetPriority, 2, 1);
    Function_Register("texture_global_scale", F_TextureGlobalScale, 1, 1);
}
