// The IDE's inspector over loopback: data-structure contents, element edits, buffer blocks and
// surface pixels read from a running game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/debug/debug_link.h"
#include "runner/debug/packet_buffer.h"
#include "tests/e2e/debug_client.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_debugds {

using debug_client::TestClient;

namespace {

// A value record as text: reals as numbers, strings quoted.
std::string ReadValue(PacketReader* r) {
    const uint32_t kind = r->U32() & 0xFFFFFFu;
    if (kind == VALUE_REAL || kind == VALUE_BOOL) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", r->F64());
        return text;
    }
    if (kind == VALUE_STRING) {
        std::string s;
        r->String(&s);
        return "\"" + s + "\"";
    }
    if (kind == VALUE_REF || kind == VALUE_INT64) return "#" + std::to_string(r->U64());
    return "?";
}

struct Inspector {
    std::unique_ptr<E2EHarness> harness;
    std::unique_ptr<TestClient> client;
    int32_t list = -1, map = -1, stack = -1, queue = -1, priority = -1, grid = -1, buffer = -1, surface = -1;

    std::vector<uint8_t> Ask(uint32_t command, const PacketWriter& payload) {
        client->Send(command, payload);
        // The request may reach the runner's socket a frame late on a loaded machine.
        for (int frame = 0; frame < 600 && !client->AnswerWaiting(); ++frame) EXPECT_EQ(harness->RunFrames(1), 1);
        return client->Receive();
    }
};

void StartInspector(Inspector* in) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.releaseFlag = 0;
    E2EOptions options = ProbeGameOptions(StepProbe_Table(), setup);
    options.arguments = {"-debuggerport", "0"};
    options.realGpu = true;  // pixels are read back from the device
    in->harness = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(in->harness->Start());
    in->client = std::make_unique<TestClient>(Debug_ListeningPort());
    ASSERT_TRUE(in->client->Connected());
    ASSERT_TRUE(StepProbe_Run(*in->harness, [&](CInstance* self) {
        in->list = static_cast<int32_t>(Call(self, "ds_list_create").Real());
        Call(self, "ds_list_add", {Val(in->list), Val(1), Val("two"), Val(3)});
        in->map = static_cast<int32_t>(Call(self, "ds_map_create").Real());
        Call(self, "ds_map_add", {Val(in->map), Val("k"), Val(5)});
        in->stack = static_cast<int32_t>(Call(self, "ds_stack_create").Real());
        Call(self, "ds_stack_push", {Val(in->stack), Val(1), Val(2)});
        in->queue = static_cast<int32_t>(Call(self, "ds_queue_create").Real());
        Call(self, "ds_queue_enqueue", {Val(in->queue), Val(7), Val(8)});
        in->priority = static_cast<int32_t>(Call(self, "ds_priority_create").Real());
        Call(self, "ds_priority_add", {Val(in->priority), Val("a"), Val(3)});
        in->grid = static_cast<int32_t>(Call(self, "ds_grid_create", {Val(2), Val(2)}).Real());
        Call(self, "ds_grid_set", {Val(in->grid), Val(1), Val(0), Val(9)});
        in->buffer = static_cast<int32_t>(Call(self, "buffer_create", {Val(3000), Val(0), Val(1)}).Real());
        Call(self, "buffer_poke", {Val(in->buffer), Val(2050), Val(1), Val(0xAB)});
        in->surface = static_cast<int32_t>(Call(self, "surface_create", {Val(4), Val(4)}).Real());
        // Drawn into once, so that its page is on the device.
        Call(self, "surface_set_target", {Val(in->surface)});
        Call(self, "draw_clear", {Val(255)});
        Call(self, "surface_reset_target");
    }));
}

}  // namespace

