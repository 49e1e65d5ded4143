// Sequences in a running game: sequences of a zvpack-made SEQN chunk found by index, name and
// struct, the objects their instance tracks place, sequences built by scripts from new tracks,
// keyframes and key data, destroyed and made again, and a playing instance shown with an existing
// instance in place of an object.
#include <gtest/gtest.h>

#include <memory>

#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/instance/instance.h"
#include "runner/sequences/sequence.h"
#include "runner/world/builtins/instance_ops.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/seqn.h"

namespace e2e_sequences {

namespace {

// Objects: 0 the probe, 1 obj_a, 2 obj_b. Sequences: 0 seq_intro (a group holding an instance
// track that places obj_a twice, obj_b and nothing; then an instance track placing obj_b), 1 empty,
// 2 seq_plain (a real track only).
E2EOptions SequenceGame(std::function<void(DataFileWriter&)> sequences) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e sequences";
    ObjectInfo a, b;
    a.name = "obj_a";
    b.name = "obj_b";
    setup.moreObjects = {a, b};
    setup.moreChunks = sequences;
    return ProbeGameOptions(StepProbe_Table(), setup);
}

void TwoSequences(DataFileWriter& w) {
    SequenceTrackInfo placing{14, "placing", {{0, 10, 1}, {10, 10, 2}, {20, 5, 1}, {25, 5, -1}}, {}};
    SequenceTrackInfo group{11, "group", {}, {placing}};
    SequenceTrackInfo second{14, "second", {{0, 30, 2}}, {}};
    SequenceTrackInfo real{3, "alpha", {{0, 30, -1}}, {}};
    Zvpack_WriteSEQN(w, {SequenceInfo{"seq_intro", 1, 1.0f, 1, 30.0f, {group, second}}, std::nullopt,
                         SequenceInfo{"seq_plain", 0, 1.0f, 1, 10.0f, {real}}});
}

std::unique_ptr<E2EHarness> Game() {
    return std::make_unique<E2EHarness>(SequenceGame(TwoSequences));
}

Val Member(CInstance* self, const Val& s, const char* name) {
    return Call(self, "variable_struct_get", {s, Val(name)});
}
void SetMember(CInstance* self, const Val& s, const char* name, const Val& value) {
    Call(self, "variable_struct_set", {s, Val(name), value});
}
Val Array(CInstance* self, std::vector<Val> items) {
    Val list = Call(self, "array_create", {Val(0)});
    for (const Val& item : items) Call(self, "array_push", {list, item});
    return list;
}

// The object indices of a sequence_get_objects result.
std::vector<int32_t> ObjectsOf(const Val& list) {
    std::vector<int32_t> out;
    if (list.Kind() != VALUE_ARRAY) return {-100};
    for (int32_t i = 0; i < list.v.arr->length; ++i) {
        const RValue& ref = list.v.arr->items[i];
        EXPECT_EQ(RValue_Kind(&ref), static_cast<uint32_t>(VALUE_REF));
        EXPECT_EQ(ref.bits >> 32, static_cast<uint64_t>(REFTYPE_OBJECT));
        out.push_back(static_cast<int32_t>(ref.bits & 0xFFFFFFFFu));
    }
    return out;
}

// track.keyframes[index] = value and value = track.keyframes[index], as compiled code does them.
void SetKeyframes(Val& track, int32_t index, Val& value) {
    Variable_SetOnTarget(&track.v, Variable_FindIdByName("keyframes"), index, &value.v);
}
Val GetKeyframes(Val& track, int32_t index) {
    Val out;
    Variable_GetFromTargetSelfOther(&track.v, Variable_FindIdByName("keyframes"), index, &out.v, nullptr,
                                    nullptr);
    return out;
}

}  // namespace

