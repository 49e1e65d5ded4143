// Sprites that carry their own frame sequence, built by zvpack from content: an instance, a sprite
// element and a sequence's graphic track show the frames in the sequence's order (2, 0, 1) for the
// keys' lengths, the moment runs
// its script with the instance as self, the broadcast message reaches the instances' Broadcast
// Message event, sprite_get_info describes the sequence, copies of the sprite keep it, and a damaged
// sequence block fails the load with its reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/core/gc/object_base.h"
#include "runner/objects/instance/instance.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/sprites/sprite.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_sprite_sequences {

namespace {

// The moment's runs with an instance as self, and with the global scope (a sprite element's).
int g_blinksOfInstances = 0, g_blinksOfElements = 0;
std::vector<std::string> g_messages;

RValue* ScrBlink(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    const KKObjectBase* object = Self_AsObject(self);
    if (object && object->objectKind == OBJECT_KIND_INSTANCE)
        ++g_blinksOfInstances;
    else if (object == g_GlobalObject)
        ++g_blinksOfElements;
    return result;
}

int g_animationEnds = 0;
RValue* TrioAnimationEnd(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++g_animationEnds;
    return result;
}

void ResetCounts() {
    g_blinksOfInstances = g_blinksOfElements = g_animationEnds = 0;
    g_messages.clear();
}

// Other event 76: the message and where it came from, as "message@event_type".
RValue* TrioBroadcast(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    const Val message = Call(self, "ds_map_find_value", {Val(g_AsyncLoadMap), Val("message")});
    const Val type = Call(self, "ds_map_find_value", {Val(g_AsyncLoadMap), Val("event_type")});
    g_messages.push_back(message.Text() + "@" + type.Text());
    return result;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Script_Blink", AsCompiled(&ScrBlink)},
                                     {"zvl_Object_obj_trio_Other_76", AsCompiled(&TrioBroadcast)},
                                     {"zvl_Object_obj_trio_Other_7", AsCompiled(&TrioAnimationEnd)}};
const CompiledFunctionTable kTable{kDefs, 3};
const char* const kNames[] = {"zvl_Script_Blink", "zvl_Object_obj_trio_Other_76",
                              "zvl_Object_obj_trio_Other_7"};

// Frames red, green, blue; the sequence shows 2 (blue) for frames 0-9, 0 (red) for 10-19 and 1 (green)
// for 20-29, one sequence frame per step, looping. A moment at 5, a message at 15.
std::string Scene(const std::string& sequenceExtra = "") {
    return R"({
  "general": {"width": 64, "height": 32},
  "sprites": [{"name": "spr_trio", "width": 8, "height": 8, "xorigin": 4, "yorigin": 4,
               "frames": [{"shapes": [{"type": "rectangle", "fill": "#FF0000"}]},
                          {"shapes": [{"type": "rectangle", "fill": "#00FF00"}]},
                          {"shapes": [{"type": "rectangle", "fill": "#0000FF"}]}],
               "sequence": {"playback": "loop", "length": 30)" +
           sequenceExtra + R"(, "tracks": [
                 {"type": "frames", "keys": [{"frame": 0, "length": 10, "image": 2},
                                             {"frame": 10, "length": 10, "image": 0},
                                             {"frame": 20, "length": 10, "image": 1}]},
                 {"type": "moment", "keys": [{"frame": 5, "script": "Blink"}]},
                 {"type": "message", "keys": [{"frame": 15, "message": "halfway"}]}]}},
              {"name": "spr_plain", "width": 8, "height": 8,
               "frames": [{"shapes": [{"type": "rectangle", "fill": "#FFFFFF"}]}]}],
  "sequences": [{"name": "seq_show", "playback": "loop", "length": 60, "tracks": [
    {"type": "graphic", "keys": [{"frame": 0, "length": 60, "sprite": "spr_trio"}]}]}],
  "objects": [{"name": "obj_trio", "sprite": "spr_trio", "events": ["zvl_Object_obj_trio_Other_76",
                                                               "zvl_Object_obj_trio_Other_7"]}],
  "rooms": [{"name": "rm", "width": 64, "height": 32, "colour": "#000000", "layers": [
    {"name": "Inst", "type": "instances", "instances": [{"object": "obj_trio", "x": 12, "y": 12}]},
    {"name": "Art", "type": "assets", "sprites": [{"name": "trio", "sprite": "spr_trio", "x": 44, "y": 12}],
     "sequences": [{"sequence": "seq_show", "x": 28, "y": 20}]}]}]
})";
}

