// The debugger's packets against hostile input: bounded reads, counts and lengths that claim more
// than the packet holds, addresses outside the code, and the output queue's limit. Answers are read
// from the other end of a socket pair standing in for the IDE.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runner/core/bytecode/vm.h"
#include "runner/debug/debug_link.h"
#include "runner/debug/packet_buffer.h"
#include "tests/debug/expression_writer.h"
#include "tests/fuzz/debug_packet_fuzz_body.h"

namespace test_debug_packet {

namespace {

TEST(PacketReader, ReadsPastTheEndFailAndStayFailed) {
    const uint8_t bytes[] = {1, 0, 0, 0, 2, 0};
    PacketReader r(bytes, sizeof(bytes));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u);  // two bytes left: nothing read
    EXPECT_TRUE(r.Failed());
    uint16_t small = 9;
    EXPECT_FALSE(r.Read(&small));
    EXPECT_EQ(small, 0);
}

TEST(PacketReader, TextsAndCountsAreCheckedAgainstTheBytesLeft) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {{3, 0, 0, 0, 'a', 'b', 0}, true},
        {{9, 0, 0, 0, 'a', 'b', 0}, false},           // longer than the packet
        {{2, 0, 0, 0, 'a', 'b'}, false},              // no terminator
        {{0, 0, 0, 0}, false},                        // not even the terminator
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, false},    // a huge count
    };
    for (const Case& c : cases) {
        PacketReader r(c.bytes.data(), c.bytes.size());
        std::string text;
        EXPECT_EQ(r.String(&text), c.ok);
        if (c.ok) {
            EXPECT_EQ(text, "ab");
        }
    }
    const uint8_t eight[8] = {};
    PacketReader r(eight, sizeof(eight));
    EXPECT_TRUE(r.CountFits(2, 4));
    EXPECT_FALSE(r.CountFits(0x40000000u, 4));
    EXPECT_TRUE(r.Failed());
}

class DebugPackets : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(Debug_InitRemoteInterface(0));
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
        g_DebuggerLink.clientFd = pair_[0];
        g_DebuggerLink.identified = true;
    }
    void TearDown() override {
        Debug_ShutdownRemoteInterface();
        ::close(pair_[1]);
    }
    void Send(uint32_t command, const PacketWriter& payload, uint32_t claimed = 0) {
        Debug_ProcessTestPacket(command, payload, claimed);
    }
    std::vector<uint8_t> Answers() { return Debug_ReadTestAnswers(pair_[1]); }
    int pair_[2] = {-1, -1};
};

TEST_F(DebugPackets, CountsBeyondThePacketAnswerNothingForTheMissingItems) {
    // 2^32 - 1 instance ids claimed, none present.
    PacketWriter ids;
    ids.WriteU32(0xFFFFFFFFu);
    Send(7, ids);
    std::vector<uint8_t> a = Answers();
    ASSERT_EQ(a.size(), 16u);
    PacketReader r(a.data(), a.size());
    EXPECT_EQ(r.U32(), kDebugPacketTag);
    EXPECT_EQ(r.U32(), 16u);
    EXPECT_EQ(r.U32(), 7u);
    EXPECT_EQ(r.U32(), 0u);

    // Ids that name no instance answer 0 each.
    PacketWriter two;
    two.WriteU32(2);
    two.WriteS32(-5);
    two.WriteS32(123456);
    Send(7, two);
    a = Answers();
    ASSERT_EQ(a.size(), 12u + 4 + 2 * 8);

    // A batch claiming a huge count answers an empty batch.
    PacketWriter batch;
    batch.WriteS32(0x7FFFFFFF);
    Send(19, batch);
    a = Answers();
    ASSERT_EQ(a.size(), 16u);
}

