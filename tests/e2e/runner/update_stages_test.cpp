// Where a room asked for during the update stops it, in a started runner: a room asked for by a
// sprite's broadcast message still lets the motion stage run that frame (the check follows motion),
// so the instance meets its Room End one step further on.
#include <gtest/gtest.h>

#include <string>

#include "runner/objects/instance/instance.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_update_stages {

namespace {

float g_xAtMessage = -1, g_xAtRoomEnd = -1;

// The message: move right one pixel a step, and ask for the next room.
RValue* WalkerBroadcast(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    g_xAtMessage = self->x;
    Call(self, "motion_set", {Val(0.0), Val(1.0)});
    Call(self, "room_goto", {Call(self, "asset_get_index", {Val("rm_next")})});
    return result;
}
RValue* WalkerRoomEnd(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    g_xAtRoomEnd = self->x;
    return result;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_walker_Other_76", AsCompiled(&WalkerBroadcast)},
                                     {"zvl_Object_obj_walker_Other_5", AsCompiled(&WalkerRoomEnd)}};
const CompiledFunctionTable kTable{kDefs, 2};
const char* const kNames[] = {"zvl_Object_obj_walker_Other_76", "zvl_Object_obj_walker_Other_5"};

// A sprite whose sequence broadcasts "go" at its frame 2, one sequence frame per step.
const char* const kScene = R"({
  "general": {"width": 32, "height": 32},
  "sprites": [{"name": "spr_go", "width": 4, "height": 4,
               "frames": [{"shapes": [{"type": "rectangle", "fill": "#FFFFFF"}]}],
               "sequence": {"playback": "loop", "length": 10, "tracks": [
                 {"type": "frames", "keys": [{"frame": 0, "length": 10, "image": 0}]},
                 {"type": "message", "keys": [{"frame": 2, "message": "go"}]}]}}],
  "objects": [{"name": "obj_walker", "sprite": "spr_go",
               "events": ["zvl_Object_obj_walker_Other_76", "zvl_Object_obj_walker_Other_5"]}],
  "rooms": [{"name": "rm_first", "width": 32, "height": 32, "colour": "#000000", "layers": [
              {"name": "Inst", "type": "instances", "instances": [{"object": "obj_walker", "x": 8, "y": 8}]}]},
            {"name": "rm_next", "width": 32, "height": 32, "colour": "#000000", "layers": [
              {"name": "Inst", "type": "instances", "instances": []}]}]
})";

}  // namespace

TEST(UpdateStagesE2E, ARoomAskedForByABroadcastMessageLetsMotionRunThatFrame) {
    E2EOptions o;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(kScene, ContentNames{kNames, 2}, &o.dataFile, &error)) << error;
    o.functions = &kTable;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    const int32_t first = h.CurrentRoom();
    for (int i = 0; i < 10 && h.CurrentRoom() == first; ++i) ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_NE(h.CurrentRoom(), first);
    EXPECT_EQ(g_xAtMessage, 8);
    EXPECT_EQ(g_xAtRoomEnd, 9);
}

}  // namespace e2e_update_stages