E2EOptions Options(const std::string& scene) {
    E2EOptions o;
    std::string error;
    EXPECT_TRUE(Zvpack_BuildContentText(scene, ContentNames{kNames, 3}, &o.dataFile, &error)) << error;
    o.functions = &kTable;
    o.realGpu = true;
    return o;
}
E2EOptions Options(const std::vector<uint8_t>& dataFile) {
    E2EOptions o;
    o.dataFile = dataFile;
    o.functions = &kTable;
    return o;
}

// 0xBBGGRR of the pixel.
uint32_t Colour(const E2EHarness& h, int x, int y) {
    uint32_t rgba = 0;
    EXPECT_TRUE(h.Pixel(x, y, &rgba));
    return rgba & 0xFFFFFF;
}

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

const RValue* MemberOf(const RValue* v, const char* name) {
    KKObjectBase* o = v ? ValueAsObject(const_cast<RValue*>(v)) : nullptr;
    return o ? o->FindMember(name) : nullptr;
}
const RValue* Item(const RValue* list, int32_t i) {
    return list && RValue_Kind(list) == VALUE_ARRAY ? Array_ElementOrNull(const_cast<RValue*>(list), i)
                                                    : nullptr;
}
double RealMember(const RValue* v, const char* name) {
    const RValue* m = MemberOf(v, name);
    return m ? RValue_ToReal(m) : -1e9;
}

