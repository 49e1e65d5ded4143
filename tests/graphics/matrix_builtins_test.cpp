// The matrix, matrix-stack and light built-ins, against values worked out by hand.
#include <cmath>

#include "builtin_call.h"
#include "renderer_fixture.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/d3d/state_objects.h"
#include "prims_registry.h"
#include "runner/graphics/prim/array_values.h"

namespace test_graphics_matrix_builtins {

namespace {

std::vector<double> ArrayOf(RValue& v) {
    std::vector<double> out;
    int32_t n = RValue_ArrayLength(&v);
    for (int32_t i = 0; i < n; ++i) out.push_back(RValue_ToReal(&v.arr->items[i]));
    return out;
}

// Calls a built-in and answers its array result as numbers (empty when it raised or gave none).
std::vector<double> Call(const char* name, std::vector<RValue> args) {
    BuiltinResult r = CallBuiltin(name, std::move(args));
    std::vector<double> out = r.raised ? std::vector<double>{} : ArrayOf(r.value);
    FreeValueIfCounted(&r.value);
    return out;
}

RValue Matrix(const std::vector<double>& m) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    RValue_MakeRealArray(&v, static_cast<int32_t>(m.size()), m.data());
    return v;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " element " << i;
}

std::vector<RValue> Reals(std::initializer_list<double> values) {
    std::vector<RValue> out;
    for (double d : values) out.push_back(RealArg(d));
    return out;
}

class MatrixBuiltinsTest : public RendererTest {
  protected:
    void SetUp() override {
        PrimsBuiltins_RegisterOnce();
        Bring(RecordingFactory);
        CallBuiltin("matrix_stack_clear");
    }
    void TearDown() override {
        for (RValue& v : held_) FreeValueIfCounted(&v);
        RendererTest::TearDown();
    }
    RValue Held(const std::vector<double>& m) {
        held_.push_back(Matrix(m));
        return held_.back();
    }
    std::vector<RValue> held_;
};

TEST_F(MatrixBuiltinsTest, BuildTranslatesRotatesAndScales) {
    ExpectNear(Call("matrix_build", Reals({10, 20, 30, 0, 0, 0, 1, 1, 1})),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}, "translation");
    std::vector<double> rz = Call("matrix_build", Reals({0, 0, 0, 0, 0, 90, 1, 1, 1}));
    ASSERT_EQ(rz.size(), 16u);
    EXPECT_NEAR(rz[1], -1, 1e-6);
    EXPECT_NEAR(rz[4], 1, 1e-6);
    RValue m = Held(rz);
    ExpectNear(Call("matrix_transform_vertex", {m, RealArg(1), RealArg(0), RealArg(0)}), {0, -1, 0}, "point");
    // About x by 90 degrees the y axis turns to -z; scales apply per output axis.
    RValue rx = Held(Call("matrix_build", Reals({0, 0, 0, 90, 0, 0, 2, 3, 4})));
    ExpectNear(Call("matrix_transform_vertex", {rx, RealArg(0), RealArg(1), RealArg(0)}), {0, 0, -4},
               "x rotation");
    RValue t = Held(Call("matrix_build", Reals({5, 6, 7, 0, 0, 0, 1, 1, 1})));
    ExpectNear(Call("matrix_transform_vertex", {t, RealArg(1), RealArg(1), RealArg(1), RealArg(0)}),
               {1, 1, 1, 0}, "w = 0 ignores the translation");
    EXPECT_TRUE(CallBuiltin("matrix_build", Reals({1, 2, 3})).raised);
}

TEST_F(MatrixBuiltinsTest, MultiplyAppliesTheFirstMatrixFirst) {
    RValue move = Held(Call("matrix_build", Reals({5, 0, 0, 0, 0, 0, 1, 1, 1})));
    RValue scale = Held(Call("matrix_build", Reals({0, 0, 0, 0, 0, 0, 2, 2, 2})));
    RValue ms = Held(Call("matrix_multiply", {move, scale}));
    RValue sm = Held(Call("matrix_multiply", {scale, move}));
    ExpectNear(Call("matrix_transform_vertex", {ms, RealArg(1), RealArg(0), RealArg(0)}), {12, 0, 0},
               "move, scale");
    ExpectNear(Call("matrix_transform_vertex", {sm, RealArg(1), RealArg(0), RealArg(0)}), {7, 0, 0},
               "scale, move");
    RValue shortOne = Held({1, 2, 3});
    EXPECT_TRUE(CallBuiltin("matrix_multiply", {move, shortOne}).raised);
    EXPECT_TRUE(CallBuiltin("matrix_multiply", {move}).raised);
    EXPECT_TRUE(
        CallBuiltin("matrix_transform_vertex", {shortOne, RealArg(1), RealArg(0), RealArg(0)}).raised);
}

