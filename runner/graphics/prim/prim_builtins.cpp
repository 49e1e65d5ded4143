// The shape, user-primitive, clear and draw-state built-ins.
#include <deque>
#include <string>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/graphics/prim/colour.h"
#include "runner/graphics/prim/draw_args.h"
#include "runner/graphics/prim/primitives.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

using draw_args::Col;
using draw_args::F;

bool B(RValue* a, int32_t i) {
    return Arg_GetBool(a, i);
}
// Some outlines are reals: true only when greater than 0.
bool Positive(RValue* a, int32_t i) {
    return F(a, i) > 0.0f;
}
bool Present(int32_t argc, RValue* a, int32_t i) {
    return argc > i && RValue_Kind(&a[i]) != VALUE_UNDEFINED;
}

void DrawPoint(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    GR_Draw_Point(F(a, 0), F(a, 1));
}
void DrawPointColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(3);
    GR_Draw_PointColour(F(a, 0), F(a, 1), Col(a, 2));
}
void DrawLine(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(4);
    GR_Draw_Line(F(a, 0), F(a, 1), F(a, 2), F(a, 3));
}
void DrawLineColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(6);
    GR_Draw_LineColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), Col(a, 4), Col(a, 5));
}
void DrawLineWidth(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(5);
    GR_Draw_LineWidth(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}
void DrawLineWidthColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(7);
    GR_Draw_LineWidthColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), Col(a, 5), Col(a, 6));
}
void DrawRectangle(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(5);
    GR_Draw_Rectangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
void DrawRectangleColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(9);
    GR_Draw_RectangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), Col(a, 4), Col(a, 5), Col(a, 6), Col(a, 7),
                            B(a, 8));
}
void DrawRoundrect(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(5);
    GR_Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10.0f, 10.0f, B(a, 4));
}
void DrawRoundrectColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(7);
    GR_Draw_RoundRectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10.0f, 10.0f, Col(a, 4), Col(a, 5), B(a, 6));
}
void DrawRoundrectExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(7);
    GR_Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Positive(a, 6));
}
void DrawRoundrectColourExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(9);
    GR_Draw_RoundRectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Col(a, 6), Col(a, 7),
                            B(a, 8));
}
void DrawTriangle(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(7);
    GR_Draw_Triangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Positive(a, 6));
}
void DrawTriangleColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(10);
    GR_Draw_TriangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Col(a, 6), Col(a, 7),
                           Col(a, 8), B(a, 9));
}
void DrawCircle(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(4);
    GR_Draw_Circle(F(a, 0), F(a, 1), F(a, 2), B(a, 3));
}
void DrawCircleColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(6);
    GR_Draw_CircleColour(F(a, 0), F(a, 1), F(a, 2), Col(a, 3), Col(a, 4), B(a, 5));
}
void DrawEllipse(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(5);
    GR_Draw_Ellipse(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
void DrawEllipseColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(7);
    GR_Draw_EllipseColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), Col(a, 4), Col(a, 5), B(a, 6));
}
void DrawArrow(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(5);
    GR_Draw_Arrow(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}
void DrawButton(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(5);
    GR_Draw_Button(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
void DrawHealthbar(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(11);
    uint32_t minColour = Col(a, 6), maxColour = Col(a, 7);
    GR_Draw_Healthbar(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), Col(a, 5), minColour,
                      Colour_Merge(minColour, maxColour, 0.5f), maxColour, Arg_GetInt32(a, 8), B(a, 9),
                      B(a, 10));
}

void PrimitiveBegin(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    GR_Draw_PrimitiveBegin(Arg_GetInt32(a, 0), -1);
}
void PrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    int32_t kind = Arg_GetInt32(a, 0);
    GR_Draw_PrimitiveBegin(kind, Arg_GetPtrOrNumber(a, 1));
}
void Vertex(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    GR_Draw_Vertex(F(a, 0), F(a, 1));
}
void VertexColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(4);
    GR_Draw_VertexColour(F(a, 0), F(a, 1), Col(a, 2), F(a, 3));
}
void VertexTexture(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(4);
    GR_Draw_VertexTexture(F(a, 0), F(a, 1), F(a, 2), F(a, 3));
}
void VertexTextureColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(6);
    GR_Draw_VertexTextureColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), Col(a, 4), F(a, 5));
}
void PrimitiveEnd(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    GR_Draw_PrimitiveEnd();
}

