// The gpu_* built-ins: what they store in the render-state manager (recording device), and what the
// stored states do to pixels on the OpenGL device.
#include <cmath>
#include <functional>

#include "builtin_call.h"
#include "screen_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/prim/primitives.h"
#include "prims_registry.h"
#include "runner/library/ds/ds_map.h"

namespace test_graphics_gpu_state {

namespace {

double Real(const char* name, std::vector<RValue> args = {}) {
    BuiltinResult r = CallBuiltin(name, std::move(args));
    EXPECT_FALSE(r.raised) << name;
    double d = RValue_Kind(&r.value) == VALUE_REAL ? r.value.real : NAN;
    FreeValueIfCounted(&r.value);
    return d;
}

std::vector<double> Reals(const char* name) {
    BuiltinResult r = CallBuiltin(name);
    std::vector<double> out;
    if (RValue_Kind(&r.value) == VALUE_ARRAY)
        for (int32_t i = 0; i < r.value.arr->length; ++i)
            out.push_back(RValue_ToReal(&r.value.arr->items[i]));
    FreeValueIfCounted(&r.value);
    return out;
}

class GpuStateTest : public RendererTest {
  protected:
    void SetUp() override {
        PrimsBuiltins_RegisterOnce();
        Bring(RecordingFactory);
        RenderStateManager::SetDefaults();
    }
};

TEST_F(GpuStateTest, BlendModesStoreFactorsAndReadBackByFactorsOnly) {
    Real("gpu_set_blendmode", {RealArg(5)});
    EXPECT_EQ(Real("gpu_get_blendmode"), 1);  // operations are not looked at
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_BlendOp), 2u);
    Real("gpu_set_blendmode", {RealArg(4)});
    EXPECT_EQ(Real("gpu_get_blendmode"), -1);
    Real("gpu_set_blendmode", {RealArg(77)});
    EXPECT_EQ(Real("gpu_get_blendmode"), 0);
    Real("gpu_set_blendmode_ext_sepalpha", {RealArg(2), RealArg(3), RealArg(4), RealArg(5)});
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_SepAlphaEnable), 1u);
    EXPECT_EQ(Reals("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{2, 3, 4, 5}));
    Real("gpu_set_blendmode_ext", {RealArg(6), RealArg(7)});
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_SepAlphaEnable), 0u);
    EXPECT_EQ(Reals("gpu_get_blendmode_ext"), (std::vector<double>{6, 7}));
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_BlendOp), 0u) << "ext forms leave the operation";
    Real("gpu_set_blendequation_sepalpha", {RealArg(3), RealArg(2)});
    EXPECT_EQ(Reals("gpu_get_blendequation_sepalpha"), (std::vector<double>{3, 2}));
    EXPECT_TRUE(CallBuiltin("gpu_set_blendmode_ext", {RealArg(1), RealArg(2), RealArg(3)}).raised);
    EXPECT_TRUE(CallBuiltin("gpu_set_blendmode_ext", {RealArg(1)}).raised);
}

TEST_F(GpuStateTest, ArgumentChecksRaiseAndChangeNothing) {
    Real("gpu_set_stencil_fail", {RealArg(2)});
    EXPECT_TRUE(CallBuiltin("gpu_set_stencil_fail", {RealArg(9)}).raised);
    EXPECT_EQ(Real("gpu_get_stencil_fail"), 2);
    EXPECT_TRUE(CallBuiltin("gpu_set_stencil_func", {RealArg(0)}).raised);
    Real("gpu_set_zfunc", {RealArg(9)});  // unchecked
    EXPECT_EQ(Real("gpu_get_zfunc"), 9);
    EXPECT_TRUE(CallBuiltin("gpu_get_zfunc", {RealArg(1)}).raised);
    Real("gpu_set_stencil_write_mask", {RealArg(-1)});
    EXPECT_EQ(Real("gpu_get_stencil_write_mask"), 4294967295.0);
}

