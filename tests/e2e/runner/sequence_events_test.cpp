// Event handlers of sequences, given by scripts as method members of a sequence placed on a layer:
// each runs with the playing instance as self, in the frame's stages just before the instances'
// own events (Begin Step, the heads' move with their moments then Step, asynchronous events, End
// Step), when an element starts (create) and when layer_sequence_destroy ends it (destroy, then
// clean up).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/gc/object_base.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_sequence_events {

namespace {

std::vector<std::string> g_trace;

// "<what>#<index of the playing instance>", or "<what>#?" when self is no playing instance.
void TraceSequence(CInstance* self, const char* what) {
    const KKObjectBase* object = Self_AsObject(self);
    const bool playing = object && object->objectKind == OBJECT_KIND_SEQUENCE_INSTANCE;
    g_trace.push_back(std::string(what) + "#" +
                      (playing ? std::to_string(static_cast<const CSequenceInstance*>(object)->index) : "?"));
}

#define SEQUENCE_HANDLER(fn, what)                                           \
    RValue* fn(CInstance* self, CInstance*, RValue* result, int, RValue**) { \
        TraceSequence(self, what);                                           \
        return result;                                                       \
    }
SEQUENCE_HANDLER(SeqCreate, "create")
SEQUENCE_HANDLER(SeqDestroy, "destroy")
SEQUENCE_HANDLER(SeqCleanUp, "clean_up")
SEQUENCE_HANDLER(SeqBegin, "begin")
SEQUENCE_HANDLER(SeqStep, "step")
SEQUENCE_HANDLER(SeqEnd, "end")
SEQUENCE_HANDLER(SeqSystem, "system")
SEQUENCE_HANDLER(ScrMark, "moment")
#undef SEQUENCE_HANDLER

#define INSTANCE_HANDLER(fn, what)                                      \
    RValue* fn(CInstance*, CInstance*, RValue* result, int, RValue**) { \
        g_trace.push_back(what);                                        \
        return result;                                                  \
    }
INSTANCE_HANDLER(WatchBegin, "inst:begin")
INSTANCE_HANDLER(WatchStep, "inst:step")
INSTANCE_HANDLER(WatchEnd, "inst:end")
INSTANCE_HANDLER(WatchSystem, "inst:system")
#undef INSTANCE_HANDLER

const CompiledFunctionDef kDefs[] = {{"zvl_Script_Mark", AsCompiled(&ScrMark)},
                                     {"zvl_Object_obj_watch_Step_1", AsCompiled(&WatchBegin)},
                                     {"zvl_Object_obj_watch_Step_0", AsCompiled(&WatchStep)},
                                     {"zvl_Object_obj_watch_Step_2", AsCompiled(&WatchEnd)},
                                     {"zvl_Object_obj_watch_Other_75", AsCompiled(&WatchSystem)}};
const CompiledFunctionTable kTable{kDefs, 5};
const char* const kNames[] = {"zvl_Script_Mark", "zvl_Object_obj_watch_Step_1", "zvl_Object_obj_watch_Step_0",
                              "zvl_Object_obj_watch_Step_2", "zvl_Object_obj_watch_Other_75"};

// A 10-frame loop with a moment at frame 1, placed once in the room beside one watching instance.
const char kScene[] = R"({
  "general": {"width": 64, "height": 64},
  "sequences": [{"name": "seq_watched", "playback": "loop", "length": 10, "tracks": [
    {"type": "moment", "keys": [{"frame": 1, "script": "Mark"}]}]}],
  "objects": [{"name": "obj_watch", "events": ["zvl_Object_obj_watch_Step_1", "zvl_Object_obj_watch_Step_0",
                                               "zvl_Object_obj_watch_Step_2", "zvl_Object_obj_watch_Other_75"]}],
  "rooms": [{"name": "rm", "width": 64, "height": 64, "layers": [
    {"name": "Inst", "type": "instances", "instances": [{"object": "obj_watch"}]},
    {"name": "Seq", "type": "assets", "sequences": [{"sequence": "seq_watched"}]}]}]
})";

// Gives the sequence its handlers, as a script would: seq.event_step = method(...).
void SetHandlers(CInstance* self, const Val& sequence) {
    const struct {
        const char* member;
        RValue* (*handler)(CInstance*, CInstance*, RValue*, int, RValue**);
    } handlers[] = {{"event_create", SeqCreate},      {"event_destroy", SeqDestroy},
                    {"event_clean_up", SeqCleanUp},   {"event_step_begin", SeqBegin},
                    {"event_step", SeqStep},          {"event_step_end", SeqEnd},
                    {"event_async_system", SeqSystem}};
    for (const auto& h : handlers) {
        Val method;
        Method_Create(&method.v, AsCompiled(h.handler), nullptr);
        Call(self, "variable_struct_set", {sequence, Val(h.member), method});
    }
}

