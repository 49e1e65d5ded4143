#include "renderer_fixture.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/vertex/vertex_format.h"
#include "shader_blob.h"

namespace test_graphics_shader {

namespace {

BlobSpec VertexSpec() {
    BlobSpec s;
    s.buffers = {{"Globals", 3, 256}};
    s.uniforms = {{"_tint", 0, 0, 16, 1, 4, 1, 0},  {"pairs", 0, 16, 64, 1, 2, 1, 4},
                  {"xform", 0, 80, 64, 5, 4, 4, 0}, {"xform3", 0, 144, 48, 5, 3, 3, 0},
                  {"bad", 9, 0, 4, 1, 1, 1, 0},     {"outside", 0, 250, 16, 1, 4, 1, 0}};
    s.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"texcoord", 0}};
    s.source = "#version 450 core\nvoid main() {}\n";
    return s;
}
BlobSpec PixelSpec() {
    BlobSpec s;
    s.buffers = {{"PixelGlobals", 1, 16}};
    s.uniforms = {{"tint", 0, 0, 16, 1, 4, 1, 0}};
    s.samplers = {{"zv_BaseTexture", 2}, {"sampler__mask", 5}};
    s.source = "#version 450 core\nvoid main() {}\n";
    return s;
}

class ShaderTest : public RendererTest {
  protected:
    void SetUp() override { Bring(RecordingFactory); }
    void TearDown() override {
        Shader_FreeAll();
        VertexFormat_FreeAll();
        RendererTest::TearDown();
    }
    ShaderRecord* Load(uint32_t kind = 1) {
        data_ = MakeShaderChunk({{"sh_good", kind, MakeShaderBlob(VertexSpec()), MakeShaderBlob(PixelSpec())},
                                 {"sh_broken", 1, TextBlob("line 3: syntax error"), {}},
                                 {"sh_none", 1, {}, {}}});
        EXPECT_TRUE(Shader_LoadChunk(data_.data.data() + data_.chunkOffset, data_.chunkLength,
                                     data_.data.data(), data_.data.size()));
        return Shader_Get(0);
    }
    std::vector<uint8_t>& Cpu(ShaderRecord* r, int32_t buffer) {
        return CompiledShader_Get(r->compiled)->buffers[buffer].cpu;
    }
    ShaderData data_;
};

TEST_F(ShaderTest, TableRecordsCompiledShadersAndErrors) {
    ShaderRecord* r = Load();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "sh_good");
    EXPECT_GE(r->compiled, 0);
    EXPECT_EQ(r->baseTextureStage, 2);
    EXPECT_EQ(Shader_GetSamplerIndex(r, "mask"), 5);
    EXPECT_EQ(Shader_GetSamplerIndex(r, "nothing"), -1);
    // "_tint" (vertex, earlier) wins over the pixel stage's exact "tint".
    EXPECT_EQ(Shader_GetUniform(r, "tint"), 0);
    EXPECT_EQ(Shader_GetUniform(r, "bad"), -1);      // buffer outside the shader
    EXPECT_EQ(Shader_GetUniform(r, "outside"), -1);  // would reach past its buffer
    EXPECT_EQ(Shader_GetUniform(nullptr, "tint"), -1);
    EXPECT_EQ(Shader_Count(), 3);

    // The others are compiled at their first use, and only then say what is wrong with them.
    ASSERT_NE(Shader_Peek(1), nullptr);
    EXPECT_TRUE(Shader_Peek(1)->pending);
    EXPECT_EQ(Shader_Peek(1)->errorText, nullptr);
    ShaderRecord* broken = Shader_Get(1);
    EXPECT_FALSE(broken->pending);
    EXPECT_EQ(broken->compiled, -1);
    EXPECT_STREQ(broken->errorText, "line 3: syntax error");
    EXPECT_EQ(broken->failingStage, 0);
    EXPECT_FALSE(console.Has("Invalid shader (is it marked"));
    EXPECT_STREQ(Shader_Get(2)->errorText, "Invalid shader");
    EXPECT_TRUE(console.Has("Invalid shader (is it marked"));
    Shader_ReportError(broken);
    EXPECT_TRUE(TakeRaised());
}

