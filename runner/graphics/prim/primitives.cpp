#include "runner/graphics/prim/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/shader/current_shader.h"

DrawSwitches g_GRDrawSwitches;

namespace {

constexpr float kOffset = 1.0f;  // untextured primitives sit one pixel down and right
constexpr int32_t kMaxPrecision = 64;

struct DrawState {
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t alpha = 255;
    int32_t precision = 24;
    float cosTable[kMaxPrecision + 1] = {};
    float sinTable[kMaxPrecision + 1] = {};
};
DrawState g_draw;

struct QuadCache {
    float alpha = 1.0f;
    uint32_t plain[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t marked[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    uint32_t result[4] = {};
};
QuadCache g_quad;

struct UserPrimitive {
    int32_t kind = 0;
    int32_t texture = -1;
    TPageEntry* entry = nullptr;
    float pageWidth = 1.0f, pageHeight = 1.0f;
    int32_t count = 0;
    VertexTextured vertices[kPrimitiveMaxVertices];
};
UserPrimitive g_prim;

void (*g_setDrawEvent)(bool) = nullptr;

uint32_t WithDrawAlpha(uint32_t colour) {
    return Colour_SetAlphaByte(colour, g_draw.alpha);
}

bool CornerIds() {
    return Shader_CornerIdEnabled();
}

void MarkCorners(uint32_t word, uint32_t out[4]) {
    out[0] = word & 0xFFFEFFFEu;
    out[1] = (word & 0xFFFEFFFEu) | 1u;
    out[2] = (word & 0xFFFEFFFEu) | 0x10000u;
    out[3] = word | 0x10001u;
}

// A far edge on a whole number moves just past it so that its last pixel row is covered.
float Nudge(float e) {
    float f = std::floor(e);
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return e;
    return static_cast<float>(static_cast<int32_t>(f)) == e ? e + 0.01f : e;
}

VertexColour* ColourVerts(int32_t type, int32_t n) {
    return static_cast<VertexColour*>(VertexBuilder_AllocVerts(type, nullptr, kVertexFormatColour, n));
}
VertexTextured* TexturedVerts(int32_t type, int32_t n) {
    return static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(type, GR_GetWhiteTexture(), kVertexFormatTextured, n));
}
VertexColour C(float x, float y, uint32_t colour) {
    return VertexColour{x, y, GR_GetDepth(), colour};
}
VertexTextured T(float x, float y, uint32_t colour) {
    return VertexTextured_At(x, y, GR_GetDepth(), colour, 0.0f, 0.0f);
}

void BuildTables(int32_t n) {
    for (int32_t i = 0; i <= n; ++i) {
        float a = static_cast<float>(2 * i) * 3.1415927f / static_cast<float>(n);
        g_draw.cosTable[i] = std::cos(a);
        g_draw.sinTable[i] = std::sin(a);
    }
}

void ThickLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0f)) return;
    float X1 = x1 + kOffset, Y1 = y1 + kOffset, X2 = x2 + kOffset, Y2 = y2 + kOffset;
    float h = width * 0.5f;
    float ox = (X2 - X1) * h / len, oy = (Y2 - Y1) * h / len;
    VertexColour* v = ColourVerts(kPrimTriangleList, 6);
    v[0] = C(X1 - oy, Y1 + ox, c1);
    v[1] = C(X2 - oy, Y2 + ox, c2);
    v[2] = C(X2 + oy, Y2 - ox, c2);
    v[3] = v[2];
    v[4] = C(X1 + oy, Y1 - ox, c1);
    v[5] = v[0];
}

