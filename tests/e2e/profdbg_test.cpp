// The profiler and the debugger link in a running game made of bytecode: nested script calls timed
// into the "-profiledump" report, and a test client talking to the link over loopback.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "runner/shell/datafile/game_data.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/bytecode_asm.h"

namespace {

// Step: n += 1; bc_outer(); bc_outer();
const char* kStep = R"(
    push.v self.n
    push.i 1
    add.i.v
    pop.v.v self.n
    call.i bc_outer 0
    popz.v
    call.i bc_outer 0
    popz.v
    exit.i
)";
// bc_outer(): return bc_inner() + 1
const char* kOuter = R"(
    call.i bc_inner 0
    push.i 1
    add.i.v
    ret.v
)";
// bc_inner(): return max(1, 2)
const char* kInner = R"(
    push.i 2
    conv.i.v
    push.i 1
    conv.i.v
    call.i max 2
    ret.v
)";
// Create: n = 0
const char* kCreate = R"(
    push.i 0
    conv.i.v
    pop.v.v self.n
    exit.i
)";

E2EOptions NestedCallsGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e profdbg";
    g.releaseFlag = 0;  // the debugger-off byte clear: the profiler and the link may run
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    const std::vector<BytecodeEntryInfo> entries = {
        {"bc_create", kCreate, 0, 0}, {"bc_step", kStep, 0, 0}, {"bc_outer", kOuter, 0, 0}, {"bc_inner", kInner, 0, 0}};
    std::vector<std::optional<ScriptInfo>> scripts = {ScriptInfo{"bc_outer", 2}, ScriptInfo{"bc_inner", 3}};
    std::vector<std::string> strings;
    BytecodeRefs refs;
    std::string why;
    EXPECT_TRUE(Zvpack_WriteBytecodeCODE(w, nullptr, entries, {"bc_outer", "bc_inner"}, &strings, &refs, &why))
        << why;
    ObjectInfo probe;
    probe.name = "obj_probe";
    probe.events.resize(4);
    probe.events[0] = {{0, 0}};  // Create
    probe.events[3] = {{0, 1}};  // Step
    Zvpack_WriteOBJT(w, 17, {probe});
    Zvpack_WriteSCPT(w, scripts);
    RoomInfo room;
    room.name = "rm_probe";
    room.width = 160;
    room.height = 120;
    room.instances = {{0, 0, 0, 100001}};
    LayerInfo layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instanceIds = {100001};
    room.layers = {layer};
    Zvpack_WriteROOM(w, {room});
    Zvpack_WriteSTRG(w, strings);
    Zvpack_WriteBytecodeRefs(w, refs);
    E2EOptions o;
    o.dataFile = w.Build();
    return o;
}

// The report's line for a name: its three figures.
bool ReportLine(const std::string& report, const std::string& name, double* perFrame, double* perCall,
                double* callsPerFrame) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
        std::istringstream fields(line.substr(name.size()));
        fields >> *perFrame >> *perCall >> *callsPerFrame;
        return true;
    }
    return false;
}

TEST(ProfilerE2E, TheProfileDumpReportsNestedScriptCallsPerFrame) {
    E2EOptions options = NestedCallsGame();
    const std::string dumpName = "profile_report.txt";
    options.arguments = {"-profiledump", dumpName, "0"};
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(harness->Start()) << GameData_LastError().message;
    ASSERT_EQ(harness->RunFrames(4), 4);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(harness->InstanceReal(probe, "n"), 4);
    // A bare file name goes into the save area; the report is written when the game ends.
    harness->EndPass();
    std::string report;
    ASSERT_TRUE(harness->ReadSavedFile(dumpName, &report));
    EXPECT_NE(report.find("Frame Count:"), std::string::npos);
    double perFrame = 0, perCall = 0, calls = 0;
    ASSERT_TRUE(ReportLine(report, "bc_step", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 1.0);
    ASSERT_TRUE(ReportLine(report, "bc_outer", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 2.0);
    ASSERT_TRUE(ReportLine(report, "bc_inner", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 2.0);
    ASSERT_TRUE(ReportLine(report, "max", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 2.0);
    ASSERT_TRUE(ReportLine(report, "[DoAStep]", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 1.0);
    ASSERT_TRUE(ReportLine(report, "[HandleStep]", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 3.0);  // begin, normal and end step stages
}

}  // namespace

namespace {

TEST(ProfilerE2E, TraceSwitchesNameEachRunAndListTheBytecode) {
    E2EOptions options = NestedCallsGame();
    options.arguments = {"-trace", "-vmtrace"};
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(harness->Start()) << GameData_LastError().message;
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_TRUE(harness->ConsoleHas("script = bc_step"));
    EXPECT_TRUE(harness->ConsoleHas("script call = bc_outer"));
    // The listing of bc_step: its store into n and its calls of the script ids.
    EXPECT_TRUE(harness->ConsoleHas("pop.v.v   $n$"));
    EXPECT_TRUE(harness->ConsoleHas("call.i    100000"));
}

}  // namespace
