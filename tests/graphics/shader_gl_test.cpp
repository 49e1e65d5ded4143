// A game shader drawing on the real OpenGL device with a uniform set between draws.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

#include "builtin_call.h"
#include "prims_registry.h"
#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "shader_blob.h"
#include "textured_glsl.h"

namespace test_graphics_shader_gl {

namespace {

class ShaderGlTest : public RendererTest {
  protected:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        Bring(GlFactory, 64, 64);
    }
    void TearDown() override {
        Shader_FreeAll();
        Data().clear();
        RendererTest::TearDown();
    }
    static uint32_t At(int32_t x, int32_t y) {
        int32_t w = 64, h = 64;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
        EXPECT_NE(px, nullptr);
        if (px == nullptr) return 0;
        uint32_t v;
        std::memcpy(&v, px + (y * 64 + x) * 4, 4);
        MemoryManager_Free(px, false);
        return v;
    }
    static uint32_t Centre() { return At(32, 32); }
    // The game's shader table holding one shader; false when it did not compile.
    static bool LoadOne(const ShaderBlobInfo& vs, const ShaderBlobInfo& ps) {
        ShaderData d = MakeShaderChunk({{"sh_test", 1, MakeShaderBlob(vs), MakeShaderBlob(ps)}});
        Shader_LoadChunk(d.data.data() + d.chunkOffset, d.chunkLength, d.data.data(), d.data.size());
        // The chunk's bytes must outlive the table: the records point into them.
        Data() = std::move(d.data);
        ShaderRecord* r = Shader_Get(0);
        return r != nullptr && r->compiled >= 0;
    }
    static std::vector<uint8_t>& Data() {
        static std::vector<uint8_t> data;
        return data;
    }
    // Pixel space (0, 0)-(64, 64) as the room view sets it up, and the shader hooks start-up installs.
    static void RoomView() { GR_SetView(0, 0, 64, 64, 0); }
    static bool Near(uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) >
                2)
                return false;
        return true;
    }
    static void FullQuad() {
        auto* v = static_cast<VertexColour*>(
            VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 6));
        const VertexColour q[6] = {{0, 0, 0, ~0u},   {64, 0, 0, ~0u}, {64, 64, 0, ~0u},
                                   {64, 64, 0, ~0u}, {0, 64, 0, ~0u}, {0, 0, 0, ~0u}};
        std::memcpy(v, q, sizeof q);
        VertexBuilder_Flush();
    }
};

TEST_F(ShaderGlTest, UniformsReachThePixelStage) {
    BlobSpec vs;
    vs.inputs = {{"POSITION", 0}};
    vs.source =
        "#version 450 core\n"
        "in vec3 in_POSITION0;\n"
        "void main() { gl_Position = vec4(in_POSITION0.x / 32.0 - 1.0, 1.0 - in_POSITION0.y / 32.0, 0.5, "
        "1.0); }\n";
    BlobSpec ps;
    ps.buffers = {{"PixelGlobals", 1, 16}};
    ps.uniforms = {{"tint", 0, 0, 16, 1, 4, 1, 0}};
    ps.source =
        "#version 450 core\n"
        "layout(std140, binding = 17) uniform PixelGlobals { vec4 tint; };\n"
        "layout(location = 0) out vec4 o_colour;\n"
        "void main() { o_colour = tint; }\n";
    ShaderData d = MakeShaderChunk({{"sh_tint", 1, MakeShaderBlob(vs), MakeShaderBlob(ps)}});
    ASSERT_TRUE(Shader_LoadChunk(d.data.data() + d.chunkOffset, d.chunkLength, d.data.data(), d.data.size()));
    ShaderRecord* r = Shader_Get(0);
    ASSERT_NE(r, nullptr);
    ASSERT_GE(r->compiled, 0) << (r->errorText ? r->errorText : "");
    ASSERT_NE(CompiledShader_Get(r->compiled), nullptr);
    Shader_SetApplied(r);

    int32_t tint = Shader_GetUniform(r, "tint");
    const float green[4] = {0, 1, 0, 1};
    ASSERT_TRUE(Shader_SetUniformFloats(tint, 4, green));
    FullQuad();
    uint32_t got = Centre();
    EXPECT_NEAR(static_cast<int>(got & 0xFF), 0, 2);
    EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 255, 2);

    const float blue[4] = {0, 0, 1, 1};
    ASSERT_TRUE(Shader_SetUniformFloats(tint, 4, blue));
    FullQuad();
    got = Centre();
    EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 0, 2);
    EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), 255, 2);
}

