// The colour built-ins and helpers, and the array values the graphics built-ins answer with.
#include <cmath>

#include "builtin_call.h"
#include "prims_registry.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/prim/colour.h"

namespace test_graphics_colour {

namespace {

double Real(const char* name, std::vector<RValue> args) {
    BuiltinResult r = CallBuiltin(name, std::move(args));
    EXPECT_FALSE(r.raised) << name;
    return r.value.real;
}

TEST(ColourBuiltins, BuildAndTakeApart) {
    PrimsBuiltins_RegisterOnce();
    struct Case {
        const char* name;
        std::vector<double> args;
        double want;
    } cases[] = {
        {"make_colour_rgb", {255, 0, 0}, 255},
        {"make_colour_rgb", {256, 0, 0}, 256},
        {"make_color_rgb", {-1, 0, 0}, -1},
        {"colour_get_hue", {0x0000FF}, 0},
        {"colour_get_hue", {0x00FF00}, 85},
        {"colour_get_hue", {0xFF0000}, 170},
        {"colour_get_saturation", {0x808080}, 0},
        {"color_get_value", {0x000080}, 128},
        {"colour_get_blue", {0x123456}, 0x12},
        {"make_colour_hsv", {0, 0, 255}, 0xFFFFFF},
        {"make_colour_hsv", {255, 255, 255}, 0x0000FF},
        {"make_colour_hsv", {300, -5, 128}, 0x808080},
        {"make_colour_hsv", {85, 255, 255}, 0x00FF00},
        {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
        {"merge_colour", {0, 0x000080, 2}, 0x000000},  // 256 keeps its low 8 bits
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(RealArg(d));
        EXPECT_NEAR(Real(c.name, args), c.want, 1e-4) << c.name << "(" << c.args[0] << ", ...)";
    }
    // Round trip through hue, saturation and value for a few mixed colours.
    for (uint32_t colour : {0x3080C0u, 0x10E020u, 0xC01080u}) {
        ColourHSV hsv = Colour_ToHSV(colour);
        uint32_t back = Colour_FromHSV(hsv);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(static_cast<int>((back >> (8 * c)) & 0xFF),
                        static_cast<int>((colour >> (8 * c)) & 0xFF), 1);
    }
}

TEST(ColourHelpers, MultiplyAndByteTriples) {
    EXPECT_EQ(Colour_Multiply(0xFFFFFF, 0x123456), 0x123456u);
    EXPECT_EQ(Colour_Multiply(0x808080, 0x808080), 0x404040u);
    uint8_t t[3];
    Colour_StoreBytes(t, 0x11, 0x22, 0x33);
    EXPECT_EQ(Colour_LoadBytes(t), 0x332211u);
    EXPECT_EQ(KKC_MakeColourRGB(1, 2, 3), 0x030201);
}

TEST(ArrayValues, MakePushAndPixels) {
    RValue a;
    a.flags = 0;
    a.kind = VALUE_UNDEFINED;
    const double values[3] = {1, 2, 3};
    const char* texts[3] = {nullptr, "two", nullptr};
    RValue_MakeMixedArray(&a, 3, values, texts);
    ASSERT_EQ(RValue_ArrayLength(&a), 3);
    EXPECT_STREQ(RValue_StringText(&a.arr->items[1]), "two");
    EXPECT_EQ(a.arr->items[2].real, 3);
    RValue four = RealArg(4);
    RValue_ArrayPush(&a, &four);
    ASSERT_EQ(RValue_ArrayLength(&a), 4);
    EXPECT_EQ(a.arr->items[3].real, 4);
    RValue_ArrayPush(&four, &four);  // not an array: nothing
    EXPECT_EQ(RValue_ArrayLength(&four), -1);
    FreeValueIfCounted(&a);

    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    const uint8_t rgba[4] = {1, 2, 3, 4};
    EXPECT_EQ(GR_PixelToValue(&v, rgba, 6), 1);
    EXPECT_EQ(v.real, 0x04030201u);
    const uint16_t half[4] = {0x3C00, 0xC000, 0x3800, 0};  // 1, -2, 0.5, 0
    EXPECT_EQ(GR_PixelToValue(&v, reinterpret_cast<const uint8_t*>(half), 14), 1);
    ASSERT_EQ(RValue_ArrayLength(&v), 4);
    EXPECT_EQ(v.arr->items[0].real, 1.0);
    EXPECT_EQ(v.arr->items[1].real, -2.0);
    EXPECT_EQ(v.arr->items[2].real, 0.5);
    FreeValueIfCounted(&v);
    const uint16_t nibbles = 0xF0A5;  // bits 12-15 F, 8-11 0, 4-7 A, 0-3 5
    EXPECT_EQ(GR_PixelToValue(&v, reinterpret_cast<const uint8_t*>(&nibbles), 11), 1);
    EXPECT_EQ(v.real, 0xFF55AA00u * 1.0) << std::hex << static_cast<uint32_t>(v.real);
    EXPECT_EQ(GR_PixelToValue(&v, rgba, 99), -1);
    EXPECT_EQ(v.real, 0.0);
    EXPECT_EQ(GR_PixelToValue(&v, nullptr, 6), 0);
}

}  // namespace

}  // namespace test_graphics_colour