TEST(SpriteSequencesE2E, FramesFollowTheSpritesOwnSequence) {
    ResetCounts();
    E2EHarness h(Options(Scene()));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    CInstance* inst = h.FirstInstance("obj_trio");
    ASSERT_NE(inst, nullptr);
    // Frame n moves both heads to n: the key under it gives the frame shown.
    const struct {
        int frames;  // run so far
        float image;
        uint32_t colour;
    } steps[] = {{1, 2, kBlue},   {9, 2, kBlue},   {10, 0, kRed},  {19, 0, kRed},
                 {20, 1, kGreen}, {29, 1, kGreen}, {30, 2, kBlue}, {40, 0, kRed}};
    int run = 0;
    for (const auto& s : steps) {
        ASSERT_EQ(h.RunFrames(s.frames - run), s.frames - run);
        run = s.frames;
        SCOPED_TRACE("after frame " + std::to_string(run));
        EXPECT_EQ(inst->imageIndex, s.image);
        EXPECT_EQ(Colour(h, 12, 12), s.colour) << std::hex << Colour(h, 12, 12);  // the instance
        EXPECT_EQ(Colour(h, 44, 12), s.colour) << std::hex << Colour(h, 44, 12);  // the sprite element
        // A sequence's graphic track: the sprite steps through its own sequence at its own speed
        // against the drawn sequence's (both one frame per step).
        EXPECT_EQ(Colour(h, 30, 22), s.colour) << std::hex << Colour(h, 30, 22);
    }
    // The sprite's origin is its sequence's: the 8 x 8 frame is centred on the position.
    EXPECT_EQ(Colour(h, 8, 8), kRed);
    EXPECT_EQ(Colour(h, 7, 7), 0u);
    // 40 frames of a 30-frame loop crossed frame 5 twice and frame 15 once, for the instance and the
    // element alike; each message reaches the one instance's event.
    EXPECT_EQ(g_blinksOfInstances, 2);
    EXPECT_EQ(g_blinksOfElements, 2);
    EXPECT_EQ(g_messages, std::vector<std::string>(2, "halfway@sprite event"));
    EXPECT_EQ(g_animationEnds, 1);  // the instance's head wrapped once, at frame 30

    // A script's image_index moves the head to the key it names: 2 of 3 frames is the third key,
    // which shows frame 1 from sequence frame 20.
    inst->imageIndex = 2;
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(inst->sequenceHead, 21);
    EXPECT_EQ(inst->imageIndex, 1);

    // layer_sprite_index on the element: 2.5 is halfway through the third key (head 25), which shows
    // frame 1 once the head moves on.
    const Val element = Call(inst, "layer_sprite_get_id", {Val("Art"), Val("trio")});
    Call(inst, "layer_sprite_index", {element, Val(2.5)});
    EXPECT_EQ(Call(inst, "layer_sprite_get_index", {element}).Real(), 2.5);
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(Call(inst, "layer_sprite_get_index", {element}).Real(), 1);
    EXPECT_EQ(Colour(h, 44, 12), kGreen);

    const Val info = Call(inst, "sprite_get_info", {Val(0)});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    EXPECT_EQ(RealMember(&info.v, "frame_speed"), 1);
    EXPECT_EQ(RealMember(&info.v, "frame_type"), 1);
    EXPECT_EQ(RealMember(&info.v, "xoffset"), 4);
    EXPECT_EQ(RValue_Kind(MemberOf(&info.v, "nineslice")), VALUE_UNDEFINED);
    const RValue* frames = MemberOf(&info.v, "frame_info");
    for (int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(RealMember(Item(frames, k), "frame"), 10 * k);
        EXPECT_EQ(RealMember(Item(frames, k), "duration"), 10);
        EXPECT_EQ(RealMember(Item(frames, k), "image_index"), (k + 2) % 3);
    }
    EXPECT_EQ(Item(frames, 3), nullptr);
    const RValue* messages = MemberOf(&info.v, "messages");
    EXPECT_EQ(RealMember(Item(messages, 0), "frame"), 15);
    const RValue* text = MemberOf(Item(messages, 0), "message");
    EXPECT_STREQ(text ? RValue_StringText(text) : "", "halfway");
    EXPECT_EQ(Item(messages, 1), nullptr);

    // The speed is the sequence's, read and set: the sprite plays at what sprite_set_speed gives.
    EXPECT_EQ(Call(inst, "sprite_get_speed", {Val(0)}).Real(), 1);
    EXPECT_EQ(Call(inst, "sprite_get_speed_type", {Val(0)}).Real(), 1);
    Call(inst, "sprite_set_speed", {Val(0), Val(2), Val(1)});
    EXPECT_EQ(Call(inst, "sprite_get_speed", {Val(0)}).Real(), 2);
    const Val faster = Call(inst, "sprite_get_info", {Val(0)});
    EXPECT_EQ(RealMember(&faster.v, "frame_speed"), 2);
    const float head = inst->sequenceHead;
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(inst->sequenceHead, head + 2);
}

// The ends of the other playback modes: played once, the head stops on the last key and the frame
// stays; bouncing, it turns there and is back at 15 (frame 0) 45 frames in. Either way the end is
// met once (one Animation End) and the moment and the message were crossed once by each head.
TEST(SpriteSequencesE2E, PlayOnceStopsAndBackAndForthTurnsAtTheEnd) {
    const struct {
        const char* playback;
        int frames;
        float head, image;
        uint32_t colour;
    } cases[] = {{"once", 60, 30, 1, kGreen}, {"back_and_forth", 45, 15, 0, kRed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playback);
        ResetCounts();
        std::string scene = Scene();
        scene.replace(scene.find(R"("playback": "loop")"), std::strlen(R"("playback": "loop")"),
                      std::string(R"("playback": ")") + c.playback + "\"");
        E2EHarness h(Options(scene));
        ASSERT_TRUE(h.Start()) << GameData_LastError().message;
        CInstance* inst = h.FirstInstance("obj_trio");
        ASSERT_NE(inst, nullptr);
        ASSERT_EQ(h.RunFrames(c.frames), c.frames);
        EXPECT_EQ(inst->sequenceHead, c.head);
        EXPECT_EQ(inst->imageIndex, c.image);
        EXPECT_EQ(Colour(h, 12, 12), c.colour);
        EXPECT_EQ(Colour(h, 44, 12), c.colour);
        EXPECT_EQ(g_blinksOfInstances, 1);
        EXPECT_EQ(g_blinksOfElements, 1);
        EXPECT_EQ(g_messages.size(), 2u);
        EXPECT_EQ(g_animationEnds, 1);
    }
}