// The scene started and its first frame run (it delivers the runner's own start-up events), the
// watching instance found and the placed sequence given its handlers.
class SequenceEventsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        E2EOptions o;
        std::string error;
        ASSERT_TRUE(Zvpack_BuildContentText(kScene, ContentNames{kNames, 5}, &o.dataFile, &error)) << error;
        o.functions = &kTable;
        harness_ = std::make_unique<E2EHarness>(o);
        ASSERT_TRUE(harness_->Start()) << GameData_LastError().message;
        watch_ = harness_->FirstInstance("obj_watch");
        ASSERT_NE(watch_, nullptr);
        ASSERT_EQ(harness_->RunFrames(1), 1);
        ASSERT_EQ(g_RunRoom->liveSequences.size(), 1u);
        sequence_ = Call(watch_, "layer_sequence_get_sequence", {Val(g_RunRoom->liveSequences[0])});
        ASSERT_EQ(sequence_.Kind(), VALUE_OBJECT);
        g_trace.clear();
        SetHandlers(watch_, sequence_);
    }
    void TearDown() override {
        sequence_ = Val();
        harness_.reset();
    }

    std::unique_ptr<E2EHarness> harness_;
    CInstance* watch_ = nullptr;
    Val sequence_;
};

TEST_F(SequenceEventsE2E, TheHandlersOfASequenceRunWithItsPlayingInstanceBeforeTheInstancesEvents) {
    E2EHarness& h = *harness_;
    CInstance* watch = watch_;
    const Val& sequence = sequence_;
    // Nothing runs a handler between frames.
    EXPECT_TRUE(g_trace.empty());

    // The head moves from 1 over the moment; an asynchronous event queued before the frame reaches
    // the sequence before the instance, between Step and End Step.
    Call(watch, "event_perform_async", {Val(75), Call(watch, "ds_map_create")});
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"begin#0", "inst:begin", "moment#0", "step#0", "inst:step",
                                                 "system#0", "inst:system", "end#0", "inst:end"}));

    // A second element of the same sequence: its create handler runs as it starts, and from then on
    // both playing instances get the stage handlers, the placed one first.
    g_trace.clear();
    const Val added = Call(watch, "layer_sequence_create", {Val("Seq"), Val(0), Val(0), Val("seq_watched")});
    EXPECT_EQ(g_trace, std::vector<std::string>{"create#1"});
    g_trace.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"begin#0", "begin#1", "inst:begin", "step#0", "step#1",
                                                 "inst:step", "end#0", "end#1", "inst:end"}));

    // Destroying it runs its destroy handler, then its clean-up handler as the element stops; the
    // next frame has only the placed one.
    g_trace.clear();
    Call(watch, "layer_sequence_destroy", {added});
    EXPECT_EQ(g_trace, (std::vector<std::string>{"destroy#1", "clean_up#1"}));
    g_trace.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"begin#0", "inst:begin", "step#0", "inst:step", "end#0",
                                                 "inst:end"}));

    // A member that holds no method is passed over.
    Call(watch, "variable_struct_set", {sequence, Val("event_step"), Val(3)});
    g_trace.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"begin#0", "inst:begin", "inst:step", "end#0", "inst:end"}));
}

// A handler that ends its own element (and so its playing instance) in the middle of the stage's
// walk: the walk goes on with the elements left, and the instance's clean-up still runs.
RValue* SeqStepDestroysOwnElement(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    TraceSequence(self, "step");
    for (int32_t id : std::vector<int32_t>(g_RunRoom->liveSequences)) {
        Val element(id);
        const Val playing = Call(self, "layer_sequence_get_instance", {element});
        if (playing.Kind() == VALUE_OBJECT &&
            ValueAsObject(const_cast<RValue*>(&playing.v)) == Self_AsObject(self))
            Call(self, "layer_sequence_destroy", {element});
    }
    return result;
}

TEST_F(SequenceEventsE2E, AHandlerMayEndItsOwnElementMidStage) {
    E2EHarness& h = *harness_;
    CInstance* watch = watch_;
    const Val& sequence = sequence_;
    Call(watch, "layer_sequence_create", {Val("Seq"), Val(0), Val(0), Val("seq_watched")});
    Val method;
    Method_Create(&method.v, AsCompiled(SeqStepDestroysOwnElement), nullptr);
    Call(watch, "variable_struct_set", {sequence, Val("event_step"), method});
    g_trace.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"begin#0", "begin#1", "inst:begin", "moment#0", "step#0",
                                                 "destroy#0", "clean_up#0", "step#1", "destroy#1",
                                                 "clean_up#1", "inst:step", "inst:end"}));
    EXPECT_TRUE(g_RunRoom->liveSequences.empty());
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_EQ(g_trace.back(), "inst:end");
}

}  // namespace

}  // namespace e2e_sequence_events
