// The shader built-ins on the real OpenGL device: a GLSL shader pair chosen, its uniforms set through
// the built-ins by name, a second texture bound to its extra sampler stage, and the pixels it draws.
#include <SDL2/SDL.h>

#include "builtin_call.h"
#include "runner/core/value/value.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/shader/shader_builtins.h"
#include "runner/graphics/surface/surface_builtins.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "screen_fixture.h"
#include "surface_shader_registry.h"
#include "textured_glsl.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/shdr.h"

namespace test_graphics_shader_builtins {

namespace {

// The base texture tinted by u_colour, plus the extra stage's texture weighted by u_weights[2].
const char kPixel[] = R"(#version 450 core
layout(std140, binding = 16) uniform PixelGlobals { vec4 u_colour; float u_weights[4]; mat4 u_turn; ivec2 u_mode; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
layout(binding = 1) uniform sampler2D u_extra;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  o_colour = texture(zv_BaseTexture, v_uv) * v_colour * u_colour + texture(u_extra, vec2(0.5)) * u_weights[2]
             + vec4(u_turn[3][0] + float(u_mode.y), 0.0, 0.0, 0.0);
}
)";

constexpr uint32_t kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kRed = 0xFF0000FFu;

RValue Array(std::vector<double> values) {
    RValue v;
    v.kind = VALUE_UNDEFINED;
    RValue_MakeRealArray(&v, static_cast<int32_t>(values.size()), values.data());
    return v;
}

class ShaderBuiltins : public ScreenTest {
  protected:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SurfaceShaderBuiltins_RegisterOnce();
        ScreenTest::SetUp();
        VertexBuffer_SetBinaryBufferLookup(BufferManager_GetBytes);
        GR_SetView(0, 0, 64, 64, 0);
        // The validator runs once for the whole suite.
        static std::string error;
        static ShaderInfo shader;
        static const bool built =
            Zvpack_ShaderFromGlsl("sh_mix", kTexturedVertexGlsl, kPixel, &shader, &error);
        if (!built) GTEST_SKIP() << error;
        DataFileWriter w;
        Zvpack_WriteSHDR(w, {shader});
        data_ = w.Build();
        const size_t at = w.PayloadOffset("SHDR");
        ASSERT_TRUE(Shader_LoadChunk(data_.data() + at, w.Chunk("SHDR").Size(), data_.data(), data_.size()));
        ShaderRecord* r = Shader_Get(0);
        ASSERT_NE(r, nullptr);
        ASSERT_GE(r->compiled, 0) << (r->errorText ? r->errorText : "");
    }
    void TearDown() override {
        KKC_ShaderReset();
        Shader_ForgetCurrent();
        Shader_FreeAll();
        BufferManager_FreeAll();
        ScreenTest::TearDown();
    }
    // shader_get_uniform or shader_get_sampler_index of shader 0 by name.
    static double Lookup(const char* builtin, const char* name) {
        RValue text;
        text.kind = VALUE_UNDEFINED;
        RValue_InitString(&text, name);
        const double d = CallReal(builtin, {RealArg(0), text});
        FreeValueIfCounted(&text);
        return d;
    }
    static double Uniform(const char* name) { return Lookup("shader_get_uniform", name); }
    // The applied shader's stored bytes of a uniform.
    static const uint8_t* Stored(const char* name) {
        ShaderRecord* r = Shader_Get(0);
        CompiledShader* s = CompiledShader_Get(r->compiled);
        const int32_t h = Shader_GetUniform(r, name);
        const ShaderUniform& u = s->uniforms[h];
        return s->buffers[u.buffer].cpu.data() + u.offset;
    }
    static float StoredFloat(const char* name, int32_t index) {
        float f;
        std::memcpy(&f, Stored(name) + 4 * index, 4);
        return f;
    }
    RValue Surface(uint32_t colour) {
        BuiltinResult r = CallBuiltin("surface_create", {RealArg(8), RealArg(8)});
        EXPECT_EQ(CallReal("surface_set_target", {r.value}), 1);
        GR_Draw_Clear(colour);
        EXPECT_EQ(CallReal("surface_reset_target"), 1);
        return r.value;
    }
    std::vector<uint8_t> data_;
};

