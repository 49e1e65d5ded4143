// Frames drawn from shape descriptions: where edges, gradients and outlines land, lighting clipped to
// its shape, straight alpha, every fault named by its place, and the same bytes every time.
#include <gtest/gtest.h>

#include <cairo.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/lib/draw/draw.h"

namespace test_tools_draw {

namespace {

struct Json {
    explicit Json(const char* text) : o(json_tokener_parse(text)) {}
    ~Json() { json_object_put(o); }
    json_object* o;
};

struct Frame {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int32_t x, int32_t y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    uint8_t Alpha(int32_t x, int32_t y) const { return At(x, y)[3]; }
};

Frame Draw(const char* text, int32_t w, int32_t h) {
    Json json(text);
    Frame f{w, h, {}};
    std::string error;
    EXPECT_NE(json.o, nullptr) << text;
    EXPECT_TRUE(Zvpack_DrawFrame(json.o, w, h, &f.rgba, &error)) << error;
    return f;
}

void ExpectColour(const uint8_t* p, int r, int g, int b, int a, int tolerance, const char* what) {
    EXPECT_NEAR(p[0], r, tolerance) << what;
    EXPECT_NEAR(p[1], g, tolerance) << what;
    EXPECT_NEAR(p[2], b, tolerance) << what;
    EXPECT_NEAR(p[3], a, tolerance) << what;
}

TEST(DrawShapes, CircleEdgeLiesWithinOnePixelOfItsRadius) {
    const Frame f = Draw(
        R"({"shapes": [{"type": "circle", "centre": [32, 30], "radius": 20, "fill": "#FFFFFF"}]})", 64, 64);
    double covered = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const double d = std::hypot(x + 0.5 - 32, y + 0.5 - 30);
            if (d < 19) {
                EXPECT_EQ(f.Alpha(x, y), 255) << x << "," << y;
            } else if (d > 21) {
                EXPECT_EQ(f.Alpha(x, y), 0) << x << "," << y;
            }
            covered += f.Alpha(x, y) / 255.0;
        }
    EXPECT_NEAR(covered, M_PI * 20 * 20, M_PI * 20 * 20 * 0.01);
}

TEST(DrawShapes, LinearAndRadialGradientsReachTheirEndColours) {
    const Frame linear = Draw(R"({"shapes": [{"type": "rectangle", "fill": {"gradient": "linear",
        "from": [0, 0], "to": [64, 0], "stops": [[0, "#FF0000"], [1, "#0000FF"]]}}]})",
                              64, 4);
    ExpectColour(linear.At(0, 2), 255, 0, 0, 255, 4, "left end");
    ExpectColour(linear.At(63, 2), 0, 0, 255, 255, 4, "right end");
    ExpectColour(linear.At(32, 2), 125, 0, 129, 255, 4, "middle");
    const Frame radial = Draw(R"({"shapes": [{"type": "rectangle", "fill": {"gradient": "radial",
        "centre": [32, 32], "radius": 24, "stops": [[0, "#FFFFFF"], [1, "#000000"]]}}]})",
                              64, 64);
    ExpectColour(radial.At(32, 32), 255, 255, 255, 255, 12, "centre");
    ExpectColour(radial.At(0, 0), 0, 0, 0, 255, 0, "past the radius the end colour holds");
}

TEST(DrawShapes, OutlineIsCentredOnTheEdgeWithItsWidth) {
    const Frame f = Draw(R"({"shapes": [{"type": "rectangle", "rect": [16, 16, 32, 32],
        "outline": {"width": 4, "colour": "#00FF00"}}]})",
                         64, 64);
    std::string row;
    for (int32_t x = 0; x < 64; ++x) row += f.Alpha(x, 32) == 255 ? '#' : f.Alpha(x, 32) == 0 ? '.' : '?';
    EXPECT_EQ(row, "..............####............................####..............");
    ExpectColour(f.At(15, 32), 0, 255, 0, 255, 0, "outline colour");
}

