#include "runner/debug/overlay/stb_library.h"

#include <type_traits>

const StbLibrary* StbLibrary_Open(std::string* error) {
    // The file's version has been 0 since the library was first packaged.
    static LazyLibraryTable<StbLibrary> library{
        "the font rasteriser library", "scripts/setup.sh installs it", {"libstb.so.0"}};
    return library.Open(error);
}

namespace {

// Passes a call on to the library. The overlay opens the library before the GUI library builds a
// font atlas, so the library is open here; were it not, the call answers "nothing" (no font, no
// glyph, nothing packed) rather than calling through an empty table.
template <auto Member, class... Args>
auto Forward(Args... args) {
    std::string why;
    const StbLibrary* lib = StbLibrary_Open(&why);
    using Result = decltype((lib->*Member)(args...));
    if constexpr (std::is_void_v<Result>) {
        if (lib) (lib->*Member)(args...);
    } else {
        return lib ? (lib->*Member)(args...) : Result{};
    }
}

}  // namespace

// The names the GUI library calls, with the header's own declarations (C linkage).
int stbtt_GetFontOffsetForIndex(const unsigned char* data, int index) {
    return Forward<&StbLibrary::stbtt_GetFontOffsetForIndex>(data, index);
}
int stbtt_InitFont(stbtt_fontinfo* info, const unsigned char* data, int offset) {
    return Forward<&StbLibrary::stbtt_InitFont>(info, data, offset);
}
int stbtt_FindGlyphIndex(const stbtt_fontinfo* info, int codepoint) {
    return Forward<&StbLibrary::stbtt_FindGlyphIndex>(info, codepoint);
}
float stbtt_ScaleForPixelHeight(const stbtt_fontinfo* info, float pixels) {
    return Forward<&StbLibrary::stbtt_ScaleForPixelHeight>(info, pixels);
}
float stbtt_ScaleForMappingEmToPixels(const stbtt_fontinfo* info, float pixels) {
    return Forward<&StbLibrary::stbtt_ScaleForMappingEmToPixels>(info, pixels);
}
void stbtt_GetFontVMetrics(const stbtt_fontinfo* info, int* ascent, int* descent, int* lineGap) {
    Forward<&StbLibrary::stbtt_GetFontVMetrics>(info, ascent, descent, lineGap);
}
void stbtt_GetGlyphBitmapBoxSubpixel(const stbtt_fontinfo* font, int glyph, float scaleX, float scaleY,
                                     float shiftX, float shiftY, int* x0, int* y0, int* x1, int* y1) {
    Forward<&StbLibrary::stbtt_GetGlyphBitmapBoxSubpixel>(font, glyph, scaleX, scaleY, shiftX, shiftY, x0, y0,
                                                          x1, y1);
}
int stbtt_PackBegin(stbtt_pack_context* context, unsigned char* pixels, int width, int height, int stride,
                    int padding, void* allocContext) {
    return Forward<&StbLibrary::stbtt_PackBegin>(context, pixels, width, height, stride, padding,
                                                 allocContext);
}
void stbtt_PackEnd(stbtt_pack_context* context) {
    Forward<&StbLibrary::stbtt_PackEnd>(context);
}
int stbtt_PackFontRangesRenderIntoRects(stbtt_pack_context* context, const stbtt_fontinfo* info,
                                        stbtt_pack_range* ranges, int rangeCount, stbrp_rect* rects) {
    return Forward<&StbLibrary::stbtt_PackFontRangesRenderIntoRects>(context, info, ranges, rangeCount,
                                                                     rects);
}
void stbtt_GetPackedQuad(const stbtt_packedchar* chars, int width, int height, int index, float* x, float* y,
                         stbtt_aligned_quad* quad, int alignToInteger) {
    Forward<&StbLibrary::stbtt_GetPackedQuad>(chars, width, height, index, x, y, quad, alignToInteger);
}
int stbrp_pack_rects(stbrp_context* context, stbrp_rect* rects, int count) {
    return Forward<&StbLibrary::stbrp_pack_rects>(context, rects, count);
}