TEST_F(ShaderBuiltins, SelectionQueriesAndBadHandles) {
    EXPECT_EQ(CallReal("shaders_are_supported"), 1);
    EXPECT_EQ(CallReal("shader_current"), -1);
    // Choosing what is already in force draws nothing early; a change draws what was batched first.
    GR_Draw_Rectangle(0, 0, 4, 4, false);
    const int32_t draws = VertexBuilder_BatchCount();
    CallReal("shader_set", {RealArg(-1)});
    EXPECT_EQ(VertexBuilder_BatchCount(), draws);
    CallReal("shader_set", {RealArg(0)});
    EXPECT_EQ(VertexBuilder_BatchCount(), draws + 1);
    EXPECT_EQ(CallReal("shader_current"), 0);
    EXPECT_EQ(Shader_GetApplied(), Shader_Get(0));
    GR_Draw_Rectangle(0, 0, 4, 4, false);
    CallReal("shader_set", {RealArg(0)});
    EXPECT_EQ(VertexBuilder_BatchCount(), draws + 1);
    EXPECT_EQ(CallReal("shader_is_compiled", {RealArg(0)}), 1);
    BuiltinResult name = CallBuiltin("shader_get_name", {RealArg(0)});
    EXPECT_STREQ(RValue_StringText(&name.value), "sh_mix");
    FreeValueIfCounted(&name.value);
    EXPECT_EQ(Shader_FindByName("sh_mix"), 0);
    EXPECT_EQ(Shader_FindByName("sh_other"), -1);
    CallReal("shader_enable_corner_id", {RealArg(1)});
    EXPECT_TRUE(Shader_CornerIdEnabled());
    CallReal("shader_enable_corner_id", {RealArg(0)});
    EXPECT_FALSE(Shader_CornerIdEnabled());

    // A handle past the table (a stale one after the table shrank, or a forged number) is refused.
    for (double bad : {1.0, -2.0, 99.0}) {
        EXPECT_TRUE(CallRaises("shader_set", {RealArg(bad)})) << bad;
        EXPECT_TRUE(CallRaises("shader_get_name", {RealArg(bad)})) << bad;
        BuiltinResult u = CallBuiltin("shader_get_uniform", {RealArg(bad), RealArg(0)});
        EXPECT_TRUE(u.raised);
        EXPECT_EQ(u.value.real, -1);
        EXPECT_TRUE(CallRaises("shader_is_compiled", {RealArg(bad)}));
    }
    EXPECT_EQ(CallReal("shader_current"), 0);  // a refused selection changes nothing
    CallReal("shader_reset", {RealArg(0)});
    EXPECT_EQ(CallReal("shader_current"), -1);
    EXPECT_EQ(Shader_GetApplied(), nullptr);
}

TEST_F(ShaderBuiltins, UniformSettersStoreWhatTheyAreGivenAndCheckCounts) {
    CallReal("shader_set", {RealArg(0)});
    const double colour = Uniform("u_colour");
    ASSERT_GE(colour, 0);
    CallReal("shader_set_uniform_f", {RealArg(colour), RealArg(1), RealArg(2)});
    EXPECT_EQ(StoredFloat("u_colour", 0), 1);
    EXPECT_EQ(StoredFloat("u_colour", 1), 2);
    CallReal("shader_set_uniform_f",
             {RealArg(colour), RealArg(5), RealArg(6), RealArg(7), RealArg(8), RealArg(9)});
    EXPECT_EQ(StoredFloat("u_colour", 3), 8);                            // a fifth value is left out
    EXPECT_TRUE(CallRaises("shader_set_uniform_f", {RealArg(colour)}));  // no value at all
    // The compiled-code entries convert what they are given the same way.
    const RValue direct[3] = {RealArg(colour), RealArg(2.5), RealArg(-1)};
    KKC_ShaderSetUniformF(3, direct);
    EXPECT_EQ(StoredFloat("u_colour", 0), 2.5f);
    EXPECT_EQ(StoredFloat("u_colour", 1), -1);
    KKC_ShaderSetUniformF(1, direct);  // a handle alone stores nothing
    EXPECT_EQ(StoredFloat("u_colour", 0), 2.5f);

    const double weights = Uniform("u_weights");
    RValue four = Array({0.5, 1.5, 2.5, 3.5}), five = Array({1, 2, 3, 4, 5}), none = Array({});
    CallReal("shader_set_uniform_f_array", {RealArg(weights), four});
    EXPECT_EQ(StoredFloat("u_weights", 8), 2.5f);  // array elements are 16 bytes apart
    EXPECT_TRUE(CallRaises("shader_set_uniform_f_array", {RealArg(weights), five}));
    EXPECT_TRUE(CallRaises("shader_set_uniform_f_array", {RealArg(weights), none}));
    EXPECT_TRUE(CallRaises("shader_set_uniform_f_array", {RealArg(weights), RealArg(3)}));
    EXPECT_TRUE(CallRaises("shader_set_uniform_matrix_array", {RealArg(weights), four}));

    // Twenty values set one matrix from the first sixteen.
    const double turn = Uniform("u_turn");
    std::vector<double> twenty(20);
    for (int i = 0; i < 20; ++i) twenty[i] = i;
    RValue matrices = Array(twenty);
    CallReal("shader_set_uniform_matrix_array", {RealArg(turn), matrices});
    float stored[16];
    std::memcpy(stored, Stored("u_turn"), 64);
    EXPECT_EQ(stored[15], 15);

    const double mode = Uniform("u_mode");
    CallReal("shader_set_uniform_i", {RealArg(mode), RealArg(3.9), RealArg(-2.5)});
    int32_t ints[2];
    std::memcpy(ints, Stored("u_mode"), 8);
    EXPECT_EQ(ints[0], 3);
    EXPECT_EQ(ints[1], -2);

    // Floats from a buffer: only from inside it.
    const int32_t buffer = BufferManager_CreateBuffer(12, 0, 1);
    const float three[3] = {4, 5, 6};
    BufferManager_WriteBytes(buffer, three, 12);
    EXPECT_TRUE(CallRaises("shader_set_uniform_f_buffer",
                           {RealArg(colour), RealArg(buffer), RealArg(0), RealArg(4)}));
    EXPECT_TRUE(CallRaises("shader_set_uniform_f_buffer",
                           {RealArg(colour), RealArg(buffer), RealArg(-4), RealArg(1)}));
    EXPECT_TRUE(
        CallRaises("shader_set_uniform_f_buffer", {RealArg(colour), RealArg(77), RealArg(0), RealArg(1)}));
    CallReal("shader_set_uniform_f_buffer", {RealArg(colour), RealArg(buffer), RealArg(4), RealArg(2)});
    EXPECT_EQ(StoredFloat("u_colour", 0), 5);
    EXPECT_EQ(StoredFloat("u_colour", 1), 6);
    for (RValue* v : {&four, &five, &none, &matrices}) FreeValueIfCounted(v);
}