TEST_F(MatrixBuiltinsTest, ProjectionsRefuseZeroSizes) {
    ExpectNear(Call("matrix_build_projection_ortho", Reals({0, 10, 1, 100})),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "identity for zero width");
    EXPECT_TRUE(CallBuiltin("matrix_build_projection_perspective", Reals({0, 10, 1, 100})).raised);
    EXPECT_TRUE(CallBuiltin("matrix_build_projection_perspective_fov", Reals({60, 0, 1, 100})).raised);
    std::vector<double> p = Call("matrix_build_projection_perspective_fov", Reals({90, 1, 1, 100}));
    ASSERT_EQ(p.size(), 16u);
    EXPECT_NEAR(p[0], 1.0, 1e-5);  // cot(45 degrees)
    EXPECT_NEAR(p[11], 1.0, 1e-6);
}

TEST_F(MatrixBuiltinsTest, SetThenGetGivesTheMatrixBack) {
    const std::vector<double> view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, -4, 16000, 1};
    CallBuiltin("matrix_set", {RealArg(0), Held(view)});
    ExpectNear(Call("matrix_get", {RealArg(0)}), view, "view");
    const std::vector<double> world = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    CallBuiltin("matrix_set", {RealArg(2), Held(world)});
    ExpectNear(Call("matrix_get", {RealArg(2)}), world, "world");
    EXPECT_TRUE(CallBuiltin("matrix_get", {RealArg(3)}).raised);
    EXPECT_TRUE(CallBuiltin("matrix_set", {RealArg(2), RealArg(5)}).raised);
    EXPECT_TRUE(CallBuiltin("matrix_set", {RealArg(2), Held({1, 2})}).raised);
    ExpectNear(Call("matrix_get", {RealArg(2)}), world, "unchanged after the errors");
    // A singular view leaves the recorded view area alone rather than spreading NaN.
    float before[5], after[5];
    GR_GetView(before);
    CallBuiltin("matrix_set", {RealArg(0), Held(std::vector<double>(16, 0.0))});
    GR_GetView(after);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i], before[i]);
}

TEST_F(MatrixBuiltinsTest, StackHoldsFiftyAndPopsToIdentity) {
    const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(CallBuiltin("matrix_stack_push", {Held({1, 2, 3})}).raised);
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty").value.real, 1.0);
    RValue move = Held(Call("matrix_build", Reals({1, 0, 0, 0, 0, 0, 1, 1, 1})));
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(CallBuiltin("matrix_stack_push", {move}).raised) << i;
    EXPECT_TRUE(CallBuiltin("matrix_stack_push").raised);
    EXPECT_NEAR(Call("matrix_stack_top", {})[12], 50, 1e-4);
    for (int i = 0; i < 60; ++i) CallBuiltin("matrix_stack_pop");
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty").value.real, 1.0);
    ExpectNear(Call("matrix_stack_top", {}), identity, "identity");
    EXPECT_TRUE(CallBuiltin("matrix_stack_set", {Held({1})}).raised);
    CallBuiltin("matrix_stack_set", {move});
    CallBuiltin("matrix_stack_push");
    EXPECT_NEAR(Call("matrix_stack_top", {})[12], 1, 1e-6) << "a push without a matrix copies the top";
}

TEST_F(MatrixBuiltinsTest, LightsStoreDirectionsColoursAndNeverNaN) {
    // A light never defined is a disabled black directional light; its fourth number is 1.
    ExpectNear(Call("draw_light_get", Reals({6})), {0, 0, 0, 0, 0, 1, 0}, "never defined");
    CallBuiltin("draw_light_define_direction", Reals({0, 0, 0, 2, 0xFFFFFF}));
    CallBuiltin("draw_light_enable", Reals({0, 1}));
    ExpectNear(Call("draw_light_get", Reals({0})), {1, 0, 0, 0, -1, 1, 4294967295.0}, "white directional");
    CallBuiltin("draw_light_define_point", Reals({3, 10, 20, 30, 100, 0x0000FF}));
    ExpectNear(Call("draw_light_get", Reals({3})), {0, 1, 10, 20, 30, 100, 0xFF0000FFu}, "red point");
    CallBuiltin("draw_light_define_direction", Reals({1, 0, 0, 0, 0xFFFFFF}));
    for (double d : Call("draw_light_get", Reals({1}))) EXPECT_FALSE(std::isnan(d));
    EXPECT_FALSE(std::isnan(g_GRStateCache.lights[1].x));
    EXPECT_TRUE(CallBuiltin("draw_light_enable", Reals({8, 1})).raised);
    EXPECT_TRUE(CallBuiltin("draw_light_enable", Reals({-1, 1})).raised);
    EXPECT_TRUE(CallBuiltin("draw_light_get", Reals({8})).raised);
    CallBuiltin("draw_light_define_ambient", Reals({0x80402010}));
    EXPECT_EQ(CallBuiltin("draw_light_get_ambient").value.real, 0x80402010u);
    CallBuiltin("draw_set_lighting", Reals({1}));
    EXPECT_EQ(CallBuiltin("draw_get_lighting").value.real, 1.0);
    CallBuiltin("draw_set_lighting", Reals({0}));
}

}  // namespace

}  // namespace test_graphics_matrix_builtins
