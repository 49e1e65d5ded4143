// The draw colour state and the primitives' vertex output, on the recording device: what reaches
// the batch (vertex counts, topology, colours), without pixels.
#include <cmath>

#include "builtin_call.h"
#include "prims_registry.h"
#include "renderer_fixture.h"
#include "runner/graphics/prim/primitives.h"

namespace test_graphics_prim {

namespace {

class PrimTest : public RendererTest {
  protected:
    void SetUp() override {
        PrimsBuiltins_RegisterOnce();
        Prim_Install();
        Bring(RecordingFactory);
        GR_Draw_ResetState(0xFFFFFFFFu);
        GR_Draw_SetCirclePrecision(24);
    }
    // Vertices of the one draw the batch makes of what was appended since the last flush.
    uint32_t Flushed() {
        size_t before = Rec()->Draws().size();
        VertexBuilder_Flush();
        if (Rec()->Draws().size() == before) return 0;
        return Rec()->Draws().back().count;
    }
    GpuTopology LastTopology() { return Rec()->Draws().back().topology; }
};

TEST_F(PrimTest, DrawAlphaIsTruncatedAndClampedAndRidesOnTheColour) {
    struct Case {
        float alpha;
        uint32_t byte;
    } cases[] = {{0.5f, 127}, {1.5f, 255}, {-1.0f, 0}, {1.0f, 255}, {NAN, 0}};
    for (const Case& c : cases) {
        GR_Draw_SetAlpha(c.alpha);
        EXPECT_EQ(GR_Draw_GetColour() >> 24, c.byte) << c.alpha;
        EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), static_cast<float>(c.byte) / 255.0f);
    }
    GR_Draw_SetAlpha(0.5f);
    EXPECT_EQ(GR_Draw_SetColour(0x123456), 0x7F123456u);
    BuiltinResult r = CallBuiltin("draw_get_colour");
    EXPECT_EQ(r.value.real, 0x123456);
    EXPECT_EQ(Colour_MakeRGB(0x1FF, 0x80, -1), 0xFF80FFu);
    // 127.5 is a tie: it goes to the even 128.
    EXPECT_EQ(Colour_Merge(0x0000FF, 0x000000, 0.5f), 0x000080u);
    EXPECT_EQ(Colour_Merge(0x102030, 0x302010, 0.25f), 0x182028u);
}

TEST_F(PrimTest, QuadColoursCacheWhiteUntilTheAlphaMoves) {
    // Cached for alpha 1.0: 0.99995 is within the cache's tolerance and keeps byte 255.
    EXPECT_EQ(GR_GetQuadColours(0xFFFFFF, 0.99995f)[0], 0xFFFFFFFFu);
    EXPECT_EQ(GR_GetQuadColours(0x0000FF, 0.99995f)[2], 0xFE0000FFu);
    EXPECT_EQ(GR_GetQuadColours(0xFFFFFF, 0.5f)[3], 0x7FFFFFFFu);
    EXPECT_EQ(GR_GetQuadColours(0xFFFFFF, 1.0f)[1], 0xFFFFFFFFu);
}

TEST_F(PrimTest, CirclePrecisionRoundsToFoursWithinFourToSixtyFour) {
    const int32_t in[] = {3, 0, 30, 65, 24, -7, 64};
    const int32_t want[] = {4, 4, 28, 64, 24, 4, 64};
    for (size_t i = 0; i < std::size(in); ++i) {
        CallBuiltin("draw_set_circle_precision", {RealArg(in[i])});
        EXPECT_EQ(CallBuiltin("draw_get_circle_precision").value.real, want[i]) << in[i];
    }
}

TEST_F(PrimTest, ShapesAppendTheirVertexCounts) {
    GR_Draw_Circle(20, 20, 10, true);
    EXPECT_EQ(Flushed(), 25u);
    EXPECT_EQ(LastTopology(), GpuTopology::LineStrip);
    GR_Draw_Circle(20, 20, 10, false);
    EXPECT_EQ(Flushed(), 72u);
    GR_Draw_RoundRect(0, 0, 30, 20, 10, 10, true);
    EXPECT_EQ(Flushed(), 29u);
    GR_Draw_RoundRect(0, 0, 30, 20, 10, 10, false);
    EXPECT_EQ(Flushed(), 28u * 3);
    GR_Draw_Rectangle(0, 0, 5, 5, true);  // line strip, then the four corner points
    VertexBuilder_Flush();
    EXPECT_EQ(Rec()->Draws().back().count, 4u);
    EXPECT_EQ(Rec()->Draws().back().topology, GpuTopology::PointList);
    GR_Draw_LineWidth(3, 3, 3, 3, 4);  // zero length: nothing
    GR_Draw_Arrow(1, 1, 1, 1, 4);
    EXPECT_EQ(Flushed(), 0u);
}