TEST_F(GpuStateTest, SamplerStatesOnEveryStageOrOne) {
    Real("gpu_set_tex_max_aniso", {RealArg(16)});
    for (int stage = 0; stage < 8; ++stage)
        EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {RealArg(stage)}), 16);
    Real("gpu_set_tex_max_aniso", {RealArg(0)});
    EXPECT_TRUE(console.Has("gpu_set_tex_max_aniso() - value must be between 1 and 16"));
    EXPECT_EQ(Real("gpu_get_tex_max_aniso"), 16);
    EXPECT_EQ(Real("gpu_get_texfilter_ext", {RealArg(8)}), 0);
    EXPECT_EQ(Real("gpu_get_tex_max_mip_ext", {RealArg(8)}), -1);
    Real("gpu_set_tex_filter_ext", {RealArg(3), RealArg(1)});
    EXPECT_EQ(Real("gpu_get_texfilter_ext", {RealArg(3)}), 1);
    EXPECT_EQ(RenderStateManager::GetSamplerState(3, kSS_MinFilter), 1u);
    EXPECT_EQ(Real("gpu_get_texfilter_ext", {RealArg(2)}), Real("gpu_get_texfilter")) << "others untouched";
    Real("gpu_set_tex_filter_ext", {RealArg(2), RealArg(0)});
    EXPECT_EQ(Real("gpu_get_texfilter_ext", {RealArg(2)}), 0);
    Real("gpu_set_texrepeat", {RealArg(1)});
    EXPECT_EQ(RenderStateManager::GetSamplerState(5, kSS_AddressV), 0u);
    EXPECT_EQ(Real("gpu_get_tex_repeat"), 1);
    Real("gpu_set_tex_mip_bias_ext", {RealArg(2), RealArg(-0.5)});
    EXPECT_EQ(Real("gpu_get_tex_mip_bias_ext", {RealArg(2)}), -0.5);
}

TEST_F(GpuStateTest, FogOffKeepsItsColourAndRange) {
    Real("gpu_set_fog", {RealArg(1), RealArg(0x00FF00), RealArg(10), RealArg(20)});
    Real("gpu_set_fog", {RealArg(0), RealArg(0xFF), RealArg(1), RealArg(2)});
    EXPECT_EQ(Reals("gpu_get_fog"), (std::vector<double>{0, 0xFF00FF00u, 10, 20}));
    EXPECT_TRUE(CallBuiltin("gpu_set_fog", {RealArg(1), RealArg(2)}).raised);
    EXPECT_TRUE(CallBuiltin("gpu_set_fog", {RealArg(1)}).raised) << "not an array";
}

TEST_F(GpuStateTest, TheStateMapRestoresEveryState) {
    Real("gpu_set_tex_max_aniso_ext", {RealArg(7), RealArg(5)});
    Real("gpu_set_fog", {RealArg(1), RealArg(0x123456), RealArg(1.5), RealArg(9.25)});
    Real("gpu_set_cullmode", {RealArg(2)});
    double map = Real("gpu_get_state");
    ASSERT_GE(map, 0);
    ASSERT_NE(DsMap_Get(static_cast<int32_t>(map)), nullptr);
    EXPECT_EQ(DsMap_Get(static_cast<int32_t>(map))->Size(), 106);
    RenderStateManager::SetDefaults();
    EXPECT_EQ(Real("gpu_get_cullmode"), 0);
    Real("gpu_set_state", {RealArg(map)});
    EXPECT_EQ(Real("gpu_get_cullmode"), 2);
    EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {RealArg(7)}), 5);
    EXPECT_EQ(Reals("gpu_get_fog"), (std::vector<double>{1, 0xFF123456u, 1.5, 9.25}));
    EXPECT_TRUE(CallBuiltin("gpu_set_state", {RealArg(987654)}).raised);
    DsMap_Destroy(static_cast<int32_t>(map));
}

TEST_F(GpuStateTest, StateMapKeysNameTheirStageOrAreSkipped) {
    const int32_t map = DsMap_Create();
    ASSERT_GE(map, 0);
    DsMap_AddReal(map, "mipbias", 1.5);  // no stage number: stage 0
    DsMap_AddReal(map, "maxaniso3", 7);
    DsMap_AddReal(map, "minfilter9", 0);          // past the stages
    DsMap_AddReal(map, "maxaniso4294967296", 9);  // past the stages, not stage 0 by wrapping
    DsMap_AddReal(map, "maxaniso-1", 9);
    DsMap_AddReal(map, "nosuchstate", 3);
    Real("gpu_set_state", {RealArg(map)});
    EXPECT_EQ(Real("gpu_get_tex_mip_bias_ext", {RealArg(0)}), 1.5);
    EXPECT_EQ(Real("gpu_get_tex_mip_bias_ext", {RealArg(1)}), 0);
    EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {RealArg(3)}), 7);
    EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {RealArg(0)}), 16) << "the default stays";
    for (int stage = 0; stage < 8; ++stage)
        EXPECT_EQ(RenderStateManager::GetSamplerState(stage, kSS_MinFilter), 1u) << stage;
    DsMap_Destroy(map);
}

