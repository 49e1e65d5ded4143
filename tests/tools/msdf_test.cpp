// The MSDF atlases zvpack makes, measured against FreeType's own renderers: the field's median
// against the single-channel distance field away from corners, and glyphs drawn from the atlas at four
// times its size against FreeType's coverage bitmap; then the description read back key by key.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tools/zvpack/lib/msdf.h"

namespace test_tools_msdf {

namespace {

const FontFaceRef kSans{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0};
constexpr double kEm = 32, kRange = 4;

struct FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeType(const FontFaceRef& ref, int pixelsPerEm) {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, ref.file.c_str(), ref.index, &face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelsPerEm)), 0);
    }
    ~FreeType() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
    // The glyph of c rendered unhinted in the mode; false when FreeType refuses.
    bool Render(uint32_t c, FT_Render_Mode mode) {
        return FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
               FT_Render_Glyph(face->glyph, mode) == 0;
    }
};

// The sharp turns of a glyph's unhinted outline at pixelsPerEm, in pixels, y up.
std::vector<std::pair<double, double>> Corners(FT_Face face, uint32_t c) {
    std::vector<std::pair<double, double>> corners;
    EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    // Each segment leaves its start towards its first control point and enters its end from its last.
    struct Seg {
        double x0, y0, dx0, dy0, dx1, dy1, x1, y1;
    };
    struct State {
        std::vector<std::vector<Seg>> contours;
        double x = 0, y = 0;
    } st;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* s = static_cast<State*>(u);
        s->contours.emplace_back();
        s->x = to->x / 64.0;
        s->y = to->y / 64.0;
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        auto* s = static_cast<State*>(u);
        const double x = to->x / 64.0, y = to->y / 64.0;
        s->contours.back().push_back({s->x, s->y, x - s->x, y - s->y, x - s->x, y - s->y, x, y});
        s->x = x;
        s->y = y;
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c1, const FT_Vector* to, void* u) {
        auto* s = static_cast<State*>(u);
        const double cx = c1->x / 64.0, cy = c1->y / 64.0, x = to->x / 64.0, y = to->y / 64.0;
        s->contours.back().push_back({s->x, s->y, cx - s->x, cy - s->y, x - cx, y - cy, x, y});
        s->x = x;
        s->y = y;
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        auto* s = static_cast<State*>(u);
        const double x = to->x / 64.0, y = to->y / 64.0;
        s->contours.back().push_back(
            {s->x, s->y, c1->x / 64.0 - s->x, c1->y / 64.0 - s->y, x - c2->x / 64.0, y - c2->y / 64.0, x, y});
        s->x = x;
        s->y = y;
        return 0;
    };
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &st);
    for (const auto& contour : st.contours)
        for (size_t i = 0; i < contour.size(); ++i) {
            const Seg& a = contour[(i + contour.size() - 1) % contour.size()];
            const Seg& b = contour[i];
            const double la = std::hypot(a.dx1, a.dy1), lb = std::hypot(b.dx0, b.dy0);
            if (la == 0 || lb == 0) continue;
            const double cosine = (a.dx1 * b.dx0 + a.dy1 * b.dy0) / (la * lb);
            if (cosine < std::cos(10 * M_PI / 180)) corners.push_back({b.x0, b.y0});
        }
    return corners;
}

const MsdfGlyph* GlyphOf(const MsdfAtlas& atlas, uint32_t c) {
    for (const MsdfGlyph& g : atlas.glyphs)
        if (g.unicode == c) return &g;
    return nullptr;
}

// The field's median at atlas texel (x, y), in pixels (positive inside).
double MedianAt(const MsdfAtlas& a, int32_t x, int32_t y) {
    const uint8_t* p = &a.rgba[(static_cast<size_t>(y) * a.width + x) * 4];
    const double r = p[0], g = p[1], b = p[2];
    const double m = std::max(std::min(r, g), std::min(std::max(r, g), b));
    return (m / 255 - 0.5) * a.range;
}