TEST(SequencesE2E, DataFileSequencesAreFoundListedAndKept) {
    auto h = Game();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val byIndex = Call(self, "sequence_get", {Val(0)});
        ASSERT_EQ(byIndex.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Member(self, byIndex, "name").Text(), "seq_intro");
        EXPECT_EQ(Member(self, byIndex, "length").Real(), 30);
        const Val forms[] = {Val("seq_intro"), byIndex, Call(self, "asset_get_index", {Val("seq_intro")})};
        for (const Val& form : forms) EXPECT_EQ(Call(self, "sequence_get", {form}).v.obj, byIndex.v.obj);

        EXPECT_EQ(ObjectsOf(Call(self, "sequence_get_objects", {byIndex})), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(ObjectsOf(Call(self, "sequence_get_objects", {Val("seq_plain")})), std::vector<int32_t>{});
        EXPECT_EQ(Call(self, "sequence_get_objects", {Val("seq_none")}).Real(), -1);

        const struct {
            Val arg;
            double want;
        } exists[] = {{byIndex, 1}, {Val(0), 1}, {Val(1), 0}, {Val(2), 1}, {Val(), 0}};
        for (const auto& c : exists) EXPECT_EQ(Call(self, "sequence_exists", {c.arg}).Real(), c.want);
        Val plain = Call(self, "json_parse", {Val("{\"name\": \"seq_intro\"}")});
        ASSERT_EQ(plain.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Call(self, "sequence_exists", {plain}).Real(), 0);
        EXPECT_EQ(Call(self, "sequence_exists", {Call(self, "animcurve_point_new")}).Real(), 0);

        const struct {
            std::function<void()> call;
            const char* message;
        } errors[] = {
            {[&] { Call(self, "sequence_destroy", {byIndex}); },
             "sequence_destroy() - can't delete a sequence created in the IDE"},
            {[&] { Call(self, "sequence_destroy", {}); },
             "sequence_destroy() - requires a sequence ID or object"},
            {[&] { Call(self, "sequence_destroy", {Val(1)}); },
             "sequence_destroy() - specified sequence not valid"},
            {[&] { Call(self, "sequence_exists", {}); },
             "sequence_exists() - requires a sequence ID or struct"},
            {[&] { Call(self, "sequence_get", {}); }, "sequence_get() - requires a sequence ID"},
            {[&] { Call(self, "sequence_get", {Val(1)}); }, "sequence_get() - specified sequence not valid"},
            {[&] { Call(self, "sequence_get", {Val("seq_none")}); },
             "sequence_get() - specified sequence not valid"},
            {[&] { Call(self, "sequence_get", {plain}); }, "sequence_get() - specified sequence not valid"},
            {[&] { Call(self, "sequence_get", {Val(9)}); },
             "sequence_get argument 1 invalid reference to (sequence) - requested 9 max is 3"},
            {[&] {
                 Call(self, "sequence_get_objects", {byIndex, byIndex});
             },
             "sequence_get_objects() - wrong number of arguments"},
        };
        for (const auto& e : errors) EXPECT_EQ(ErrorOf(e.call), e.message);
        // Still there after the refused destroy.
        EXPECT_EQ(Call(self, "sequence_exists", {byIndex}).Real(), 1);
    }));
}

