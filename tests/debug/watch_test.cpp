// Watch and condition expressions sent by a peer: linked, checked by the bytecode reader and run
// against the paused frame; whatever is wrong with one answers "Unable to evaluate" and nothing else.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "runner/debug/debug_expressions.h"
#include "runner/debug/debug_link.h"
#include "tests/core/bytecode/bytecode_fixture.h"
#include "tests/debug/expression_writer.h"

namespace test_debug_watch {

namespace {

void Seven(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(&result);
    ConstructValueReal(&result, 7);
}

class Watches : public BytecodeTest {
  protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        Function_Register("seven", Seven, 0);
        Variable_FindOrAddInstanceVar("keep");
        Variable_FindOrAddInstanceVar("n");
        ASSERT_TRUE(Debug_InitRemoteInterface(0));
        Debug_InstallMachineHooks();
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair_), 0);
        g_DebuggerLink.clientFd = pair_[0];
        g_DebuggerLink.identified = true;
        Debug_SetConnected(true);
    }
    void TearDown() override {
        Debug_ShutdownRemoteInterface();
        g_VMDebugger = VMDebugger();
        ::close(pair_[1]);
        BytecodeTest::TearDown();
    }
    PacketWriter Expression(const std::string& text, bool watch) {
        PacketWriter w;
        std::string why;
        EXPECT_TRUE(Debug_WriteTestExpression(&w, "label", text, watch, &why)) << why;
        return w;
    }
    void Send(uint32_t command, const PacketWriter& payload) { Debug_ProcessTestPacket(command, payload); }
    std::vector<uint8_t> Answers() { return Debug_ReadTestAnswers(pair_[1]); }
    // The answer to a watch request as "id=value" texts.
    std::vector<std::string> WatchAnswer(const std::vector<std::pair<uint32_t, std::string>>& watches) {
        PacketWriter request;
        request.WriteU32(static_cast<uint32_t>(watches.size()));
        for (const auto& [id, text] : watches) {
            request.WriteU32(id);
            PacketWriter e = Expression(text, true);
            request.WriteBytes(e.Bytes().data(), e.Size());
        }
        Send(10, request);
        return ReadValues(Answers());
    }
    static std::vector<std::string> ReadValues(const std::vector<uint8_t>& answer) {
        return Debug_ReadTestWatchAnswer(answer);
    }
    int pair_[2] = {-1, -1};
};

TEST_F(Watches, EachWatchIsAnsweredAndAFaultyOneOnlyFailsItself) {
    const std::vector<std::string> answers = WatchAnswer({
        {1, "push.i 2\npush.i 3\nadd.i.i\nret.i"},
        {2, "push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nret.s"},
        {3, "push.v self.nosuchname\nret.v"},          // a name the runner does not know
        {4, "popz.v\nret.i"},                           // refused by the reader
        {5, "top:\nb top"},                             // never ends: stopped by its budget
        {6, "push.i 1\npush.i 0\ndiv.i.i\nret.i"},      // raises
        {7, "push.i 41\nconv.i.v\npop.v.v self.keep\nexit.i"},
        {8, "push.v self.keep\nret.v"},                 // the scratch instance kept it
        {9, "call.i seven 0\nret.v"},
    });
    EXPECT_EQ(answers, (std::vector<std::string>{"1=5", "2=abcd", "3=Unable to evaluate",
                                                 "4=Unable to evaluate", "5=Unable to evaluate",
                                                 "6=Unable to evaluate", "7=kind 16777215", "8=41", "9=7"}));
    // The game's own settings are back.
    EXPECT_FALSE(SuppressErrors);
    EXPECT_FALSE(g_VMBadRefsIgnore);
    EXPECT_EQ(g_VMDebugger.budget, -1);
    EXPECT_EQ(g_CurrentVMState, nullptr);
}