// The median of the bilinearly filtered field at a point given in texels of the atlas.
double FilteredMedian(const MsdfAtlas& a, double u, double v) {
    const auto x0 = static_cast<int32_t>(std::floor(u)), y0 = static_cast<int32_t>(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    double ch[3];
    for (int c = 0; c < 3; ++c) {
        const auto at = [&](int32_t x, int32_t y) {
            x = std::clamp(x, 0, a.width - 1);
            y = std::clamp(y, 0, a.height - 1);
            return a.rgba[(static_cast<size_t>(y) * a.width + x) * 4 + c] / 255.0;
        };
        ch[c] = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }
    return std::max(std::min(ch[0], ch[1]), std::min(std::max(ch[0], ch[1]), ch[2]));
}

std::vector<uint32_t> Printable() {
    std::vector<uint32_t> chars;
    for (uint32_t c = 33; c < 127; ++c) chars.push_back(c);
    return chars;
}

TEST(MsdfAtlas, MedianStaysWithinHalfAPixelOfFreeTypesDistanceFieldAwayFromCorners) {
    const std::vector<uint32_t> chars = {'O', 'S', 'a', 'e', 'g', '8', 'H', 'k', '@', '&'};
    MsdfAtlas atlas;
    std::string error;
    ASSERT_TRUE(Zvpack_MakeMsdfAtlas(kSans, chars, kEm, kRange, &atlas, &error)) << error;
    FreeType ft(kSans, static_cast<int>(kEm));
    FT_Int spread = 8;
    ASSERT_EQ(FT_Property_Set(ft.library, "sdf", "spread", &spread), 0);
    for (uint32_t c : chars) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c)));
        const MsdfGlyph* g = GlyphOf(atlas, c);
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->hasBounds);
        const std::vector<std::pair<double, double>> corners = Corners(ft.face, c);
        ASSERT_TRUE(ft.Render(c, FT_RENDER_MODE_SDF));
        const FT_Bitmap& bm = ft.face->glyph->bitmap;
        const int left = ft.face->glyph->bitmap_left, top = ft.face->glyph->bitmap_top;
        const auto boxLeft = static_cast<int32_t>(std::lround(g->planeLeft * kEm));
        const auto boxTop = static_cast<int32_t>(std::lround(g->planeTop * kEm));
        int compared = 0, worst = 0;
        double worstError = 0;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                const double x = left + 0.5 + col, y = top - 0.5 - row;  // pixel centre, y up
                const double theirs = (bm.buffer[row * bm.pitch + col] - 128.0) / 128.0 * spread;
                // Only where our field is not clamped by its range, and off every corner's reach.
                if (std::fabs(theirs) > kRange / 2 - 0.5) continue;
                if (std::any_of(corners.begin(), corners.end(), [&](const auto& k) {
                        return std::hypot(k.first - x, k.second - y) < kRange;
                    }))
                    continue;
                const auto tx = static_cast<int32_t>(std::lround(x - 0.5)) - boxLeft;
                const auto ty = boxTop - static_cast<int32_t>(std::lround(y + 0.5));
                if (tx < 0 || ty < 0 || tx >= g->atlasWidth || ty >= g->atlasHeight) continue;
                const double ours = MedianAt(atlas, g->atlasX + tx, g->atlasY + ty);
                ++compared;
                if (std::fabs(ours - theirs) > worstError) worstError = std::fabs(ours - theirs);
                if (std::fabs(ours - theirs) > 0.5) ++worst;
            }
        EXPECT_GT(compared, 40);
        EXPECT_EQ(worst, 0) << "largest difference " << worstError << " px over " << compared << " texels";
    }
}

TEST(MsdfAtlas, GlyphsDrawnFromTheAtlasAtFourTimesMatchFreeTypesBitmaps) {
    MsdfAtlas atlas;
    std::string error;
    ASSERT_TRUE(Zvpack_MakeMsdfAtlas(kSans, Printable(), kEm, kRange, &atlas, &error)) << error;
    FreeType ft(kSans, static_cast<int>(4 * kEm));
    long matching = 0, total = 0;
    for (uint32_t c : Printable()) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c)));
        const MsdfGlyph* g = GlyphOf(atlas, c);
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(ft.Render(c, FT_RENDER_MODE_NORMAL));
        const FT_Bitmap& bm = ft.face->glyph->bitmap;
        const int left = ft.face->glyph->bitmap_left, top = ft.face->glyph->bitmap_top;
        long glyphMatching = 0, glyphTotal = 0;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                // The pixel's centre in pixels of the atlas's size, y up; then in atlas texels.
                const double x = (left + 0.5 + col) / 4, y = (top - 0.5 - row) / 4;
                const double u = g->atlasX + (x - g->planeLeft * kEm) - 0.5;
                const double v = g->atlasY + (g->planeTop * kEm - y) - 0.5;
                const bool ours = FilteredMedian(atlas, u, v) > 0.5;
                const bool theirs = bm.buffer[row * bm.pitch + col] >= 128;
                glyphMatching += ours == theirs;
                ++glyphTotal;
            }
        EXPECT_GE(glyphMatching, glyphTotal * 95 / 100);
        matching += glyphMatching;
        total += glyphTotal;
    }
    EXPECT_GE(static_cast<double>(matching) / static_cast<double>(total), 0.98);
}