TEST(DebuggerDsE2E, TheInspectorReadsEveryKindOfStructureAndMissingOnes) {
    Inspector in;
    ASSERT_NO_FATAL_FAILURE(StartInspector(&in));
    struct Row {
        uint32_t kind;
        int32_t index, start;
        std::string expected;
    } rows[] = {
        {0, in.list, -1, "3 3: 1 \"two\" 3"},
        {0, in.list, 1, "3 2: \"two\" 3"},
        {0, in.list, 5, "3 -2:"},  // a start past the end: a negative count, no element
        {1, in.map, 0, "1 1: \"k\" 5"},
        {2, in.stack, 0, "2 2: 2 1"},  // the top first
        {3, in.queue, 1, "2 1: 8"},
        {4, in.priority, -1, "1 1: \"a\" 3"},
        {5, in.grid, -1, "2x2 2: 0 0 9 0"},  // column by column
        {5, in.grid, 1, "2x2 1: 9 0"},
        {0, 999, 0, "missing"},
        {5, -1, 0, "missing"},
        {9, in.list, 0, "missing"},
    };
    PacketWriter request;
    request.WriteU32(sizeof rows / sizeof rows[0]);
    for (const Row& row : rows) {
        request.WriteU32(row.kind);
        request.WriteS32(row.index);
        request.WriteS32(row.start);
    }
    const std::vector<uint8_t> answer = in.Ask(13, request);
    ASSERT_GE(answer.size(), 16u);
    PacketReader r(answer.data(), answer.size());
    r.Skip(8);
    EXPECT_EQ(r.U32(), 13u);
    ASSERT_EQ(r.U32(), sizeof rows / sizeof rows[0]);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(r.U32(), row.kind);
        EXPECT_EQ(r.S32(), row.index);
        EXPECT_EQ(r.S32(), row.start < 0 ? 0 : row.start);
        std::string got;
        const uint32_t first = r.U32();
        if (first == 0xFFFFFFFFu) {
            got = "missing";
        } else if (row.kind == 5) {
            const uint32_t height = r.U32();
            const uint32_t columns = r.U32();
            got = std::to_string(first) + "x" + std::to_string(height) + " " + std::to_string(columns) + ":";
            for (uint32_t i = 0; i < columns * height; ++i) got += " " + ReadValue(&r);
        } else {
            const int32_t n = r.S32();
            got = std::to_string(first) + " " + std::to_string(n) + ":";
            for (int32_t i = 0; i < n * (row.kind == 1 || row.kind == 4 ? 2 : 1); ++i) {
                if (row.kind == 4 && i % 2 == 1) {
                    char text[32];
                    std::snprintf(text, sizeof text, " %g", r.F64());
                    got += text;
                } else {
                    got += " " + ReadValue(&r);
                }
            }
        }
        EXPECT_EQ(got, row.expected);
    }
    EXPECT_FALSE(r.Failed());
}

TEST(DebuggerDsE2E, TheInspectorEditsElementsInsideStructuresOnly) {
    Inspector in;
    ASSERT_NO_FATAL_FAILURE(StartInspector(&in));
    const auto set = [&](uint32_t kind, int32_t index, int32_t position, int32_t row, const char* text, double real) {
        PacketWriter w;
        w.WriteU32(kind);
        w.WriteS32(index);
        w.WriteS32(position);
        w.WriteS32(row);
        w.WriteU32(text ? 1 : 0);
        if (text) w.WriteString(text);
        else w.WriteF64(real);
        const std::vector<uint8_t> answer = in.Ask(17, w);
        uint32_t result = 99;
        if (answer.size() >= 16) std::memcpy(&result, answer.data() + 12, 4);
        return result;
    };
    EXPECT_EQ(set(0, in.list, 1, 0, "zwei", 0), 1u);
    EXPECT_EQ(set(1, in.map, 0, 0, nullptr, 6), 1u);
    EXPECT_EQ(set(2, in.stack, 0, 0, nullptr, 20), 1u);  // the top
    EXPECT_EQ(set(3, in.queue, 1, 0, nullptr, 80), 1u);
    EXPECT_EQ(set(4, in.priority, 0, 0, "b", 0), 1u);
    EXPECT_EQ(set(5, in.grid, 1, 1, nullptr, 4.5), 1u);
    // Outside the structure, a missing one, an unknown kind: refused, nothing changed.
    EXPECT_EQ(set(0, in.list, 3, 0, nullptr, 1), 0u);
    EXPECT_EQ(set(0, in.list, -1, 0, nullptr, 1), 0u);
    EXPECT_EQ(set(5, in.grid, 2, 0, nullptr, 1), 0u);
    EXPECT_EQ(set(1, 999, 0, 0, nullptr, 1), 0u);
    EXPECT_EQ(set(7, in.list, 0, 0, nullptr, 1), 0u);
    ASSERT_TRUE(StepProbe_Run(*in.harness, [&](CInstance* self) {
        EXPECT_EQ(Call(self, "ds_list_find_value", {Val(in.list), Val(1)}).Text(), "zwei");
        EXPECT_EQ(Call(self, "ds_list_size", {Val(in.list)}).Real(), 3);
        EXPECT_EQ(Call(self, "ds_map_find_value", {Val(in.map), Val("k")}).Real(), 6);
        EXPECT_EQ(Call(self, "ds_stack_top", {Val(in.stack)}).Real(), 20);
        EXPECT_EQ(Call(self, "ds_queue_tail", {Val(in.queue)}).Real(), 80);
        EXPECT_EQ(Call(self, "ds_priority_find_max", {Val(in.priority)}).Text(), "b");
        EXPECT_EQ(Call(self, "ds_grid_get", {Val(in.grid), Val(1), Val(1)}).Real(), 4.5);
        EXPECT_EQ(Call(self, "ds_grid_get", {Val(in.grid), Val(1), Val(0)}).Real(), 9);
    }));
}

