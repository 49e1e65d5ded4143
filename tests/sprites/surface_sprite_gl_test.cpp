// Sprites made from surfaces through the built-ins by name: what they refuse, and that a refusal
// makes and changes nothing.
#include "runner/graphics/prim/primitives.h"
#include "runner/sprites/sprite_builtins.h"
#include "tests/graphics/builtin_call.h"
#include "tests/sprites/gl_environment.h"

namespace test_sprites_surface_sprite_gl {

namespace {

class SurfaceSprites : public SpriteGlTest {
  protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            registered = true;
            Sprite_RegisterLoadBuiltins();
        }
        BringGl();
        surface_ = GR_Surface_Create(8, 8, -1, kFormatRGBA8);
        ASSERT_TRUE(GR_Surface_SetTarget(0, surface_, -1));
        GR_Draw_Clear(0xFF00FF00u);
        ASSERT_TRUE(GR_Surface_ResetTarget());
    }
    // sprite_create_from_surface(surface, 0, 0, w, h, false, false, 0, 0).
    BuiltinResult Create(int32_t surface, int32_t w, int32_t h) {
        return CallBuiltin("sprite_create_from_surface",
                           {RefArg(REFTYPE_SURFACE, surface), RealArg(0), RealArg(0), RealArg(w), RealArg(h),
                            RealArg(0), RealArg(0), RealArg(0), RealArg(0)});
    }
    int32_t surface_ = -1;
    std::vector<CSpriteBitmap*> kept_;
};

TEST_F(SurfaceSprites, RefusalsMakeAndChangeNothing) {
    const int32_t before = Sprite_Count();
    BuiltinResult empty = Create(surface_, 0, 8);
    EXPECT_FALSE(empty.raised);
    EXPECT_EQ(static_cast<int32_t>(empty.value.bits & 0xFFFFFFFFu), -1);
    EXPECT_TRUE(Create(surface_ + 100, 8, 8).raised);  // no such surface
    EXPECT_EQ(Sprite_Count(), before);

    BuiltinResult made = Create(surface_, 4, 4);
    ASSERT_FALSE(made.raised);
    const auto index = static_cast<int32_t>(made.value.bits & 0xFFFFFFFFu);
    CSprite* s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->collisionKind, kCollisionPrecise);
    EXPECT_EQ(s->bitmaps[0]->pixels[0], 0xFF00FF00u);

    // Frames added from a missing surface, or to a sprite without pixels of its own, are refused.
    RValue sprite = made.value;
    auto add = [&](RValue target, int32_t surface) {
        return CallBuiltin("sprite_add_from_surface",
                           {target, RefArg(REFTYPE_SURFACE, surface), RealArg(0), RealArg(0), RealArg(8),
                            RealArg(8), RealArg(0), RealArg(0)})
            .raised;
    };
    EXPECT_TRUE(add(sprite, surface_ + 100));
    s->bitmaps.swap(kept_);
    EXPECT_TRUE(add(sprite, surface_));
    s->bitmaps.swap(kept_);
    EXPECT_EQ(s->frameCount, 1);
    EXPECT_FALSE(add(sprite, surface_));
    EXPECT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->bitmaps[1]->width, 4);  // the 8 x 8 rectangle at the sprite's size

    // Nothing to save without a frame's pixels: one console line, no file.
    CallBuiltin("sprite_save", {sprite, RealArg(5), RealArg(0)});
    EXPECT_TRUE(console.Has("sprite_save() failed - no bitmap data available"));
    delete s->bitmaps[1];
    s->bitmaps[1] = nullptr;
    CallBuiltin("sprite_save_strip", {sprite, RealArg(0)});
    EXPECT_TRUE(console.Has("sprite_save_strip() failed - Missing bitmap data"));
}

}  // namespace

}  // namespace test_sprites_surface_sprite_gl
