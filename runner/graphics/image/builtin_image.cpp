#include "runner/graphics/image/builtin_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/graphics/font/builtin_font.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {

constexpr uint32_t kAlign = 128;

struct Recorded {
    const uint8_t* block = nullptr;
    uint32_t count = 0;
    const uint8_t* end = nullptr;  // past the last byte of any image
};
Recorded g_recorded;

uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutU32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    std::memcpy(out->data() + at, &v, 4);
}

// A raw image of w x h pixels (4 bytes each, red first) with its 16-byte header.
std::vector<uint8_t> RawImage(int32_t w, int32_t h, const uint32_t* pixels) {
    std::vector<uint8_t> out(16 + static_cast<size_t>(w) * h * 4);
    std::memcpy(out.data(), "RAW ", 4);
    PutU32(&out, 4, static_cast<uint32_t>(w));
    PutU32(&out, 8, static_cast<uint32_t>(h));
    PutU32(&out, 12, 0);
    std::memcpy(out.data() + 16, pixels, static_cast<size_t>(w) * h * 4);
    return out;
}

uint32_t White(float alpha) {
    return (static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255)) << 24) | 0xFFFFFFu;
}

// ---- The particle shapes ----

// A coverage in [0, 1] for a pixel at (dx, dy) from the centre of a 64 x 64 image (radius 32).
float Coverage(int32_t shape, float dx, float dy) {
    const float r = std::sqrt(dx * dx + dy * dy);
    const float soft = std::clamp(1.0f - r / 32.0f, 0.0f, 1.0f);
    // A small hash gives the rough shapes their grain without a generator.
    auto grain = [&](int salt) {
        uint32_t h = static_cast<uint32_t>((dx + 64) * 131 + (dy + 64) * 977 + salt * 7919);
        h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
        return static_cast<float>(h & 0xFF) / 255.0f;
    };
    switch (shape) {
        case 0:  // pixel
            return std::fabs(dx) < 1.5f && std::fabs(dy) < 1.5f ? 1.0f : 0.0f;
        case 1:  // disk
            return std::clamp(30.0f - r, 0.0f, 1.0f);
        case 2:  // square
            return std::fabs(dx) < 30 && std::fabs(dy) < 30 ? 1.0f : 0.0f;
        case 3:  // line
            return std::fabs(dy) < 2 && std::fabs(dx) < 30 ? 1.0f : 0.0f;
        case 4: {  // star: five points
            const double a = std::atan2(dy, dx);
            const double spike = std::pow(std::fabs(std::cos(2.5 * a)), 3.0);
            return r < 10 + 20 * spike ? 1.0f : 0.0f;
        }
        case 5:  // circle outline
            return std::fabs(r - 28) < 2 ? 1.0f : 0.0f;
        case 6:  // soft ring
            return std::clamp(1.0f - std::fabs(r - 24) / 6.0f, 0.0f, 1.0f);
        case 7:  // sphere
            return r < 30 ? std::sqrt(std::max(0.0f, 1 - (r / 30) * (r / 30))) : 0.0f;
        case 8:  // flare: bright centre, long fall-off
            return std::pow(soft, 2.0f);
        case 9: {  // spark: a thin cross
            const float along = std::min(std::fabs(dx), std::fabs(dy));
            return along < 2 ? soft : 0.0f;
        }
        case 10:  // explosion
            return soft * (0.6f + 0.4f * grain(1)) * (r < 30 ? 1.0f : 0.0f);
        case 11:  // cloud
            return std::pow(soft, 0.7f) * (0.8f + 0.2f * grain(2));
        case 12:  // smoke
            return std::pow(soft, 1.5f) * (0.7f + 0.3f * grain(3));
        case 13: {  // snow: six arms
            const double a = std::atan2(dy, dx);
            const double arm = std::fabs(std::sin(3 * a)) * r;
            return r < 28 && arm < 2 ? 1.0f : 0.0f;
        }
        default:
            return 0.0f;
    }
}

// The missing-image mark: a ring crossed by a bar, white on clear.
void MarkPixels(uint32_t* out) {
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const bool ring = std::fabs(r - 26) < 3;
            const bool bar = r < 26 && std::fabs(dx - dy) < 4.5f;
            out[y * 64 + x] = White(ring || bar ? 1.0f : 0.0f);
        }
}

// The runner's icon: a disk over a soft square, in the runner's two colours.
void IconPixels(uint32_t* out) {
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            uint32_t c = 0xFF402010u;  // dark blue ground
            if (r < 22)
                c = 0xFF30B0F0u;  // an amber disk
            else if (r < 24)
                c = 0xFFFFFFFFu;
            out[y * 64 + x] = c;
        }
}

// ---- The debug font ----

constexpr int32_t kGlyphCount = kDebugGlyphLast - kDebugGlyphFirst + 1;  // 105

