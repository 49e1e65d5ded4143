#include "runner/graphics/font/font_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "runner/core/containers/byte_view.h"
#include "runner/core/function/args.h"
#include "runner/core/error/console.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/freetype_library.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/state/render_state.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/input/io_state.h"

namespace {

struct FontSlot {
    std::unique_ptr<CFontZV> font;
    std::string name;
    bool named = false;
};
std::vector<FontSlot> g_fonts;
int32_t g_count = 0;

FT_Library g_library = nullptr;
int32_t g_defaultSpread = 8;
bool g_addAntialias = true;
int32_t g_texturePageSize = 1024;

// The distance-field shaders: plain, with effects, and the blur of drop shadows.
constexpr const char* kSdfShaderNames[3] = {"__kk_sdf_shader", "__kk_sdf_effect_shader",
                                            "__kk_sdf_blur_shader"};
ShaderRecord* g_sdfShaders[3] = {};
enum EffectUniform {
    kDrawGlow,
    kGlowMinMax,
    kGlowCol,
    kDrawOutline,
    kOutlineThresh,
    kOutlineCol,
    kCoreThresh,
    kCoreCol,
    kBlurMinMax,
    kBlurCol,
    kUniformCount
};
constexpr const char* kUniformNames[kUniformCount] = {
    "zv_SDF_DrawGlow",       "zv_SDF_Glow_MinMax", "zv_SDF_Glow_Col",    "zv_SDF_DrawOutline",
    "zv_SDF_Outline_Thresh", "zv_SDF_Outline_Col", "zv_SDF_Core_Thresh", "zv_SDF_Core_Col",
    "zv_SDF_Blur_MinMax",    "zv_SDF_Blur_Col"};
int32_t g_uniforms[kUniformCount];
int32_t g_activeSlot = -1;
uint32_t g_savedSamplers[2] = {};
int32_t g_savedStage = 0;

void EmptyTable() {
    g_fonts.clear();
    g_count = 0;
}

// The record as read: Font_BeginSdf compiles it at its first use.
ShaderRecord* FindShader(const char* name) {
    return Shader_Peek(Shader_FindByName(name));
}

// Uniform handles exist once the shader is compiled, which may come after the data file's walk.
void FindUniforms() {
    for (int32_t i = 0; i < kUniformCount; ++i) {
        ShaderRecord* owner = g_sdfShaders[i < kBlurMinMax ? 1 : 2];
        g_uniforms[i] = Shader_GetUniform(owner, kUniformNames[i]);
    }
}

float Threshold(float d, float f) {
    return std::clamp(1.0f - (d * f + 0.5f), 0.001f, 0.9999f);
}

void SetColour(int32_t handle, uint32_t colour, float alpha) {
    const float v[4] = {static_cast<float>(colour & 0xFF) / 255.0f,
                        static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((colour >> 16) & 0xFF) / 255.0f, alpha};
    Shader_SetUniformFloats(handle, 4, v);
}
void SetFloats(int32_t handle, float a, float b) {
    const float v[2] = {a, b};
    Shader_SetUniformFloats(handle, 2, v);
}
void SetFloat(int32_t handle, float a) {
    Shader_SetUniformFloats(handle, 1, &a);
}

int32_t Place(std::unique_ptr<CFontZV> font) {
    if (g_count == static_cast<int32_t>(g_fonts.size())) g_fonts.resize(static_cast<size_t>(g_count) + 5);
    const int32_t index = g_count++;
    if (!font->valid) {
        --g_count;
        return -1;
    }
    char name[256];
    std::snprintf(name, sizeof name, "__newfont%d", index);
    g_fonts[index].font = std::move(font);
    g_fonts[index].name = name;
    g_fonts[index].named = true;
    return index;
}

}  // namespace

// FreeType starts at the first font made from a font file; a failed start is tried again by the
// next such font.
void* Font_FreeTypeLibrary() {
    if (g_library != nullptr) return g_library;
    std::string why;
    const FreeTypeLibrary* ft = FreeTypeLibrary_Open(&why);
    if (ft == nullptr) {
        if (MainConsole) MainConsole->Output("Error while initialising FreeType: %s\n", why.c_str());
        return nullptr;
    }
    FT_Error error = ft->FT_Init_FreeType(&g_library);
    if (error) {
        g_library = nullptr;
        if (MainConsole) MainConsole->Output("Error while initialising FreeType %d\n", error);
        return nullptr;
    }
    FT_Int spread = 0;
    error = ft->FT_Property_Get(g_library, "bsdf", "spread", &spread);
    if (error) {
        if (MainConsole) MainConsole->Output("Couldn't get SDF spread value from FreeType %d\n", error);
    } else {
        g_defaultSpread = spread;
    }
    return g_library;
}
int32_t Font_DefaultSpread() {
    return g_defaultSpread;
}
void Font_SetAddAntialias(bool on) {
    g_addAntialias = on;
}
bool Font_GetAddAntialias() {
    return g_addAntialias;
}
int32_t Font_TexturePageSize() {
    return g_texturePageSize;
}
void Font_SetTexturePageSize(int32_t size) {
    g_texturePageSize = size;
}

