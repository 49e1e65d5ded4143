// The debugger link as the IDE's user meets it: a click in the held game picks the instance under
// the mouse and the ping answers it, the frame-rate samples are the game's real rate, and data that
// is no debugger packet leaves the link as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"
#include "runner/objects/instance/instance.h"
#include "runner/debug/debug_link.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/debug/overlay/refs.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/packet_buffer.h"
#include "runner/debug/profiler.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/support/timing.h"
#include "tests/e2e/debug_client.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_debugger_pick {

namespace {

using namespace debug_client;

// The probe, a solid 16 x 16 square at (40, 30) in a window the room's size.
std::unique_ptr<E2EHarness> SquareGameWithLink() {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e debugger pick";
    setup.releaseFlag = 0;
    setup.windowFitsRoom = true;
    setup.probeX = 40;
    setup.probeY = 30;
    setup.probeSprite = 0;
    setup.texturePages = {ProbeGame_WhitePage(16)};
    setup.moreChunks = [](DataFileWriter& w) { ProbeGame_WriteWhiteSprite(w, "spr_square", 16); };
    return StartWithLink(ProbeGameOptions(StepProbe_Table(), setup));
}

// The frames that serve the link until the answer to what was sent is waiting (a new client is
// accepted in one frame and read in the next).
void ServeUntilAnswered(E2EHarness& harness, TestClient& client) {
    for (int frame = 0; frame < 10 && !client.AnswerWaiting(); ++frame) harness.RunFrames(1);
}

int32_t Ping(E2EHarness& harness, TestClient& client) {
    client.Send(15);
    ServeUntilAnswered(harness, client);
    const std::vector<uint8_t> answer = client.Receive();
    if (answer.size() != 16u) return -2;
    int32_t selected = 0;
    std::memcpy(&selected, answer.data() + 12, 4);
    return selected;
}

void ClickAt(E2EHarness& harness, int x, int y) {
    harness.MouseMove(x, y);
    harness.MouseButton(1, true);
    harness.RunFrames(1);
    harness.MouseButton(1, false);
    harness.RunFrames(1);
}

// The square game with an IDE connected: the first ping has gone through.
class DebuggerPickE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        harness_ = SquareGameWithLink();
        ASSERT_NE(harness_, nullptr) << GameData_LastError().message;
        client_ = std::make_unique<TestClient>(Debug_ListeningPort());
        ASSERT_TRUE(client_->Connected());
        ASSERT_EQ(Ping(*harness_, *client_), -1);
    }
    std::unique_ptr<E2EHarness> harness_;
    std::unique_ptr<TestClient> client_;
};

TEST_F(DebuggerPickE2E, AClickInTheHeldGamePicksTheInstanceUnderTheMouse) {
    E2EHarness* harness = harness_.get();
    TestClient& client = *client_;

    // A click while the game runs picks nothing.
    ClickAt(*harness, 48, 38);
    EXPECT_EQ(Ping(*harness, client), -1);

    client.Send(3);  // pause
    harness->RunFrames(1);
    ASSERT_TRUE(Debug_IsPaused());
    ClickAt(*harness, 48, 38);
    EXPECT_EQ(Ping(*harness, client), 100001);
    // Beside the square: nothing under the mouse, the selection goes.
    ClickAt(*harness, 120, 100);
    EXPECT_EQ(Ping(*harness, client), -1);
    client.Send(4);  // resume
    harness->RunFrames(1);
    EXPECT_FALSE(Debug_IsPaused());
}

TEST_F(DebuggerPickE2E, DataThatIsNoDebuggerPacketKeepsTheLink) {
    E2EHarness* harness = harness_.get();
    TestClient& client = *client_;
    client.SendRaw({'h', 'e', 'l', 'l', 'o', ' ', 'g', 'a', 'm', 'e', '!', '\n'});
    harness->RunFrames(2);
    EXPECT_TRUE(harness->ConsoleHas("Debugger link: 12 bytes that are no debugger packet ignored"));
    EXPECT_TRUE(Debug_IsDebuggerConnected());
    EXPECT_EQ(Ping(*harness, client), -1);
}