TEST_F(PrimTest, UserPrimitiveSubmitsWholePrimitivesOnlyAndCapsItsStore) {
    GR_Draw_PrimitiveBegin(kPrimTriangleList, -1);
    for (int i = 0; i < 5; ++i) GR_Draw_Vertex(i, i);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(Flushed(), 5u);
    GR_Draw_PrimitiveBegin(kPrimTriangleList, -1);
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(1, 1);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(Flushed(), 0u);
    GR_Draw_PrimitiveBegin(kPrimPointList, -1);
    for (int i = 0; i < kPrimitiveMaxVertices; ++i) GR_Draw_Vertex(i, 0);
    // One more is dropped without a word, and the store keeps what it holds.
    EXPECT_FALSE(CallBuiltin("draw_vertex", {RealArg(1), RealArg(1)}).raised);
    EXPECT_EQ(GR_Draw_PrimitiveVertexCount(), kPrimitiveMaxVertices);
    GR_Draw_PrimitiveBegin(9, -1);  // an unknown kind draws nothing
    GR_Draw_Vertex(0, 0);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(Flushed(), 0u);
}

TEST_F(PrimTest, ANumberThatIsNoTextureIsRefusedNotRead) {
    // Large numbers look like entry handles; an unknown one must never be dereferenced.
    for (double forged : {123456789.0, 70000.0, 5000.0}) {
        BuiltinResult r = CallBuiltin("draw_primitive_begin_texture", {RealArg(4), RealArg(forged)});
        EXPECT_TRUE(r.raised) << forged;
    }
    EXPECT_FALSE(CallBuiltin("draw_primitive_begin_texture", {RealArg(4), RealArg(-1)}).raised);
}

TEST_F(PrimTest, ClearArgumentsAreCheckedBeforeAnythingIsCleared) {
    EXPECT_TRUE(CallBuiltin("draw_clear_ext", {RealArg(0xFF)}).raised);
    RValue undef;
    undef.flags = 0;
    undef.kind = VALUE_UNDEFINED;
    EXPECT_TRUE(CallBuiltin("draw_clear_ext", {undef, RealArg(0.5)}).raised);
    EXPECT_FALSE(CallBuiltin("draw_clear_ext", {undef, undef, RealArg(0.5)}).raised);
    EXPECT_TRUE(CallBuiltin("draw_clear_depth", {}).raised);
    EXPECT_TRUE(CallBuiltin("draw_clear_stencil", {RealArg(1), RealArg(2)}).raised);
    // Too few arguments are refused instead of read past the caller's array.
    EXPECT_TRUE(CallBuiltin("draw_rectangle", {RealArg(1), RealArg(2)}).raised);
}

TEST_F(PrimTest, DrawStateSwitches) {
    CallBuiltin("draw_set_swf_aa_level", {RealArg(3)});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level").value.real, 1.0);
    CallBuiltin("draw_set_swf_aa_level", {RealArg(-2)});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level").value.real, 0.0);
    EXPECT_EQ(CallBuiltin("draw_enable_skeleton_blendmodes", {RealArg(1)}).value.real, -1.0);
    EXPECT_EQ(CallBuiltin("draw_get_enable_skeleton_blendmodes").value.real, 1.0);
    CallBuiltin("draw_enable_skeleton_blendmodes", {RealArg(0)});
    // Both spellings name one built-in.
    int32_t a = -1, b = -1;
    ASSERT_TRUE(Function_FindIdByName("draw_rectangle_colour", &a));
    ASSERT_TRUE(Function_FindIdByName("draw_rectangle_color", &b));
    BuiltinFunction fa = nullptr, fb = nullptr;
    const char* n = nullptr;
    int32_t c = 0;
    Function_GetByIndex(a, &n, &fa, &c);
    Function_GetByIndex(b, &n, &fb, &c);
    EXPECT_EQ(fa, fb);
}

}  // namespace

}  // namespace test_graphics_prim