TEST(DrawShapes, EachKindCoversWhatItDescribes) {
    struct Case {
        const char* shape;
        std::vector<std::pair<int, int>> inside, outside;
    };
    const Case cases[] = {
        {R"({"type": "ellipse", "centre": [32, 16], "radii": [30, 10], "fill": "#FFFFFF"})",
         {{3, 16}, {60, 16}, {32, 7}},
         {{32, 3}, {32, 29}, {5, 8}}},
        {R"({"type": "rectangle", "rect": [8, 8, 48, 16], "corner": 6, "fill": "#FFFFFF"})",
         {{9, 16}, {32, 9}, {54, 17}},
         {{8, 8}, {55, 8}, {8, 23}, {55, 23}}},
        {R"({"type": "polygon", "points": [[0, 0], [64, 0], [0, 32]], "fill": "#FFFFFF"})",
         {{2, 2}, {40, 4}, {4, 26}},
         {{60, 30}, {40, 20}}},
        {R"({"type": "ring", "centre": [32, 16], "radius": 14, "inner": 8, "fill": "#FFFFFF"})",
         {{32, 4}, {21, 16}, {43, 16}},
         {{32, 16}, {36, 16}, {5, 5}}},
        {R"({"type": "circle", "radius": 0, "fill": "#FFFFFF", "highlight": {}, "outline": {"width": 0.5}})",
         {},
         {{32, 16}, {31, 15}}},
        {R"({"type": "line", "points": [[0, 10], [64, 10]], "width": 2, "colour": "#FFFFFF"})",
         {{0, 9}, {63, 10}},
         {{10, 8}, {10, 11}}},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"shapes": [)") + c.shape + "]}";
        const Frame f = Draw(text.c_str(), 64, 32);
        for (const auto& [x, y] : c.inside)
            EXPECT_EQ(f.Alpha(x, y), 255) << c.shape << " at " << x << "," << y;
        for (const auto& [x, y] : c.outside)
            EXPECT_EQ(f.Alpha(x, y), 0) << c.shape << " at " << x << "," << y;
    }
}

TEST(DrawShapes, LightStaysInsideItsShapeAndShapesPaintInOrder) {
    const Frame f = Draw(R"({"shapes": [
        {"type": "circle", "centre": [32, 32], "radius": 24, "fill": "#808080",
         "highlight": {}, "shade": {}},
        {"type": "rectangle", "rect": [0, 56, 64, 8], "fill": "#FF000080"}]})",
                         64, 64);
    const int topLeft = f.At(22, 22)[0], bottomRight = f.At(44, 44)[0];
    EXPECT_GT(topLeft, 0x80) << "the highlight brightens the lit side";
    EXPECT_LT(bottomRight, 0x80) << "the shade darkens the far side";
    EXPECT_EQ(f.Alpha(2, 2), 0) << "lighting is clipped to the shape";
    // Straight alpha: a half-transparent red over nothing stays pure red.
    ExpectColour(f.At(5, 60), 255, 0, 0, 128, 1, "translucent fill");
}

TEST(DrawShapes, TheSameDescriptionGivesTheSameBytes) {
    const char* text = R"([{"shapes": [{"type": "circle", "radius": 13.3, "fill": {"gradient": "radial",
        "centre": [20, 20], "radius": 15, "stops": [[0, "#FFEE88"], [1, "#AA3300"]]},
        "outline": {"width": 1.5, "colour": "#201000"}, "highlight": {"at": [-0.4, -0.5]}, "shade": {}},
        {"type": "polygon", "points": [[3, 30], [20, 4.5], [37, 30]], "fill": "#33669980"}]},
        {"shapes": [{"type": "line", "points": [[1, 1], [39, 29]], "width": 3, "colour": "#FFFFFF", "cap": "round"}]}])";
    std::vector<std::vector<uint8_t>> first, second;
    std::string error;
    Json a(text), b(text);
    ASSERT_TRUE(Zvpack_DrawFrames(a.o, 40, 32, &first, &error)) << error;
    ASSERT_TRUE(Zvpack_DrawFrames(b.o, 40, 32, &second, &error)) << error;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], first[1]);
    // Pinned for the rasteriser this project builds with; another version is keyed apart in the cache.
    if (std::string(cairo_version_string()) == "1.16.0") {
        std::vector<uint8_t> all = first[0];
        all.insert(all.end(), first[1].begin(), first[1].end());
        EXPECT_EQ(Zvpack_DigestHex(all.data(), all.size()),
                  "7ca829432c71b2c5dc08f62c17d102fe8c9147fa599bb9fe503d72d2a9b921d2");
    }
}

