// The surface built-ins on the real OpenGL device: surfaces made, targeted, drawn into, copied and read
// back through the built-ins by name, as scripts call them.
#include <SDL2/SDL.h>

#include "builtin_call.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/shader/shader_builtins.h"
#include "runner/graphics/surface/surface_builtins.h"
#include "runner/graphics/window/window_views.h"
#include "screen_fixture.h"
#include "surface_shader_registry.h"

namespace test_graphics_surface_builtins {

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;

class SurfaceBuiltins : public ScreenTest {
  protected:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SurfaceShaderBuiltins_RegisterOnce();
        ScreenTest::SetUp();
    }
    void TearDown() override {
        GR_Surface_SetDepthEnabled(true);
        ApplicationSurface = ApplicationSurface_t{};
        ScreenTest::TearDown();
    }
    // A new surface as its reference value.
    RValue Create(int32_t w, int32_t h, int32_t format = kFormatRGBA8) {
        BuiltinResult r = CallBuiltin("surface_create", {RealArg(w), RealArg(h), RealArg(format)});
        EXPECT_FALSE(r.raised);
        EXPECT_EQ(RValue_Kind(&r.value), VALUE_REF);
        return r.value;
    }
    static int32_t Id(const RValue& ref) { return static_cast<int32_t>(ref.bits & 0xFFFFFFFFu); }
    // Fills a surface with one opaque colour (0xAABBGGRR) through the built-ins' target stack.
    static void Fill(const RValue& s, uint32_t colour) {
        ASSERT_EQ(CallBuiltin("surface_set_target", {s}).value.real, 1);
        GR_Draw_Clear(colour);
        ASSERT_EQ(CallBuiltin("surface_reset_target").value.real, 1);
    }
};

TEST_F(SurfaceBuiltins, CreateQueryAndFreeWithStaleAndForeignHandles) {
    RValue s = Create(16, 8);
    EXPECT_EQ(static_cast<int32_t>(s.bits >> 32), REFTYPE_SURFACE);
    EXPECT_EQ(CallReal("surface_get_width", {s}), 16);
    EXPECT_EQ(CallReal("surface_get_height", {RealArg(Id(s))}), 8);  // a plain number is an id
    EXPECT_EQ(CallReal("surface_exists", {s}), 1);
    EXPECT_GE(CallReal("surface_get_texture", {s}), 0);
    EXPECT_EQ(CallReal("surface_has_depth", {s}), 1);
    // A foreign reference is no surface for surface_exists, and a type error elsewhere.
    EXPECT_EQ(CallReal("surface_exists", {RefArg(REFTYPE_DS_MAP, Id(s))}), 0);
    EXPECT_TRUE(CallRaises("surface_get_width", {RefArg(REFTYPE_DS_MAP, Id(s))}));

    struct Refused {
        const char* name;
        std::vector<RValue> args;
    } refused[] = {
        {"surface_create", {RealArg(0), RealArg(5)}},
        {"surface_create", {RealArg(4), RealArg(4), RealArg(99)}},
        {"surface_create_ext", {RealArg(4), RealArg(4), RealArg(0)}},
        {"surface_resize", {s, RealArg(8193), RealArg(100)}},
    };
    for (Refused& r : refused) EXPECT_TRUE(CallRaises(r.name, r.args)) << r.name;
    // A fraction or a size no texture can have makes no surface: the reference names id -1.
    for (double size : {0.5, 1e12}) {
        BuiltinResult r = CallBuiltin("surface_create", {RealArg(size), RealArg(4)});
        EXPECT_FALSE(r.raised);
        EXPECT_EQ(Id(r.value), -1) << size;
    }
    EXPECT_EQ(CallReal("surface_get_width", {s}), 16);

    // The current target cannot be freed; once reset it can, and its handle goes stale.
    ASSERT_EQ(CallReal("surface_set_target", {s}), 1);
    EXPECT_TRUE(CallRaises("surface_free", {s}));
    EXPECT_EQ(CallReal("surface_exists", {s}), 1);
    ASSERT_EQ(CallReal("surface_reset_target"), 1);
    CallReal("surface_free", {s});
    EXPECT_EQ(CallReal("surface_exists", {s}), 0);
    EXPECT_EQ(CallReal("surface_get_width", {s}), -1);
    for (const char* name : {"draw_surface", "surface_has_depth"})
        EXPECT_TRUE(CallRaises(name, {s, RealArg(0), RealArg(0)})) << name;
    EXPECT_TRUE(CallRaises("surface_getpixel", {s, RealArg(0), RealArg(0)}));
    EXPECT_TRUE(CallRaises("draw_surface_part",
                           {s, RealArg(0), RealArg(0), RealArg(1), RealArg(1), RealArg(0), RealArg(0)}));
    EXPECT_TRUE(CallRaises("surface_save", {s, RealArg(0)}));
    EXPECT_FALSE(CallRaises("surface_free", {RealArg(-1)}));
}

