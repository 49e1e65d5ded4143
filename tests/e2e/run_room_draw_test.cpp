// The least room drawing on the real device: the room colour, then the Draw events deepest first,
// then the Draw GUI events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_run_room_draw {

namespace {

std::vector<std::string> g_drawn;

void Draw(CInstance* self, CInstance*, CCode*, RValue*) {
    g_drawn.push_back("draw " + std::to_string(self->id));
}
void DrawGui(CInstance* self, CInstance*, CCode*, RValue*) {
    g_drawn.push_back("gui " + std::to_string(self->id));
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_shape_Draw_0", AsCompiled(&Draw)},
    {"zvl_Object_obj_shape_Draw_64", AsCompiled(&DrawGui)},
};
const CompiledFunctionTable kTable{kDefs, 2};

std::vector<uint8_t> ColouredRoom() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e room draw";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo shape;
    shape.name = "obj_shape";
    shape.events.resize(9);
    shape.events[8] = {{0, 0}, {64, 1}};
    Zvpack_WriteOBJT(w, 17, {shape});
    RoomInfo room;
    room.name = "rm_colour";
    room.width = 64;
    room.height = 48;
    room.colour = 0x203050;
    room.showColour = true;
    room.instances = {{8, 8, 0, 100001}, {16, 16, 0, 100002}};
    LayerInfo front;
    front.name = "Front";
    front.id = 1;
    front.depth = -100;
    front.instanceIds = {100001};
    LayerInfo back;
    back.name = "Back";
    back.id = 2;
    back.depth = 100;
    back.instanceIds = {100002};
    room.layers = {front, back};
    Zvpack_WriteROOM(w, {room});
    return w.Build();
}

TEST(RunRoomDraw, ClearsToTheRoomColourAndDrawsDeepestFirstThenGui) {
    g_drawn.clear();
    E2EOptions o;
    o.dataFile = ColouredRoom();
    o.functions = &kTable;
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    g_drawn.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"draw 100002", "draw 100001", "gui 100002", "gui 100001"}));
    uint32_t pixel = 0;
    ASSERT_TRUE(h.Pixel(32, 24, &pixel));
    EXPECT_EQ(pixel, 0xFF203050u);
}

}  // namespace

}  // namespace e2e_run_room_draw
