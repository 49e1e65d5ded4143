// Texture handles as scripts hold them (a page id, or the address of a page entry the runner knows)
// and the UV arrays the texture, sprite and tileset built-ins answer.
#pragma once

#include <cstdint>

struct RValue;
struct TPageEntry;
struct TexturePage;

// The known page entry a handle names, null for page ids, -1, 0 and addresses the runner never made.
TPageEntry* TextureHandle_Entry(int64_t handle);
// The page id a handle names: the entry's page, or the handle's low 32 bits.
int32_t TextureHandle_Page(int64_t handle);
// result becomes [left, top, right, bottom, x offset, y offset, width ratio, height ratio].
void Texture_MakeUVArray(RValue* result, const TPageEntry* entry, const TexturePage* page);
void Texture_MakeDefaultUVArray(RValue* result);
// texture_get_uvs: the entry's UVs when the handle names an entry whose page can be had, else the default.
void Texture_UVsOfHandle(RValue* result, int64_t handle);
// result becomes a pointer value holding the handle.
void Texture_ResultHandle(RValue* result, int64_t handle);

void Texture_RegisterBuiltins();
