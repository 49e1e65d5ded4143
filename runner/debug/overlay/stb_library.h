// The font rasteriser and rectangle packer (one shared library) are opened when the overlay is
// first shown or a font is first checked, not when the runner starts: a run that never shows the
// overlay should not pay for loading them. The overlay calls them through this table; the GUI
// library, linked in whole, calls its functions by name, and this file defines those names to pass
// each call on through the table.
#pragma once

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <string>

#include "platform/loader/lazy_library.h"

// The functions the GUI library's font atlas calls, and those the overlay's font check calls.
#define ZV_STB_LIBRARY_FUNCTIONS(X)           \
    X(0, stbtt_GetFontOffsetForIndex)         \
    X(0, stbtt_InitFont)                      \
    X(0, stbtt_FindGlyphIndex)                \
    X(0, stbtt_ScaleForPixelHeight)           \
    X(0, stbtt_ScaleForMappingEmToPixels)     \
    X(0, stbtt_GetFontVMetrics)               \
    X(0, stbtt_GetGlyphBitmapBoxSubpixel)     \
    X(0, stbtt_PackBegin)                     \
    X(0, stbtt_PackEnd)                       \
    X(0, stbtt_PackFontRangesRenderIntoRects) \
    X(0, stbtt_GetPackedQuad)                 \
    X(0, stbrp_pack_rects)

struct StbLibrary {
    ZV_STB_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(StbLibrary, ZV_STB_LIBRARY_FUNCTIONS)
};

// Opens the library on the first call and answers the table from then on; null with the loader's
// reason when it cannot be opened, and a later call tries again. Safe to call from any thread.
const StbLibrary* StbLibrary_Open(std::string* error);