TEST_F(SurfaceBuiltins, TheApplicationSurfaceResizesLaterAndIsNeverFreed) {
    RValue app = Create(32, 32);
    ApplicationSurface.id = Id(app);
    ApplicationSurface.width = ApplicationSurface.height = 32;
    EXPECT_TRUE(CallRaises("surface_resize", {app, RealArg(8193), RealArg(100)}));
    EXPECT_FALSE(ApplicationSurface.resizePending);
    EXPECT_EQ(CallReal("surface_resize", {app, RealArg(800), RealArg(600)}), 1);
    EXPECT_TRUE(ApplicationSurface.resizePending);
    EXPECT_EQ(ApplicationSurface.pendingWidth, 800);
    EXPECT_EQ(CallReal("surface_get_width", {app}), 32);  // until the next room draw
    CallReal("surface_free", {app});
    EXPECT_EQ(CallReal("surface_exists", {app}), 1);
    // Another surface resizes at once, into the default format.
    RValue other = Create(4, 4, kFormatR8);
    EXPECT_EQ(CallReal("surface_resize", {other, RealArg(12), RealArg(6)}), 1);
    EXPECT_EQ(CallReal("surface_get_width", {other}), 12);
    EXPECT_TRUE(CallRaises("surface_resize", {RealArg(9999), RealArg(4), RealArg(4)}));
}

TEST_F(SurfaceBuiltins, PixelsReadBackWithAndWithoutAlpha) {
    RValue s = Create(8, 8);
    Fill(s, 0x800000FFu);  // red, alpha 128
    EXPECT_EQ(CallReal("surface_getpixel", {s, RealArg(3), RealArg(3)}), 0x0000FF);
    EXPECT_EQ(CallReal("surface_getpixel_ext", {s, RealArg(3), RealArg(3)}),
              static_cast<double>(0x800000FFu));

    // A float surface answers arrays: four components, or three without alpha.
    RValue f = Create(4, 4, kFormatRGBA16F);
    Fill(f, 0xFF00FF00u);
    EXPECT_EQ(CallReal("surface_get_format", {f}), kFormatRGBA16F);
    EXPECT_TRUE(CallRaises("surface_save", {f, RealArg(0)}));  // only rgba8 surfaces are saved
    BuiltinResult ext = CallBuiltin("surface_getpixel_ext", {f, RealArg(1), RealArg(1)});
    BuiltinResult plain = CallBuiltin("surface_getpixel", {f, RealArg(1), RealArg(1)});
    EXPECT_EQ(RValue_ArrayLength(&ext.value), 4);
    ASSERT_EQ(RValue_ArrayLength(&plain.value), 3);
    double rgb[3];
    ASSERT_TRUE(RValue_ReadNumbers(&plain.value, 3, rgb));
    EXPECT_DOUBLE_EQ(rgb[0], 0);
    EXPECT_DOUBLE_EQ(rgb[1], 1);
    EXPECT_DOUBLE_EQ(rgb[2], 0);
    FreeValueIfCounted(&ext.value);
    FreeValueIfCounted(&plain.value);
}