TEST_F(Watches, DamagedRequestsAnswerAsFarAsTheyCanBeRead) {
    // A count no packet can hold answers none.
    PacketWriter huge;
    huge.WriteU32(0xFFFFFFFFu);
    Send(10, huge);
    EXPECT_TRUE(ReadValues(Answers()).empty());

    // The second watch is cut short: the first is answered.
    PacketWriter cut;
    cut.WriteU32(2);
    cut.WriteU32(1);
    PacketWriter first = Expression("push.i 1\nret.i", true);
    cut.WriteBytes(first.Bytes().data(), first.Size());
    cut.WriteU32(2);
    cut.WriteU32(6);
    cut.WriteBytes("lab", 3);
    Send(10, cut);
    EXPECT_EQ(ReadValues(Answers()), (std::vector<std::string>{"1=1"}));

    // A variable site outside the code or off a word boundary, and a string site whose operand names
    // no string, are refused without running.
    const uint32_t code[] = {VMWord_Make(OP_PUSH, VT_VARIABLE, 0, static_cast<uint16_t>(TARGET_SELF), true),
                             kRefTargetInField | kRefNoIndex, VMWord_Make(OP_RET, VT_VARIABLE, 0, 0, false)};
    struct Case {
        uint32_t variableSite;
        bool stringSite;
    };
    const Case cases[] = {{1000, false}, {0xFFFFFFFCu, false}, {2, false}, {0, true}};
    for (const Case& c : cases) {
        PacketWriter request;
        request.WriteU32(1);
        request.WriteU32(3);
        request.WriteString("bad");
        request.WriteU32(sizeof(code));
        request.WriteBytes(code, sizeof(code));
        request.WriteU32(1);
        request.WriteString("keep");
        request.WriteU32(1);
        request.WriteU32(0);
        request.WriteU32(c.variableSite);
        request.WriteU32(0);
        request.WriteU32(c.stringSite ? 1 : 0);
        if (c.stringSite) request.WriteString("x");
        request.WriteU32(c.stringSite ? 1 : 0);
        if (c.stringSite) request.WriteU32(4);  // the push's reference word names no string
        Send(10, request);
        EXPECT_EQ(ReadValues(Answers()), (std::vector<std::string>{"3=Unable to evaluate"})) << c.variableSite;
    }
}

TEST_F(Watches, ConditionsHoldFailOrStopWhenTheyCannotBeEvaluated) {
    struct Case {
        const char* text;
        bool stops;
    };
    const Case cases[] = {
        {"call.i seven 0\npush.i 6\ncmp.i.v gt\nret.b", true},   // the function id sits at offset + 4
        {"call.i seven 0\npush.i 8\ncmp.i.v gt\nret.b", false},
        {"push.i 1\npush.i 0\ndiv.i.i\nret.i", true},             // raises: stops
        {"push.v self.nosuchname\nret.v", true},                  // not linked: stops
        {"push.s \"no\"\nret.s", false},                          // not a number: does not hold
    };
    for (const Case& c : cases) {
        PacketWriter w = Expression(c.text, false);
        EXPECT_EQ(Debug_EvaluateCondition(w.Bytes()), c.stops) << c.text;
    }
    const std::vector<uint8_t> garbage = {1, 2, 3};
    EXPECT_TRUE(Debug_EvaluateCondition(garbage));
}