TEST_F(ShaderBuiltins, UniformsAndTheExtraStageChangeThePixels) {
    RValue white = Surface(0xFFFFFFFFu), red = Surface(kRed);
    Draw([&] {
        CallReal("shader_set", {RealArg(0)});
        const double colour = Uniform("u_colour");
        CallReal("shader_set_uniform_f", {RealArg(colour), RealArg(0), RealArg(1), RealArg(0), RealArg(1)});
        CallBuiltin("draw_surface_stretched", {white, RealArg(0), RealArg(0), RealArg(16), RealArg(16)});
        CallReal("shader_set_uniform_f", {RealArg(colour), RealArg(0), RealArg(0), RealArg(1), RealArg(1)});
        CallBuiltin("draw_surface_stretched", {white, RealArg(16), RealArg(0), RealArg(16), RealArg(16)});

        // Black from the base texture, red from the extra stage.
        const double stage = Lookup("shader_get_sampler_index", "u_extra");
        EXPECT_EQ(stage, 1);
        const double weights = Uniform("u_weights");
        RValue w = Array({0, 0, 1, 0});
        CallReal("shader_set_uniform_f_array", {RealArg(weights), w});
        FreeValueIfCounted(&w);
        CallReal("shader_set_uniform_f", {RealArg(colour), RealArg(0), RealArg(0), RealArg(0), RealArg(1)});
        BuiltinResult page = CallBuiltin("surface_get_texture", {red});
        CallReal("texture_set_stage", {RealArg(stage), page.value});
        CallBuiltin("draw_surface_stretched", {white, RealArg(32), RealArg(0), RealArg(16), RealArg(16)});
        CallReal("shader_reset", {RealArg(0)});
        // The default shaders again: the surface as it is.
        CallBuiltin("draw_surface_stretched", {white, RealArg(48), RealArg(0), RealArg(16), RealArg(16)});
    });
    EXPECT_EQ(Word(8, 8), kGreen);
    EXPECT_EQ(Word(24, 8), kBlue);
    EXPECT_EQ(Word(40, 8), kRed);
    EXPECT_EQ(Word(56, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Word(8, 24), 0xFF000000u);
}

TEST_F(ShaderBuiltins, TextureValuesResolveToPagesOrNothing) {
    RValue red = Surface(kRed);
    BuiltinResult page = CallBuiltin("surface_get_texture", {red});
    EXPECT_DOUBLE_EQ(CallReal("texture_get_texel_width", {page.value}), 1.0 / 8);
    EXPECT_EQ(CallReal("texture_get_texel_width", {RealArg(-1)}), 1);
    // A number that is no page and no entry the runner made is never read as an address.
    EXPECT_EQ(CallReal("texture_get_texel_height", {RealArg(123456789.0)}), 1);
    CallReal("texture_set_stage", {RealArg(1), page.value});
    GPUTexture* bound = GR_D3D_GetStageTexture(1);
    EXPECT_NE(bound, nullptr);
    CallReal("texture_set_stage", {RealArg(1), RealArg(123456789.0)});
    EXPECT_EQ(GR_D3D_GetStageTexture(1), bound);  // left as it was
    CallReal("texture_set_stage", {RealArg(1), RealArg(-1)});
    EXPECT_EQ(GR_D3D_GetStageTexture(1), nullptr);
    CallReal("texture_set_stage", {RealArg(99), page.value});  // no such stage: nothing
}

}  // namespace

}  // namespace test_graphics_shader_builtins