TEST_F(DebuggerPickE2E, FrameRateSamplesAreTheRealFrameRate) {
    E2EHarness* harness = harness_.get();
    TestClient& client = *client_;
    client.Send(1, StatusRequest());
    harness->RunFrames(4);
    ASSERT_FALSE(client.Receive().empty());
    const float real = DebugOverlay_FpsReal();
    client.Send(1, StatusRequest());
    harness->RunFrames(1);
    const std::vector<uint8_t> status = client.Receive();
    PacketReader r(status.data(), status.size());
    r.Skip(12 + 8);
    const uint32_t samples = r.U32();
    ASSERT_GE(samples, 1u);
    std::vector<float> values(samples);
    for (float& v : values) r.Read(&v);
    ASSERT_FALSE(r.Failed());
    // The frame before the answer: the rate fps_real reports for it.
    EXPECT_EQ(values.back(), real);
}

// The instance record the IDE reads: a box moved since it was last computed is computed again, the
// sprite's size is the scaled size, and a physics body is described.
TEST(DebuggerInstanceE2E, TheInstanceRecordHasTheCurrentBoxTheSpriteAndTheBody) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e debugger instance";
    setup.releaseFlag = 0;
    setup.probeX = 40;
    setup.probeY = 30;
    setup.probeSprite = 0;
    setup.texturePages = {ProbeGame_WhitePage(16)};
    setup.moreChunks = [](DataFileWriter& w) { ProbeGame_WriteWhiteSprite(w, "spr_square", 16); };
    setup.editRoom = [](RoomInfo& room) {
        room.physicsWorld = true;
        room.gravityY = 10;
        room.pixelsToMetres = 0.1f;
    };
    auto harness = StartWithLink(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        const Val f = Call(self, "physics_fixture_create");
        Call(self, "physics_fixture_set_box_shape", {f, Val(8), Val(8)});
        Call(self, "physics_fixture_set_density", {f, Val(1)});
        Call(self, "physics_fixture_bind", {f, Val(-1)});
        self->imageXScale = 2;
    }));
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    client.Send(3);  // pause
    harness->RunFrames(2);
    ASSERT_TRUE(Debug_IsPaused());
    // Moved while held: the box is stale until something computes it again.
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Val x(100);
    ASSERT_TRUE(BuiltinVar_Write(probe, BuiltinVar_FindIndex("x"), ARRAY_INDEX_NONE, &x.v));
    PacketWriter ids;
    ids.WriteU32(1);
    ids.WriteS32(100001);
    client.Send(7, ids);
    harness->RunFrames(1);
    const std::vector<uint8_t> answer = client.Receive();
    PacketReader r(answer.data(), answer.size());
    r.Skip(12);
    ASSERT_EQ(r.U32(), 1u);
    ASSERT_EQ(r.S32(), 100001);
    ASSERT_EQ(r.U32(), 1u);
    r.Skip(192);
    float box[4] = {0, 0, 0, 0};  // top, bottom, left, right
    for (float& v : box) r.Read(&v);
    EXPECT_EQ(box[2], 100);
    EXPECT_NEAR(box[3], 132, 1);
    float sprite[4] = {0, 0, 0, 0};
    for (float& v : sprite) r.Read(&v);
    EXPECT_EQ(sprite[0], 32);  // width times image_xscale
    EXPECT_EQ(sprite[1], 16);
    const uint32_t active = r.U32();
    r.Skip(4 + 4 * 8 + 4 + 8);
    const uint32_t dynamic = r.U32();
    r.Skip(4 + 4);
    float mass = 0;
    r.Read(&mass);
    ASSERT_FALSE(r.Failed());
    EXPECT_EQ(active, 1u);
    EXPECT_EQ(dynamic, 1u);
    EXPECT_GT(mass, 0);
    client.Send(4);
    harness->RunFrames(1);
}

