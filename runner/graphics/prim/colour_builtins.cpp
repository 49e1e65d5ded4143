// The colour built-ins: channels, hue, saturation and value, building and merging colours.
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/graphics/prim/colour.h"
#include "runner/graphics/prim/primitives.h"

namespace {

template <int32_t (*Channel)(int32_t)>
void GetChannel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Arg_ResultReal(result, Channel(Arg_GetInt32(args, 0)));
}

template <float ColourHSV::*Field>
void GetHSV(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Arg_ResultReal(result, Colour_ToHSV(static_cast<uint32_t>(Arg_GetInt32(args, 0))).*Field);
}

void MakeRGB(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    Arg_ResultReal(result,
                   KKC_MakeColourRGB(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void MakeHSV(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    ColourHSV hsv = Colour_ClampHSV(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
    Arg_ResultReal(result, Colour_FromHSV(hsv));
}

void Merge(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    uint32_t a = static_cast<uint32_t>(Arg_GetInt32(args, 0)),
             b = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    Arg_ResultReal(result, Colour_Merge(a, b, Arg_GetFloat(args, 2)));
}

// Each name is registered with "colour" and again with "color".
struct Pair {
    const char* colour;
    const char* color;
    BuiltinFunction fn;
    int32_t count;
};
const Pair kColourBuiltins[] = {
    {"colour_get_red", "color_get_red", GetChannel<KKC_ColourGetRed>, 1},
    {"colour_get_green", "color_get_green", GetChannel<KKC_ColourGetGreen>, 1},
    {"colour_get_blue", "color_get_blue", GetChannel<KKC_ColourGetBlue>, 1},
    {"colour_get_hue", "color_get_hue", GetHSV<&ColourHSV::hue>, 1},
    {"colour_get_saturation", "color_get_saturation", GetHSV<&ColourHSV::saturation>, 1},
    {"colour_get_value", "color_get_value", GetHSV<&ColourHSV::value>, 1},
    {"make_colour_rgb", "make_color_rgb", MakeRGB, 3},
    {"make_colour_hsv", "make_color_hsv", MakeHSV, 3},
    {"merge_colour", "merge_color", Merge, 3},
};

}  // namespace

void Colour_RegisterBuiltins() {
    for (const Pair& p : kColourBuiltins) {
        Function_Register(p.colour, p.fn, p.count);
        Function_Register(p.color, p.fn, p.count);
    }
}