// A vertex stage that places positions with the built-in matrices (world x view x projection).
ShaderBlobInfo MatrixVertexStage(bool textured) {
    ShaderBlobInfo vs;
    vs.buffers = {{"VertexGlobals", 3, 320}};
    vs.uniforms = {{"zv_Matrices", 0, 0, 320, 5, 4, 4, 5}};
    vs.inputs = {{"POSITION", 0}};
    std::string io = "in vec3 in_POSITION0;\n";
    std::string body = "gl_Position = vec4(in_POSITION0, 1.0) * zv_Matrices[4];";
    if (textured) {
        vs.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
        io += "in vec4 in_COLOR0;\nin vec2 in_TEXCOORD0;\nout vec4 v_colour;\nout vec2 v_uv;\n";
        body += " v_colour = in_COLOR0; v_uv = in_TEXCOORD0;";
    }
    vs.source =
        "#version 450 core\nlayout(std140, binding = 3) uniform VertexGlobals { mat4 zv_Matrices[5]; };\n" +
        io + "void main() { " + body + " }\n";
    return vs;
}

TEST_F(ShaderGlTest, ApplyingAShaderSendsTheBuiltinUniforms) {
    struct Case {
        const char* declaration;  // one member of the pixel stage's buffer, at offset 0
        ShaderBlobInfo::Uniform uniform;
        const char* colour;  // the output, from that member
        void (*state)();
        uint32_t want;  // 0xAABBGGRR
    } cases[] = {
        {"vec4 zv_FogColour;",
         {"zv_FogColour", 0, 0, 16, 1, 4, 1, 0},
         "zv_FogColour",
         [] { RenderStateManager::SetRenderState(kRS_FogColour, 0xFF00FF00u); },
         0xFF00FF00u},
        {"float zv_AlphaRefValue;",
         {"zv_AlphaRefValue", 0, 0, 4, 1, 1, 1, 0},
         "vec4(zv_AlphaRefValue, 0, 0, 1)",
         [] { RenderStateManager::SetRenderState(kRS_AlphaRef, 204); },
         0xFF0000CCu},
        {"int zv_AlphaTestEnabled;",
         {"zv_AlphaTestEnabled", 0, 0, 4, 2, 1, 1, 0},
         "vec4(0, float(zv_AlphaTestEnabled), 0, 1)",
         [] { RenderStateManager::SetRenderState(kRS_AlphaTestEnable, 1); },
         0xFF00FF00u},
        {"float zv_RcpFogRange;",
         {"zv_RcpFogRange", 0, 0, 4, 1, 1, 1, 0},
         "vec4(0, 0, zv_RcpFogRange, 1)",
         [] {
             const float start = 10, end = 12;
             uint32_t bits[2];
             std::memcpy(&bits[0], &start, 4);
             std::memcpy(&bits[1], &end, 4);
             RenderStateManager::SetRenderState(kRS_FogStart, bits[0]);
             RenderStateManager::SetRenderState(kRS_FogEnd, bits[1]);
         },
         0xFF800000u},
        {"vec4 zv_Lights_Colour[8];",
         {"zv_Lights_Colour", 0, 0, 128, 1, 4, 1, 8},
         "zv_Lights_Colour[2]",
         [] {
             CallBuiltin("draw_light_define_direction",
                         {RealArg(2), RealArg(0), RealArg(0), RealArg(1), RealArg(0xFF0000)});
             CallBuiltin("draw_light_enable", {RealArg(2), RealArg(1)});
         },
         0xFFFF0000u},
        // A directional light's record points towards the light: (0, 0, -2) becomes (0, 0, 1, 1).
        {"vec4 zv_Lights_Direction[8];",
         {"zv_Lights_Direction", 0, 0, 128, 1, 4, 1, 8},
         "zv_Lights_Direction[3]",
         [] {
             CallBuiltin("draw_light_define_direction",
                         {RealArg(3), RealArg(0), RealArg(0), RealArg(-2), RealArg(0xFFFFFF)});
         },
         0xFFFF0000u},
        // The lighting switch draw_set_lighting set, also after a popped state put the render state's
        // flag back.
        {"int zv_LightingEnabled;",
         {"zv_LightingEnabled", 0, 0, 4, 2, 1, 1, 0},
         "vec4(float(zv_LightingEnabled), 0, 0, 1)",
         [] {
             CallBuiltin("gpu_push_state");
             CallBuiltin("draw_set_lighting", {RealArg(1)});
             CallBuiltin("gpu_pop_state");
         },
         0xFF0000FFu},
        // All four bytes of the ambient colour, its alpha too.
        {"vec4 zv_AmbientColour;",
         {"zv_AmbientColour", 0, 0, 16, 1, 4, 1, 0},
         "vec4(zv_AmbientColour.a, zv_AmbientColour.r, 0, 1)",
         [] { CallBuiltin("draw_light_define_ambient", {RealArg(static_cast<double>(0x80000040u))}); },
         0xFF004080u},
    };
    PrimsBuiltins_RegisterOnce();
    for (const Case& c : cases) {
        ShaderBlobInfo ps;
        ps.buffers = {
            {"PixelGlobals", 1, std::max(16, c.uniform.size)}};  // a std140 block is 16 bytes at least
        ps.uniforms = {c.uniform};
        ps.source = std::string("#version 450 core\nlayout(std140, binding = 17) uniform PixelGlobals { ") +
                    c.declaration +
                    " };\nlayout(location = 0) out vec4 o_colour;\nvoid main() { o_colour = " + c.colour +
                    "; }\n";
        ASSERT_TRUE(LoadOne(MatrixVertexStage(false), ps)) << c.declaration;
        RoomView();
        c.state();
        KKC_ShaderSet(0);
        EXPECT_EQ(KKC_ShaderCurrent(), 0);
        GR_D3D_Clear(0xFF000000u, 1, 0, 1);
        // The left half only: the matrices must have reached the shader for it to land there.
        auto* v = static_cast<VertexColour*>(
            VertexBuilder_AllocVerts(kPrimTriangleStrip, nullptr, kVertexFormatColour, 4));
        const VertexColour q[4] = {{0, 0, 0, ~0u}, {32, 0, 0, ~0u}, {0, 64, 0, ~0u}, {32, 64, 0, ~0u}};
        std::memcpy(v, q, sizeof q);
        VertexBuilder_Flush();
        EXPECT_TRUE(Near(At(16, 32), c.want)) << c.declaration << " " << std::hex << At(16, 32);
        EXPECT_TRUE(Near(At(48, 32), 0xFF000000u)) << c.declaration << " " << std::hex << At(48, 32);
        KKC_ShaderReset();
        EXPECT_EQ(KKC_ShaderCurrent(), -1);
        RenderStateManager::SetDefaults();
        CallBuiltin("draw_light_enable", {RealArg(2), RealArg(0)});
        CallBuiltin("draw_set_lighting", {RealArg(0)});
        CallBuiltin("draw_light_define_ambient", {RealArg(static_cast<double>(0xFFFFFFFFu))});
    }
}