TEST_F(SurfaceBuiltins, TargetStackNestsAndStagesAreKeptApart) {
    RValue a = Create(8, 8), b = Create(8, 8), c = Create(8, 8);
    EXPECT_EQ(CallReal("surface_get_target"), -1);
    ASSERT_EQ(CallReal("surface_set_target", {a}), 1);
    EXPECT_EQ(CallReal("surface_get_target_depth"), Id(a));  // one argument: its own depth buffer
    ASSERT_EQ(CallReal("surface_set_target", {b, a}), 1);
    EXPECT_EQ(CallReal("surface_get_target"), Id(b));
    EXPECT_EQ(CallReal("surface_get_target_depth"), Id(a));
    GR_Draw_Clear(kGreen);
    ASSERT_EQ(CallReal("surface_reset_target"), 1);
    EXPECT_EQ(CallReal("surface_get_target"), Id(a));
    GR_Draw_Clear(kRed);
    ASSERT_EQ(CallReal("surface_set_target_ext", {RealArg(1), c}), 1);
    EXPECT_EQ(CallReal("surface_get_target_ext", {RealArg(1)}), Id(c));
    ASSERT_EQ(CallReal("surface_reset_target"), 1);
    EXPECT_EQ(CallReal("surface_get_target"), -1);
    EXPECT_EQ(CallReal("surface_get_target_ext", {RealArg(1)}), -1);
    EXPECT_TRUE(CallRaises("surface_reset_target", {}));  // unbalanced
    // The compiled-code entry: -1 as depth is the surface's own.
    ASSERT_TRUE(KKC_SurfaceSetTarget(Id(c), -1));
    EXPECT_EQ(CallReal("surface_get_target_depth"), Id(c));
    ASSERT_EQ(CallReal("surface_reset_target"), 1);
    // Each level drew only into its own surface.
    EXPECT_EQ(CallReal("surface_getpixel_ext", {a, RealArg(0), RealArg(0)}), kRed);
    EXPECT_EQ(CallReal("surface_getpixel_ext", {b, RealArg(0), RealArg(0)}), kGreen);
}

TEST_F(SurfaceBuiltins, DepthBuffersFollowTheSwitchAndTheirAbsenceStillDraws) {
    ASSERT_EQ(CallReal("surface_get_depth_disable"), 0);
    CallReal("surface_depth_disable", {RealArg(1)});
    EXPECT_EQ(CallReal("surface_get_depth_disable"), 1);
    RValue flat = Create(8, 8);
    EXPECT_EQ(CallReal("surface_has_depth", {flat}), 0);
    EXPECT_EQ(CallReal("surface_get_texture_depth", {flat}), -1);
    CallReal("surface_depth_disable", {RealArg(0)});
    RValue deep = Create(8, 8);
    EXPECT_EQ(CallReal("surface_has_depth", {deep}), 1);

    // With the depth test on, a far rectangle over a near one is hidden only where a depth buffer is.
    for (const RValue& s : {flat, deep}) {
        ASSERT_EQ(CallReal("surface_set_target", {s}), 1);
        GR_Draw_Clear(kBlack);
        RenderStateManager::SetRenderState(kRS_ZEnable, 1);
        RenderStateManager::SetRenderState(kRS_ZWriteEnable, 1);
        GR_SetDepth(-100);
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(0, 0, 7, 7, false);
        GR_SetDepth(100);
        GR_Draw_SetColour(0x00FF00);
        GR_Draw_Rectangle(0, 0, 7, 7, false);
        ASSERT_EQ(CallReal("surface_reset_target"), 1);
        RenderStateManager::SetDefaults();
        GR_SetDepth(0);
    }
    EXPECT_EQ(CallReal("surface_getpixel", {flat, RealArg(4), RealArg(4)}), 0x00FF00);
    EXPECT_EQ(CallReal("surface_getpixel", {deep, RealArg(4), RealArg(4)}), 0x0000FF);
}