// sprite_duplicate and sprite_assign give the copy the source's frame sequence: the copy shows the
// frames in the sequence's order and describes the same keys. The copies share the one sequence,
// which outlives the copies deleted before the source and a collection after them.
TEST(SpriteSequencesE2E, CopiesOfASpriteFollowItsSequence) {
    ResetCounts();
    E2EHarness h(Options(Scene()));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    CInstance* inst = h.FirstInstance("obj_trio");
    ASSERT_NE(inst, nullptr);
    const Val duplicate = Call(inst, "sprite_duplicate", {Val(0)});
    const Val plain = Call(inst, "asset_get_index", {Val("spr_plain")});
    const Val spare = Call(inst, "sprite_duplicate", {plain});
    Call(inst, "sprite_assign", {plain, Val(0)});
    const CSequence* original = Sprite_Data(0)->sequence;
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(Sprite_Data(static_cast<int32_t>(spare.Real()))->sequence, nullptr);
    for (const Val* copy : {&duplicate, &plain}) {
        SCOPED_TRACE(copy->Real());
        const CSprite* data = Sprite_Data(static_cast<int32_t>(copy->Real()));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->sequence, original);
        const Val info = Call(inst, "sprite_get_info", {*copy});
        const RValue* frames = MemberOf(&info.v, "frame_info");
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(RealMember(Item(frames, k), "image_index"), (k + 2) % 3);
    }
    // The instance shows the assigned copy: eleven steps in, the sequence's second key shows frame
    // 0 (red), where the frames in their own order would show another.
    ASSERT_TRUE(h.SetInstanceVar(inst, "sprite_index", plain.v));
    ASSERT_EQ(h.RunFrames(11), 11);
    EXPECT_EQ(inst->imageIndex, 0);
    EXPECT_EQ(Colour(h, 12, 12), kRed);

    // The copies let go first (one deleted, one given the plain frames again), then a collection:
    // the source and its sprite element keep the sequence (frame 1, green, ten steps on).
    ASSERT_TRUE(h.SetInstanceVar(inst, "sprite_index", Val(0).v));
    Call(inst, "sprite_delete", {duplicate});
    Call(inst, "sprite_assign", {plain, spare});
    EXPECT_EQ(Sprite_Data(static_cast<int32_t>(plain.Real()))->sequence, nullptr);
    Call(inst, "gc_collect");
    ASSERT_EQ(h.RunFrames(10), 10);
    EXPECT_EQ(Sprite_Data(0)->sequence, original);
    EXPECT_EQ(Colour(h, 44, 12), kGreen);
    const Val info = Call(inst, "sprite_get_info", {Val(0)});
    EXPECT_EQ(RealMember(Item(MemberOf(&info.v, "frame_info"), 2), "image_index"), 1);
}