// Rectangle with its corner words final (alpha included).
void RectangleWords(float x1, float y1, float x2, float y2, const uint32_t c[4], bool outline) {
    float X2 = x2 + kOffset, Y2 = y2 + kOffset;
    float left = std::min(x1, X2), right = std::max(x1, X2);
    float top = std::min(y1, Y2), bottom = std::max(y1, Y2);
    right = Nudge(right);
    bottom = Nudge(bottom);
    if (!outline) {
        VertexTextured* v = TexturedVerts(kPrimTriangleList, 6);
        v[0] = T(left, top, c[0]);
        v[1] = T(right, top, c[1]);
        v[2] = T(right, bottom, c[2]);
        v[3] = v[2];
        v[4] = T(left, bottom, c[3]);
        v[5] = v[0];
        return;
    }
    VertexTextured* v = TexturedVerts(kPrimLineStrip, 5);
    v[0] = T(left, top, c[0]);
    v[1] = T(right, top, c[1]);
    v[2] = T(right, bottom, c[2]);
    v[3] = T(left, bottom, c[3]);
    v[4] = v[0];
    VertexTextured* p = TexturedVerts(kPrimPointList, 4);
    std::memcpy(p, v, 4 * sizeof(VertexTextured));
}

void RectangleOneColour(float x1, float y1, float x2, float y2, uint32_t word, bool outline) {
    const uint32_t c[4] = {word, word, word, word};
    RectangleWords(x1, y1, x2, y2, c, outline);
}

void TriangleWords(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                   uint32_t c3, bool outline) {
    x1 += kOffset, y1 += kOffset, x2 += kOffset, y2 += kOffset, x3 += kOffset, y3 += kOffset;
    VertexTextured* v = TexturedVerts(outline ? kPrimLineStrip : kPrimTriangleList, outline ? 4 : 3);
    v[0] = T(x1, y1, c1);
    v[1] = T(x2, y2, c2);
    v[2] = T(x3, y3, c3);
    if (outline) v[3] = v[0];
}

uint32_t AlphaByte(float alpha) {
    float a = std::trunc(alpha * 255.0f);
    if (!(a > 0.0f)) return 0;  // NaN counts as transparent
    return a > 255.0f ? 255u : static_cast<uint32_t>(a);
}

}  // namespace

// ---- colour words ----------------------------------------------------------------------------------

uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue) {
    return (static_cast<uint32_t>(red) & 0xFF) | ((static_cast<uint32_t>(green) & 0xFF) << 8) |
           ((static_cast<uint32_t>(blue) & 0xFF) << 16);
}

uint32_t Colour_AlphaToByte(float alpha) {
    if (!(alpha > 0.0f)) return 0;
    if (alpha > 1.0f) alpha = 1.0f;
    return static_cast<uint32_t>(alpha * 255.0f);
}

uint32_t Colour_SetAlphaByte(uint32_t colour, uint32_t alphaByte) {
    return (colour & 0xFFFFFFu) | (alphaByte << 24);
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        float m = ca * (1.0f - t) + cb * t;
        long r = std::lrint(m);  // ties to even in the default rounding mode
        out |= (static_cast<uint32_t>(r) & 0xFFu) << shift;
    }
    return out;
}

// ---- draw colour and alpha -------------------------------------------------------------------------

uint32_t GR_Draw_SetColour(uint32_t colour) {
    g_draw.colour = Colour_SetAlphaByte(colour, g_draw.alpha);
    return g_draw.colour;
}

uint32_t GR_Draw_SetAlpha(float alpha) {
    g_draw.alpha = Colour_AlphaToByte(alpha);
    g_draw.colour = Colour_SetAlphaByte(g_draw.colour, g_draw.alpha);
    return g_draw.colour;
}

uint32_t GR_Draw_GetColour() {
    return g_draw.colour;
}

float GR_Draw_GetAlpha() {
    return static_cast<float>(g_draw.alpha) / 255.0f;
}

void GR_Draw_ResetState(uint32_t defaultColour) {
    g_draw.colour = defaultColour;
    g_draw.alpha = 255;
}