TEST(SequencesE2E, ScriptsBuildSequencesDestroyThemAndReuseTheirSlots) {
    auto h = Game();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        // The first empty slot is 1, then the table doubles from 3 to 6.
        Val first = Call(self, "sequence_create");
        ASSERT_EQ(first.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Call(self, "sequence_exists", {Val(1)}).Real(), 1);
        Val second = Call(self, "sequence_create");
        EXPECT_EQ(Call(self, "sequence_get", {Val(3)}).v.obj, second.v.obj);
        SetMember(self, first, "name", Val("seq_made"));
        EXPECT_EQ(Call(self, "sequence_get", {Val("seq_made")}).v.obj, first.v.obj);

        // An instance track whose one keyframe places obj_b.
        Val track = Call(self, "sequence_track_new", {Val(14)});
        Val keyframe = Call(self, "sequence_keyframe_new", {Val(14)});
        Val data = Call(self, "sequence_keyframedata_new", {Val(14)});
        EXPECT_EQ(Member(self, data, "objectIndex").Real(), -1);
        SetMember(self, data, "objectIndex", Call(self, "asset_get_index", {Val("obj_b")}));
        SetMember(self, keyframe, "channels", Array(self, {data}));
        Val keyframes = Array(self, {keyframe});
        SetKeyframes(track, ARRAY_INDEX_NONE, keyframes);
        SetMember(self, first, "tracks", Array(self, {track}));
        EXPECT_EQ(ObjectsOf(Call(self, "sequence_get_objects", {first})), std::vector<int32_t>{2});

        // The keyframes property: whole reads, element reads, and the writes it refuses.
        Val whole = GetKeyframes(track, ARRAY_INDEX_NONE);
        ASSERT_EQ(whole.Kind(), VALUE_ARRAY);
        ASSERT_EQ(whole.v.arr->length, 1);
        EXPECT_EQ(GetKeyframes(track, 0).v.obj, keyframe.v.obj);
        Val notKeyframes = Array(self, {keyframe, data});
        Val five(5);
        const struct {
            std::function<void()> call;
            const char* message;
        } errors[] = {
            {[&] { GetKeyframes(track, 1); }, "trying to access index 1 from an array with 1 elements"},
            {[&] { GetKeyframes(track, -1); }, "trying to access index -1 from an array with 1 elements"},
            {[&] { SetKeyframes(track, 0, keyframe); },
             "Can't currently set an individual element of the keyframes property"},
            {[&] { SetKeyframes(track, ARRAY_INDEX_NONE, notKeyframes); },
             "Invalid value found in keyframe array passed to keyframes property"},
            {[&] { SetKeyframes(track, ARRAY_INDEX_NONE, five); }, "<no error>"},
        };
        for (const auto& e : errors) EXPECT_EQ(ErrorOf(e.call), e.message);
        EXPECT_EQ(GetKeyframes(track, ARRAY_INDEX_NONE).v.arr->length, 1);  // nothing changed

        // Destroyed: its struct names nothing, and the next sequence takes the lowest free slot.
        Call(self, "sequence_destroy", {first});
        EXPECT_EQ(Call(self, "sequence_exists", {first}).Real(), 0);
        EXPECT_EQ(Call(self, "sequence_exists", {Val(1)}).Real(), 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "sequence_get", {first}); }),
                  "sequence_get() - specified sequence not valid");
        EXPECT_EQ(ErrorOf([&] { Call(self, "sequence_destroy", {first}); }),
                  "sequence_destroy() - specified sequence not valid");
        EXPECT_EQ(Call(self, "sequence_get_objects", {first}).Real(), -1);
        Val again = Call(self, "sequence_create");
        EXPECT_EQ(Call(self, "sequence_get", {Val(1)}).v.obj, again.v.obj);
        Call(self, "variable_global_set", {Val("kept"), first});
    }));
    // The destroyed sequence lives on for whoever holds it, through collections.
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) { Call(self, "gc_collect"); }));
    h->RunFrames(2);
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val kept = Call(self, "variable_global_get", {Val("kept")});
        EXPECT_EQ(Member(self, kept, "name").Text(), "seq_made");
        EXPECT_EQ(Call(self, "sequence_exists", {kept}).Real(), 0);
        Call(self, "variable_global_set", {Val("kept"), Val()});
    }));
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) { Call(self, "gc_collect"); }));
    h->RunFrames(2);
}