// Cell widths, character 32 onwards; a row's cells lie one pixel apart from x 0.
constexpr uint8_t kWidths[kGlyphCount] = {
    7,  6,  8,  12, 11, 13, 12, 5,  7,  7,  9,  11, 6,  7,  6,  8,   // space ! " # $ % & ' ( ) * + , - . /
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 6,  6,  11, 11, 11, 10,  // 0-9 : ; < = > ?
    13, 11, 11, 11, 12, 10, 10, 12, 12, 6,  7,  11, 10, 13, 12, 12,  // @ A-O
    11, 12, 11, 11, 11, 12, 11, 13, 11, 11, 11, 7,  8,  7,  11, 9,   // P-Z [ \ ] ^ _
    10, 9,  10, 9,  10, 9,  7,  10, 10, 5,  5,  9,  5,  13, 10, 9,   // ` a-o
    10, 10, 7,  9,  7,  10, 9,  13, 9,  9,  9,  8,  5,  8,  11, 9,   // p-z { | } ~ and 127
    11, 11, 11, 11, 11, 11, 11, 11, 11,                              // 128-136
};

// Each row's top and height: rows with descenders are taller.
struct Row {
    uint8_t y, h;
};
constexpr Row kRows[] = {{0, 15}, {17, 13}, {32, 13}, {48, 15}, {65, 14}, {81, 17}, {104, 13}};

struct FontCells {
    DebugGlyph glyphs[kGlyphCount];
    DebugGlyph replacement;
    FontCells() {
        for (int32_t i = 0; i < kGlyphCount; ++i) {
            const Row& row = kRows[i / 16];
            int32_t x = 0;
            for (int32_t k = i - i % 16; k < i; ++k) x += kWidths[k] + 1;
            DebugGlyph cell{static_cast<uint8_t>(x), row.y, kWidths[i], row.h};
            if (kDebugGlyphFirst + i == kDebugGlyphLast) {  // the last cell stands a pixel higher and taller
                cell.y = static_cast<uint8_t>(cell.y - 1);
                cell.h = static_cast<uint8_t>(cell.h + 1);
            }
            glyphs[i] = cell;
        }
        // Characters past the table borrow the last row's free space for a box of their own.
        int32_t x = 0;
        for (int32_t i = 96; i < kGlyphCount; ++i) x += kWidths[i] + 1;
        replacement = DebugGlyph{static_cast<uint8_t>(x), kRows[6].y, 11, kRows[6].h};
    }
};

const FontCells& Cells() {
    static const FontCells cells;
    return cells;
}

struct FontCanvas {
    std::vector<uint32_t> pixels =
        std::vector<uint32_t>(static_cast<size_t>(kDebugFontWidth) * kDebugFontHeight, 0);
    void Put(int32_t x, int32_t y, uint8_t alpha) {
        if (x < 0 || y < 0 || x >= kDebugFontWidth || y >= kDebugFontHeight) return;
        uint32_t& p = pixels[static_cast<size_t>(y) * kDebugFontWidth + x];
        p = (std::max<uint32_t>(p >> 24, alpha) << 24) | 0xFFFFFFu;
    }
    // A hollow box: what characters the face has no shape for look like.
    void Box(const DebugGlyph& cell) {
        for (int32_t x = cell.x + 1; x < cell.x + cell.w - 1; ++x) {
            Put(x, cell.y + 2, 255);
            Put(x, cell.y + cell.h - 2, 255);
        }
        for (int32_t y = cell.y + 2; y <= cell.y + cell.h - 2; ++y) {
            Put(cell.x + 1, y, 255);
            Put(cell.x + cell.w - 2, y, 255);
        }
    }
};

const BuiltinFontGlyph* FaceGlyph(int32_t c) {
    const BuiltinFontDesc& f = g_BuiltinFont;
    const BuiltinFontGlyph* end = f.glyphs + f.glyphCount;
    const BuiltinFontGlyph* g =
        std::lower_bound(f.glyphs, end, c, [](const BuiltinFontGlyph& a, int32_t ch) { return a.ch < ch; });
    return (g != end && g->ch == c) ? g : nullptr;
}

// The face's shape centred in its cell, standing on a baseline 11 pixels below the cell's top: capitals
// and digits fill a 13-pixel row, descenders show in the taller rows.
constexpr int32_t kBaseline = 11;

