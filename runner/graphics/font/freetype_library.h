// The font rasteriser is opened at the first font made from a font file, not when the runner starts:
// a game whose fonts all come from its data file never draws with it. Fonts call it through this
// table.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <string>

#include "platform/loader/lazy_library.h"

#define ZV_FREETYPE_LIBRARY_FUNCTIONS(X) \
    X(0, FT_Init_FreeType)               \
    X(0, FT_Property_Get)                \
    X(0, FT_Property_Set)                \
    X(0, FT_New_Memory_Face)             \
    X(0, FT_Done_Face)                   \
    X(0, FT_Set_Char_Size)               \
    X(0, FT_Select_Charmap)              \
    X(0, FT_Get_First_Char)              \
    X(0, FT_Get_Next_Char)               \
    X(0, FT_Get_Char_Index)              \
    X(0, FT_Load_Glyph)                  \
    X(0, FT_Get_Kerning)                 \
    X(0, FT_Render_Glyph)

struct FreeTypeLibrary {
    ZV_FREETYPE_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(FreeTypeLibrary, ZV_FREETYPE_LIBRARY_FUNCTIONS)
};

// Opens the library on the first call and answers the table from then on; null with the loader's
// reason when it cannot be opened, and a later call tries again.
const FreeTypeLibrary* FreeTypeLibrary_Open(std::string* error);
// The table once opened, else null; a face exists only after the library opened.
const FreeTypeLibrary* FreeTypeLibrary_Opened();
// The file opened. Tests put another name in to see the error, and reset it after.
void FreeTypeLibrary_SetFileName(const std::string& name);
void FreeTypeLibrary_ResetFileName();
