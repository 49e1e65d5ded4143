// Shaders from GLSL: the validator's verdict and reflection become the SHDR blobs the runner reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

#include "runner/graphics/shader/shader.h"
#include "tools/zvpack/lib/glsl.h"

namespace test_tools_glsl {

namespace {

bool ValidatorInstalled() {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        std::string candidate = rest.substr(start, end - start) + "/glslangValidator";
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

class Glsl : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ValidatorInstalled()) GTEST_SKIP() << "glslangValidator (glslang-tools) is not installed";
    }
    void TearDown() override { Zvpack_SetGlslValidator(""); }
};

const char kVertex[] = R"(#version 450 core
layout(std140, binding = 1) uniform Extra { vec2 shift; float unused; };
layout(std140, binding = 0) uniform Matrices { mat4 world; mat4 worldViewProj; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD1;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = worldViewProj * vec4(in_POSITION0 + vec3(shift, 0.0), 1.0);
  v_colour = in_COLOR0;
  v_uv = in_TEXCOORD1;
}
)";

const char kPixel[] = R"(#version 450 core
layout(std140, binding = 17) uniform PixelGlobals { vec4 tint; vec2 offsets[4]; mat3 turn; int mode; };
layout(binding = 2) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  vec2 uv = (turn * vec3(v_uv + offsets[1], 1.0)).xy;
  o_colour = texture(zv_BaseTexture, uv) * v_colour * tint + float(mode);
}
)";

TEST_F(Glsl, ReflectionFillsTheBlobListsAndTheRunnerReadsThemBack) {
    ShaderInfo shader;
    std::string error;
    ASSERT_TRUE(Zvpack_ShaderFromGlsl("sh_lit", kVertex, kPixel, &shader, &error)) << error;
    EXPECT_EQ(shader.name, "sh_lit");
    EXPECT_EQ(shader.kind, 1u);
    EXPECT_EQ(shader.attributes, (std::vector<std::string>{"in_POSITION0", "in_COLOR0", "in_TEXCOORD1"}));

    ShaderBlobList vertex, pixel;
    ASSERT_TRUE(ShaderBlob_Parse(shader.vertex.data(), shader.vertex.size(), &vertex));
    ASSERT_TRUE(ShaderBlob_Parse(shader.pixel.data(), shader.pixel.size(), &pixel));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(vertex.bytecode.data())), kVertex);

    // Blocks keep the validator's order; each uniform names its block by position in the list.
    ASSERT_EQ(vertex.buffers.size(), 2u);
    std::map<std::string, std::pair<int32_t, int32_t>> blocks;  // name -> slot, size
    for (const auto& b : vertex.buffers) blocks[b.name] = {b.slot, b.size};
    EXPECT_EQ(blocks["Matrices"], std::make_pair(0, 128));
    EXPECT_EQ(blocks["Extra"], std::make_pair(1, 12));
    for (const auto& u : vertex.uniforms) {
        ASSERT_LT(u.buffer, 2) << u.name;
        const std::string& owner = vertex.buffers[static_cast<size_t>(u.buffer)].name;
        EXPECT_EQ(owner, u.name == "shift" || u.name == "unused" ? "Extra" : "Matrices") << u.name;
    }
    ASSERT_EQ(vertex.inputs.size(), 3u);
    EXPECT_EQ(vertex.inputs[2].name, "TEXCOORD");
    EXPECT_EQ(vertex.inputs[2].index, 1);

    ASSERT_EQ(pixel.buffers.size(), 1u);
    EXPECT_EQ(pixel.buffers[0].slot, 1);  // binding 17 is pixel slot 1
    EXPECT_EQ(pixel.buffers[0].size, 132);
    struct Want {
        const char* name;
        int32_t offset, size, type, columns, rows, elements;
    } wants[] = {
        {"tint", 0, 16, 1, 4, 1, 0},
        {"offsets", 16, 56, 1, 2, 1, 4},  // three 16-byte registers and one vec2
        {"turn", 80, 48, 5, 3, 3, 0},
        {"mode", 128, 4, 0, 1, 1, 0},
    };
    ASSERT_EQ(pixel.uniforms.size(), std::size(wants));
    for (const Want& w : wants) {
        bool found = false;
        for (const auto& u : pixel.uniforms) {
            if (u.name != w.name) continue;
            found = true;
            EXPECT_EQ(u.buffer, 0) << w.name;
            EXPECT_EQ(u.offset, w.offset) << w.name;
            EXPECT_EQ(u.size, w.size) << w.name;
            EXPECT_EQ(u.type, w.type) << w.name;
            EXPECT_EQ(u.columns, w.columns) << w.name;
            EXPECT_EQ(u.rows, w.rows) << w.name;
            EXPECT_EQ(u.elements, w.elements) << w.name;
        }
        EXPECT_TRUE(found) << w.name;
    }
    ASSERT_EQ(pixel.samplers.size(), 1u);
    EXPECT_EQ(pixel.samplers[0].name, "zv_BaseTexture");
    EXPECT_EQ(pixel.samplers[0].reg, 2);
}

TEST_F(Glsl, BrokenSourceIsRefusedWithTheValidatorsMessage) {
    ShaderInfo shader;
    shader.name = "untouched";
    std::string error;
    std::string broken = std::string(kPixel).replace(std::string(kPixel).find("tint +"), 6, "tnit +");
    EXPECT_FALSE(Zvpack_ShaderFromGlsl("sh_bad", kVertex, broken, &shader, &error));
    EXPECT_NE(error.find("shader \"sh_bad\", pixel stage"), std::string::npos) << error;
    EXPECT_NE(error.find("'tnit' : undeclared identifier"), std::string::npos) << error;
    EXPECT_EQ(shader.name, "untouched");
}

TEST_F(Glsl, SourcesOutsideTheDeviceConventionsAreRefused) {
    struct Case {
        const char* name;
        GlslStage stage;
        std::string source;
        const char* says;
    } cases[] = {
        {"uniform outside a block", GlslStage::Pixel,
         "#version 450 core\nuniform float loose;\nlayout(location = 0) out vec4 o;\nvoid main() { o = "
         "vec4(loose); }\n",
         "uniform loose lies outside a uniform block"},
        {"pixel block at a vertex binding", GlslStage::Pixel,
         "#version 450 core\nlayout(std140, binding = 0) uniform B { vec4 c; };\nlayout(location = 0) out "
         "vec4 "
         "o;\nvoid main() { o = c; }\n",
         "uniform block B has binding 0; this stage's blocks use bindings 16 to 29"},
        {"vertex input without a semantic", GlslStage::Vertex,
         "#version 450 core\nin vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n",
         "vertex input position is not named in_<SEMANTIC><index>"},
    };
    for (const Case& c : cases) {
        ShaderBlobInfo blob;
        std::string error;
        EXPECT_FALSE(Zvpack_ReflectGlsl("sh_x", c.stage, c.source, &blob, &error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(Glsl, AValidatorThatCannotRunIsNamed) {
    Zvpack_SetGlslValidator("/nonexistent/glslangValidator");
    ShaderBlobInfo blob;
    std::string error;
    EXPECT_FALSE(Zvpack_ReflectGlsl("sh_x", GlslStage::Vertex, kVertex, &blob, &error));
    EXPECT_NE(error.find("cannot run /nonexistent/glslangValidator (Debian package glslang-tools)"),
              std::string::npos)
        << error;
}

}  // namespace

}  // namespace test_tools_glsl
