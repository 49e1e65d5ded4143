// The graphics device as a running game uses it: lit meshes through the built-in shaders, the
// drawing depth, vertex formats and the debug view's buttons, the pixels read back from the frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/gpu/recording.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/prim/array_values.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/step_probe.h"
#include "tests/graphics/textured_glsl.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/shdr.h"

namespace e2e_device_draw {

namespace {

// A 64 x 32 room on a black ground, shown pixel for pixel, whose probe draws what the test says.
class DeviceDraw : public ::testing::Test {
  protected:
    void SetUp() override { Begin(); }
    // Starts the game, its room changed by edit first when given; realGpu false: on the recording device.
    void Begin(std::function<void(ProbeGameSetup&)> edit = nullptr, bool realGpu = true) {
        harness_.reset();
        StepProbe_Reset();
        DrawProbe_Closure() = nullptr;
        ProbeGameSetup setup;
        setup.displayName = "e2e device draw";
        setup.roomWidth = 64;
        setup.roomHeight = 32;
        setup.windowFitsRoom = true;
        setup.probeEvents.resize(9);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[8] = {{0, 1}};
        if (edit) edit(setup);
        E2EOptions o = ProbeGameOptions(StepDrawProbe_Table(), setup);
        o.realGpu = realGpu;
        harness_ = std::make_unique<E2EHarness>(o);
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override {
        DrawProbe_Closure() = nullptr;
        harness_.reset();
        StepProbe_Reset();
    }
    uint32_t PixelAt(int x, int y) {
        uint32_t p = 0;
        EXPECT_TRUE(harness_->Pixel(x, y, &p));
        return p;
    }
    std::unique_ptr<E2EHarness> harness_;
};

int Channel(uint32_t rgba, int k) {
    return static_cast<int>((rgba >> (8 * k)) & 0xFF);
}

// One square of two triangles facing the viewer (normal (0, 0, -1)) in the room's plane.
void AddSquare(CInstance* self, const Val& buffer, double x, double y, double size, uint32_t colour) {
    const double corners[6][2] = {{x, y},        {x + size, y},        {x, y + size},
                                  {x + size, y}, {x + size, y + size}, {x, y + size}};
    for (const auto& c : corners) {
        Call(self, "vertex_position_3d", {buffer, Val(c[0]), Val(c[1]), Val(0)});
        Call(self, "vertex_normal", {buffer, Val(0), Val(0), Val(-1)});
        Call(self, "vertex_colour", {buffer, Val(static_cast<double>(colour)), Val(1)});
        Call(self, "vertex_texcoord", {buffer, Val(0), Val(0)});
    }
}

}  // namespace

// A red point light 50 in front of the white square's centre, reaching 60: the square takes the
// light by the angle alone, the ambient added after; the dark grey square beyond the range takes no
// light, so the ambient alone, not scaled by its colour.
TEST_F(DeviceDraw, LitMeshesTakeLightByAngleAndTheAmbientAfterTheirColour) {
    Val buffer;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        Call(self, "vertex_format_begin");
        Call(self, "vertex_format_add_position_3d");
        Call(self, "vertex_format_add_normal");
        Call(self, "vertex_format_add_colour");
        Call(self, "vertex_format_add_texcoord");
        const Val format = Call(self, "vertex_format_end");
        buffer = Call(self, "vertex_create_buffer");
        Call(self, "vertex_begin", {buffer, format});
        AddSquare(self, buffer, 0, 0, 16, 0xFFFFFF);
        AddSquare(self, buffer, 48, 0, 16, 0x202020);
        Call(self, "vertex_end", {buffer});
    }));
    DrawProbe_Closure() = [&](CInstance* self) {
        Call(self, "draw_set_lighting", {Val(1)});
        Call(self, "draw_light_define_ambient", {Val(0x202020)});
        Call(self, "draw_light_define_point", {Val(0), Val(8), Val(8), Val(-50), Val(60), Val(0x0000FF)});
        Call(self, "draw_light_enable", {Val(0), Val(1)});
        Call(self, "vertex_submit", {buffer, Val(4), Val(-1)});
        Call(self, "draw_set_lighting", {Val(0)});
    };
    harness_->RunFrames(2);
    DrawProbe_Closure() = nullptr;
    // 50 / |(8, 8, 50)| of full red at every corner, plus 32 of ambient: red saturates.
    const uint32_t lit = PixelAt(8, 8);
    EXPECT_GE(Channel(lit, 0), 250) << std::hex << lit;
    EXPECT_NEAR(Channel(lit, 1), 32, 2) << std::hex << lit;
    EXPECT_NEAR(Channel(lit, 2), 32, 2) << std::hex << lit;
    const uint32_t grey = PixelAt(56, 8);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Channel(grey, k), 32, 2) << std::hex << grey;
}