void DrawShape(FontCanvas* canvas, const DebugGlyph& cell, const BuiltinFontGlyph& g) {
    const BuiltinFontDesc& f = g_BuiltinFont;
    const int32_t left = cell.x + (cell.w - g.w) / 2;
    const int32_t top = cell.y + kBaseline - f.ascender;
    for (int32_t y = 0; y < g.h; ++y) {
        const int32_t ty = top + y;
        if (ty < cell.y || ty >= cell.y + cell.h) continue;
        for (int32_t x = 0; x < g.w; ++x) {
            const int32_t tx = left + x;
            if (tx < cell.x || tx >= cell.x + cell.w) continue;
            const uint8_t a = f.coverage[static_cast<size_t>(g.y + y) * f.width + g.x + x];
            if (a) canvas->Put(tx, ty, a);
        }
    }
}

// The font: the built-in default face's shapes in the cells of the table, so a whole display of debug
// text is one texture and one batch, and its widths never depend on what is installed.
std::vector<uint32_t> FontPixels() {
    FontCanvas canvas;
    const FontCells& cells = Cells();
    for (int32_t i = 0; i < kGlyphCount; ++i) {
        const int32_t c = kDebugGlyphFirst + i;
        if (c == ' ') continue;
        const BuiltinFontGlyph* g = c < 127 ? FaceGlyph(c) : nullptr;
        if (g)
            DrawShape(&canvas, cells.glyphs[i], *g);
        else
            canvas.Box(cells.glyphs[i]);
    }
    canvas.Box(cells.replacement);
    return canvas.pixels;
}

std::vector<uint8_t> MakeBlock() {
    std::vector<std::vector<uint8_t>> images;
    std::vector<uint32_t> px(64 * 64);
    MarkPixels(px.data());
    images.push_back(RawImage(64, 64, px.data()));
    for (int32_t s = 0; s < 14; ++s) {
        BuiltinImage_ShapePixels(s, px.data());
        images.push_back(RawImage(64, 64, px.data()));
    }
    const std::vector<uint32_t> font = FontPixels();
    images.push_back(RawImage(kDebugFontWidth, kDebugFontHeight, font.data()));
    IconPixels(px.data());
    std::vector<uint8_t> png;
    Image_EncodePNG(px.data(), 64, 64, &png);
    images.push_back(std::move(png));

    const size_t header = 4 + 8 * images.size();
    size_t at = (header + kAlign - 1) / kAlign * kAlign;
    std::vector<size_t> offsets;
    for (const auto& image : images) {
        offsets.push_back(at);
        at = (at + image.size() + kAlign - 1) / kAlign * kAlign;
    }
    std::vector<uint8_t> block(at, 0);
    PutU32(&block, 0, static_cast<uint32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        PutU32(&block, 4 + 8 * i, static_cast<uint32_t>(images[i].size()));
        PutU32(&block, 8 + 8 * i, static_cast<uint32_t>(offsets[i]));
        std::memcpy(block.data() + offsets[i], images[i].data(), images[i].size());
    }
    return block;
}

}  // namespace

void BuiltinImage_ShapePixels(int32_t shape, uint32_t* out) {
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            out[y * 64 + x] =
                White(Coverage(shape, static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f));
}

const DebugGlyph& BuiltinImage_DebugFontCell(int32_t character) {
    const FontCells& cells = Cells();
    if (character < kDebugGlyphFirst || character > kDebugGlyphLast) return cells.replacement;
    return cells.glyphs[character - kDebugGlyphFirst];
}

const uint8_t* BuiltinImage_Block() {
    static const std::vector<uint8_t> block = MakeBlock();
    return block.data();
}

void BuiltinImage_Init(const uint8_t* block) {
    g_recorded = Recorded{};
    if (!block) return;
    g_recorded.block = block;
    g_recorded.count = ReadU32(block);
    // The images' extent, from each image's offset and size: the header and the alignment gaps lie
    // inside it too, so no pointer into the block escapes the test.
    const uint8_t* end = block;
    for (uint32_t i = 0; i < g_recorded.count; ++i)
        end = std::max(end, block + ReadU32(block + 8 + 8 * i) + ReadU32(block + 4 + 8 * i));
    g_recorded.end = end;
}

const uint8_t* BuiltinImage_Bytes(int32_t index, uint32_t* size) {
    if (!g_recorded.block || index < 0 || static_cast<uint32_t>(index) >= g_recorded.count) return nullptr;
    const uint8_t* entry = g_recorded.block + 4 + 8 * static_cast<size_t>(index);
    if (size) *size = ReadU32(entry);
    return g_recorded.block + ReadU32(entry + 4);
}

GPUTexture* BuiltinImage_Load(int32_t index) {
    uint32_t size = 0;
    const uint8_t* bytes = BuiltinImage_Bytes(index, &size);
    TextureInfo info;
    return GR_D3D_CreateTextureFromImage(bytes, bytes ? size : 0, &info, false, true);
}

bool BuiltinImage_Owns(const void* pointer) {
    const auto* p = static_cast<const uint8_t*>(pointer);
    return g_recorded.block && p >= g_recorded.block && p < g_recorded.end;
}