int32_t Font_GlyphCacheSide() {
    // The script's number is kept as written; a cache is made only of a size a texture can have.
    return std::clamp(g_texturePageSize, 16, 8192);
}

namespace {

bool GetTexturePageSize(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    result->flags = 0;
    ConstructValueInt64(result, g_texturePageSize);
    return true;
}
bool SetTexturePageSize(CInstance*, int32_t, RValue* value) {
    Font_SetTexturePageSize(Arg_GetInt32(value, 0));
    return true;
}

const BuiltinCatalogueProvision kProvisions[] = {
    {"font_texture_page_size", GetTexturePageSize, SetTexturePageSize},
};

}  // namespace

void Font_ProvideBuiltinVariables() {
    BuiltinCatalogue_ProvideAll(kProvisions);
}

void Font_Init() {
    EmptyTable();
    std::fill(std::begin(g_sdfShaders), std::end(g_sdfShaders), nullptr);
    std::fill(std::begin(g_uniforms), std::end(g_uniforms), -1);
    g_activeSlot = -1;
}

bool Font_LoadChunkData(const uint8_t* image, size_t size, size_t payload, size_t length, uint8_t version) {
    EmptyTable();
    if (length < 4) return GameData_Fail("The font chunk is too short");
    const ByteView file(image, size);
    ByteCursor table(file, payload, payload, payload + length);
    const uint32_t count = table.U32();
    if ((length - 4) / 4 < count) return GameData_Fail("The font chunk lists more fonts than it holds");
    g_fonts.resize(count);
    g_count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = table.U32();
        if (at == 0) continue;
        auto font = std::make_unique<CFontZV>();
        if (!font->LoadFromChunkRecord(image, size, at, version)) {
            EmptyTable();
            return GameData_Fail("Font %u of the font chunk does not fit the game data", i);
        }
        uint32_t nameAt = 0;
        file.U32(at, &nameAt);
        if (const char* name = file.Text(nameAt)) {
            g_fonts[i].name = name;
            g_fonts[i].named = true;
        }
        g_fonts[i].font = std::move(font);
    }
    return true;
}

bool Font_LoadChunk(const GameDataChunk& chunk) {
    return Font_LoadChunkData(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length,
                              g_GameData.header.version);
}

void Font_InitSdfShaders() {
    for (int i = 0; i < 3; ++i) g_sdfShaders[i] = FindShader(kSdfShaderNames[i]);
    FindUniforms();
}

void Font_PrepareSdfShaders() {
    // The shaders the fonts draw with as the data file sets their effects (as Font_BeginSdf picks
    // them); a script that changes a font's effects gets the others compiled at its first draw.
    bool wanted[3] = {};
    for (int32_t i = 0; i < g_count; ++i) {
        const CFontZV* font = g_fonts[i].font.get();
        if (!font || !font->sdfEnabled) continue;
        const FontEffectParams& p = font->effects;
        wanted[p.enabled ? 1 : 0] = true;
        wanted[2] |= p.enabled && p.dropShadowEnable;
    }
    for (int slot = 0; slot < 3; ++slot)
        if (wanted[slot] && g_sdfShaders[slot]) Shader_Get(g_sdfShaders[slot]->index);
    if (wanted[1] || wanted[2]) FindUniforms();
}

void Font_Shutdown() {
    Font_EndSdf();
    for (FontSlot& s : g_fonts)
        if (s.font) s.font->ReleaseTexture();
    EmptyTable();
}

int32_t Font_Add(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last) {
    return Place(std::make_unique<CFontZV>(fileName, size, bold, italic, first, last));
}

namespace {

// The characters first, first + 1, ... one per frame of the sprite, as UTF-8.
std::string SpriteCharacters(int32_t sprite, int32_t firstChar) {
    FontSpriteInfo info;
    const FontSpriteHooks& hooks = Font_SpriteHooks();
    std::string text;
    if (!hooks.describe || !hooks.describe(sprite, &info)) return text;
    for (int32_t i = 0; i < info.frameCount; ++i) {
        char bytes[4];
        text.append(bytes, static_cast<size_t>(
                               Input_EncodeUtf8(static_cast<uint32_t>(firstChar + i) & 0x1FFFFFu, bytes)));
    }
    return text;
}

}  // namespace