TEST_F(Watches, AConditionalBreakpointHoldsTheGameOnlyWhenItsConditionHolds) {
    // n = 0; repeat 5: n += 1 (the breakpoint sits on the add); return n. The count is a variable,
    // so the variables above it stay on 8-byte boundaries.
    CCode* code = Code(R"(
        push.i 0
        conv.i.v
        pop.v.v self.n
        push.i 5
        conv.i.v
    top:
        push.v self.n
        push.i 1
    add:
        add.i.v
        pop.v.v self.n
        push.i 1
        sub.i.v
        dup.v 0
        conv.v.i
        bt top
        popz.v
        push.v self.n
        ret.v
    )");
    RValue holder;
    holder.flags = 0;
    KKObjectBase* self = Struct_CreateInValue(&holder);
    GC_AddRoot(self);
    const uint64_t add = reinterpret_cast<uintptr_t>(code->codeBuffer->data) + 48;
    auto runWith = [&](const char* condition) {
        PacketWriter w = Expression(condition, false);
        ASSERT_TRUE(Debug_AddBreakpoint(add, w.Bytes()));
        Debug_ArmBreakpoints();
        // A resume waits on the link for the paused game.
        PacketWriter resume;
        resume.WriteU32(kDebugPacketTag);
        resume.WriteU32(kDebugPacketHeaderTag);
        resume.WriteU32(16);
        resume.WriteU32(4);
        ASSERT_EQ(::send(pair_[1], resume.Bytes().data(), resume.Size(), 0), 16);
        EXPECT_EQ(Outcome(code, {}, self), "real 5");
        Debug_ClearBreakpoints();
    };
    auto resumeWaiting = [&] {
        pollfd p{pair_[0], POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    };
    runWith("push.v self.n\npush.i 9\ncmp.i.v eq\nret.b");  // never holds: the game was not held
    EXPECT_TRUE(resumeWaiting());
    Debug_ServeOnce(0);
    runWith("push.v self.n\npush.i 3\ncmp.i.v eq\nret.b");  // holds once: held, then resumed
    EXPECT_FALSE(resumeWaiting());
    // Set again, the breakpoint keeps its first condition.
    ASSERT_TRUE(Debug_AddBreakpoint(add, Expression("push.i 0\nret.i", false).Bytes()));
    ASSERT_TRUE(Debug_AddBreakpoint(add));
    for (int32_t i = 0; i < kWatchTableSize; ++i) {
        if (g_WatchTable[i].address != kWatchFree) {
            EXPECT_FALSE(g_DebuggerLink.conditions[i].empty());
        }
    }
    Debug_ClearBreakpoints();
}

}  // namespace

namespace {

TEST_F(Watches, StructsAndArraysAreListedOnlyAtAddressesTheCollectorKnows) {
    RValue holder;
    holder.flags = 0;
    KKObjectBase* s = Struct_CreateInValue(&holder);
    GC_AddRoot(s);
    s->AddNumber("hp", 12, 0);
    RValue list;
    list.flags = 0;
    Array_MakeValue(&list, 3, [](RValue* cell, int32_t i) { ConstructValueReal(cell, i * 10); });
    ASSERT_EQ(RValue_Kind(&list), VALUE_ARRAY);
    s->AddValue("list", &list, 0);

    PacketWriter structs;
    structs.WriteU32(3);
    structs.WriteU64(reinterpret_cast<uintptr_t>(s));
    structs.WriteU64(reinterpret_cast<uintptr_t>(&holder));  // not an object: never read
    structs.WriteU64(0);
    Send(8, structs);
    std::vector<uint8_t> a = Answers();
    PacketReader r(a.data(), a.size());
    r.Skip(12);
    ASSERT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U64(), reinterpret_cast<uintptr_t>(s));
    ASSERT_EQ(r.U32(), 1u);
    const uint32_t members = r.U32();
    EXPECT_EQ(members, 2u);
    for (uint32_t i = 0; i < members; ++i) {
        std::string name;
        ASSERT_TRUE(r.String(&name));
        const uint32_t kind = r.U32() & 0xFFFFFF;
        if (name == "hp") {
            EXPECT_EQ(kind, static_cast<uint32_t>(VALUE_REAL));
            EXPECT_EQ(r.F64(), 12);
        } else {
            EXPECT_EQ(name, "list");
            EXPECT_EQ(kind, static_cast<uint32_t>(VALUE_ARRAY));
            r.U64();
        }
    }
    r.U64();
    EXPECT_EQ(r.U32(), 0u);
    r.U64();
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Failed());

    PacketWriter arrays;
    arrays.WriteU32(2);
    arrays.WriteU64(reinterpret_cast<uintptr_t>(list.arr));
    arrays.WriteS32(0);
    arrays.WriteU64(reinterpret_cast<uintptr_t>(list.arr) + 8);  // inside the record: not an array
    arrays.WriteS32(0);
    Send(12, arrays);
    a = Answers();
    PacketReader q(a.data(), a.size());
    q.Skip(12);
    ASSERT_EQ(q.U32(), 2u);
    q.U64();
    EXPECT_EQ(q.U32(), 3u);
    q.U32();
    q.U32();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(q.U32() & 0xFFFFFF, static_cast<uint32_t>(VALUE_REAL));
        EXPECT_EQ(q.F64(), i * 10);
    }
    q.U64();
    EXPECT_EQ(q.U32(), 0u);
    FreeValueIfCounted(&list);
}

}  // namespace

}  // namespace test_debug_watch
