// The text library's own shaders: the first six entries of the game's shader table, in this order,
// so that the library's scripts can address them by index. The data-file builder writes them from
// content/shaders/<file>.vert and <file>.frag; the game's shaders follow them.
#pragma once

#include <cstdint>

// clang-format off
// X(index, shader name, vertex file, pixel file)
#define ZV_TEXTLIB_SHADERS(X)                                                                    \
    X(0, shader_bake_outline_4dir,     vevizuri_bake,  vevizuri_bake_outline_4dir)               \
    X(1, shader_bake_outline_8dir_2px, vevizuri_bake,  vevizuri_bake_outline_8dir_2px)           \
    X(2, shader_bake_outline_8dir,     vevizuri_bake,  vevizuri_bake_outline_8dir)               \
    X(3, shader_bake_shadow,           vevizuri_bake,  vevizuri_bake_shadow)                     \
    X(4, shader_vevizuri_msdf,         vevizuri_text,  vevizuri_msdf)                            \
    X(5, shader_vevizuri_standard,     vevizuri_text,  builtin_texture_plain)
// clang-format on

namespace zv::textlib {

inline constexpr int32_t kShaderBakeOutline4Dir = 0;
inline constexpr int32_t kShaderBakeOutline8Dir2px = 1;
inline constexpr int32_t kShaderBakeOutline8Dir = 2;
inline constexpr int32_t kShaderBakeShadow = 3;
inline constexpr int32_t kShaderMsdf = 4;
inline constexpr int32_t kShaderStandard = 5;
inline constexpr int32_t kLibraryShaderCount = 6;

#define ZV_TEXTLIB_SHADER_NAME(index, name, vertex, pixel) #name,
inline constexpr const char* kLibraryShaderNames[kLibraryShaderCount] = {ZV_TEXTLIB_SHADERS(ZV_TEXTLIB_SHADER_NAME)};
#undef ZV_TEXTLIB_SHADER_NAME

}  // namespace zv::textlib