// The path-and-timeline part of the instance record follows the record the instance has (path and
// timeline share one): without it the values the variables start from, with it its own values, a
// path index of -1 included. The sequence instance is the one that made the instance.
TEST_F(DebuggerPickE2E, TheInstanceRecordSendsThePathAndTimelineRecordAndTheSequenceInstance) {
    E2EHarness* harness = harness_.get();
    TestClient& client = *client_;
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    struct Sent {
        int32_t pathIndex;
        float pathScale;
        int32_t timelineIndex;
        float timelineSpeed, timelinePosition;
        uint32_t sequenceKind;
        uint64_t sequenceAddress;
    };
    auto record = [&]() {
        PacketWriter ids;
        ids.WriteU32(1);
        ids.WriteS32(probe->id);
        client.Send(7, ids);
        ServeUntilAnswered(*harness, client);
        const std::vector<uint8_t> answer = client.Receive();
        PacketReader r(answer.data(), answer.size());
        r.Skip(12 + 4 + 4);
        EXPECT_EQ(r.U32(), 1u);
        Sent s{};
        r.Skip(136);
        s.pathIndex = r.S32();
        r.Skip(12);
        r.Read(&s.pathScale);
        r.Skip(8 + 28 + 16 + 16 + 72);
        s.timelineIndex = r.S32();
        r.Skip(4);
        r.Read(&s.timelineSpeed);
        r.Read(&s.timelinePosition);
        r.Skip(4 + 4);
        s.sequenceKind = r.U32();
        if (s.sequenceKind == VALUE_OBJECT) s.sequenceAddress = r.U64();
        EXPECT_FALSE(r.Failed());
        return s;
    };
    const Sent none = record();
    EXPECT_EQ(none.pathIndex, -1);
    EXPECT_EQ(none.pathScale, 1.0f);
    EXPECT_EQ(none.timelineIndex, -1);
    EXPECT_EQ(none.timelineSpeed, -1.0f);
    EXPECT_EQ(none.timelinePosition, -1.0f);
    EXPECT_EQ(none.sequenceKind, static_cast<uint32_t>(VALUE_UNDEFINED));

    // Writing path_scale makes the record: no path runs, no timeline is set.
    Val scale(2);
    ASSERT_TRUE(BuiltinVar_Write(probe, BuiltinVar_FindIndex("path_scale"), ARRAY_INDEX_NONE, &scale.v));
    Val owner;
    KKObjectBase* sequence = Struct_CreateInValue(&owner.v);
    Struct_SetupGenericObjectOn(sequence);
    probe->sequenceOwner = sequence;
    GC_WriteBarrier(probe, sequence);
    const Sent made = record();
    probe->sequenceOwner = nullptr;
    EXPECT_EQ(made.pathIndex, -1);
    EXPECT_EQ(made.pathScale, 2.0f);
    EXPECT_EQ(made.timelineIndex, -1);
    EXPECT_EQ(made.timelineSpeed, 1.0f);
    EXPECT_EQ(made.timelinePosition, 0.0f);
    EXPECT_EQ(made.sequenceKind, static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(made.sequenceAddress, reinterpret_cast<uintptr_t>(sequence));
}

// The frame driver's wait for the frame time is bracketed by its own marker, through the marker
// the overlay installs; the main-thread jobs run in that time are inside it.
std::vector<std::string> g_markers;
void (*g_productMarker)(const char*, uint32_t, bool) = nullptr;
void RecordMarker(const char* name, uint32_t colour, bool open) {
    g_markers.push_back(std::string(open ? "+" : "-") + name);
    g_productMarker(name, colour, open);
}

TEST(FrameWaitE2E, TheWaitForTheFrameTimeIsMarked) {
    auto harness = SquareGameWithLink();
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    FrameDriverHooks hooks = FrameDriver_Hooks();
    ASSERT_NE(hooks.marker, nullptr);
    ASSERT_NE(hooks.profilerOverhead, nullptr);
    g_productMarker = hooks.marker;
    hooks.marker = RecordMarker;
    FrameDriver_SetHooks(hooks);
    g_markers.clear();
    ASSERT_NE(g_JobManager, nullptr);
    g_JobManager->SubmitJob([](void*) { g_markers.push_back("job"); }, nullptr, -1, nullptr, 0, true);
    harness->RunFrames(3);
    hooks.marker = g_productMarker;
    FrameDriver_SetHooks(hooks);
    ASSERT_GT(g_FrameDriver.lastWait, 0);
    const auto first = std::find(g_markers.begin(), g_markers.end(), "+TimingWait");
    ASSERT_NE(first, g_markers.end());
    ASSERT_NE(first + 1, g_markers.end());
    const auto job = std::find(g_markers.begin(), g_markers.end(), "job");
    ASSERT_NE(job, g_markers.end());
    ASSERT_NE(job, g_markers.begin());
    ASSERT_NE(job + 1, g_markers.end());
    EXPECT_EQ(*(job - 1), "+TimingWait");
    EXPECT_EQ(*(job + 1), "-TimingWait");
    // Without profiling, the profiler's time is none.
    EXPECT_EQ(hooks.profilerOverhead(), 0);
}

// With profiling switched on by the IDE, the profiler's own time of a frame is what the frame driver
// takes out of the next frame's measured time. Every read of this clock costs 3 microseconds, so
// every section the profiler opens adds to its overhead.
E2EHarness* g_tickingHarness = nullptr;
int64_t g_ticks = 0;
int64_t TickingClock() {
    return g_tickingHarness->NowMicroseconds() + (g_ticks += 3);
}
int64_t (*g_productOverhead)() = nullptr;
int64_t g_askedOverhead = -1, g_measured = -1;

TEST(FrameWaitE2E, TheProfilersOwnTimeIsTakenOutOfTheFrameTime) {
    auto harness = SquareGameWithLink();
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    PacketWriter status;
    status.WriteU32(77);
    status.WriteS32(1);  // profile
    client.Send(1, status);
    for (int frame = 0; frame < 10 && !client.AnswerWaiting(); ++frame) harness->RunFrames(1);
    ASSERT_FALSE(client.Receive().empty());
    const FrameDriverHooks hooks = FrameDriver_Hooks();
    ASSERT_NE(hooks.profilerOverhead, nullptr);
    g_tickingHarness = harness.get();
    Timing_SetClockSource(TickingClock);
    harness->RunFrames(3);
    EXPECT_TRUE(g_profiler_active);
    EXPECT_GT(g_profiler_last_overhead, 0);
    EXPECT_EQ(hooks.profilerOverhead(), g_profiler_last_overhead);
    // The frame's wait: the frame period less the time measured since the last frame began, the
    // profiler's own part of it left out, so the frame waits longer than the time alone would have
    // it (by the overhead, less what the background work run within the wait took of it). The
    // driver asks the hook right after measuring: what it measured is the frame start and the call's
    // time it just kept.
    g_productOverhead = hooks.profilerOverhead;
    FrameDriverHooks watched = hooks;
    watched.profilerOverhead = [] {
        g_askedOverhead = g_productOverhead();
        g_measured = g_FrameDriver.previousCall - g_FrameDriver.frameStart;
        return g_askedOverhead;
    };
    FrameDriver_SetHooks(watched);
    g_askedOverhead = g_measured = -1;
    harness->RunFrames(1);
    FrameDriver_SetHooks(hooks);
    ASSERT_GT(g_askedOverhead, 0);
    const int64_t period = 1000000 / g_FrameDriver.frameSpeed;
    ASSERT_GT(period - g_measured, 0) << "the frame must have time left to wait";
    EXPECT_GT(g_FrameDriver.lastWait, period - g_measured);
    EXPECT_LE(g_FrameDriver.lastWait, period - g_measured + g_askedOverhead);
    // Switched off again, the frame driver takes nothing out.
    PacketWriter off;
    off.WriteU32(77);
    off.WriteS32(0);
    client.Send(1, off);
    for (int frame = 0; frame < 10 && !client.AnswerWaiting(); ++frame) harness->RunFrames(1);
    harness->RunFrames(1);
    EXPECT_FALSE(g_profiler_active);
    EXPECT_EQ(hooks.profilerOverhead(), 0);
}

// debug_event counts what scripts made and tells the IDE every command; handle_parse takes the time
// sources that exist.
TEST_F(DebuggerPickE2E, DebugEventsCountAndReachTheIde) {
    E2EHarness* harness = harness_.get();
    TestClient& client = *client_;
    ASSERT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        Call(self, "audio_emitter_create");
        const Val source = Call(self, "time_source_create", {Val(1), Val(100), Val(0), Val(0)});
        ASSERT_EQ(source.Kind(), VALUE_REF);
        const Val counts = Call(self, "debug_event", {Val("ResourceCounts"), Val(1)});
        KKObjectBase* o = ValueAsObject(&counts.v);
        ASSERT_NE(o, nullptr);
        for (const char* key : {"spriteCount", "timeSourceCount", "audioEmitterCount"}) {
            const RValue* m = o->FindMember(key);
            ASSERT_NE(m, nullptr) << key;
            EXPECT_EQ(RValue_ToReal(m), 1) << key;
        }
        Call(self, "debug_event", {Val("Dump")});
        const std::string text = "ref time_source " + std::to_string(static_cast<int>(source.Real()));
        EXPECT_EQ(Call(self, "handle_parse", {Val(text.c_str())}).Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "handle_parse", {Val("ref time_source 1")}).Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "handle_parse", {Val("ref time_source 77")}).Kind(), VALUE_UNDEFINED);
    }));
    client.Send(1, StatusRequest());
    harness->RunFrames(1);
    const std::vector<uint8_t> status = client.Receive();
    EXPECT_EQ(QueuedLines(status, "Dump", kDebugOutputGeneral), 1);
    EXPECT_EQ(QueuedLines(status, "ResourceCounts", kDebugOutputGeneral), 1);
}