TEST_F(ShaderTest, UniformStoresFollowTheLayout) {
    ShaderRecord* r = Load();
    const float values[4] = {1, 2, 3, 4};
    EXPECT_FALSE(Shader_SetUniformFloats(0, 4, values));  // nothing applied
    Shader_SetApplied(r);
    ASSERT_TRUE(Shader_SetUniformFloats(0, 4, values));
    EXPECT_EQ(std::memcmp(Cpu(r, 0).data(), values, 16), 0);
    EXPECT_FALSE(Shader_SetUniformFloats(99, 1, values));

    // float2[4]: eight floats spread over four 16-byte registers; a ninth is not stored.
    int32_t pairs = Shader_GetUniform(r, "pairs");
    float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(Shader_SetUniformFloatArray(pairs, 9, nine));
    EXPECT_TRUE(TakeRaised());  // more than the uniform holds
    const float* f = reinterpret_cast<const float*>(Cpu(r, 0).data() + 16);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[1], 2);
    EXPECT_EQ(f[4], 3);
    EXPECT_EQ(f[12], 7);
    EXPECT_EQ(f[13], 8);
    EXPECT_EQ(f[16], 0);  // the next uniform's first float: untouched by the ninth
    console.lines.clear();
    Shader_SetUniformFloatArray(pairs, 1, nine);
    EXPECT_TRUE(console.Has("too little data for shader uniform pairs"));

    // Kind 1 stores square matrices transposed.
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
    ASSERT_TRUE(Shader_SetUniformMatrices(Shader_GetUniform(r, "xform"), 1, m));
    const float* x = reinterpret_cast<const float*>(Cpu(r, 0).data() + 80);
    EXPECT_EQ(x[1], 4);
    EXPECT_EQ(x[4], 1);
    const float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(Shader_SetUniformFloatArray(Shader_GetUniform(r, "xform3"), 9, m3));
    const float* x3 = reinterpret_cast<const float*>(Cpu(r, 0).data() + 144);
    EXPECT_EQ(x3[0], 1);
    EXPECT_EQ(x3[1], 4);
    EXPECT_EQ(x3[3], 0);
    EXPECT_EQ(x3[4], 2);

    const double ints[2] = {7.9, -2.5};
    ASSERT_TRUE(Shader_SetUniformInts(0, 2, ints));
    EXPECT_EQ(reinterpret_cast<const int32_t*>(Cpu(r, 0).data())[1], -2);
}

TEST_F(ShaderTest, OtherKindsCopyMatricesUnchanged) {
    ShaderRecord* r = Load(2);
    Shader_SetApplied(r);
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
    ASSERT_TRUE(Shader_SetUniformMatrices(Shader_GetUniform(r, "xform"), 1, m));
    EXPECT_EQ(std::memcmp(Cpu(r, 0).data() + 80, m, 64), 0);
}

TEST_F(ShaderTest, ConstantBuffersUploadWhenDirtyAndSurviveDeviceLoss) {
    ShaderRecord* r = Load();
    Shader_SetApplied(r);
    const float values[4] = {0.25f, 0.5f, 0.75f, 1};
    Shader_SetUniformFloats(0, 4, values);
    CompiledShader* s = CompiledShader_Get(r->compiled);
    Rec()->ClearLog();
    CompiledShader_BindConstantBuffers(s);
    EXPECT_EQ(Rec()->CountOf(GpuOp::UpdateSubresource), 2u);  // both new buffers
    CompiledShader_BindConstantBuffers(s);
    EXPECT_EQ(Rec()->CountOf(GpuOp::UpdateSubresource), 2u);
    EXPECT_EQ(Rec()->CountOf(GpuOp::SetVSConstantBuffers), 2u);

    Shader_ReleaseAll();
    Shader_RecreateAll();
    EXPECT_EQ(Shader_GetUniform(r, "tint"), 0);
    Rec()->ClearLog();
    CompiledShader_BindConstantBuffers(s);
    const auto& bytes = GpuRecordingDevice::BufferData(s->buffers[0].buffer);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::memcmp(bytes.data(), values, 16), 0);
}

TEST_F(ShaderTest, InputLayoutsMatchFormatsAndAreCached) {
    ShaderRecord* r = Load();
    CompiledShader* s = CompiledShader_Get(r->compiled);
    EXPECT_EQ(s->inputs[2].first, 4);  // semantics compare without case
    GpuInputLayout* l = CompiledShader_GetInputLayout(s, 24);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Elements().size(), 3u);
    EXPECT_EQ(l->Elements()[0].byteOffset, 12u);  // POSITION of the textured format
    EXPECT_EQ(CompiledShader_GetInputLayout(s, 24), l);
    GpuInputLayout* colourOnly = CompiledShader_GetInputLayout(s, 16);
    ASSERT_NE(colourOnly, nullptr);
    EXPECT_EQ(colourOnly->Elements().size(), 2u);
    EXPECT_EQ(CompiledShader_GetInputLayout(s, 5), nullptr);
    EXPECT_EQ(s->layoutCache.size(), 3u);
}

TEST_F(ShaderTest, DamagedBlobsAreRefused) {
    std::vector<uint8_t> blob = MakeShaderBlob(VertexSpec());
    ShaderBlobList out;
    EXPECT_TRUE(ShaderBlob_Parse(blob.data(), blob.size(), &out));
    EXPECT_FALSE(ShaderBlob_Parse(blob.data(), 40, &out));
    std::vector<uint8_t> bad = blob;
    uint32_t huge = 0x7FFFFFFF;
    std::memcpy(&bad[8], &huge, 4);  // uniform count
    EXPECT_FALSE(ShaderBlob_Parse(bad.data(), bad.size(), &out));
    bad = blob;
    std::memcpy(&bad[48], &huge, 4);  // bytecode offset
    EXPECT_FALSE(ShaderBlob_Parse(bad.data(), bad.size(), &out));
    EXPECT_EQ(CompiledShader_Create(bad.data(), bad.size(), blob.data(), blob.size()), -1);
}

}  // namespace

}  // namespace test_graphics_shader