TEST(SequencesE2E, EachTypeCodeMakesItsClassOrIsRefused) {
    auto h = Game();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        // code, makes a keyframe and key data, makes a track, the track has a store.
        const struct {
            int code;
            bool keys, track, store;
        } codes[] = {{0, false, false, false},  {1, true, true, true},    {2, true, true, true},
                     {3, true, true, true},     {4, true, true, true},    {5, true, true, true},
                     {6, true, true, true},     {7, true, true, true},    {8, false, true, false},
                     {9, false, true, false},   {10, false, true, false}, {11, false, true, false},
                     {12, false, false, false}, {13, true, true, true},   {14, true, true, true},
                     {15, true, false, false},  {16, true, false, false}, {17, true, true, true},
                     {18, true, true, true},    {19, false, true, true},  {20, false, false, false}};
        for (const auto& c : codes) {
            SCOPED_TRACE(c.code);
            const char* keyError = c.keys ? "<no error>" : "Unsupported keyframe type";
            EXPECT_EQ(ErrorOf([&] {
                          Val k = Call(self, "sequence_keyframe_new", {Val(c.code)});
                          EXPECT_EQ(k.v.obj->objectKind, OBJECT_KIND_KEYFRAME);
                          EXPECT_EQ(Member(self, k, "frame").Real(), 0);
                      }),
                      keyError);
            EXPECT_EQ(ErrorOf([&] {
                          Val d = Call(self, "sequence_keyframedata_new", {Val(c.code)});
                          EXPECT_EQ(d.v.obj->objectKind, OBJECT_KIND_TRACK_KEY);
                      }),
                      keyError);
            EXPECT_EQ(ErrorOf([&] {
                          Val t = Call(self, "sequence_track_new", {Val(c.code)});
                          EXPECT_EQ(t.v.obj->objectKind, OBJECT_KIND_SEQUENCE_TRACK);
                          EXPECT_EQ(Member(self, t, "type").Real(), c.code);
                          Val keyframes = GetKeyframes(t, ARRAY_INDEX_NONE);
                          if (c.store) {
                              ASSERT_EQ(keyframes.Kind(), VALUE_ARRAY);
                              EXPECT_EQ(keyframes.v.arr->length, 0);
                          } else {
                              EXPECT_NE(keyframes.Kind(), VALUE_ARRAY);
                          }
                      }),
                      c.track ? "<no error>" : "Unsupported track type");
        }
        const struct {
            const char* name;
            const char* message;
        } counts[] = {{"sequence_keyframe_new", "sequencekeyframe_new() - requires a type parameter"},
                      {"sequence_keyframedata_new", "sequencekeyframedata_new() - requires a type parameter"},
                      {"sequence_track_new", "sequencetrack_new() - requires a type parameter"}};
        for (const auto& c : counts) EXPECT_EQ(ErrorOf([&] { Call(self, c.name, {}); }), c.message);
    }));
}

TEST(SequencesE2E, APlayingInstanceShowsAnInstanceInPlaceOfAnObject) {
    auto h = Game();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val element =
            Call(self, "layer_sequence_create", {Val("Instances"), Val(0), Val(0), Val("seq_intro")});
        Val inst = Call(self, "layer_sequence_get_instance", {element});
        ASSERT_EQ(inst.Kind(), VALUE_OBJECT);
        ASSERT_EQ(inst.v.obj->objectKind, OBJECT_KIND_SEQUENCE_INSTANCE);
        EXPECT_EQ(Call(self, "layer_sequence_get_sequence", {element}).v.obj,
                  Call(self, "sequence_get", {Val(0)}).v.obj);
        auto* playing = static_cast<CSequenceInstance*>(inst.v.obj);

        // obj_a sits only in the group's instance track (path 0/0); obj_b in both instance tracks.
        Call(self, "sequence_instance_override_object",
             {inst, Call(self, "asset_get_index", {Val("obj_a")}), Val(100001)});
        EXPECT_EQ(SequenceInstance_OverrideAt(playing, {0, 0}), 100001);
        EXPECT_EQ(SequenceInstance_OverrideAt(playing, {1}), -1);
        Call(self, "sequence_instance_override_object", {inst, Val(2), Val(100002)});
        EXPECT_EQ(SequenceInstance_OverrideAt(playing, {0, 0}), 100002);
        EXPECT_EQ(SequenceInstance_OverrideAt(playing, {1}), 100002);
        EXPECT_EQ(SequenceEvalStack_Depth(), 0);

        Val seq = Call(self, "sequence_get", {Val(0)});
        const struct {
            std::function<void()> call;
            const char* message;
        } errors[] = {
            {[&] {
                 Call(self, "sequence_instance_override_object", {inst, Val(1)});
             },
             "sequence_instance_override_object() - wrong number of arguments"},
            {[&] {
                 Call(self, "sequence_instance_override_object", {seq, Val(1), Val(100001)});
             },
             "sequence_instance_override_object() - specified sequence instance is not valid"},
            {[&] {
                 Call(self, "sequence_instance_override_object", {inst, Val(7), Val(100001)});
             },
             "sequence_instance_override_object argument 2 invalid reference to (object) - requested 7 max "
             "is 4"},
        };
        for (const auto& e : errors) EXPECT_EQ(ErrorOf(e.call), e.message);
        EXPECT_EQ(SequenceEvalStack_Depth(), 0);
    }));
    // A playing instance of a script-made sequence destroyed under it: nothing happens.
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val made = Call(self, "sequence_create");
        SetMember(self, made, "length", Val(5));
        Val element = Call(self, "layer_sequence_create", {Val("Instances"), Val(0), Val(0), made});
        Val inst = Call(self, "layer_sequence_get_instance", {element});
        ASSERT_EQ(inst.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Call(self, "layer_sequence_get_length", {element}).Real(), 5);
        Call(self, "sequence_destroy", {made});
        // The next sequence takes the freed slot; the instance still plays nothing.
        Val next = Call(self, "sequence_create");
        Val tracks = Member(self, Call(self, "sequence_get", {Val(0)}), "tracks");
        SetMember(self, next, "tracks", tracks);
        EXPECT_EQ(Call(self, "layer_sequence_get_length", {element}).Real(), -1);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sequence_instance_override_object", {inst, Val(99), Val(1)});
                  }),
                  "<no error>");
        Call(self, "sequence_instance_override_object", {inst, Val(1), Val(100001)});
        EXPECT_TRUE(static_cast<CSequenceInstance*>(inst.v.obj)->overrides.empty());
    }));
    h->RunFrames(2);
}