// A drop-down's third argument is its label as text, an undefined one too; without one the
// drop-down takes its reference's name.
TEST(DebugViewE2E, ADropDownLabelIsItsThirdArgumentAsTextUndefinedToo) {
    auto harness = SquareGameWithLink();
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    DebugView_DeleteAll();
    ASSERT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        const Val ref = Call(self, "ref_create", {Val(-1), Val("choice")});
        // A live debug reference parses back; one past the table does not.
        const std::string text = "ref dbgref " + std::to_string(static_cast<int>(ref.Real()));
        EXPECT_EQ(Call(self, "handle_parse", {Val(text.c_str())}).Kind(), VALUE_REF) << text;
        EXPECT_EQ(Call(self, "handle_parse", {Val("ref dbgref 99999")}).Kind(), VALUE_UNDEFINED);
        Call(self, "dbg_drop_down", {ref, Val("Low,Mid:5,High"), Val()});
        Call(self, "dbg_drop_down", {ref, Val("Low,High"), Val("Pick")});
        Call(self, "dbg_drop_down", {ref, Val("Low,High")});
    }));
    std::vector<std::string> labels;
    for (DBGView* v = DebugView_FirstView(); v; v = static_cast<DBGView*>(v->next))
        for (DBGSection* s = v->first; s; s = static_cast<DBGSection*>(s->next))
            for (DBGControl* c = s->first; c; c = c->next)
                if (auto* bound = dynamic_cast<DBGBoundControl*>(c)) labels.push_back(bound->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"undefined", "Pick", "choice"}));
    DebugView_DeleteAll();
}