int32_t Font_AddSprite(int32_t sprite, int32_t firstChar, bool proportional, int32_t separation) {
    return Font_AddSpriteExt(sprite, SpriteCharacters(sprite, firstChar).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    return Place(std::make_unique<CFontZV>(sprite, characters, proportional, separation));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t firstChar, bool proportional,
                        int32_t separation) {
    return Font_ReplaceSpriteExt(index, sprite, SpriteCharacters(sprite, firstChar).c_str(), proportional,
                                 separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation) {
    if (index < 0 || index >= g_count) return false;
    auto font = std::make_unique<CFontZV>(sprite, characters, proportional, separation);
    if (!font->valid) return false;
    g_fonts[index].font = std::move(font);
    return true;
}

bool Font_Delete(int32_t index) {
    if (!Font_Exists(index)) return false;
    g_fonts[index] = FontSlot{};
    return true;
}

CFontZV* Font_Data(int32_t index) {
    if (index < 0 || index >= g_count) return nullptr;
    return g_fonts[index].font.get();
}

bool Font_Exists(int32_t index) {
    return Font_Data(index) != nullptr;
}

const char* Font_GetName(int32_t index) {
    if (!Font_Exists(index)) return "<undefined>";
    return g_fonts[index].named ? g_fonts[index].name.c_str() : "";
}

int32_t Font_Count() {
    return g_count;
}

int32_t Font_CountLoaded() {
    int32_t n = 0;
    for (int32_t i = 0; i < g_count; ++i) n += g_fonts[i].font ? 1 : 0;
    return n;
}

int32_t Font_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_fonts[i].font && g_fonts[i].named && g_fonts[i].name == name) return i;
    return -1;
}

void Font_ListIds(std::vector<int32_t>* out) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_fonts[i].font) out->push_back(i);
}

bool Font_NeedsShadowPass(CFontZV* font, const FontEffectParams* params) {
    if (font == nullptr) return false;
    if (params == nullptr) params = &font->effects;
    return !Shader_UserShaderCurrent() && font->sdfEnabled && params->enabled && params->dropShadowEnable;
}

void Font_BeginSdf(CFontZV* font, bool shadowPass, const FontEffectParams* params) {
    if (font == nullptr) return;
    const FreeTypeLibrary* ft = g_library ? FreeTypeLibrary_Opened() : nullptr;
    if (font->IsFreeType() && font->sdfSpread != g_defaultSpread && ft) {
        FT_Int spread = font->sdfSpread;
        if (ft->FT_Property_Set(g_library, "bsdf", "spread", &spread) != 0) {
            if (MainConsole)
                MainConsole->Output("Could not set spread value of %d for SDF rendering of font %s\n",
                                    font->sdfSpread, font->name ? font->name : "unknown");
        } else {
            g_defaultSpread = font->sdfSpread;
        }
    }
    if (params == nullptr) params = &font->effects;
    if (Shader_UserShaderCurrent()) return;
    int32_t slot = !params->enabled ? 0 : (shadowPass && params->dropShadowEnable ? 2 : 1);
    if (g_sdfShaders[slot] == nullptr || g_activeSlot >= 0) return;
    ShaderRecord* shader = Shader_Get(g_sdfShaders[slot]->index);
    Shader_SetPending(shader);
    Shader_ApplyPending();
    if (slot > 0 && g_uniforms[slot == 1 ? kCoreThresh : kBlurCol] < 0) FindUniforms();
    const float f = font->sdfSpread > 0 ? 1.0f / (2.0f * static_cast<float>(font->sdfSpread)) : 0.0f;
    const FontEffectParams& p = *params;
    if (slot == 1) {
        SetFloat(g_uniforms[kDrawGlow], p.glowEnable ? 1.0f : 0.0f);
        SetFloats(g_uniforms[kGlowMinMax], Threshold(p.thickness + p.glowEnd, f),
                  Threshold(p.thickness + p.glowStart, f));
        SetColour(g_uniforms[kGlowCol], p.glowColour, p.glowAlpha);
        SetFloat(g_uniforms[kDrawOutline], p.outlineEnable ? 1.0f : 0.0f);
        SetFloat(g_uniforms[kOutlineThresh], Threshold(p.thickness + p.outlineDistance, f));
        SetColour(g_uniforms[kOutlineCol], p.outlineColour, p.outlineAlpha);
        SetFloat(g_uniforms[kCoreThresh], Threshold(p.thickness, f));
        SetColour(g_uniforms[kCoreCol], p.coreColour, p.coreAlpha);
    } else if (slot == 2) {
        const float e = p.dropShadowSoftness * 0.5f;
        SetFloats(g_uniforms[kBlurMinMax], Threshold(p.thickness + e, f),
                  1.0f - ((p.thickness - e) * f + 0.5f));
        SetColour(g_uniforms[kBlurCol], p.dropShadowColour, p.dropShadowAlpha);
    }
    g_savedStage = std::max(0, shader->baseTextureStage);
    g_savedSamplers[0] = RenderStateManager::GetSamplerState(g_savedStage, kSS_MagFilter);
    g_savedSamplers[1] = RenderStateManager::GetSamplerState(g_savedStage, kSS_MinFilter);
    RenderStateManager::SetSamplerState(g_savedStage, kSS_MagFilter, 1);
    RenderStateManager::SetSamplerState(g_savedStage, kSS_MinFilter, 1);
    g_activeSlot = slot;
}

void Font_EndSdf() {
    if (g_activeSlot < 0) return;
    RenderStateManager::SetSamplerState(g_savedStage, kSS_MagFilter, g_savedSamplers[0]);
    RenderStateManager::SetSamplerState(g_savedStage, kSS_MinFilter, g_savedSamplers[1]);
    Shader_SetPending(nullptr);
    Shader_ApplyPending();
    g_activeSlot = -1;
}