void DrawClear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    GR_Draw_Clear(Col(a, 0) | 0xFF000000u);
}
void DrawClearAlpha(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    GR_Draw_ClearAlpha(Col(a, 0), F(a, 1));
}
void DrawClearDepth(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    if (argc != 1) {
        Error_Raise("draw_clear_depth() - should be passed a single parameter");
        return;
    }
    GR_Draw_ClearDepth(F(a, 0));
}
void DrawClearStencil(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    if (argc != 1) {
        Error_Raise("draw_clear_stencil() - should be passed a single parameter");
        return;
    }
    GR_Draw_ClearStencil(Arg_GetInt32(a, 0));
}
void DrawClearExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    bool hasColour = Present(argc, a, 0), hasAlpha = Present(argc, a, 1);
    bool hasDepth = Present(argc, a, 2), hasStencil = Present(argc, a, 3);
    // Every given value is read before the pairing of colour and alpha is judged.
    uint32_t colour = hasColour ? Col(a, 0) : 0;
    float alpha = hasAlpha ? F(a, 1) : 0.0f;
    float depth = hasDepth ? F(a, 2) : 0.0f;
    int32_t stencil = hasStencil ? Arg_GetInt32(a, 3) : 0;
    if (hasColour && !hasAlpha) {
        Error_Raise("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
        return;
    }
    if (hasAlpha && !hasColour) {
        Error_Raise("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
        return;
    }
    GR_Draw_ClearExt(hasColour, colour | (Colour_AlphaToByte(alpha) << 24), hasDepth, depth, hasStencil,
                     stencil);
}

void SetColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    GR_Draw_SetColour(Col(a, 0));
}
void SetAlpha(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    GR_Draw_SetAlpha(F(a, 0));
}
void GetColour(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, GR_Draw_GetColour() & 0xFFFFFFu);
}
void GetAlpha(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, GR_Draw_GetAlpha());
}
void SetCirclePrecision(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    GR_Draw_SetCirclePrecision(Arg_GetInt32(a, 0));
}
void GetCirclePrecision(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, GR_Draw_GetCirclePrecision());
}
void EnableDrawEvent(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    Prim_SetDrawEvent(B(a, 0));
}
void EnableSwfAa(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    g_GRDrawSwitches.vectorAntialias = B(a, 0);
}
void SetSwfAaLevel(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    float level = F(a, 0);
    g_GRDrawSwitches.vectorAntialiasLevel = level > 1.0f ? 1.0f : (level > 0.0f ? level : 0.0f);
}
void GetSwfAaLevel(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, g_GRDrawSwitches.vectorAntialiasLevel);
}
void EnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    g_GRDrawSwitches.skeletonBlendModes = B(a, 0);
    Arg_ResultReal(result, -1.0);
}
void GetEnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, g_GRDrawSwitches.skeletonBlendModes ? 1.0 : 0.0);
}

struct Entry {
    const char* name;
    Builtin fn;
    int32_t count;
};

// "colour" names are registered once more with "color".
constexpr Entry kColourState[] = {
    {"draw_set_colour", SetColour, 1},
    {"draw_set_alpha", SetAlpha, 1},
    {"draw_get_colour", GetColour, 0},
    {"draw_get_alpha", GetAlpha, 0},
};

constexpr Entry kShapes[] = {
    {"draw_clear", DrawClear, 1},
    {"draw_clear_alpha", DrawClearAlpha, 2},
    {"draw_clear_depth", DrawClearDepth, 1},
    {"draw_clear_stencil", DrawClearStencil, 1},
    {"draw_clear_ext", DrawClearExt, -1},
    {"draw_point", DrawPoint, 2},
    {"draw_point_colour", DrawPointColour, 3},
    {"draw_line", DrawLine, 4},
    {"draw_line_colour", DrawLineColour, 6},
    {"draw_line_width", DrawLineWidth, 5},
    {"draw_line_width_colour", DrawLineWidthColour, 7},
    {"draw_rectangle", DrawRectangle, 5},
    {"draw_rectangle_colour", DrawRectangleColour, 9},
    {"draw_roundrect", DrawRoundrect, 5},
    {"draw_roundrect_colour", DrawRoundrectColour, 7},
    {"draw_roundrect_ext", DrawRoundrectExt, 7},
    {"draw_roundrect_colour_ext", DrawRoundrectColourExt, 9},
    {"draw_triangle", DrawTriangle, 7},
    {"draw_triangle_colour", DrawTriangleColour, 10},
    {"draw_circle", DrawCircle, 4},
    {"draw_circle_colour", DrawCircleColour, 6},
    {"draw_ellipse", DrawEllipse, 5},
    {"draw_ellipse_colour", DrawEllipseColour, 7},
    {"draw_arrow", DrawArrow, 5},
    {"draw_button", DrawButton, 5},
    {"draw_healthbar", DrawHealthbar, 11},
    {"draw_set_circle_precision", SetCirclePrecision, 1},
    {"draw_get_circle_precision", GetCirclePrecision, 0},
    {"draw_primitive_begin", PrimitiveBegin, 1},
    {"draw_primitive_begin_texture", PrimitiveBeginTexture, 2},
    {"draw_vertex", Vertex, 2},
    {"draw_vertex_colour", VertexColour, 4},
    {"draw_vertex_texture", VertexTexture, 4},
    {"draw_vertex_texture_colour", VertexTextureColour, 6},
    {"draw_primitive_end", PrimitiveEnd, 0},
    {"draw_enable_drawevent", EnableDrawEvent, 1},
    {"draw_enable_swf_aa", EnableSwfAa, 1},
    {"draw_set_swf_aa_level", SetSwfAaLevel, 1},
    {"draw_get_swf_aa_level", GetSwfAaLevel, 0},
    {"draw_enable_skeleton_blendmodes", EnableSkeletonBlendmodes, 1},
    {"draw_get_enable_skeleton_blendmodes", GetEnableSkeletonBlendmodes, 0},
};

void RegisterWithColorTwin(const Entry& e) {
    Function_Register(e.name, e.fn, e.count);
    std::string name = e.name;
    size_t at = name.find("colour");
    if (at == std::string::npos) return;
    name.replace(at, 6, "color");
    // The table keeps the name pointer, so the twin's text must live for the whole run.
    static std::deque<std::string>* twins = new std::deque<std::string>;
    twins->push_back(name);
    Function_Register(twins->back().c_str(), e.fn, e.count);
}

}  // namespace

void Prim_RegisterBuiltins() {
    for (const Entry& e : kColourState) RegisterWithColorTwin(e);
    Colour_RegisterBuiltins();
    for (const Entry& e : kShapes) RegisterWithColorTwin(e);
    GR_Draw_SetColour(0xFFFFFFFFu);
}