// A game shader receives the lights as the light built-ins keep them: a directional light's record
// points towards the light, the ambient colour keeps its alpha byte, and the lighting switch is the
// one draw_set_lighting set, though a popped state put the render state's flag back.
TEST_F(DeviceDraw, AGameShaderReceivesTheLightsAsTheBuiltinsKeepThem) {
    const char kPixel[] = R"(#version 450 core
layout(std140, binding = 16) uniform PixelGlobals { vec4 zv_Lights_Direction[8]; vec4 zv_AmbientColour;
                                                    int zv_LightingEnabled; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
    o_colour = texture(zv_BaseTexture, v_uv) * vec4(zv_Lights_Direction[1].z, zv_AmbientColour.a,
                                                        float(zv_LightingEnabled), 1);
}
)";
    ShaderInfo lights;
    std::string error;
    if (!Zvpack_ShaderFromGlsl("sh_lights", kTexturedVertexGlsl, kPixel, &lights, &error))
        GTEST_SKIP() << error;
    Begin([&](ProbeGameSetup& setup) {
        setup.texturePages = {ProbeGame_WhitePage(16)};
        setup.moreChunks = [&](DataFileWriter& w) {
            ProbeGame_WriteWhiteSprite(w, "spr_square", 16);
            Zvpack_WriteSHDR(w, {lights});
        };
    });
    double neverDefined[7] = {-1, -1, -1, -1, -1, -1, -1};
    DrawProbe_Closure() = [&](CInstance* self) {
        // A light never defined answers a disabled black directional light with its fourth number 1.
        const Val light = Call(self, "draw_light_get", {Val(7)});
        for (int i = 0; i < 7 && RValue_ArrayLength(&light.v) == 7; ++i)
            neverDefined[i] = RValue_ToReal(&light.v.arr->items[i]);
        // Shining along -z: the record is (0, 0, 1, 1). Ambient alpha 0x80.
        Call(self, "draw_light_define_direction", {Val(1), Val(0), Val(0), Val(-2), Val(0xFFFFFF)});
        Call(self, "draw_light_define_ambient", {Val(static_cast<double>(0x80000000u))});
        Call(self, "gpu_push_state");
        Call(self, "draw_set_lighting", {Val(1)});
        Call(self, "gpu_pop_state");
        Call(self, "shader_set", {Call(self, "asset_get_index", {Val("sh_lights")})});
        Call(self, "draw_sprite",
             {Call(self, "asset_get_index", {Val("spr_square")}), Val(0), Val(0), Val(0)});
        Call(self, "shader_reset");
        // The lights outlive the game; the next one starts unlit, with the usual white ambient.
        Call(self, "draw_set_lighting", {Val(0)});
        Call(self, "draw_light_define_ambient", {Val(static_cast<double>(0xFFFFFFFFu))});
    };
    harness_->RunFrames(2);
    DrawProbe_Closure() = nullptr;
    EXPECT_FALSE(harness_->ConsoleHas("Invalid shader"));
    const double wanted[7] = {0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(neverDefined[i], wanted[i]) << "draw_light_get element " << i;
    const uint32_t got = PixelAt(8, 8);
    EXPECT_NEAR(Channel(got, 0), 255, 2) << std::hex << got;
    EXPECT_NEAR(Channel(got, 1), 128, 2) << std::hex << got;
    EXPECT_NEAR(Channel(got, 2), 255, 2) << std::hex << got;
}

// A room that clears neither its display nor its background keeps its depth from frame to frame: a
// blue square drawn behind the red one of the frame before stays hidden.
TEST_F(DeviceDraw, AViewThatClearsNothingKeepsItsDepth) {
    Begin([](ProbeGameSetup& setup) {
        setup.showRoomColour = false;
        setup.editRoom = [](RoomInfo& room) { room.flags |= 4; };
    });
    int frame = 0;
    DrawProbe_Closure() = [&](CInstance* self) {
        // The game clears once, in the first frame.
        if (++frame == 1) Call(self, "draw_clear", {Val(0)});
        Call(self, "gpu_set_ztestenable", {Val(1)});
        Call(self, "gpu_set_zwriteenable", {Val(1)});
        Call(self, "gpu_set_depth", {Val(frame == 1 ? -100 : 100)});
        Call(self, "draw_set_colour", {Val(frame == 1 ? 0x0000FF : 0xFF0000)});
        Call(self, "draw_rectangle", {Val(0), Val(0), Val(31), Val(31), Val(0)});
        Call(self, "gpu_set_ztestenable", {Val(0)});
        Call(self, "gpu_set_zwriteenable", {Val(0)});
        Call(self, "gpu_set_depth", {Val(0)});
    };
    harness_->RunFrames(2);
    DrawProbe_Closure() = nullptr;
    EXPECT_EQ(frame, 2);
    EXPECT_TRUE(NearRgba(PixelAt(16, 16), 0xFF0000FFu)) << std::hex << PixelAt(16, 16);
}