const uint32_t* GR_GetQuadColours(uint32_t colour, float alpha) {
    uint32_t a = AlphaByte(alpha);
    bool ids = CornerIds();
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        if (std::fabs(static_cast<double>(alpha) - static_cast<double>(g_quad.alpha)) >
            static_cast<double>(0.0001f)) {
            g_quad.alpha = alpha;
            uint32_t w = (a << 24) | 0xFFFFFFu;
            for (uint32_t& c : g_quad.plain) c = w;
            MarkCorners(w, g_quad.marked);
        }
        return ids ? g_quad.marked : g_quad.plain;
    }
    uint32_t c = (colour & 0xFFFFFFu) | (a << 24);
    if (ids)
        MarkCorners(c, g_quad.result);
    else
        for (uint32_t& r : g_quad.result) r = c;
    return g_quad.result;
}

void Prim_Install() {
    GR_Draw_InitCirclePrecision();
}

// ---- circle precision ------------------------------------------------------------------------------

void GR_Draw_InitCirclePrecision() {
    GR_Draw_SetCirclePrecision(24);
}

void GR_Draw_SetCirclePrecision(int32_t n) {
    int32_t N = std::max(n, 4);
    N = N > kMaxPrecision ? kMaxPrecision : N & ~3;
    g_draw.precision = N;
    BuildTables(N);
}

int32_t GR_Draw_GetCirclePrecision() {
    return g_draw.precision;
}

// ---- shapes ----------------------------------------------------------------------------------------

void GR_Draw_Point(float x, float y) {
    *ColourVerts(kPrimPointList, 1) = C(x + kOffset, y + kOffset, g_draw.colour);
}