// ---- the description ---------------------------------------------------------------------------------

json_object* Get(json_object* o, const char* key) {
    json_object* v = nullptr;
    EXPECT_TRUE(json_object_object_get_ex(o, key, &v)) << key;
    return v;
}

double Num(json_object* o, const char* key) {
    json_object* v = Get(o, key);
    EXPECT_TRUE(v && (json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int)))
        << key;
    const double d = v ? json_object_get_double(v) : NAN;
    EXPECT_TRUE(std::isfinite(d)) << key;
    return d;
}

TEST(MsdfDescription, ReadsBackAsTheAtlasWithEveryKeyTheLoaderReads) {
    MsdfAtlas atlas;
    std::string error;
    ASSERT_TRUE(Zvpack_MakeMsdfAtlas(kSans, {'A', 'V', 'T', 'o', '.'}, 40, 5, &atlas, &error)) << error;
    json_object* root = json_tokener_parse(Zvpack_MsdfDescription(atlas).c_str());
    ASSERT_NE(root, nullptr);
    json_object* a = Get(root, "atlas");
    EXPECT_EQ(Num(a, "size"), 40);
    EXPECT_EQ(Num(a, "distanceRange"), 5);
    EXPECT_EQ(Num(a, "width"), atlas.width);
    EXPECT_EQ(Num(a, "height"), atlas.height);
    EXPECT_STREQ(json_object_get_string(Get(a, "yOrigin")), "bottom");
    EXPECT_NEAR(Num(Get(root, "metrics"), "lineHeight"), 1.164, 0.01);  // DejaVu's line gap over its em

    json_object* glyphs = Get(root, "glyphs");
    ASSERT_TRUE(json_object_is_type(glyphs, json_type_array));
    ASSERT_EQ(json_object_array_length(glyphs), atlas.glyphs.size());
    bool space = false;
    for (size_t i = 0; i < atlas.glyphs.size(); ++i) {
        const MsdfGlyph& g = atlas.glyphs[i];
        json_object* o = json_object_array_get_idx(glyphs, i);
        SCOPED_TRACE(g.unicode);
        EXPECT_EQ(Num(o, "unicode"), g.unicode);
        EXPECT_DOUBLE_EQ(Num(o, "advance"), g.advance);
        EXPECT_GT(g.advance, 0);
        json_object *plane = nullptr, *bounds = nullptr;
        EXPECT_EQ(json_object_object_get_ex(o, "planeBounds", &plane), g.hasBounds);
        EXPECT_EQ(json_object_object_get_ex(o, "atlasBounds", &bounds), g.hasBounds);
        if (!g.hasBounds) {
            space = space || g.unicode == 32;
            continue;
        }
        const double l = Num(bounds, "left"), r = Num(bounds, "right"), b = Num(bounds, "bottom"),
                     t = Num(bounds, "top");
        // Inside the atlas, y up, and the texel rectangle the glyph was drawn into.
        EXPECT_TRUE(l >= 0 && r <= atlas.width && b >= 0 && t <= atlas.height && l < r && b < t);
        EXPECT_EQ(l, g.atlasX);
        EXPECT_EQ(t, atlas.height - g.atlasY);
        EXPECT_EQ(r - l, g.atlasWidth);
        EXPECT_EQ(t - b, g.atlasHeight);
        // The quad covers that rectangle texel for texel at the atlas's size, on whole pixels.
        const double pl = Num(plane, "left"), pr = Num(plane, "right"), pb = Num(plane, "bottom"),
                     pt = Num(plane, "top");
        EXPECT_NEAR((pr - pl) * 40, r - l, 1e-9);
        EXPECT_NEAR((pt - pb) * 40, t - b, 1e-9);
        EXPECT_NEAR(pl * 40, std::round(pl * 40), 1e-9);
        EXPECT_NEAR(pt * 40, std::round(pt * 40), 1e-9);
    }
    EXPECT_TRUE(space) << "the space is always there, without a rectangle";
    json_object* kerning = Get(root, "kerning");
    ASSERT_TRUE(json_object_is_type(kerning, json_type_array));
    ASSERT_EQ(json_object_array_length(kerning), atlas.kerning.size());
    for (size_t i = 0; i < atlas.kerning.size(); ++i) {
        json_object* k = json_object_array_get_idx(kerning, i);
        EXPECT_EQ(Num(k, "unicode1"), atlas.kerning[i].first);
        EXPECT_EQ(Num(k, "unicode2"), atlas.kerning[i].second);
        EXPECT_DOUBLE_EQ(Num(k, "advance"), atlas.kerning[i].advance);
        EXPECT_NE(GlyphOf(atlas, atlas.kerning[i].first), nullptr);
    }
    json_object_put(root);
}