TEST(DebuggerDsE2E, BufferBlocksAndSurfacePixelsComeWholeOrAsMissing) {
    Inspector in;
    ASSERT_NO_FATAL_FAILURE(StartInspector(&in));
    PacketWriter buffers;
    buffers.WriteS32(3);
    buffers.WriteS32(in.buffer);
    buffers.WriteU32(0);
    buffers.WriteS32(in.buffer);
    buffers.WriteU32(9);  // past the end: the last block
    buffers.WriteS32(999);
    buffers.WriteU32(0);
    const std::vector<uint8_t> b = in.Ask(16, buffers);
    PacketReader r(b.data(), b.size());
    r.Skip(12);
    ASSERT_EQ(r.U32(), 3u);
    const struct {
        uint32_t offset, n;
    } blocks[] = {{0, 1024}, {2048, 952}};
    for (const auto& block : blocks) {
        EXPECT_EQ(r.S32(), in.buffer);
        EXPECT_EQ(r.U32(), 3000u);  // size
        EXPECT_EQ(r.U32(), 0u);     // fixed
        EXPECT_EQ(r.U32(), 1u);     // alignment
        r.U32();                    // position
        EXPECT_EQ(r.U32(), block.offset);
        ASSERT_EQ(r.U32(), block.n);
        const uint8_t* bytes = r.Bytes(block.n);
        ASSERT_NE(bytes, nullptr);
        if (block.offset == 2048) {
            EXPECT_EQ(bytes[2], 0xAB);
        }
    }
    EXPECT_EQ(r.S32(), 999);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_FALSE(r.Failed());

    PacketWriter pixels;
    pixels.WriteS32(3);
    pixels.WriteS32(in.surface);
    pixels.WriteU32(0);
    pixels.WriteS32(999);  // no such texture page
    pixels.WriteU32(1);
    pixels.WriteS32(999);  // no such surface
    pixels.WriteU32(0);
    const std::vector<uint8_t> p = in.Ask(18, pixels);
    PacketReader q(p.data(), p.size());
    q.Skip(12);
    ASSERT_EQ(q.U32(), 3u);
    EXPECT_GE(q.S32(), 0);  // the surface's texture page
    EXPECT_EQ(q.S32(), in.surface);
    EXPECT_EQ(q.U32(), 4u);
    EXPECT_EQ(q.U32(), 4u);
    ASSERT_EQ(q.U32(), 64u);
    const uint8_t* rgba = q.Bytes(64);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba[0], 255);  // red
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(q.S32(), -1);
    EXPECT_EQ(q.S32(), -1);
    EXPECT_FALSE(q.Failed());
}

TEST(DebuggerDsE2E, ThePausedStateCarriesRenderStatesTexturesAndSurfaces) {
    Inspector in;
    ASSERT_NO_FATAL_FAILURE(StartInspector(&in));
    ASSERT_TRUE(StepProbe_Run(*in.harness, [&](CInstance* self) {
        Call(self, "draw_set_colour", {Val(0x123456)});
        Call(self, "draw_set_alpha", {Val(0.5)});
    }));
    in.client->Send(3);  // pause
    for (int frame = 0; frame < 600 && !Debug_IsPaused(); ++frame) ASSERT_EQ(in.harness->RunFrames(1), 1);
    PacketWriter flags;
    flags.WriteS32(0x2 | 0x4);
    const std::vector<uint8_t> answer = in.Ask(11, flags);
    PacketReader r(answer.data(), answer.size());
    r.Skip(12);
    ASSERT_EQ(r.U32(), 1u);  // paused
    r.U32();                 // used memory
    r.U64();                 // pooled memory
    EXPECT_EQ(r.U64(), ~uint64_t{0});  // no script running
    EXPECT_EQ(r.U32(), 0u);            // globals off
    std::string echo;
    r.String(&echo);
    for (int i = 0; i < 6; ++i) r.U32();  // structure table sizes
    EXPECT_EQ(r.U32(), 0u);               // room instances off
    ASSERT_EQ(r.U32(), 40u);
    for (int i = 0; i < 37; ++i) r.U32();
    EXPECT_EQ(r.U32(), 0x7F123456u);  // the draw colour with the alpha on top
    EXPECT_EQ(r.U32(), 127u);
    EXPECT_EQ(r.U32(), 0u);
    const uint32_t pages = r.U32(), surfaces = r.U32();
    EXPECT_GE(pages, 1u);
    ASSERT_GE(surfaces, 1u);  // the application surface and the test's own
    std::vector<int32_t> listed;
    for (uint32_t i = 0; i < pages; ++i) listed.push_back(r.S32());
    int32_t surfacePage = -1;
    for (uint32_t i = 0; i < surfaces; ++i) {
        const int32_t id = r.S32(), page = r.S32();
        if (id == in.surface) surfacePage = page;
    }
    ASSERT_GE(surfacePage, 0);
    EXPECT_NE(std::find(listed.begin(), listed.end(), surfacePage), listed.end());
    std::string pendingError;
    EXPECT_TRUE(r.String(&pendingError));
    EXPECT_FALSE(r.Failed());
    in.client->Send(4);  // resume
    ASSERT_EQ(in.harness->RunFrames(1), 1);
}

}  // namespace e2e_debugds