TEST_F(DebugPackets, ABatchOfTwoStatusRequestsAnswersBothAndEmptiesTheQueueOnce) {
    Debug_QueueOutput(kDebugOutputGeneral, "%s", "hello");
    PacketWriter batch;
    batch.WriteS32(2);
    for (int i = 0; i < 2; ++i) {
        batch.WriteU32(1);
        batch.WriteU32(5);  // cookie
        batch.WriteS32(0);
    }
    Send(19, batch);
    const std::vector<uint8_t> a = Answers();
    PacketReader r(a.data(), a.size());
    r.Skip(4);
    EXPECT_EQ(r.U32(), a.size());
    EXPECT_EQ(r.U32(), 19u);
    EXPECT_EQ(r.U32(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.U32(), 1u);  // the sub-command
        EXPECT_EQ(r.U32(), 0u);  // not paused
        EXPECT_EQ(r.U32(), 5u);  // cookie
        const uint32_t samples = r.U32();
        r.Skip(4 * samples + 4 + 4 + 8);
        const uint16_t lines = [&] {
            uint16_t n;
            r.Read(&n);
            return n;
        }();
        EXPECT_EQ(lines, i == 0 ? 1 : 0);
        for (uint16_t l = 0; l < lines; ++l) {
            uint16_t kind;
            r.Read(&kind);
            std::string text;
            r.String(&text);
            EXPECT_EQ(text, "hello");
        }
        std::string echo;
        EXPECT_TRUE(r.String(&echo));
        EXPECT_EQ(r.S32(), 0);  // no profiler block
    }
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST_F(DebugPackets, BreakpointsOutsideTheCodeAndShortRequestsChangeNothing) {
    PacketWriter wild;
    wild.WriteU32(1);
    wild.WriteU64(reinterpret_cast<uintptr_t>(&wild));  // an address, but not of any code
    wild.WriteU32(1);
    wild.WriteU32(0);
    Send(9, wild);
    PacketWriter huge;
    huge.WriteU32(0x10000000u);  // far more breakpoints than bytes
    Send(9, huge);
    PacketWriter cut;
    cut.WriteU32(1);
    cut.WriteU64(0x1000);
    cut.WriteU32(1);
    cut.WriteU32(1000);  // a condition longer than the packet
    Send(9, cut);
    for (const WatchRecord& r : g_WatchTable) EXPECT_EQ(r.address, kWatchFree);
    EXPECT_TRUE(Answers().empty());
    EXPECT_FALSE(Debug_AddBreakpoint(0));
}

TEST_F(DebugPackets, StepPauseAndResumeSetTheLinkState) {
    Send(3, PacketWriter());
    EXPECT_TRUE(Debug_IsPaused());
    PacketWriter mode;
    mode.WriteU32(1);
    Send(6, mode);
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_EQ(g_VMDebugger.stepMode, VMStepMode::Over);
    g_VMDebugger.stepMode = VMStepMode::None;
    Send(6, PacketWriter());  // a step without its mode does nothing
    EXPECT_EQ(g_VMDebugger.stepMode, VMStepMode::None);
    Send(3, PacketWriter());
    Send(4, PacketWriter());
    EXPECT_FALSE(Debug_IsPaused());
    Send(20, PacketWriter());
    EXPECT_TRUE(g_DebuggerLink.quitRequested);
    // The side file's answer has no command word: without a side file it is 12 bytes.
    Send(21, PacketWriter());
    const std::vector<uint8_t> a = Answers();
    ASSERT_EQ(a.size(), 12u);
    PacketReader r(a.data(), a.size());
    EXPECT_EQ(r.U32(), kDebugPacketTag);
    EXPECT_EQ(r.U32(), 12u);
    EXPECT_EQ(r.U32(), 0u);
}

TEST_F(DebugPackets, TheQueueHoldsAtMost4096LinesAndTheStatusClearsItsOverflow) {
    for (int i = 0; i < 4097; ++i) Debug_QueueOutput(kDebugOutputSurface, "line %d", i);
    EXPECT_EQ(g_DebuggerLink.queue.size(), 4096u);
    EXPECT_TRUE(g_DebuggerLink.overflow);
    PacketWriter status;
    status.WriteU32(0);
    status.WriteS32(0);
    Send(1, status);
    EXPECT_TRUE(g_DebuggerLink.queue.empty());
    EXPECT_FALSE(g_DebuggerLink.overflow);
    // A long line is cut to 511 characters.
    Debug_QueueOutput(kDebugOutputGeneral, "%s", std::string(2000, 'x').c_str());
    EXPECT_EQ(g_DebuggerLink.queue.back().text.size(), 511u);
}

TEST(DebugPacketCorpus, EveryFileIsAnsweredOrRefused) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "debugger";
    ASSERT_TRUE(Debug_InitRemoteInterface(0));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        DebugPacketFuzz_OneInput(bytes.data(), bytes.size());
        ++files;
    }
    Debug_ShutdownRemoteInterface();
    EXPECT_GE(files, 5u);
}

}  // namespace

}  // namespace test_debug_packet