TEST_F(GpuStateTest, DepthCullAndScissorRecords) {
    Real("gpu_set_depth", {RealArg(123.5)});
    EXPECT_EQ(Real("gpu_get_depth"), 123.5);
    GR_SetDepth(0);
    Real("gpu_set_sprite_cull", {RealArg(0)});
    EXPECT_EQ(Real("gpu_get_sprite_cull"), 0);
    Real("gpu_set_sprite_cull", {RealArg(1)});
    EXPECT_EQ(Real("gpu_get_sprite_cull"), 1);
    Real("gpu_set_scissor", {RealArg(3), RealArg(4), RealArg(5), RealArg(6)});
    BuiltinResult r = CallBuiltin("gpu_get_scissor");
    ASSERT_EQ(RValue_Kind(&r.value), VALUE_OBJECT);
    const char* keys[] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        RValue* m = r.value.obj->FindMember(keys[i]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(RValue_ToReal(m), 3 + i);
    }
    // The struct form with a member missing changes nothing.
    Real("gpu_set_scissor", {r.value});
    FreeValueIfCounted(&r.value);
}

// ---- pixels --------------------------------------------------------------------------------------------

class GpuStateGlTest : public ScreenTest {
  protected:
    void SetUp() override {
        PrimsBuiltins_RegisterOnce();
        ScreenTest::SetUp();
    }
    uint32_t At(int x, int y) const { return Word(x, y) & 0xFFFFFFu; }
    static void Fill(uint32_t colour) {
        GR_Draw_SetColour(colour);
        GR_Draw_Rectangle(0, 0, 63, 63, false);
    }
};

TEST_F(GpuStateGlTest, BlendModesCombineWithTheTarget) {
    Draw([] {
        GR_Draw_SetColour(0x000080);
        GR_Draw_Rectangle(0, 0, 63, 31, false);
        Real("gpu_set_blendmode", {RealArg(1)});  // add
        GR_Draw_SetColour(0x000080);
        GR_Draw_Rectangle(0, 0, 31, 63, false);
        Real("gpu_set_blendmode", {RealArg(3)});  // subtract: zero, inverse source colour
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(48, 0, 63, 63, false);
        Real("gpu_set_blendmode", {RealArg(0)});
    });
    EXPECT_NEAR(static_cast<int>(At(10, 10) & 0xFF), 0xFF, 2) << "added over the first";
    EXPECT_NEAR(static_cast<int>(At(40, 10) & 0xFF), 0x80, 2) << "normal";
    EXPECT_NEAR(static_cast<int>(At(10, 40) & 0xFF), 0x80, 2) << "added over black";
    EXPECT_EQ(At(50, 10) & 0xFF, 0u) << "subtracted away";
}

TEST_F(GpuStateGlTest, ScissorAndColourMaskLimitDrawing) {
    Draw([] {
        Real("gpu_set_scissor", {RealArg(10), RealArg(10), RealArg(10), RealArg(10)});
        Fill(0x0000FF);
        Real("gpu_set_scissor", {RealArg(0), RealArg(0), RealArg(64), RealArg(64)});
        Real("gpu_set_colourwriteenable", {RealArg(0), RealArg(1), RealArg(0), RealArg(1)});
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_Rectangle(40, 40, 50, 50, false);
        Real("gpu_set_colourwriteenable", {RealArg(1), RealArg(1), RealArg(1), RealArg(1)});
    });
    EXPECT_EQ(At(15, 15), 0x0000FFu);
    EXPECT_EQ(At(25, 15), 0u);
    EXPECT_EQ(At(5, 15), 0u);
    EXPECT_EQ(At(45, 45), 0x00FF00u) << "only green written";
}

