// Vector sprites: payloads written by zvpack read back through the SPRT chunk, damaged payloads
// refused at every length, gradients, run-length masks, and frames drawn on the GL device.
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runner/graphics/image/image.h"
#include "runner/sprites/sprite_vector.h"
#include "tests/sprites/gl_environment.h"

namespace test_sprites_vector {

namespace {

// Two frames: a red square 0..10, then a green triangle.
VectorPayloadInfo TwoShapes(int32_t version = 8) {
    VectorPayloadInfo p;
    p.version = version;
    VectorSolidShape square;
    square.colour = 0xFF0000FFu;
    square.vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    square.triangles = {{0, 1, 2}, {2, 3, 0}};
    VectorSolidShape tri;
    tri.colour = 0xFF00FF00u;
    tri.vertices = {{0, 0}, {10, 0}, {0, 10}};
    tri.triangles = {{0, 1, 2}};
    p.shapes = {square, tri};
    p.frameCount = 2;
    p.right = p.bottom = 10;
    return p;
}

class Vector : public SpriteTable {
  protected:
    bool LoadPayload(const std::vector<uint8_t>& payload, std::string* why) {
        DataFileWriter w;
        SpriteInfo s;
        s.name = "spr_vector";
        s.kind = 1;
        s.width = s.height = 10;
        s.bboxRight = s.bboxBottom = 9;
        s.originX = 5;
        s.vectorPayload = payload;
        Zvpack_WriteSPRT(w, {s});
        return Load(w, why);
    }
};

TEST_F(Vector, PayloadsOfEveryVersionReadBack) {
    for (int32_t version : {4, 5, 6, 8}) {
        std::vector<uint8_t> payload = Zvpack_VectorPayload(TwoShapes(version));
        if (version == 4)
            payload.erase(payload.begin(), payload.begin() + 4), std::memset(payload.data(), 0, 4);
        std::string why;
        ASSERT_TRUE(LoadPayload(payload, &why)) << version << ": " << why;
        const CSprite* s = Sprite_Data(0);
        EXPECT_EQ(s->kind, kSpriteVector);
        EXPECT_EQ(s->frameCount, 2);
        ASSERT_NE(s->vector, nullptr);
        EXPECT_EQ(s->vector->version, version);
        ASSERT_EQ(s->vector->items.size(), 2u);
        const VectorSubshape& sub = s->vector->items[0].groups[0].subshapes[0];
        EXPECT_FLOAT_EQ(sub.fillVerts[2], 200);  // 10 pixels in twips
        EXPECT_EQ(sub.fillTris.size(), 6u);
        EXPECT_FLOAT_EQ(s->vector->right, 10);
        EXPECT_EQ(s->bboxRight, 9);  // the record's box stays for a sprite of the data file
        EXPECT_EQ(s->originX, 5);
        EXPECT_EQ(s->GetTPE(0), nullptr);
    }
}

TEST_F(Vector, DamagedPayloadsAreRefusedAtEveryLength) {
    const std::vector<uint8_t> whole = Zvpack_VectorPayload(TwoShapes());
    // Cut anywhere, the payload's own counts run past the file's end.
    for (size_t n = 0; n < whole.size(); n += 4) {
        std::string why;
        EXPECT_FALSE(LoadPayload(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)), &why)) << n;
        EXPECT_EQ(Sprite_Count(), 0);
    }
    // A triangle naming a vertex the subshape does not have, and a display object naming no item.
    std::vector<uint8_t> bad = whole;
    // Head, version and item count; type, id, bounds, group count; the group's three counts; the
    // fill; the subshape's twelve words; its four vertices: then the first triangle.
    const size_t firstIndex = 4 * (3 + 2 + 4 + 1 + 3 + 2 + 12 + 8);
    uint32_t index = 0;
    std::memcpy(&index, &bad[firstIndex], 4);
    ASSERT_EQ(index, 0u);
    const uint32_t far = 9;
    std::memcpy(&bad[firstIndex], &far, 4);
    std::string why;
    EXPECT_FALSE(LoadPayload(bad, &why));
    EXPECT_NE(why.find("vertex index"), std::string::npos) << why;
    bad = whole;
    const uint32_t noItem = 7;
    std::memcpy(&bad[bad.size() - 4 * 24], &noItem, 4);  // word 1 of the last object (25 words)
    EXPECT_FALSE(LoadPayload(bad, &why));
    EXPECT_NE(why.find("no item"), std::string::npos) << why;
    EXPECT_TRUE(LoadPayload(whole, &why)) << why;
}