void GR_Draw_PointColour(float x, float y, uint32_t colour) {
    *ColourVerts(kPrimPointList, 1) = C(x + kOffset, y + kOffset, WithDrawAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    VertexColour* v = ColourVerts(kPrimLineList, 2);
    v[0] = C(x1 + kOffset, y1 + kOffset, g_draw.colour);
    v[1] = C(x2 + kOffset, y2 + kOffset, g_draw.colour);
}

void GR_Draw_LineStrip(const float* xy, int32_t count) {
    if (count <= 0) return;
    VertexColour* v = ColourVerts(kPrimLineStrip, count);
    for (int32_t k = 0; k < count; ++k) v[k] = C(xy[2 * k], xy[2 * k + 1], g_draw.colour);
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
    VertexColour* v = ColourVerts(kPrimLineList, 2);
    v[0] = C(x1 + kOffset, y1 + kOffset, WithDrawAlpha(colour1));
    v[1] = C(x2 + kOffset, y2 + kOffset, WithDrawAlpha(colour2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    ThickLine(x1, y1, x2, y2, width, g_draw.colour, g_draw.colour);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                             uint32_t colour2) {
    ThickLine(x1, y1, x2, y2, width, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    GR_Draw_RectangleColour(x1, y1, x2, y2, g_draw.colour, g_draw.colour, g_draw.colour, g_draw.colour,
                            outline);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline) {
    const uint32_t c[4] = {WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), WithDrawAlpha(c4)};
    RectangleWords(x1, y1, x2, y2, c, outline);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    TriangleWords(x1, y1, x2, y2, x3, y3, g_draw.colour, g_draw.colour, g_draw.colour, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline) {
    TriangleWords(x1, y1, x2, y2, x3, y3, WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), outline);
}

void GR_Draw_EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                         bool outline) {
    x1 += kOffset, y1 += kOffset, x2 += kOffset, y2 += kOffset;
    float rx = std::fabs(x1 - x2) * 0.5f, ry = std::fabs(y1 - y2) * 0.5f;
    float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    const int32_t n = g_draw.precision;
    const float* cs = g_draw.cosTable;
    const float* sn = g_draw.sinTable;
    if (outline) {
        VertexColour* v = ColourVerts(kPrimLineStrip, n + 1);
        for (int32_t i = 0; i <= n; ++i) v[i] = C(cx + rx * cs[i], cy + ry * sn[i], edge);
        return;
    }
    VertexColour* v = ColourVerts(kPrimTriangleList, 3 * n);
    for (int32_t i = 0; i < n; ++i) {
        v[3 * i] = C(cx, cy, centre);
        v[3 * i + 1] = C(cx + rx * cs[i], cy + ry * sn[i], edge);
        v[3 * i + 2] = C(cx + rx * cs[i + 1], cy + ry * sn[i + 1], edge);
    }
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    GR_Draw_EllipseCore(x1, y1, x2, y2, g_draw.colour, g_draw.colour, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                           bool outline) {
    GR_Draw_EllipseCore(x1, y1, x2, y2, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Circle(float x, float y, float radius, bool outline) {
    GR_Draw_Ellipse(x - radius, y - radius, x + radius, y + radius, outline);
}

void GR_Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline) {
    GR_Draw_EllipseColour(x - radius, y - radius, x + radius, y + radius, centre, edge, outline);
}

void GR_Draw_RoundRectCore(float left, float top, float right, float bottom, float cornerWidth,
                           float cornerHeight, uint32_t centre, uint32_t edge, bool outline) {
    float X1 = left + kOffset, Y1 = top + kOffset, X2 = right + kOffset, Y2 = bottom + kOffset;
    float W = std::fabs(X2 - X1), H = std::fabs(Y2 - Y1);
    float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
    float ew = std::min(W, cornerWidth), eh = std::min(H, cornerHeight);
    float hw = W * 0.5f - ew * 0.5f, hh = H * 0.5f - eh * 0.5f;
    const int32_t n = g_draw.precision, q = n / 4;
    // N + 4 corner points and the closing one; each corner keeps both of its end angles.
    float px[kMaxPrecision + 5], py[kMaxPrecision + 5];
    int32_t k = 0;
    const float sx[4] = {hw, -hw, -hw, hw}, sy[4] = {hh, hh, -hh, -hh};
    for (int32_t corner = 0; corner < 4; ++corner) {
        int32_t last = corner == 3 ? n : (corner + 1) * q;
        for (int32_t i = corner * q; i <= last; ++i) {
            px[k] = cx + sx[corner] + ew * 0.5f * g_draw.cosTable[i];
            py[k] = cy + sy[corner] + eh * 0.5f * g_draw.sinTable[i];
            ++k;
        }
    }
    px[k] = px[0];
    py[k] = py[0];
    ++k;
    if (outline) {
        VertexTextured* v = TexturedVerts(kPrimLineStrip, k);
        for (int32_t i = 0; i < k; ++i) v[i] = T(px[i], py[i], edge);
        return;
    }
    const int32_t triangles = k - 1;
    VertexTextured* v = TexturedVerts(kPrimTriangleList, 3 * triangles);
    for (int32_t i = 0; i < triangles; ++i) {
        v[3 * i] = T(cx, cy, centre);
        v[3 * i + 1] = T(px[i], py[i], edge);
        v[3 * i + 2] = T(px[i + 1], py[i + 1], edge);
    }
}

namespace {
void RoundRectOrdered(float x1, float y1, float x2, float y2, float cw, float ch, uint32_t centre,
                      uint32_t edge, bool outline) {
    float left = std::min(x1, x2), top = std::min(y1, y2);
    float right = Nudge(std::max(x1, x2)), bottom = Nudge(std::max(y1, y2));
    GR_Draw_RoundRectCore(left, top, right, bottom, cw, ch, centre, edge, outline);
}
}  // namespace

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                       bool outline) {
    RoundRectOrdered(x1, y1, x2, y2, cornerWidth, cornerHeight, g_draw.colour, g_draw.colour, outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                             uint32_t centre, uint32_t edge, bool outline) {
    RoundRectOrdered(x1, y1, x2, y2, cornerWidth, cornerHeight, WithDrawAlpha(centre), WithDrawAlpha(edge),
                     outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float headSize) {
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0f)) return;
    float s = std::min(len, headSize);
    float hx = dx * s / len, hy = dy * s / len;
    VertexColour* line = ColourVerts(kPrimLineList, 2);
    line[0] = C(x1 + kOffset, y1 + kOffset, g_draw.colour);
    line[1] = C(x2 + kOffset, y2 + kOffset, g_draw.colour);
    VertexTextured* v = TexturedVerts(kPrimTriangleList, 3);
    v[0] = T(x2 - hx - hy / 3.0f + kOffset, y2 - hy + hx / 3.0f + kOffset, g_draw.colour);
    v[1] = T(x2 + kOffset, y2 + kOffset, g_draw.colour);
    v[2] = T(x2 - hx + hy / 3.0f + kOffset, y2 - hy - hx / 3.0f + kOffset, g_draw.colour);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const uint32_t light = 0xFFFFFF, dark = 0x808080;
    GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, up ? light : dark, up ? light : dark, up ? light : dark,
                           false);
    GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, up ? dark : light, up ? dark : light, up ? dark : light,
                           false);
    GR_Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                       bool showBack, bool showBorder) {
    const uint32_t black = WithDrawAlpha(0);
    if (showBack) {
        RectangleOneColour(x1, y1, x2, y2, WithDrawAlpha(back), false);
        if (showBorder) RectangleOneColour(x1, y1, x2, y2, black, true);
    }
    float a = std::min(100.0f, std::max(0.0f, amount));
    if (!(a > 0.0f)) return;  // NaN draws no bar either
    float f = a / 100.0f;
    switch (direction) {
        case 1:
            x1 = x2 - (x2 - x1) * f;
            break;
        case 2:
            y2 = y1 + (y2 - y1) * f;
            break;
        case 3:
            y1 = y2 - (y2 - y1) * f;
            break;
        default:
            x2 = x1 + (x2 - x1) * f;
            break;
    }
    uint32_t colour = a <= 50.0f ? Colour_Merge(minColour, midColour, a / 50.0f)
                                 : Colour_Merge(midColour, maxColour, (a - 50.0f) / 50.0f);
    RectangleOneColour(x1, y1, x2, y2, WithDrawAlpha(colour), false);
    if (showBorder) RectangleOneColour(x1, y1, x2, y2, black, true);
}

// ---- the user primitive ------------------------------------------------------------------------------

bool GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture) {
    g_prim.kind = kind;
    g_prim.count = 0;
    g_prim.entry = nullptr;
    g_prim.texture = -1;
    if (texture == -1) return true;
    if (texture >= INT32_MIN && texture <= INT32_MAX &&
        GR_Texture_EnsureLoaded(static_cast<int32_t>(texture), false, false, false, true)) {
        g_prim.texture = static_cast<int32_t>(texture);
        return true;
    }
    // Texture handles are page entries; a number is only taken as one when the table knows it,
    // so a made-up number is never read as memory.
    if (texture > 16384) {
        auto* entry = reinterpret_cast<TPageEntry*>(static_cast<uintptr_t>(texture));
        if (GR_TPE_IsKnown(entry)) {
            TexturePage* page = GR_Texture_GetForDraw(entry->page, false, false, false, true);
            if (page != nullptr) {
                g_prim.entry = entry;
                g_prim.texture = entry->page;
                g_prim.pageWidth = page->textureWidth > 0 ? page->textureWidth : 1.0f;
                g_prim.pageHeight = page->textureHeight > 0 ? page->textureHeight : 1.0f;
                return true;
            }
        }
    }
    Error_Raise("Illegal texture supplied.");
    return false;
}

