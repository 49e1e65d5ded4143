// A shader of the data file whose stage failed to build: setting it raises the builder's message as
// a runtime error whose header names the shader and the stage that failed, and the event context
// the game was in is left as it was.
#include <gtest/gtest.h>

#include <string>

#include "runner/core/exception/exception.h"
#include "runner/objects/event/dispatch.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tools/zvpack/lib/shdr.h"

namespace e2e_shader_error {

namespace {

RValue* Idle(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&Idle))}};
const CompiledFunctionTable kTable{kDefs, 1};

// The long message of the error that setting the shader raises; "<no error>" when none.
std::string LongMessageOfShaderSet(CInstance* self, int32_t shader) {
    try {
        Call(self, "shader_set", {Val(shader)});
    } catch (const KKZVLException& e) {
        KKObjectBase* obj = ValueAsObject(&e.value);
        RValue* text = obj ? obj->FindMember("longMessage") : nullptr;
        return text && RValue_StringText(text) ? RValue_StringText(text) : "<no long message>";
    }
    return "<no error>";
}

TEST(ShaderErrorE2E, AShaderThatFailedToBuildNamesItselfAndItsStageInTheError) {
    // A plain text in place of a stage's blob is the builder's message for that stage.
    const std::vector<uint8_t> message = {'n', 'o', ' ', 'm', 'a', 'i', 'n', 0};
    ProbeGameSetup setup;
    setup.moreChunks = [&](DataFileWriter& w) {
        Zvpack_WriteSHDR(w, {{"sh_bad_vertex", 1, message, {}}, {"sh_bad_fragment", 1, {}, message}});
    };
    E2EHarness h(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const struct {
        int32_t shader;
        const char* header;
    } cases[] = {
        {0, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_bad_vertex\n\n\nno main\n"},
        {1, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_bad_fragment\n\n\nno main\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shader);
        const int32_t typeBefore = event_type;
        const std::string text = LongMessageOfShaderSet(probe, c.shader);
        EXPECT_EQ(text.rfind(c.header, 0), 0u) << text;
        EXPECT_EQ(event_type, typeBefore);
        Call(probe, "shader_reset");
    }
    // The game goes on drawing without the shader.
    EXPECT_EQ(h.RunFrames(2), 2);
}

}  // namespace

}  // namespace e2e_shader_error
