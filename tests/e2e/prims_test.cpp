// Shapes in a running game: the probe's Draw event draws with the shape and draw-state built-ins by
// name, as compiled code does, and the frame's pixels show them.
#include <gtest/gtest.h>

#include <memory>

#include "game/support/script_toolkit.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

namespace {

using namespace zv;

ScriptBuiltin f_draw_set_colour("draw_set_colour");
ScriptBuiltin f_draw_set_alpha("draw_set_alpha");
ScriptBuiltin f_draw_rectangle("draw_rectangle");
ScriptBuiltin f_draw_circle_colour("draw_circle_colour");
ScriptBuiltin f_draw_triangle("draw_triangle");
ScriptBuiltin f_draw_line_width("draw_line_width");
ScriptBuiltin f_draw_primitive_begin("draw_primitive_begin");
ScriptBuiltin f_draw_vertex("draw_vertex");
ScriptBuiltin f_draw_primitive_end("draw_primitive_end");
ScriptBuiltin f_gpu_set_blendmode("gpu_set_blendmode");

// Draw:
//   draw_set_colour(c_red); draw_rectangle(4, 4, 23, 23, false);
//   draw_circle_colour(48, 16, 10, c_lime, c_lime, false);
//   draw_set_colour(c_blue); draw_triangle(4, 40, 30, 40, 4, 60, 0);
//   draw_primitive_begin(pr_trianglestrip); draw_vertex(40, 40) ... (60, 60); draw_primitive_end();
//   gpu_set_blendmode(bm_add); draw_set_alpha(1); draw_set_colour(c_red); draw_rectangle(44, 44, 47, 47, false);
//   gpu_set_blendmode(bm_normal); draw_set_colour(c_white); draw_line_width(0, 70, 80, 70, 3);
void ProbeDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_set_colour, 0x0000FF);
    Call(f_draw_rectangle, 4, 4, 23, 23, false);
    Line(2);
    Call(f_draw_circle_colour, 48, 16, 10, 0x00FF00, 0x00FF00, false);
    Line(3);
    Call(f_draw_set_colour, 0xFF0000);
    Call(f_draw_triangle, 4, 40, 30, 40, 4, 60, 0);
    Line(4);
    Call(f_draw_primitive_begin, 5);
    Call(f_draw_vertex, 40, 40);
    Call(f_draw_vertex, 60, 40);
    Call(f_draw_vertex, 40, 60);
    Call(f_draw_vertex, 60, 60);
    Call(f_draw_primitive_end);
    Line(5);
    Call(f_gpu_set_blendmode, 1);
    Call(f_draw_set_alpha, 1);
    Call(f_draw_set_colour, 0x0000FF);
    Call(f_draw_rectangle, 44, 44, 47, 47, false);
    Line(6);
    Call(f_gpu_set_blendmode, 0);
    Call(f_draw_set_colour, 0xFFFFFF);
    Call(f_draw_line_width, 0, 70, 80, 70, 3);
}

template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&ProbeDraw)}};
CompiledNameEntry* const kFunctionNames[] = {&f_draw_set_colour.entry,
                                             &f_draw_set_alpha.entry,
                                             &f_draw_rectangle.entry,
                                             &f_draw_circle_colour.entry,
                                             &f_draw_triangle.entry,
                                             &f_draw_line_width.entry,
                                             &f_draw_primitive_begin.entry,
                                             &f_draw_vertex.entry,
                                             &f_draw_primitive_end.entry,
                                             &f_gpu_set_blendmode.entry,
                                             nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, nullptr, 0, 0};

TEST(PrimsE2E, ADrawEventDrawsShapesWithTheDrawColourAndBlendMode) {
    ProbeGameSetup setup;
    setup.displayName = "e2e prims";
    setup.roomWidth = 80;
    setup.roomHeight = 80;
    setup.probeEvents.resize(9);
    setup.probeEvents[8] = {{0, 0}};  // Draw
    E2EOptions o = ProbeGameOptions(kTable, setup);
    o.realGpu = true;
    auto h = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(h->Start());
    ASSERT_EQ(h->RunFrames(2), 2);
    struct Probe {
        int x, y;
        uint32_t want;
        const char* what;
    } probes[] = {
        {4, 4, 0xFF0000FFu, "rectangle's first corner"},
        {23, 23, 0xFF0000FFu, "rectangle's far corner (inclusive)"},
        {48, 16, 0xFF00FF00u, "circle"},
        {8, 44, 0xFFFF0000u, "triangle"},
        {55, 55, 0xFFFF0000u, "user triangle strip"},
        {45, 45, 0xFFFF00FFu, "red added over blue"},
        {40, 71, 0xFFFFFFFFu, "thick line"},
    };
    for (const Probe& p : probes) {
        uint32_t got = 0;
        ASSERT_TRUE(h->Pixel(p.x, p.y, &got));
        EXPECT_EQ(got, p.want) << p.what << " 0x" << std::hex << got;
    }
    uint32_t background = 0, gap = 0;
    ASSERT_TRUE(h->Pixel(30, 10, &gap));
    ASSERT_TRUE(h->Pixel(75, 30, &background));
    EXPECT_EQ(gap, background) << "nothing drawn between the shapes";
}

}  // namespace