// A drop-down from a value array takes as many labels as the label array has, the rest none; an
// empty value array still makes an empty one. ref_create takes an undefined optional argument as not
// given.
TEST(DebugViewE2E, DropDownValuesAndRefsWithUndefinedOptionalArguments) {
    auto harness = SquareGameWithLink();
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    DebugView_DeleteAll();
    std::vector<std::string> refNames;
    ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
        const Val ref = Call(self, "ref_create", {Val(-1), Val("choice")});
        const Val values = Call(self, "array_create", {Val(3), Val(7)});
        const Val one = Call(self, "array_create", {Val(1), Val("One")});
        Call(self, "dbg_drop_down", {ref, values, one});
        Call(self, "dbg_drop_down", {ref, Call(self, "array_create", {Val(0)}), Val("Empty")});
        for (const Val& made : {Call(self, "ref_create", {ref, Val(3), Val()}),
                                Call(self, "ref_create", {ref, Val()}),
                                Call(self, "ref_create", {ref, Val("hp"), Val()}),
                                Call(self, "ref_create", {Val(-1), Val("hp"), Val()})}) {
            ASSERT_EQ(made.Kind(), VALUE_REF);
            DBGRef* r = DebugView_GetRef(static_cast<int32_t>(made.Real()));
            ASSERT_NE(r, nullptr);
            refNames.push_back(r->name);
        }
    }));
    ASSERT_EQ(refNames.size(), 4u);
    EXPECT_EQ(refNames[0], "choice@3");
    EXPECT_EQ(refNames[1], "choice");
    EXPECT_EQ(refNames[3], "hp");
    std::vector<DBGDropDown*> downs;
    for (DBGView* v = DebugView_FirstView(); v; v = static_cast<DBGView*>(v->next))
        for (DBGSection* s = v->first; s; s = static_cast<DBGSection*>(s->next))
            for (DBGControl* c = s->first; c; c = c->next)
                if (auto* d = dynamic_cast<DBGDropDown*>(c)) downs.push_back(d);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0]->itemLabels, (std::vector<std::string>{"One", "", ""}));
    EXPECT_EQ(downs[0]->labelled, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(downs[0]->itemValues.size(), 3u);
    EXPECT_EQ(downs[1]->label, "Empty");
    EXPECT_TRUE(downs[1]->itemLabels.empty());
    DebugView_DeleteAll();
}