TEST(DrawShapes, FaultsNameTheirPlace) {
    struct Case {
        const char* description;
        const char* error;  // the start of the message
    };
    const Case cases[] = {
        {"[]", "must be an object"},
        {"{}", "shapes: is missing"},
        {R"({"shapes": [], "colour": "#FFFFFF"})", "colour: unknown key"},
        {R"({"shapes": [{"radius": 3}]})", "shapes[0].type: is missing"},
        {R"({"shapes": [{"type": "star"}]})", "shapes[0].type: \"star\" is not one of circle, ellipse"},
        {R"({"shapes": [{"type": "circle", "radius": -3, "fill": "#FFFFFF"}]})",
         "shapes[0].radius: is -3, outside 0 to 100000"},
        {R"({"shapes": [{"type": "circle", "radius": "3", "fill": "#FFFFFF"}]})",
         "shapes[0].radius: must be a number"},
        {R"({"shapes": [{"type": "circle", "radius": 3, "radious": 4, "fill": "#FFFFFF"}]})",
         "shapes[0].radious: unknown key"},
        {R"({"shapes": [{"type": "circle", "radius": 3}]})",
         "shapes[0]: has neither \"fill\" nor \"outline\""},
        {R"({"shapes": [{"type": "circle", "radius": 3, "fill": "#12345"}]})",
         "shapes[0].fill: colour \"#12345\" is not #RRGGBB or #RRGGBBAA"},
        {R"({"shapes": [{"type": "circle", "radius": 3, "outline": {"colour": "#GG0000"}}]})",
         "shapes[0].outline.colour: colour \"#GG0000\" is not #RRGGBB or #RRGGBBAA"},
        {R"({"shapes": [{"type": "circle", "centre": [1], "radius": 3, "fill": "#FFFFFF"}]})",
         "shapes[0].centre: must be a list of 2 numbers"},
        {R"({"shapes": [{"type": "ring", "radius": 10, "inner": 10, "fill": "#FFFFFF"}]})",
         "shapes[0].inner: is 10, not below the radius 10"},
        {R"({"shapes": [{"type": "polygon", "points": [[0, 0], [1, 1]], "fill": "#FFFFFF"}]})",
         "shapes[0].points: needs at least 3 points"},
        {R"({"shapes": [{"type": "polygon", "points": [[0, 0], [1, 1], [2]], "fill": "#FFFFFF"}]})",
         "shapes[0].points[2]: must be [x, y]"},
        {R"({"shapes": [{"type": "line", "points": [[0, 0], [1, 1]]}]})", "shapes[0].colour: is missing"},
        {R"({"shapes": [{"type": "line", "points": [[0, 0], [1, 1]], "colour": "#FFFFFF", "fill": "#FFFFFF"}]})",
         "shapes[0].fill: unknown key"},
        {R"({"shapes": [{"type": "rectangle", "fill": {"gradient": "linear", "from": [0, 0], "to": [1, 0],
            "stops": [[0, "#FFFFFF"]]}}]})",
         "shapes[0].fill.stops: needs at least two stops"},
        {R"({"shapes": [{"type": "rectangle", "fill": {"gradient": "linear", "from": [0, 0], "to": [1, 0],
            "stops": [[0.5, "#FFFFFF"], [0.2, "#000000"]]}}]})",
         "shapes[0].fill.stops[1][0]: offsets must not decrease"},
        {R"({"shapes": [{"type": "rectangle", "fill": {"gradient": "conic"}}]})",
         "shapes[0].fill.gradient: \"conic\" is not one of linear, radial"},
        {R"({"shapes": [{"type": "rectangle", "fill": {"gradient": "radial", "centre": [0, 0],
            "stops": [[0, "#FFFFFF"], [1, "#000000"]]}}]})",
         "shapes[0].fill.radius: is missing"},
        {R"({"shapes": [{"type": "rectangle", "outline": {"width": 0}}]})",
         "shapes[0].outline.width: is 0, outside 0.01 to 1000"},
        {R"({"shapes": [{"type": "rectangle", "fill": "#FFFFFF", "highlight": {"glow": 1}}]})",
         "shapes[0].highlight.glow: unknown key"},
        {R"({"shapes": [{"type": "rectangle", "fill": "#FFFFFF"}, {"type": "circle", "radius": 1e9, "fill": "#FFFFFF"}]})",
         "shapes[1].radius: is 1e+09, outside 0 to 100000"},
    };
    for (const Case& c : cases) {
        Json json(c.description);
        ASSERT_NE(json.o, nullptr) << c.description;
        std::vector<uint8_t> rgba;
        std::string error;
        EXPECT_FALSE(Zvpack_DrawFrame(json.o, 8, 8, &rgba, &error)) << c.description;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    }
    std::vector<std::vector<uint8_t>> frames;
    std::string error;
    Json list(R"([{"shapes": []}, {"shapes": [{"type": "circle", "radius": -1, "fill": "#FFFFFF"}]}])");
    EXPECT_FALSE(Zvpack_DrawFrames(list.o, 8, 8, &frames, &error));
    EXPECT_EQ(error.rfind("frames[1].shapes[0].radius: is -1", 0), 0u) << error;
    Json empty("[]");
    EXPECT_FALSE(Zvpack_DrawFrames(empty.o, 8, 8, &frames, &error));
    EXPECT_EQ(error, "frames: needs at least one frame");
    Json one(R"({"shapes": []})");
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(Zvpack_DrawFrame(one.o, 0, 8, &rgba, &error));
    EXPECT_EQ(error, "a frame of 0 x 8 pixels is outside 1 to 4096");
}

}  // namespace

}  // namespace test_tools_draw
