// Particles drawn on the real OpenGL device (llvmpipe off-screen): built-in shapes with size,
// colour, system colour and offset, sprite particles, additive runs and the drawing order.
#include <cstring>
#include <vector>

#include "runner/graphics/image/builtin_image.h"
#include "runner/sprites/particles/particle.h"
#include "tests/sprites/gl_environment.h"
#include "tests/sprites/particle_room.h"

namespace test_sprites_particles_gl {

namespace {

const bool kVideo = SpriteGl_EnsureVideo();

class ParticlesGl : public SpriteGlTest {
  protected:
    void SetUp() override {
        BringGl();
        BuiltinImage_Init(BuiltinImage_Block());
        Particle_CreateShapeTextures();
        system_ = ParticleSystem_Create(-1, true);
        type_ = ParticleType_Create();
        GR_D3D_Clear(0xFF000000u, 1, 0, 1);
    }
    void TearDown() override {
        ParticleSystem_FreeAllWithTypes();
        Particle_FreeShapeTextures();
        SpriteGlTest::TearDown();
    }
    ParticleRoom room_;
    void Expect(int x, int y, uint32_t want, const char* what) {
        const uint32_t got = At(x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(static_cast<int>((got >> (8 * c)) & 0xFF), static_cast<int>((want >> (8 * c)) & 0xFF),
                        4)
                << what << " at " << x << "," << y << " got 0x" << std::hex << got;
    }
    int32_t system_ = -1, type_ = -1;
};

TEST_F(ParticlesGl, ShapesSitOnTheirCentreWithSizeAndColours) {
    ParticleType_SetShape(type_, 2);  // square, 60 of 64 pixels
    ParticleType_SetSize(type_, 0.25f, 0.25f, 0, 0);
    ParticleType_SetColour1(type_, 0x0000FF);
    ParticleSystem_CreateParticles(system_, 20, 20, type_, 1);
    ParticleSystem_SetPosition(system_, 10, 5);      // a local system draws at its offset
    ParticleSystem_SetColour(system_, 0xFFFF00, 1);  // cyan filter: red x cyan gives black
    ParticleSystem_Draw(system_, 0xFFFFFF, 1);
    Expect(30, 25, 0xFF000000u, "filtered out");
    GR_D3D_Clear(0xFF000000u, 1, 0, 1);
    ParticleSystem_SetColour(system_, 0xFFFFFF, 1);
    ParticleSystem_Draw(system_, 0xFFFFFF, 1);
    Expect(30, 25, 0xFF0000FFu, "centre");
    Expect(36, 25, 0xFF0000FFu, "inside the half-size of 8");
    Expect(39, 25, 0xFF000000u, "outside");
    Expect(20, 20, 0xFF000000u, "the particle's own position is not the drawn one");
    // Half alpha over black.
    GR_D3D_Clear(0xFF000000u, 1, 0, 1);
    ParticleSystem_SetColour(system_, 0xFFFFFF, 0.5f);
    ParticleSystem_Draw(system_, 0xFFFFFF, 1);
    Expect(30, 25, 0xFF000080u, "half alpha");
}

TEST_F(ParticlesGl, AdditiveParticlesAddAndTheOrderDecidesTheTop) {
    ParticleType_SetShape(type_, 2);
    ParticleType_SetSize(type_, 0.25f, 0.25f, 0, 0);
    ParticleType_SetColour1(type_, 0x000080);
    ParticleType_SetBlend(type_, true);
    ParticleSystem_CreateParticles(system_, 32, 32, type_, 2);
    ParticleSystem_Draw(system_, 0xFFFFFF, 1);
    Expect(32, 32, 0xFF0000FFu, "two additive halves of red");

    const int32_t green = ParticleType_Create();
    ParticleType_SetShape(green, 2);
    ParticleType_SetSize(green, 0.25f, 0.25f, 0, 0);
    ParticleType_SetColour1(green, 0x00FF00);
    ParticleSystem_ClearParticles(system_);
    ParticleType_SetBlend(type_, false);
    ParticleType_SetColour1(type_, 0x0000FF);
    ParticleSystem_CreateParticles(system_, 32, 32, type_, 1);
    ParticleSystem_CreateParticles(system_, 32, 32, green, 1);
    GR_D3D_Clear(0xFF000000u, 1, 0, 1);
    ParticleSystem_Draw(system_, 0xFFFFFF, 1);
    Expect(32, 32, 0xFF00FF00u, "old to new: the newest on top");
    ParticleSystem_SetDrawOrder(system_, false);
    ParticleSystem_Draw(system_, 0xFFFFFF, 1);
    Expect(32, 32, 0xFF0000FFu, "new to old: the oldest on top");
}

TEST_F(ParticlesGl, SpriteParticlesDrawTheSpriteInsteadOfTheShape) {
    CSprite* s = MakeBitmapSprite(4, 4, {Pixels({"####", "####", "####", "####"})});
    s->CreateTextures(false);
    s->CreateFrameEntries();
    ParticleType_SetShape(type_, 2);
    ParticleType_SetSprite(type_, 0, false, false, false);
    ParticleType_SetColour1(type_, 0x00FF00);
    ParticleSystem_CreateParticles(system_, 40, 40, type_, 1);
    ParticleSystem_Draw(system_, 0xFFFFFF, 1);
    Expect(41, 41, 0xFF00FF00u, "the sprite, tinted");
    Expect(46, 41, 0xFF000000u, "no square around it");
    // The shape again once the sprite is dropped.
    ParticleType_SetShape(type_, 2);
    ParticleSystem_Draw(system_, 0xFFFFFF, 1);
    Expect(60, 40, 0xFF00FF00u, "the whole square shape");
}

// The shapes are the built-in images 1 to 14: raw 64 x 64 images, each with pixels of its shape.
TEST_F(ParticlesGl, EveryBuiltInShapeIsARawImageWithPixels) {
    for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
        uint32_t size = 0;
        const uint8_t* image = BuiltinImage_Bytes(1 + shape, &size);
        ASSERT_NE(image, nullptr) << kParticleShapeNames[shape];
        ASSERT_EQ(size, 16u + 64 * 64 * 4) << kParticleShapeNames[shape];
        uint32_t header[4];
        std::memcpy(header, image, 16);
        EXPECT_EQ(std::memcmp(image, "RAW ", 4), 0);
        EXPECT_EQ(header[1], 64u);
        EXPECT_EQ(header[2], 64u);
        EXPECT_EQ(header[3], 0u);
        std::vector<uint32_t> pixels(64 * 64);
        std::memcpy(pixels.data(), image + 16, pixels.size() * 4);
        int lit = 0;
        for (uint32_t p : pixels) lit += (p >> 24) > 0;
        EXPECT_GT(lit, 0) << kParticleShapeNames[shape];
        // The outlines (circle, ring) are empty in the middle.
        if (shape != 5 && shape != 6) {
            EXPECT_GT(pixels[32 * 64 + 32] >> 24, 0u) << kParticleShapeNames[shape];
        }
    }
}

}  // namespace

}  // namespace test_sprites_particles_gl