TEST(MsdfAtlas, RefusesWhatItCannotMake) {
    MsdfAtlas atlas;
    std::string error;
    EXPECT_FALSE(Zvpack_MakeMsdfAtlas({"/nonexistent/face.ttf", 0}, {'A'}, 32, 4, &atlas, &error));
    EXPECT_NE(error.find("/nonexistent/face.ttf"), std::string::npos) << error;
    EXPECT_FALSE(Zvpack_MakeMsdfAtlas(kSans, {'A'}, 32, 0, &atlas, &error));
    EXPECT_FALSE(Zvpack_MakeMsdfAtlas(kSans, {'A'}, 1e6, 4, &atlas, &error));
}

}  // namespace

namespace {

// A circle of four cubic arcs (radius r about (cx, cy)), traced the way a PostScript outline runs.
std::vector<MsdfSegment> CubicCircle(double cx, double cy, double r) {
    constexpr double k = 0.5522847498;  // control distance of a quarter circle
    std::vector<MsdfSegment> arcs;
    for (int q = 0; q < 4; ++q) {
        const double a0 = q * M_PI / 2, a1 = a0 + M_PI / 2;
        MsdfSegment s;
        s.order = 3;
        s.x[0] = cx + r * std::cos(a0);
        s.y[0] = cy + r * std::sin(a0);
        s.x[3] = cx + r * std::cos(a1);
        s.y[3] = cy + r * std::sin(a1);
        s.x[1] = s.x[0] - k * r * std::sin(a0);
        s.y[1] = s.y[0] + k * r * std::cos(a0);
        s.x[2] = s.x[3] + k * r * std::sin(a1);
        s.y[2] = s.y[3] - k * r * std::cos(a1);
        arcs.push_back(s);
    }
    return arcs;
}

double Median3(const uint8_t* p) {
    const double r = p[0], g = p[1], b = p[2];
    return std::max(std::min(r, g), std::min(std::max(r, g), b));
}

}  // namespace

// Cubic edges (the installed faces have quadratics only): a ring of two cubic circles, the inner one
// running the other way, has a field that is the distance to the nearer circle.
TEST(MsdfField, CubicContoursGiveTheDistanceToTheCurve) {
    constexpr int32_t kSize = 48;
    constexpr double kFieldRange = 6;
    std::vector<MsdfSegment> inner = CubicCircle(24, 24, 8);
    std::reverse(inner.begin(), inner.end());
    for (MsdfSegment& s : inner) {
        std::swap(s.x[0], s.x[3]);
        std::swap(s.y[0], s.y[3]);
        std::swap(s.x[1], s.x[2]);
        std::swap(s.y[1], s.y[2]);
    }
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    Zvpack_MsdfField({CubicCircle(24, 24, 18), inner}, true, 0, 0, kSize, kSize, kFieldRange, rgba.data(),
                     kSize);
    int checked = 0;
    for (int32_t row = 0; row < kSize; ++row)
        for (int32_t col = 0; col < kSize; ++col) {
            const double x = col + 0.5, y = kSize - row - 0.5;
            const double d = std::hypot(x - 24, y - 24);
            const double expected = std::min(18 - d, d - 8);  // positive inside the ring
            if (std::fabs(expected) > kFieldRange / 2 - 0.2) continue;
            const double got = (Median3(&rgba[(row * kSize + col) * 4]) / 255 - 0.5) * kFieldRange;
            // The cubic arcs stray from the true circle by under 0.03 % of the radius.
            EXPECT_NEAR(got, expected, 0.05) << "at " << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 300);
}

}  // namespace test_tools_msdf
