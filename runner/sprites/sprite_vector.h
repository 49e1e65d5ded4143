// Vector sprites: pre-tessellated shapes and bitmaps placed frame by frame by display objects. The
// payload follows the record of a vector sprite in the data file (or fills a vector file); every
// count, index and length in it is checked against the bytes present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CSprite;

// A fill style's type and a gradient's kind, as the file's words give them; any other type fills
// nothing.
constexpr int32_t kVectorFillSolid = 1, kVectorFillGradient = 2, kVectorFillBitmap = 3;
constexpr int32_t kVectorGradientLinear = 0, kVectorGradientRadial = 1;

struct VectorFillStyle {
    int32_t type = 0;  // kVectorFillSolid, kVectorFillGradient or kVectorFillBitmap
    uint32_t colour = 0;
    int32_t kind = 0;  // gradient: kVectorGradientLinear or kVectorGradientRadial; bitmap: the fill kind
    int32_t frameIndex = -1;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<std::pair<int32_t, uint32_t>> stops;  // ratio, colour
    int32_t textureId = -1;
    int32_t bitmapId = -1;
    int32_t bitmapItem = -1;
};

struct VectorSubshape {
    int32_t word = 0;
    int32_t fillIndex = -1, lineIndex = -1;
    std::vector<float> fillVerts;  // x, y pairs in twips
    std::vector<uint16_t> pairs, fillTris;
    std::vector<float> lineVerts;
    std::vector<uint16_t> lineTris, fillEdges;
    std::vector<float> fillNormals;
    std::vector<uint16_t> lineEdges;
    std::vector<float> lineNormals;
    // Set once the draw has said that the fill has too many vertices: once a shape, not every draw.
    mutable bool tooManyVertsSaid = false;
};

struct VectorStyleGroup {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorSubshape> subshapes;
};

// A library item's type as the file's word gives it; any other type is empty.
constexpr int32_t kVectorItemShape = 1, kVectorItemBitmap = 2;

struct VectorItem {
    int32_t type = 0;  // kVectorItemShape or kVectorItemBitmap
    int32_t id = 0;
    float bounds[4] = {};
    std::vector<VectorStyleGroup> groups;
    // Bitmaps: an own texture decoded from an older payload, or (version 8 on) a texture-page frame of
    // the sprite; width and height are the image's own size (decoded, or as stored with the frame).
    int32_t textureId = -1, frameIndex = -1, width = 0, height = 0;
};

struct VectorDisplayObject {
    bool shown = false;
    int32_t item = 0, depth = 0, clipDepth = 0;
    int32_t multiplier[4] = {}, offset[4] = {}, fringeOffset[4] = {};
    float bounds[4] = {};
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct VectorFrame {
    std::vector<VectorDisplayObject> objects;
    float bounds[4] = {};
};

struct VectorData {
    int32_t version = 4;
    std::vector<VectorItem> items;
    int32_t timelineWord = 0;
    float left = 0, right = 0, top = 0, bottom = 0;  // pixels
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<VectorFrame> frames;
    ~VectorData();
};

// The colour of a gradient at a ratio 0..255.
uint32_t VectorGradient_ColourAt(const VectorFillStyle* style, int32_t ratio);

// One corner of a drawn triangle, in the subshape's own (twip) space; outer corners lie on the
// transparent side of the anti-aliasing fringe.
struct VectorCorner {
    float x = 0, y = 0;
    bool outer = false;
};
// The fringe around a subshape's edges: edge (a, b) becomes the triangles (a, b, a*) and (a*, b, b*),
// where a* is vertex a moved along its normal by scale. Needs one normal per vertex.
void VectorFringe_Corners(const std::vector<float>& verts, const std::vector<float>& normals,
                          const std::vector<uint16_t>& edges, float scale, std::vector<VectorCorner>* out);
// The fringe scale that makes the fringe `level` screen pixels wide: `level` over half the longer
// screen length of a unit step along x or y of the shape's own space, through the shape matrix and the
// current world, view and projection (the level itself when the shape collapses to a point).
float VectorFringe_Scale(const float shape[16], const float worldViewProj[16], float viewportWidth,
                         float viewportHeight, float level);