TEST_F(DeviceDraw, TheDrawingDepthIsKeptAsGiven) {
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        Call(self, "gpu_set_depth", {Val(20000)});
        EXPECT_EQ(Call(self, "gpu_get_depth").Real(), 20000);
        Call(self, "gpu_set_depth", {Val(-17000.5)});
        EXPECT_EQ(Call(self, "gpu_get_depth").Real(), -17000.5);
        Call(self, "gpu_set_depth", {Val(0)});
    }));
}

// A state map's sampler keys name their stage by the number after the state's name; a number past
// the eight stages is skipped, however long.
TEST_F(DeviceDraw, StateMapKeysPastTheStagesAreSkipped) {
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        const Val map = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {map, Val("maxaniso2"), Val(3)});
        Call(self, "ds_map_add", {map, Val("maxaniso4294967296"), Val(5)});
        Call(self, "gpu_set_state", {map});
        EXPECT_EQ(Call(self, "gpu_get_tex_max_aniso_ext", {Val(2)}).Real(), 3);
        EXPECT_EQ(Call(self, "gpu_get_tex_max_aniso_ext", {Val(0)}).Real(), 16)
            << "stage 0 keeps its default";
        Call(self, "ds_map_destroy", {map});
    }));
}

// A format without elements is made and ends the format under construction; a buffer of it writes
// and draws nothing.
TEST_F(DeviceDraw, AFormatWithoutElementsIsMadeAndDrawsNothing) {
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        Call(self, "vertex_format_begin");
        const Val empty = Call(self, "vertex_format_end");
        EXPECT_EQ(empty.Kind(), VALUE_REF);
        const Val info = Call(self, "vertex_format_get_info", {empty});
        EXPECT_EQ(Call(self, "variable_struct_get", {info, Val("stride")}).Real(), 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "vertex_format_begin"); }), "<no error>");
        Call(self, "vertex_format_add_position");
        EXPECT_EQ(Call(self, "vertex_format_end").Kind(), VALUE_REF);
        const Val buffer = Call(self, "vertex_create_buffer");
        Call(self, "vertex_begin", {buffer, empty});
        Call(self, "vertex_end", {buffer});
        EXPECT_EQ(Call(self, "vertex_get_number", {buffer}).Real(), 0);
        Call(self, "vertex_submit", {buffer, Val(4), Val(-1)});
        Call(self, "vertex_delete_buffer", {buffer});
    }));
}

TEST_F(DeviceDraw, AButtonsCallbackMustBeSomethingToCall) {
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "dbg_button", {Val("Go"), Val("not a function")});
                  }),
                  "argument 1 needs to be function");
    }));
}

// A custom format whose layout the device refuses for the built-in shaders: the game's console gets
// the line once, and every later draw of it fails without asking the device again.
TEST_F(DeviceDraw, ARefusedLayoutOfACustomFormatIsReportedOnce) {
    Begin(nullptr, false);
    Val buffer;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        Call(self, "vertex_format_begin");
        Call(self, "vertex_format_add_position");
        Call(self, "vertex_format_add_colour");
        Call(self, "vertex_format_add_texcoord");
        const Val format = Call(self, "vertex_format_end");
        buffer = Call(self, "vertex_create_buffer");
        Call(self, "vertex_begin", {buffer, format});
        for (int i = 0; i < 3; ++i) {
            Call(self, "vertex_position", {buffer, Val(i * 8), Val(i % 2 * 8)});
            Call(self, "vertex_colour", {buffer, Val(0xFFFFFF), Val(1)});
            Call(self, "vertex_texcoord", {buffer, Val(0), Val(0)});
        }
        Call(self, "vertex_end", {buffer});
    }));
    // The built-in formats' layouts are made by a frame that draws in both.
    DrawProbe_Closure() = [&](CInstance* self) {
        Call(self, "draw_rectangle", {Val(0), Val(0), Val(4), Val(4), Val(0)});
        Call(self, "draw_text", {Val(0), Val(0), Val("A")});
    };
    harness_->RunFrames(1);
    auto* device = static_cast<GpuRecordingDevice*>(DisplayDevice.device);
    const size_t made = device->CountOf(GpuOp::CreateInputLayout);
    device->FailNext(GpuOp::CreateInputLayout, kGpu_InvalidArg);
    DrawProbe_Closure() = [&](CInstance* self) { Call(self, "vertex_submit", {buffer, Val(4), Val(-1)}); };
    harness_->RunFrames(3);
    DrawProbe_Closure() = nullptr;
    int reported = 0, failed = 0;
    for (const std::string& line : harness_->ConsoleLines()) {
        reported += line ==
                    "Could not generate input layout (is there a mismatch between your shader and "
                    "vertex format?)";
        failed += line == "Draw failed due to invalid input layout";
    }
    EXPECT_EQ(reported, 1) << harness_->ConsoleText();
    EXPECT_EQ(failed, 3);
    EXPECT_EQ(device->CountOf(GpuOp::CreateInputLayout), made + 1);
}

}  // namespace e2e_device_draw