TEST_F(SurfaceBuiltins, CopiesPlaceTheSourceRectangleAndLeaveTheStackBalanced) {
    RValue src = Create(8, 8), dst = Create(16, 16);
    Fill(src, kGreen);
    Fill(dst, kBlack);
    CallBuiltin("surface_copy_part",
                {dst, RealArg(4), RealArg(4), src, RealArg(0), RealArg(0), RealArg(2), RealArg(2)});
    EXPECT_EQ(CallReal("surface_getpixel_ext", {dst, RealArg(4), RealArg(4)}), kGreen);
    EXPECT_EQ(CallReal("surface_getpixel_ext", {dst, RealArg(5), RealArg(5)}), kGreen);
    EXPECT_EQ(CallReal("surface_getpixel_ext", {dst, RealArg(6), RealArg(6)}), kBlack);
    EXPECT_EQ(CallReal("surface_getpixel_ext", {dst, RealArg(3), RealArg(3)}), kBlack);
    CallBuiltin("surface_copy", {dst, RealArg(8), RealArg(8), src});
    EXPECT_EQ(CallReal("surface_getpixel_ext", {dst, RealArg(15), RealArg(15)}), kGreen);
    EXPECT_EQ(CallReal("surface_getpixel_ext", {dst, RealArg(7), RealArg(8)}), kBlack);
    EXPECT_EQ(GR_Surface_StackCount(), 0);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_AlphaBlendEnable), 1u);  // state popped
    EXPECT_TRUE(CallRaises("surface_copy", {dst, RealArg(0), RealArg(0), RealArg(4242)}));
}

TEST_F(SurfaceBuiltins, DrawingOntoTheScreen) {
    RValue s = Create(8, 8), white = Create(8, 8);
    Fill(s, kRed);
    Fill(white, 0xFFFFFFFFu);
    GR_SetView(0, 0, 64, 64, 0);
    Draw([&] {
        CallBuiltin("draw_surface_stretched", {s, RealArg(0), RealArg(0), RealArg(16), RealArg(16)});
        CallBuiltin("draw_surface_ext", {white, RealArg(32), RealArg(0), RealArg(1), RealArg(1), RealArg(0),
                                         RealArg(0x00FF00), RealArg(1)});
        CallBuiltin("draw_surface_part",
                    {s, RealArg(0), RealArg(0), RealArg(2), RealArg(2), RealArg(48), RealArg(48)});
        CallBuiltin("draw_surface_tiled", {s, RealArg(0), RealArg(40)});  // no room: nothing
    });
    EXPECT_EQ(Word(15, 15), kRed);
    EXPECT_EQ(Word(17, 17), kBlack);
    EXPECT_EQ(Word(35, 4), kGreen);  // white through the green blend
    EXPECT_EQ(Word(40, 4), kBlack);
    EXPECT_EQ(Word(49, 49), kRed);
    EXPECT_EQ(Word(50, 50), kBlack);
    EXPECT_EQ(Word(4, 44), kBlack);

    // With a room the tiles cover it from the offset, both ways.
    const WindowViewHooks saved = GR_Window_ViewHooks();
    WindowViewHooks room = saved;
    room.currentRoom = [](int32_t* w, int32_t* h) {
        *w = 64;
        *h = 64;
        return true;
    };
    GR_Window_SetViewHooks(room);
    Draw([&] { CallBuiltin("draw_surface_tiled", {s, RealArg(4), RealArg(4)}); });
    GR_Window_SetViewHooks(saved);
    EXPECT_EQ(Word(0, 0), kRed);
    EXPECT_EQ(Word(63, 63), kRed);
}

}  // namespace

}  // namespace test_graphics_surface_builtins