// An instance a playing sequence makes carries it from its first event: in_sequence and
// sequence_instance read it in Pre-Create and after; pausing the sequence lets the instance go. An
// instance made by a script has neither.
TEST(SequencesE2E, AnInstanceMadeForASequenceKnowsItUntilThePause) {
    auto h = Game();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val element =
            Call(self, "layer_sequence_create", {Val("Instances"), Val(0), Val(0), Val("seq_intro")});
        Val playing = Call(self, "layer_sequence_get_instance", {element});
        ASSERT_EQ(playing.Kind(), VALUE_OBJECT);
        const int32_t layer = static_cast<int32_t>(Call(self, "layer_get_id", {Val("Instances")}).Real());
        CInstance* made = Instance_CreateLayer(1, 10, 20, layer, playing.v.obj, nullptr);
        ASSERT_NE(made, nullptr);
        CInstance* plain = Instance_CreateLayer(1, 10, 20, layer, nullptr, nullptr);
        ASSERT_NE(plain, nullptr);
        const auto read = [self](CInstance* inst, const char* name) {
            return Call(self, "variable_instance_get", {Val(static_cast<double>(inst->id)), Val(name)});
        };
        EXPECT_EQ(read(made, "in_sequence").Real(), 1);
        EXPECT_EQ(read(made, "sequence_instance").v.obj, playing.v.obj);
        EXPECT_EQ(read(plain, "in_sequence").Real(), 0);
        EXPECT_EQ(read(plain, "sequence_instance").Kind(), VALUE_UNDEFINED);
        Call(self, "layer_sequence_pause", {element});
        EXPECT_EQ(read(made, "in_sequence").Real(), 0);
        EXPECT_EQ(read(made, "sequence_instance").Kind(), VALUE_UNDEFINED);
    }));
}

TEST(SequencesE2E, ADamagedSequenceChunkStopsTheLoadWithAReason) {
    auto h = std::make_unique<E2EHarness>(SequenceGame([](DataFileWriter& w) {
        SequenceTrackInfo badType{12, "nothing", {}, {}};
        Zvpack_WriteSEQN(w, {SequenceInfo{"seq_bad", 0, 1.0f, 1, 10.0f, {badType}}});
    }));
    EXPECT_FALSE(h->Start());
    EXPECT_TRUE(h->ConsoleHas("SEQN chunk is damaged: sequence 0: track type 12 makes no track"));
}

}  // namespace e2e_sequences