// Version 8 bitmaps and gradients name texture-page frames: no texture of their own is made, and a
// bitmap keeps the image's own size, which scales its fills onto the page.
TEST_F(Vector, PageFrameFillsReadBack) {
    VectorPayloadInfo p = TwoShapes();
    p.bitmaps = {VectorInlineBitmap{0, 12, 6, {}, {}, {}, 3}};
    p.shapes[0].fillType = 3;
    p.shapes[0].fillKind = 2;
    p.shapes[0].bitmap = 0;
    p.shapes[0].lineVertices = p.shapes[0].vertices;
    p.shapes[0].lineTriangles = p.shapes[0].triangles;
    p.shapes[1].fillType = 2;
    p.shapes[1].gradientFrame = 1;
    p.shapes[1].stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    std::string why;
    ASSERT_TRUE(LoadPayload(Zvpack_VectorPayload(p), &why)) << why;
    const VectorData& v = *Sprite_Data(0)->vector;
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.items[0].frameIndex, 3);
    EXPECT_EQ(v.items[0].width, 12);
    EXPECT_EQ(v.items[0].height, 6);
    EXPECT_LT(v.items[0].textureId, 0);
    const VectorStyleGroup& bitmap = v.items[1].groups[0];
    EXPECT_EQ(bitmap.fills[0].bitmapItem, 0);
    EXPECT_EQ(bitmap.fills[0].kind, 2);
    EXPECT_EQ(bitmap.lineColours.size(), 1u);
    EXPECT_EQ(bitmap.subshapes[0].lineTris.size(), 6u);
    const VectorFillStyle& gradient = v.items[2].groups[0].fills[0];
    EXPECT_EQ(gradient.frameIndex, 1);
    EXPECT_LT(gradient.textureId, 0);
    EXPECT_EQ(gradient.stops.size(), 2u);
}

TEST(VectorGradient, StopsMixByRatio) {
    VectorFillStyle g;
    g.stops = {{0, 0xFF000000u}, {128, 0xFF0000FFu}, {255, 0xFFFFFFFFu}};
    EXPECT_EQ(VectorGradient_ColourAt(&g, 64), 0xFE00007Fu);   // e = 128: each half rounded down
    EXPECT_EQ(VectorGradient_ColourAt(&g, 128), 0xFF0000FFu);  // e = 256 ends at the stop
    EXPECT_EQ(VectorGradient_ColourAt(&g, 300), 0xFFFFFFFFu);  // clamped to 255
    EXPECT_EQ(VectorGradient_ColourAt(nullptr, 10), 0u);
}

TEST_F(Vector, RunLengthMasksFillRowsAcrossBytes) {
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    s->bboxRight = 7;  // one byte per row, one row
    const uint8_t ones = 0xFF, zeros = 0x07, mixed[2] = {0x82, 0x7F};
    s->UnpackVectorMasks({{&ones, 1}, {&zeros, 1}, {mixed, 2}});
    ASSERT_EQ(s->masks.size(), 3u);
    EXPECT_EQ(s->masks[0].bits[0], 0xFF);
    EXPECT_EQ(s->masks[1].bits[0], 0x00);
    EXPECT_EQ(s->masks[2].bits[0], 0xE0);  // three set, then clear to the end
}

class VectorGl : public SpriteGlTest {
  protected:
    void SetUp() override { BringGl(); }
    // The colour channels of a pixel, within the rounding of the device.
    bool Shows(int x, int y, uint32_t rgb) {
        const uint32_t got = At(x, y);
        for (int c = 0; c < 3; ++c)
            if (std::abs(int((got >> (8 * c)) & 0xFF) - int((rgb >> (8 * c)) & 0xFF)) > 3) return false;
        return true;
    }
};

