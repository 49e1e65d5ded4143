// The drawing state every 2-D draw shares (draw colour, draw alpha, circle precision) and the
// untextured primitives built on it: points, lines, rectangles, triangles, ellipses, rounded
// rectangles, arrows, buttons, health bars, the user-built primitive and the screen clears. Every
// primitive appends vertices to the current batch and never draws on its own.
#pragma once

#include <cstdint>

// Colour words are 0xAABBGGRR; scripts see the low 24 bits.
uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
uint32_t Colour_AlphaToByte(float alpha);
uint32_t Colour_SetAlphaByte(uint32_t colour, uint32_t alphaByte);
uint32_t Colour_Merge(uint32_t a, uint32_t b, float t);

uint32_t GR_Draw_SetColour(uint32_t colour);
uint32_t GR_Draw_SetAlpha(float alpha);
uint32_t GR_Draw_GetColour();
float GR_Draw_GetAlpha();
// Back to the given default draw colour (all 32 bits) and alpha 255: game preparation, restart, end.
void GR_Draw_ResetState(uint32_t defaultColour);
// Four corner words (top-left, top-right, bottom-right, bottom-left); valid until the next call.
const uint32_t* GR_GetQuadColours(uint32_t colour, float alpha);
// Start-up: the circle tables, and the draw colour state behind textured quads (their corner
// colours and the draw alpha).
void Prim_Install();

void GR_Draw_InitCirclePrecision();
void GR_Draw_SetCirclePrecision(int32_t n);
int32_t GR_Draw_GetCirclePrecision();

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
// One line strip through count (x, y) pairs, exactly where given, in the draw colour and alpha.
void GR_Draw_LineStrip(const float* xy, int32_t count);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                             uint32_t colour2);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline);
void GR_Draw_EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                         bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                           bool outline);
void GR_Draw_Circle(float x, float y, float radius, bool outline);
void GR_Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_RoundRectCore(float left, float top, float right, float bottom, float cornerWidth,
                           float cornerHeight, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                       bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                             uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float headSize);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                       bool showBack, bool showBorder);

// The user primitive: at most this many vertices are kept between a begin and its end.
constexpr int32_t kPrimitiveMaxVertices = 1001;
// False (with "Illegal texture supplied." raised) when the texture value names nothing drawable.
bool GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_PrimitiveEnd();
void GR_Draw_MapPrimitiveUV(int32_t vertex, float u, float v);
int32_t GR_Draw_PrimitiveVertexCount();

void GR_Draw_Clear(uint32_t colour);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);
void GR_Draw_ClearDepth(float depth);
void GR_Draw_ClearStencil(int32_t stencil);
void GR_Draw_ClearExt(bool hasColour, uint32_t colour, bool hasDepth, float depth, bool hasStencil,
                      int32_t stencil);

// The switches scripts set through the draw-state built-ins.
struct DrawSwitches {
    bool vectorAntialias = false;
    float vectorAntialiasLevel = 1.0f;
    bool skeletonBlendModes = false;
};
extern DrawSwitches g_GRDrawSwitches;
// The draw switch (false: the room is not drawn and the frame not presented) belongs to the run;
// the composition root connects it.
void Prim_SetDrawEventSwitch(void (*set)(bool on));
void Prim_SetDrawEvent(bool on);

void Prim_RegisterBuiltins();