namespace {
void AddVertex(float x, float y, uint32_t colour, float u, float v) {
    // The store is fixed: vertices past its end are dropped, the shape keeps what it holds.
    if (g_prim.count >= kPrimitiveMaxVertices) return;
    g_prim.vertices[g_prim.count++] = VertexTextured_At(x, y, GR_GetDepth(), colour, u, v);
}
uint32_t VertexWord(uint32_t colour, float alpha) {
    return Colour_SetAlphaByte(colour, Colour_AlphaToByte(alpha));
}
void MapUV(float* u, float* v) {
    if (g_prim.entry == nullptr) return;
    *u = (*u * g_prim.entry->cropWidth + g_prim.entry->x) / g_prim.pageWidth;
    *v = (*v * g_prim.entry->cropHeight + g_prim.entry->y) / g_prim.pageHeight;
}
}  // namespace

void GR_Draw_Vertex(float x, float y) {
    AddVertex(x, y, g_draw.colour, 0.0f, 0.0f);
}

void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha) {
    AddVertex(x, y, VertexWord(colour, alpha), 0.0f, 0.0f);
}

void GR_Draw_VertexTexture(float x, float y, float u, float v) {
    MapUV(&u, &v);
    AddVertex(x, y, g_draw.colour, u, v);
}

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
    MapUV(&u, &v);
    AddVertex(x, y, VertexWord(colour, alpha), u, v);
}