TEST_F(VectorGl, FramesDrawPlacedScaledAndTurned) {
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    const std::vector<uint8_t> payload = Zvpack_VectorPayload(TwoShapes());
    std::string why;
    ASSERT_TRUE(s->LoadVectorData(payload.data(), payload.size(), 0, 0, &why)) << why;
    EXPECT_EQ(s->width, 10);
    EXPECT_EQ(s->collisionKind, kCollisionRectangle);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    s->Draw(0, 5, 5, 2, 1, 0, 0xFFFFFF, 1);  // the square, 20 x 10 from (5, 5)
    EXPECT_TRUE(Shows(20, 10, 0x0000FEu));
    EXPECT_TRUE(Shows(26, 10, 0u));
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    s->Draw(1, 30, 30, 1, 1, 90, 0xFFFFFF, 1);  // the triangle turned a quarter: above and right of (30, 30)
    EXPECT_TRUE(Shows(32, 25, 0x00FE00u));
    EXPECT_TRUE(Shows(25, 32, 0u));
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    s->DrawStretched(0, 0, 40, 40, 5, 0xFFFFFF, 1);
    EXPECT_TRUE(Shows(38, 43, 0x0000FEu));
    EXPECT_TRUE(Shows(42, 43, 0u));
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    s->DrawTiled(0, 0, 0, 0.5f, 0.5f, true, true, 0, 0, 64, 64, 0xFFFFFF, 1);
    EXPECT_TRUE(Shows(2, 2, 0x0000FEu));
    EXPECT_TRUE(Shows(62, 57, 0x0000FEu));
}

}  // namespace

namespace {

std::vector<uint8_t> Fixture(const char* name) {
    const char* folder = std::getenv("ZV_FIXTURES");
    std::string path = std::string(folder ? folder : "tests/fixtures") + "/fuzz/images/" + name;
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

}  // namespace

// Older payloads carry their images inline: each kind decodes to a texture of the image's size,
// a JPEG after the shared tables as one stream, and a JPEG's deflated alpha plane onto its pixels.
TEST_F(Vector, InlineBitmapsOfOlderPayloadsDecode) {
    const std::vector<uint8_t> jpeg = Fixture("rgb.jpg"), gif = Fixture("red.gif");
    ASSERT_GT(jpeg.size(), 40u);
    ASSERT_FALSE(gif.empty());
    int32_t w = 0, h = 0;
    void* plain = Image_DecodeJPEG(jpeg.data(), jpeg.size(), &w, &h);
    ASSERT_NE(plain, nullptr);
    Image_FreeJPEG(plain);
    std::vector<uint8_t> plane(size_t(w) * size_t(h), 0x40);
    uLongf packedSize = compressBound(static_cast<uLong>(plane.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, plane.data(), static_cast<uLong>(plane.size())), Z_OK);
    packed.resize(packedSize);

    VectorPayloadInfo p = TwoShapes(6);
    p.jpegTables.assign(jpeg.begin(), jpeg.begin() + 20);  // the stream split anywhere joins back whole
    p.bitmaps = {VectorInlineBitmap{0, 0, 0, std::vector<uint8_t>(jpeg.begin() + 20, jpeg.end()), {}, {}},
                 VectorInlineBitmap{1, 0, 0, jpeg, {}, {}}, VectorInlineBitmap{2, 0, 0, jpeg, packed, {}},
                 VectorInlineBitmap{4, 0, 0, gif, {}, {}},
                 VectorInlineBitmap{2, 0, 0, jpeg, {1, 2, 3}, {}},  // alpha that does not inflate
                 VectorInlineBitmap{1, 0, 0, {0xFF, 0xD8, 0xFF}, {}, {}}};  // a cut JPEG
    std::string why;
    ASSERT_TRUE(LoadPayload(Zvpack_VectorPayload(p), &why)) << why;
    const CSprite* s = Sprite_Data(0);
    ASSERT_EQ(s->vector->items.size(), 8u);  // the bitmaps, then the shapes
    for (size_t i = 0; i < 4; ++i) {
        const VectorItem& item = s->vector->items[i];
        EXPECT_EQ(item.type, 2) << i;
        EXPECT_GE(item.textureId, 0) << i;
        EXPECT_GT(item.width, 0) << i;
    }
    EXPECT_EQ(s->vector->items[0].width, w);
    EXPECT_EQ(s->vector->items[2].height, h);
    EXPECT_LT(s->vector->items[4].textureId, 0);
    EXPECT_LT(s->vector->items[5].textureId, 0);
    EXPECT_EQ(s->vector->items[6].type, 1);
}

}  // namespace test_sprites_vector
