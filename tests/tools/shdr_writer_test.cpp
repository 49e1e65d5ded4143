// The shader table as zvpack writes it, read back by the runner's own SHDR reader.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/graphics/shader/shader.h"
#include "runner/shell/datafile/game_data.h"
#include "tools/zvpack/lib/shdr.h"

namespace test_tools_shdr_writer {

namespace {

ShaderBlobInfo FullBlob() {
    ShaderBlobInfo s;
    s.buffers = {{"Globals", 3, 256}, {"More", 1, 16}};
    s.uniforms = {{"tint", 0, 0, 16, 1, 4, 1, 0}, {"xform", 1, 0, 64, 5, 4, 4, 2}};
    s.samplers = {{"zv_BaseTexture", 2}};
    s.inputs = {{"POSITION", 0}, {"TEXCOORD", 1}};
    s.source = "#version 450 core\nvoid main() {}\n";
    return s;
}

void ExpectSame(const ShaderBlobInfo& want, const ShaderBlobList& got) {
    ASSERT_EQ(got.buffers.size(), want.buffers.size());
    for (size_t i = 0; i < want.buffers.size(); ++i) {
        EXPECT_EQ(got.buffers[i].name, want.buffers[i].name);
        EXPECT_EQ(got.buffers[i].slot, want.buffers[i].slot);
        EXPECT_EQ(got.buffers[i].size, want.buffers[i].size);
    }
    ASSERT_EQ(got.uniforms.size(), want.uniforms.size());
    for (size_t i = 0; i < want.uniforms.size(); ++i) {
        const auto& a = want.uniforms[i];
        const auto& b = got.uniforms[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(std::vector<int32_t>({b.buffer, b.offset, b.size, b.type, b.columns, b.rows, b.elements}),
                  std::vector<int32_t>({a.buffer, a.offset, a.size, a.type, a.columns, a.rows, a.elements}));
    }
    ASSERT_EQ(got.samplers.size(), want.samplers.size());
    for (size_t i = 0; i < want.samplers.size(); ++i) {
        EXPECT_EQ(got.samplers[i].name, want.samplers[i].name);
        EXPECT_EQ(got.samplers[i].reg, want.samplers[i].value);
    }
    ASSERT_EQ(got.inputs.size(), want.inputs.size());
    for (size_t i = 0; i < want.inputs.size(); ++i) {
        EXPECT_EQ(got.inputs[i].name, want.inputs[i].name);
        EXPECT_EQ(got.inputs[i].index, want.inputs[i].value);
    }
    std::string source(want.source.c_str(), want.source.size() + 1);
    EXPECT_EQ(std::string(got.bytecode.begin(), got.bytecode.end()), source);
}

TEST(ShdrWriter, TableAndBlobsReadBackThroughTheRunner) {
    ShaderBlobInfo empty;
    empty.source = "void main() {}";
    DataFileWriter w;
    Zvpack_WriteSHDR(w, {{"sh_full",
                          1,
                          Zvpack_MakeShaderBlob(FullBlob()),
                          Zvpack_MakeShaderBlob(empty),
                          {"in_Position", "in_TextureCoord"}},
                         {"sh_failed", 2, {'b', 'a', 'd', 0}, {}}});
    std::vector<uint8_t> file = w.Build();
    const size_t chunk = w.PayloadOffset("SHDR");
    ASSERT_NE(chunk, 0u);

    // No device here: the reader still keeps each record and its blobs.
    ASSERT_TRUE(Shader_LoadChunk(file.data() + chunk, w.Chunk("SHDR").Size(), file.data(), file.size()));
    ASSERT_EQ(Shader_Count(), 2);
    ShaderRecord* full = Shader_Get(0);
    EXPECT_STREQ(full->name, "sh_full");
    EXPECT_EQ(full->kind, 1);
    ASSERT_EQ(full->attributeCount, 2);
    EXPECT_STREQ(full->attributes[0], "in_Position");
    EXPECT_STREQ(full->attributes[1], "in_TextureCoord");
    for (int k = 0; k < 6; ++k) EXPECT_EQ(full->texts[k], nullptr);

    ShaderBlobList vertex, pixel;
    ASSERT_TRUE(ShaderBlob_Parse(full->texts[6], full->vertexAvailable, &vertex));
    ExpectSame(FullBlob(), vertex);
    ASSERT_TRUE(ShaderBlob_Parse(full->texts[7], full->pixelAvailable, &pixel));
    ExpectSame(empty, pixel);

    // A stage that failed to build carries its message in place of a blob.
    ShaderRecord* failed = Shader_Get(1);
    EXPECT_STREQ(failed->name, "sh_failed");
    EXPECT_EQ(failed->kind, 2);
    EXPECT_EQ(failed->attributeCount, 0);
    EXPECT_EQ(failed->texts[7], nullptr);
    ASSERT_NE(failed->errorText, nullptr);
    EXPECT_NE(std::string(failed->errorText).find("bad"), std::string::npos);
    Shader_FreeAll();
}

// A damaged entry refuses the whole chunk, naming the shader: nothing of it reaches the table.
TEST(ShdrWriter, ADamagedEntryIsRefusedByName) {
    DataFileWriter w;
    Zvpack_WriteSHDR(w, {{"sh_full", 1, Zvpack_MakeShaderBlob(FullBlob()), Zvpack_MakeShaderBlob(FullBlob()),
                          {"in_Position", "in_TextureCoord"}}});
    const std::vector<uint8_t> good = w.Build();
    const size_t chunk = w.PayloadOffset("SHDR");
    const size_t length = w.Chunk("SHDR").Size();
    uint32_t entry = 0;
    std::memcpy(&entry, good.data() + chunk + 4, 4);
    const auto outside = static_cast<uint32_t>(good.size() + 8);
    struct Damage {
        size_t at;
        uint32_t value;
        const char* message;
    };
    for (const Damage& d : {
             Damage{chunk, 1000, "Damaged SHDR chunk: 1000 shaders do not fit"},
             Damage{chunk + 4, outside, "Damaged SHDR chunk: shader 0 (without a name) lies outside the file"},
             Damage{entry, outside, "Damaged SHDR chunk: shader 0 (without a name) has a name outside the file"},
             Damage{entry + 32, outside, "Damaged SHDR chunk: shader 0 (sh_full) has a shader text outside the file"},
             Damage{entry + 40, 1u << 30, "Damaged SHDR chunk: shader 0 (sh_full) has more attributes than the file holds"},
             Damage{entry + 44, outside, "Damaged SHDR chunk: shader 0 (sh_full) has an attribute name outside the file"},
         }) {
        std::vector<uint8_t> file = good;
        std::memcpy(file.data() + d.at, &d.value, 4);
        GameData_ClearError();
        EXPECT_FALSE(Shader_LoadChunk(file.data() + chunk, length, file.data(), file.size())) << d.message;
        EXPECT_EQ(GameData_LastError().message, d.message);
        EXPECT_EQ(Shader_Count(), 0) << d.message;
    }
    GameData_ClearError();
    // The same bytes undamaged read whole.
    ASSERT_TRUE(Shader_LoadChunk(good.data() + chunk, length, good.data(), good.size()));
    EXPECT_EQ(Shader_Count(), 1);
    Shader_FreeAll();
}

}  // namespace

}  // namespace test_tools_shdr_writer