TEST_F(ShaderGlTest, GraphicsShutdownEndsTheShaderTable) {
    ShaderBlobInfo ps;
    ps.source =
        "#version 450 core\nlayout(location = 0) out vec4 o_colour;\nvoid main() { o_colour = vec4(1); }\n";
    ASSERT_TRUE(LoadOne(MatrixVertexStage(false), ps));
    KKC_ShaderSet(0);
    End_Frame(false);
    GR_Shutdown();
    EXPECT_EQ(Shader_Count(), 0);
    EXPECT_EQ(KKC_ShaderCurrent(), -1);
    EXPECT_FALSE(Shader_UserShaderCurrent());
}

TEST_F(ShaderGlTest, ATexturedQuadDrawsThroughAUserShader) {
    ShaderBlobInfo ps;
    ps.samplers = {{"zv_BaseTexture", 0}};
    ps.source = kTexturedPixelGlsl;
    ASSERT_TRUE(LoadOne(MatrixVertexStage(true), ps));
    RoomView();
    const uint32_t texels[2] = {0xFF0000FFu, 0xFFFF0000u};  // red, blue
    GPUTexture* t = GR_D3D_CreateTextureFromPixels(texels, sizeof texels, 2, 1, nullptr, kFormatRGBA8);
    ASSERT_NE(t, nullptr);
    RenderStateManager::SetTextureInterpolation(false);
    KKC_ShaderSet(0);
    GR_D3D_Clear(0xFF000000u, 1, 0, 1);
    const float corners[8] = {0, 16, 64, 16, 64, 48, 0, 48};
    const uint32_t white[4] = {~0u, ~0u, ~0u, ~0u};
    ASSERT_TRUE(GR_Texture_DrawQuad(t, corners, 0, 0, 1, 1, white));
    VertexBuilder_Flush();
    EXPECT_TRUE(Near(At(16, 32), 0xFF0000FFu)) << std::hex << At(16, 32);
    EXPECT_TRUE(Near(At(48, 32), 0xFFFF0000u)) << std::hex << At(48, 32);
    EXPECT_TRUE(Near(At(32, 4), 0xFF000000u)) << std::hex << At(32, 4);  // above the quad
    KKC_ShaderReset();
    GR_D3D_FreeTexture(t);
}

}  // namespace

}  // namespace test_graphics_shader_gl
