// Textured quads: one page entry (or one whole page) turned into two triangles in the vertex batch,
// with offsets, origin, scale, rotation and corner colours. No culling here.
#pragma once

#include <cstdint>

struct GPUTexture;
struct TPageEntry;

bool GR_TPE_Draw(TPageEntry* entry, float x, float y);
bool GR_TPE_DrawExt(TPageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawPart(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawGeneral(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                        uint32_t c4, float alpha);
bool GR_TPE_DrawPos(TPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha);
bool GR_TPE_DrawTiled(TPageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                      float yscale, bool tileH, bool tileV, uint32_t colour, float alpha);

bool GR_Texture_Draw(int32_t id, float x, float y);
bool GR_Texture_DrawExt(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
bool GR_Texture_DrawTiled(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                          bool tileH, bool tileV, float areaLeft, float areaTop, float areaWidth,
                          float areaHeight, uint32_t colour, float alpha);
// Corners top-left, top-right, bottom-right, bottom-left (x, y pairs); colours in the same order.
bool GR_Texture_DrawQuad(GPUTexture* texture, const float corners[8], float uL, float vT, float uR, float vB,
                         const uint32_t colours[4]);