// Lists of a sequence that hold nothing: a frames track without keys and message keys that hold no
// message give the number 0; a sequence without those tracks, or no sequence, gives undefined. The
// instance crosses the empty message keys and no message is broadcast.
TEST(SpriteSequencesE2E, SpriteInfoGivesZeroForEmptyListsAndUndefinedForNone) {
    ResetCounts();
    const std::string scene = R"({
  "general": {"width": 32, "height": 32},
  "sprites": [{"name": "spr_hollow", "width": 8, "height": 8,
               "frames": [{"shapes": [{"type": "rectangle", "fill": "#FF0000"}]}],
               "sequence": {"playback": "loop", "length": 10, "tracks": [
                 {"type": "frames", "keys": []},
                 {"type": "message", "keys": [{"frame": 2, "message": null},
                                              {"frame": 4, "message": null}]}]}},
              {"name": "spr_bare", "width": 8, "height": 8,
               "frames": [{"shapes": [{"type": "rectangle", "fill": "#00FF00"}]}],
               "sequence": {"playback": "loop", "length": 10}},
              {"name": "spr_plain", "width": 8, "height": 8,
               "frames": [{"shapes": [{"type": "rectangle", "fill": "#0000FF"}]}]}],
  "objects": [{"name": "obj_trio", "sprite": "spr_hollow", "events": ["zvl_Object_obj_trio_Other_76"]}],
  "rooms": [{"name": "rm", "width": 32, "height": 32, "layers": [
    {"name": "Inst", "type": "instances", "instances": [{"object": "obj_trio", "x": 12, "y": 12}]}]}]
})";
    E2EHarness h(Options(scene));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    CInstance* inst = h.FirstInstance("obj_trio");
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(h.RunFrames(12), 12);
    EXPECT_EQ(g_messages, std::vector<std::string>{});

    const struct {
        const char* sprite;
        int messagesKind, frameInfoKind;  // VALUE_REAL cases are the number 0
    } cases[] = {{"spr_hollow", VALUE_REAL, VALUE_REAL},
                 {"spr_bare", VALUE_UNDEFINED, VALUE_UNDEFINED},
                 {"spr_plain", VALUE_UNDEFINED, VALUE_UNDEFINED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sprite);
        const Val info = Call(inst, "sprite_get_info", {Call(inst, "asset_get_index", {Val(c.sprite)})});
        ASSERT_EQ(info.Kind(), VALUE_OBJECT);
        const RValue* messages = MemberOf(&info.v, "messages");
        const RValue* frames = MemberOf(&info.v, "frame_info");
        ASSERT_NE(messages, nullptr);
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(RValue_Kind(messages), c.messagesKind);
        EXPECT_EQ(RValue_Kind(frames), c.frameInfoKind);
        for (const RValue* list : {messages, frames}) {
            if (RValue_Kind(list) == VALUE_REAL) {
                EXPECT_EQ(RValue_ToReal(list), 0);
            }
        }
    }
}

// The sequence block damaged in the built file: the load fails with the sprite and the reason.
TEST(SpriteSequencesE2E, ADamagedSequenceFailsTheLoadWithItsReason) {
    // The sprite's record (SPRT's first entry), its sequence block (the word at 76), and in the
    // record after the block's version word: name, playback, speed, speed type, length (+20), the
    // origin and the root track count (+32).
    const std::vector<uint8_t> bytes = Options(Scene()).dataFile;
    auto word = [&](size_t at) {
        uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    size_t sprt = 0;
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + word(at + 4))
        if (std::memcmp(bytes.data() + at, "SPRT", 4) == 0) sprt = at + 8;
    ASSERT_NE(sprt, 0u);
    const size_t block = word(word(sprt + 4) + 76);
    ASSERT_NE(block, 0u);
    const size_t lengthAt = block + 20;
    float length = 0;
    std::memcpy(&length, bytes.data() + lengthAt, 4);
    ASSERT_EQ(length, 30.0f);
    const struct {
        const char* what;
        size_t at;
        uint32_t word;
        const char* reason;
    } cases[] = {
        {"a length that is no number", lengthAt, 0x7FC00000u, "its length, speed or origin is not a number"},
        {"a root track count past the file", block + 32, 0x7FFFFFFFu, "too many tracks"},
        {"a block past the end of the file", word(sprt + 4) + 76, 0xFFFFFFF0u, "it lies outside the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        E2EOptions o = Options(bytes);
        std::memcpy(o.dataFile.data() + c.at, &c.word, 4);
        E2EHarness h(o);
        EXPECT_FALSE(h.Start());
        const std::string message = GameData_LastError().message;
        EXPECT_NE(message.find("sprite 0: a damaged frame sequence"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

}  // namespace

}  // namespace e2e_sprite_sequences