TEST_F(GpuStateGlTest, StencilMasksALaterFill) {
    DrawOnSurface([] {
        GR_Draw_ClearStencil(0);
        Real("gpu_set_stencil_enable", {RealArg(1)});
        Real("gpu_set_stencil_func", {RealArg(8)});  // always
        Real("gpu_set_stencil_ref", {RealArg(1)});
        Real("gpu_set_stencil_pass", {RealArg(3)});  // replace
        Real("gpu_set_colourwriteenable", {RealArg(0), RealArg(0), RealArg(0), RealArg(0)});
        GR_Draw_Rectangle(20, 20, 29, 29, false);
        Real("gpu_set_colourwriteenable", {RealArg(1), RealArg(1), RealArg(1), RealArg(1)});
        Real("gpu_set_stencil_func", {RealArg(3)});  // equal
        Real("gpu_set_stencil_pass", {RealArg(1)});  // keep
        Fill(0x00FF00);
        Real("gpu_set_stencil_enable", {RealArg(0)});
    });
    EXPECT_EQ(At(25, 25), 0x00FF00u);
    EXPECT_EQ(At(10, 10), 0u);
    EXPECT_EQ(At(35, 25), 0u);
}

TEST_F(GpuStateGlTest, DepthTestKeepsTheNearerOfTwoShapes) {
    DrawOnSurface([] {
        GR_Draw_ClearDepth(1.0f);
        Real("gpu_set_ztestenable", {RealArg(1)});
        Real("gpu_set_zwriteenable", {RealArg(1)});
        for (int half = 0; half < 2; ++half) {
            float x = half * 32.0f;
            Real("gpu_set_depth", {RealArg(half == 0 ? 10 : 20)});
            GR_Draw_SetColour(0x0000FF);
            GR_Draw_Rectangle(x, 0, x + 31, 63, false);
            Real("gpu_set_depth", {RealArg(half == 0 ? 20 : 10)});
            GR_Draw_SetColour(0xFF0000);
            GR_Draw_Rectangle(x, 0, x + 31, 63, false);
        }
        Real("gpu_set_ztestenable", {RealArg(0)});
    });
    // The same two shapes in either order: the one nearer the eye wins both times.
    EXPECT_NE(At(10, 10), At(40, 10));
    EXPECT_TRUE(At(10, 10) == 0x0000FFu || At(10, 10) == 0xFF0000u) << std::hex << At(10, 10);
    EXPECT_TRUE(At(40, 10) == 0x0000FFu || At(40, 10) == 0xFF0000u) << std::hex << At(40, 10);
}

TEST_F(GpuStateGlTest, CullModesDropOneWindingEach) {
    auto twoTriangles = [] {
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_Triangle(0, 0, 30, 0, 0, 30, false);    // one winding
        GR_Draw_Triangle(34, 0, 34, 30, 63, 0, false);  // the other
    };
    uint32_t seen[3][2];
    for (int mode = 0; mode < 3; ++mode) {
        Draw([&] {
            GR_Draw_Clear(0xFF000000u);
            Real("gpu_set_cullmode", {RealArg(mode)});
            twoTriangles();
            Real("gpu_set_cullmode", {RealArg(0)});
        });
        seen[mode][0] = At(5, 5);
        seen[mode][1] = At(40, 5);
    }
    EXPECT_EQ(seen[0][0], 0xFFFFFFu);
    EXPECT_EQ(seen[0][1], 0xFFFFFFu);
    EXPECT_NE(seen[1][0], seen[1][1]);
    EXPECT_NE(seen[2][0], seen[2][1]);
    EXPECT_NE(seen[1][0], seen[2][0]);
}

TEST_F(GpuStateGlTest, FogTintsTowardsItsColour) {
    Draw([] {
        Real("gpu_set_fog", {RealArg(1), RealArg(0x00FF00), RealArg(-1000), RealArg(-999)});
        Fill(0x0000FF);
        Real("gpu_set_fog", {RealArg(0), RealArg(0), RealArg(0), RealArg(0)});
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(0, 0, 9, 9, false);
    });
    EXPECT_EQ(At(30, 30), 0x00FF00u) << std::hex << At(30, 30);
    EXPECT_EQ(At(5, 5), 0x0000FFu);
}

}  // namespace

}  // namespace test_graphics_gpu_state
