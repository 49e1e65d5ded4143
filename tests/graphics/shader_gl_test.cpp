// A game shader drawing on the real OpenGL device with a uniform set between draws.
#include <SDL2/SDL.h>

#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/shader/shader.h"
#include "shader_blob.h"

namespace {

CompiledShader* g_shader = nullptr;

class ShaderGlTest : public RendererTest {
  protected:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        Bring(GlFactory, 64, 64);
    }
    void TearDown() override {
        VertexBuilder_SetHooks({});
        Shader_FreeAll();
        g_shader = nullptr;
        RendererTest::TearDown();
    }
    static uint32_t Centre() {
        int32_t w = 64, h = 64;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
        EXPECT_NE(px, nullptr);
        if (px == nullptr) return 0;
        uint32_t v;
        std::memcpy(&v, px + (32 * 64 + 32) * 4, 4);
        MemoryManager_Free(px, false);
        return v;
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
    g_shader = CompiledShader_Get(r->compiled);
    Shader_SetApplied(r);

    VertexBuilderHooks hooks;
    hooks.userShaderCurrent = [] { return g_shader != nullptr; };
    hooks.userShaderBind = [](uint32_t formatId, GpuInputLayout** layout, GpuVertexShader** v,
                              GpuPixelShader** p) {
        CompiledShader_BindConstantBuffers(g_shader);
        *layout = CompiledShader_GetInputLayout(g_shader, formatId);
        *v = g_shader->vs;
        *p = g_shader->ps;
        return true;
    };
    VertexBuilder_SetHooks(hooks);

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

}  // namespace
