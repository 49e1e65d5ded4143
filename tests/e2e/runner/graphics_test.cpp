// The renderer in the running runner: a game shader from the data file, selected by a Draw event,
// draws a textured quad (format 24) placed by the built-in matrices and tinted by a built-in uniform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/graphics/device/graphics.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/state/render_state.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/game_shader.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/shdr.h"

namespace e2e_graphics {

namespace {

// The fog colour is only read by the shader as a built-in uniform; fog itself stays off.
constexpr uint32_t kTint = 0xFF00FF00u;  // green, 0xAABBGGRR

void DrawQuad(CInstance*, CInstance*, CCode*, RValue*) {
    RenderStateManager::SetRenderState(kRS_FogColour, kTint);
    KKC_ShaderSet(0);
    const float corners[8] = {0, 0, 32, 0, 32, 48, 0, 48};  // the room's left half
    const uint32_t white[4] = {~0u, ~0u, ~0u, ~0u};
    GR_Texture_DrawQuad(GR_GetWhiteTexture(), corners, 0, 0, 1, 1, white);
    KKC_ShaderReset();
    RenderStateManager::SetRenderState(kRS_FogColour, 0);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_quad_Draw_0", AsCompiled(&DrawQuad)}};
const CompiledFunctionTable kTable{kDefs, 1};

ShaderInfo TintShader() {
    ShaderBlobInfo ps;
    ps.buffers = {{"PixelGlobals", 1, 16}};
    ps.uniforms = {{"zv_FogColour", 0, 0, 16, 1, 4, 1, 0}};
    ps.samplers = {{"zv_BaseTexture", 0}};
    ps.source =
        "#version 450 core\n"
        "layout(std140, binding = 17) uniform PixelGlobals { vec4 zv_FogColour; };\n"
        "layout(binding = 0) uniform sampler2D zv_BaseTexture;\n"
        "in vec4 v_colour;\nin vec2 v_uv;\n"
        "layout(location = 0) out vec4 o_colour;\n"
        "void main() { o_colour = texture(zv_BaseTexture, v_uv) * v_colour * zv_FogColour; }\n";
    return TexturedGameShader("sh_tint", ps);
}

std::vector<uint8_t> ShaderRoom() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e game shader";
    g.roomOrder = {0};
    g.windowWidth = 64;  // the room's size: the application surface shown pixel for pixel
    g.windowHeight = 48;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo quad;
    quad.name = "obj_quad";
    quad.events.resize(9);
    quad.events[8] = {{0, 0}};
    Zvpack_WriteOBJT(w, 17, {quad});
    Zvpack_WriteSHDR(w, {TintShader()});
    RoomInfo room;
    room.name = "rm_shader";
    room.width = 64;
    room.height = 48;
    room.colour = 0x203050;
    room.instances = {{0, 0, 0, 100001}};
    room.layers = {ProbeGame_InstanceLayer({100001})};
    Zvpack_WriteROOM(w, {room});
    return w.Build();
}

TEST(GraphicsE2E, AGameShaderDrawsATexturedQuadWithTheBuiltinUniforms) {
    E2EOptions o;
    o.dataFile = ShaderRoom();
    o.functions = &kTable;
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_FALSE(h.ConsoleHas("Invalid shader"));
    EXPECT_FALSE(h.ConsoleHas("input layout"));
    uint32_t inside = 0, outside = 0;
    ASSERT_TRUE(h.Pixel(16, 24, &inside));
    ASSERT_TRUE(h.Pixel(48, 24, &outside));
    EXPECT_EQ(inside, kTint) << std::hex << inside;
    EXPECT_EQ(outside, 0xFF203050u) << std::hex << outside;
}

}  // namespace

}  // namespace e2e_graphics