void GR_Draw_MapPrimitiveUV(int32_t vertex, float u, float v) {
    if (vertex < 0 || vertex >= g_prim.count) return;
    MapUV(&u, &v);
    g_prim.vertices[vertex].u = u;
    g_prim.vertices[vertex].v = v;
}

int32_t GR_Draw_PrimitiveVertexCount() {
    return g_prim.count;
}

void GR_Draw_PrimitiveEnd() {
    const int32_t n = g_prim.count;
    int32_t whole = 0;
    switch (g_prim.kind) {
        case kPrimPointList:
            whole = n;
            break;
        case kPrimLineList:
            whole = n / 2;
            break;
        case kPrimLineStrip:
            whole = n - 1;
            break;
        case kPrimTriangleList:
            whole = n / 3;
            break;
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            whole = n - 2;
            break;
        default:
            return;
    }
    if (whole < 1) return;
    GPUTexture* texture = nullptr;
    if (g_prim.texture != -1) {
        TexturePage* page = GR_Texture_GetForDraw(g_prim.texture, false, false, false, true);
        texture = page ? page->texture : nullptr;
    }
    if (texture == nullptr) texture = GR_GetWhiteTexture();
    void* out = VertexBuilder_AllocVerts(g_prim.kind, texture, kVertexFormatTextured, n);
    std::memcpy(out, g_prim.vertices, static_cast<size_t>(n) * sizeof(VertexTextured));
}

// ---- clears ------------------------------------------------------------------------------------------

void GR_Draw_Clear(uint32_t colour) {
    VertexBuilder_Flush();
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha) {
    VertexBuilder_Flush();
    // The alpha joins whatever top byte the colour already carries.
    GR_D3D_Clear(colour | (Colour_AlphaToByte(alpha) << 24), 1.0f, 0, 7);
}

void GR_Draw_ClearDepth(float depth) {
    VertexBuilder_Flush();
    GR_D3D_Clear(0, depth, 0, 2);
}

void GR_Draw_ClearStencil(int32_t stencil) {
    VertexBuilder_Flush();
    GR_D3D_Clear(0, 0.0f, static_cast<uint32_t>(stencil), 4);
}

void GR_Draw_ClearExt(bool hasColour, uint32_t colour, bool hasDepth, float depth, bool hasStencil,
                      int32_t stencil) {
    uint32_t flags = (hasColour ? 1u : 0u) | (hasDepth ? 2u : 0u) | (hasStencil ? 4u : 0u);
    VertexBuilder_Flush();
    GR_D3D_Clear(colour, depth, static_cast<uint32_t>(stencil), flags);
}

void Prim_SetDrawEventSwitch(void (*set)(bool on)) {
    g_setDrawEvent = set;
}

void Prim_SetDrawEvent(bool on) {
    if (g_setDrawEvent) g_setDrawEvent(on);
}