// The sections of the game data after the names: the rooms' code with the placed instances named
// from the side file, and the timelines (one made by a script, whose moments are script calls).
TEST(DebuggerGameDataE2E, PlacedInstancesAreNamedFromTheSideFileAndTimelinesFollow) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e debugger game data";
    setup.releaseFlag = 0;
    setup.lastInstanceId = 100003;
    setup.editRoom = [](RoomInfo& room) {
        // Three placed instances with creation code (entry 0); the second has no name in the list.
        room.instances = {{0, 0, 0, 100001, 0}, {10, 0, 0, 100002, 0}, {20, 0, 0, 100003, 0}};
        room.layers = {ProbeGame_InstanceLayer({100001, 100002, 100003})};
    };
    E2EOptions options = ProbeGameOptions(StepProbe_Table(), setup);
    DataFileWriter side;
    ChunkBuilder& list = side.Chunk("INST");
    list.U32(3);
    const size_t entries[3] = {list.Reserve(), list.Reserve(), list.Reserve()};
    const char* names[3] = {"inst_left", nullptr, "inst_right"};
    for (int k = 0; k < 3; ++k) {
        list.SetLocal(entries[k], list.Size());
        const size_t name = list.Reserve();
        list.SetText(name, names[k]);
    }
    const std::vector<uint8_t> sideBytes = side.Build();
    options.files["data.kkdebug"] = std::string(sideBytes.begin(), sideBytes.end());
    auto harness = StartWithLink(std::move(options));
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        const Val line = Call(self, "timeline_add");
        Call(self, "timeline_moment_add_script", {line, Val(7), Val(0)});
        Call(self, "timeline_moment_add_script", {line, Val(7), Val(0)});
    }));
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    client.Send(2);
    harness->RunFrames(2);
    const std::vector<uint8_t> answer = client.Receive();
    ASSERT_TRUE(ReadGameData(answer).ok);
    // Past the function names to the variable names' end: read the sections in order.
    PacketReader r(answer.data(), answer.size());
    r.Skip(12 + 12);
    std::string text;
    auto skipNamed = [&](uint32_t count, size_t before) {
        for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
            r.Skip(before);
            r.String(&text);
        }
    };
    ASSERT_EQ(r.U32(), 0x434F4445u);
    skipNamed(r.U32(), 4);
    ASSERT_EQ(r.U32(), 0x4F424A5Fu);
    const uint32_t objects = r.U32();
    for (uint32_t o = 0; o < objects && !r.Failed(); ++o) {
        r.Skip(24);
        r.String(&text);
        for (int type = 0; type < 15; ++type) skipNamed(r.U32(), 16);
    }
    ASSERT_EQ(r.U32(), 0x53435254u);
    const uint32_t scripts = r.U32();
    for (uint32_t i = 0; i < scripts && !r.Failed(); ++i) {
        if (r.U32() != 0xFFFFFFFFu) r.Skip(16);
        r.String(&text);
    }
    ASSERT_EQ(r.U32(), 0x46554E43u);
    skipNamed(r.U32(), 0);
    skipNamed(r.U32(), 4);
    ASSERT_EQ(r.U32(), 0x43434F44u);
    ASSERT_EQ(r.U32(), 1u);  // one room
    r.String(&text);
    EXPECT_EQ(text, "rm_probe");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // no room creation code
    ASSERT_EQ(r.U32(), 3u);
    const char* expected[3] = {"inst_left", "<null>", "inst_right"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.U32(), 0u);  // the code index
        r.Skip(8);
        r.String(&text);
        EXPECT_EQ(text, expected[k]) << k;
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(100001 + k));
    }
    ASSERT_EQ(r.U32(), 0x544D4C4Eu);
    ASSERT_EQ(r.U32(), 1u);
    r.String(&text);
    EXPECT_EQ(text, "__newtimeline0");
    ASSERT_EQ(r.U32(), 1u);  // one moment: the second script took the place of the first
    EXPECT_EQ(r.U32(), 7u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // script calls carry no event code
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_FALSE(r.Failed());
}

}  // namespace

}  // namespace e2e_debugger_pick
