// A sequence of a content folder placed on an asset layer: the room's sequence element plays it, its
// graphic track is drawn, and its moment runs the named script with the playing instance as self
// each time the head crosses the moment's frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/gc/object_base.h"
#include "runner/sequences/sequence.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_content_sequences {

namespace {

int g_survived = 0;
bool g_selfWasInstance = true;

RValue* ScrSurvived(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    ++g_survived;
    const KKObjectBase* object = Self_AsObject(self);
    g_selfWasInstance = g_selfWasInstance && object && object->objectKind == OBJECT_KIND_SEQUENCE_INSTANCE;
    return result;
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Script_Survived", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&ScrSurvived))}};
const CompiledFunctionTable kTable{kDefs, 1};
const char* const kNames[] = {"zvl_Script_Survived"};

// A 10-frame loop: a red square from frame 0, a moment at frame 3, a message at frame 5.
const char kScene[] = R"({
  "general": {"width": 64, "height": 64},
  "sprites": [{"name": "spr_square", "width": 8, "height": 8,
               "frames": [{"shapes": [{"type": "rectangle", "fill": "#FF0000"}]}]}],
  "sequences": [{"name": "Sequence3", "playback": "loop", "length": 10, "tracks": [
    {"type": "graphic", "keys": [{"frame": 0, "length": 10, "sprite": "spr_square"}]},
    {"type": "moment", "keys": [{"frame": 3, "script": "Survived"}]},
    {"type": "message", "keys": [{"frame": 5, "message": "halfway"}]}]}],
  "rooms": [{"name": "rm", "width": 64, "height": 64, "colour": "#000000", "layers": [
    {"name": "Seq", "type": "assets", "sequences": [{"sequence": "Sequence3", "x": 20, "y": 30}]}]}]
})";

TEST(ContentSequencesE2E, ASequenceOnAnAssetLayerDrawsAndRunsItsMoment) {
    g_survived = 0;
    g_selfWasInstance = true;
    E2EOptions o;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(kScene, ContentNames{kNames, 1}, &o.dataFile, &error)) << error;
    o.functions = &kTable;
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(20), 20);
    // The head crossed frame 3 twice in 20 steps of a 10-frame loop.
    EXPECT_EQ(g_survived, 2);
    EXPECT_TRUE(g_selfWasInstance);
    uint32_t inside = 0, outside = 0;
    ASSERT_TRUE(h.Pixel(24, 34, &inside));
    ASSERT_TRUE(h.Pixel(40, 34, &outside));
    EXPECT_EQ(inside & 0xFFFFFF, 0x0000FFu) << std::hex << inside;
    EXPECT_EQ(outside & 0xFFFFFF, 0u) << std::hex << outside;
}

}  // namespace

}  // namespace e2e_content_sequences
