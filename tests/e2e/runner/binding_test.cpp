// Names the compiled code uses are bound to ids once at load, and built-in variables read and write
// their owners' state: a probe object's handlers read and write through the bound ids, the test looks
// at the instance, the room and the views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/support/script_access.h"
#include "runner/app/command_line.h"
#include "runner/app/crash.h"
#include "runner/app/entry.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/function/function.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_binding {

namespace {

// ---- the probe's own names ----------------------------------------------------------------------

CompiledNameEntry v_count{"count", -1};
CompiledNameEntry v_x{"x", -1};
ScriptBuiltin f_instance_number("instance_number");
int g_instancesSeen = -1;

// Step: count += 1; x = count * 10; instances_seen = instance_number(obj_probe).
void CountingStep(CInstance* self, CInstance* other, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_probe_Step_0");
    Self_SetReal(self, v_count, Self_GetReal(self, v_count) + 1);
    Self_SetReal(self, v_x, Self_GetReal(self, v_count) * 10);
    LocalValue object, seen;
    ConstructValueReal(&object, 0);
    Script_CallBuiltin(f_instance_number, self, other, &seen, {&object});
    g_instancesSeen = ValueToInt32(&seen);
}

// ---- built-in variables through the probe --------------------------------------------------------

constexpr int32_t kWhole = ARRAY_INDEX_NONE;
constexpr double kUndefined = -12345;  // what a case expects when the read gives undefined
constexpr double kAny = -54321;        // the read is judged by the case's state check

double g_read = 0;

// One write (unless read-only) and one read of a built-in variable on the probe, then a look at the
// state the variable stands for.
struct VariableCase {
    const char* name;
    int32_t index;
    bool writes;
    double value;
    double reads;
    bool (*state)(CInstance* probe);
};

bool Near(double a, double b) {
    return std::fabs(a - b) < 1e-4;
}
CRoom& Room() {
    return *g_RunRoom;
}

const VariableCase kCases[] = {
    {"x", kWhole, true, 50, 50, [](CInstance* p) { return p->x == 50; }},
    {"y", kWhole, true, 60, 60, [](CInstance* p) { return p->y == 60; }},
    {"xprevious", kWhole, true, 7, 7, [](CInstance* p) { return p->xprevious == 7; }},
    {"ystart", kWhole, true, 8, 8, [](CInstance* p) { return p->ystart == 8; }},
    {"hspeed", kWhole, true, 3, 3, [](CInstance* p) { return p->hspeed == 3 && Near(p->speed, 3); }},
    {"speed", kWhole, true, 2, 2, [](CInstance* p) { return p->speed == 2 && Near(p->hspeed, 2); }},
    {"direction", kWhole, true, 450, 90,
     [](CInstance* p) { return p->direction == 90 && Near(p->vspeed, -2); }},
    {"friction", kWhole, true, 0.5, 0.5, [](CInstance* p) { return p->friction == 0.5f; }},
    {"gravity_direction", kWhole, true, 180, 180, [](CInstance* p) { return p->gravityDirection == 180; }},
    {"alarm", 3, true, 7.9, 7, [](CInstance* p) { return p->alarms[3] == 7; }},
    {"alarm", 12, true, 5, 5, [](CInstance* p) { return p->alarms[0] == 5; }},  // out of range: alarm 0
    // A count no alarm can hold switches the alarm off rather than wrapping to some other count.
    {"alarm", 4, true, 1e20, -1, [](CInstance* p) { return p->alarms[4] == -1; }},
    {"solid", kWhole, true, -1, 1, [](CInstance* p) { return p->HasFlag(InstanceFlags::Solid); }},
    {"visible", kWhole, true, 0.4, 0, [](CInstance* p) { return !p->HasFlag(InstanceFlags::Visible); }},
    {"persistent", kWhole, true, 1, 1, [](CInstance* p) { return p->HasFlag(InstanceFlags::Persistent); }},
    // Before depth: a new depth moves the probe to a layer the runner makes, which reads -1.
    {"layer", kWhole, false, 0, 1, nullptr},
    {"depth", kWhole, true, -10, -10, [](CInstance* p) { return p->depth == -10; }},
    {"image_single", kWhole, true, 3, 3,
     [](CInstance* p) { return p->imageIndex == 3 && p->imageSpeed == 0; }},
    {"image_single", kWhole, true, -1, -1,
     [](CInstance* p) { return p->imageIndex == 3 && p->imageSpeed == 1; }},
    {"image_index", kWhole, true, 2, 2, [](CInstance* p) { return p->imageIndex == 2; }},
    {"image_xscale", kWhole, true, 2, 2, [](CInstance* p) { return p->imageXScale == 2; }},
    {"image_angle", kWhole, true, 45, 45, [](CInstance* p) { return p->imageAngle == 45; }},
    {"image_alpha", kWhole, true, 0.5, 0.5, [](CInstance* p) { return p->imageAlpha == 0.5f; }},
    {"image_blend", kWhole, true, 255, 255, [](CInstance* p) { return p->imageBlend == 255u; }},
    {"image_speed", kWhole, true, 0.25, 0.25, [](CInstance* p) { return p->imageSpeed == 0.25f; }},
    // The probe game has no sprites: -1 (none) is the one mask the sprite table accepts.
    {"mask_index", kWhole, true, -1, -1, [](CInstance* p) { return p->maskIndex == -1; }},
    {"sprite_index", kWhole, true, -1, -1, [](CInstance* p) { return p->spriteIndex == -1; }},
    {"path_speed", kWhole, true, 4, 4, [](CInstance* p) { return p->GetPathSpeed() == 4; }},
    {"path_endaction", kWhole, true, 1.4, 1, [](CInstance* p) { return p->GetPathEndAction() == 1; }},
    {"timeline_index", kWhole, true, 0.6, 1, [](CInstance* p) { return p->GetTimelineIndex() == 1; }},
    {"timeline_running", kWhole, true, 0.5, 0,
     [](CInstance* p) { return !p->HasFlag(InstanceFlags::TimelineRunning); }},
    {"timeline_running", kWhole, true, 0.6, 1,
     [](CInstance* p) { return p->HasFlag(InstanceFlags::TimelineRunning); }},
    {"timeline_speed", kWhole, true, 2, 2, [](CInstance* p) { return p->GetTimelineSpeed() == 2; }},
    {"object_index", kWhole, false, 0, 0, nullptr},
    {"id", kWhole, false, 0, 100001, nullptr},
    {"room_width", kWhole, true, 800.4, 800, [](CInstance*) { return Room().width == 800; }},
    {"room_height", kWhole, true, 600, 600, [](CInstance*) { return Room().height == 600; }},
    {"room_height", kWhole, true, -1e20, 600,
     [](CInstance*) { return Room().height == 600; }},  // no such size
    {"room_persistent", kWhole, true, 1, 1, [](CInstance*) { return Room().persistent; }},
    {"view_enabled", kWhole, true, 1, 1, [](CInstance*) { return Room().enableViews; }},
    {"view_xview", 2, true, 100, 100, [](CInstance*) { return Room().views[2].xview == 100; }},
    {"view_wport", 8, true, 320, 320, [](CInstance*) { return Room().views[0].wport == 320; }},  // view 0
    {"view_visible", 5, true, 1, 1, [](CInstance*) { return Room().views[5].visible; }},
    {"view_camera", 1, true, 3, 3, [](CInstance*) { return Room().views[1].cameraID == 3; }},
    {"room_speed", kWhole, true, 45, 45, [](CInstance*) { return GameSpeed_GetFPS() == 45; }},
    {"room", kWhole, false, 0, 0, nullptr},
    {"room_first", kWhole, false, 0, 0, nullptr},
    {"room_last", kWhole, false, 0, 1, nullptr},
    {"instance_count", kWhole, false, 0, 1, nullptr},
    {"instance_id", 0, false, 0, 100001, nullptr},
    {"instance_id", 1, false, 0, -4, nullptr},  // index == instance_count: noone
    {"async_load", kWhole, false, 0, -1, nullptr},
    {"os_type", kWhole, false, 0, 0, nullptr},
    {"os_browser", kWhole, false, 0, -1, nullptr},
    {"delta_time", kWhole, false, 0, kAny,
     [](CInstance*) { return g_read > 0 && g_read == g_Run.frameDelta; }},
    {"layer", kWhole, false, 0, -1, nullptr},
    {"phy_speed_x", kWhole, false, 0, kUndefined, nullptr},  // no body
    // Waiting for their subsystems: the "nothing there" value, and no write.
    {"sprite_width", kWhole, false, 0, 0, nullptr},
};
constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];

// The names the probe uses, bound at load like compiled code's.
CompiledNameEntry g_caseNames[kCaseCount];
CompiledNameEntry* g_variableList[kCaseCount + 3];
CompiledNameEntry* g_functionList[] = {&f_instance_number.entry, nullptr};

int32_t g_case = -1;
bool g_wrote = false;

double Number(RValue* v) {
    switch (RValue_Kind(v)) {
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return kUndefined;
        case VALUE_REF:
            return static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
        default:
            return ValueAsReal(v);
    }
}

// Compiled code reaches instance built-ins on the instance and global ones in the table.
void ProbeVariableStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_case < 0) return;
    const VariableCase& c = kCases[g_case];
    const int32_t id = g_caseNames[g_case].id;
    const bool onInstance = id < BuiltinVar_InstanceCount();
    LocalValue value, read;
    ConstructValueReal(&value, c.value);
    if (c.writes)
        g_wrote = onInstance ? Variable_SetOnObject(self, id, c.index, &value)
                             : BuiltinVar_Write(self, id, c.index, &value);
    if (onInstance)
        Variable_GetFromObject(self, id, c.index, &read, false, false);
    else
        BuiltinVar_Read(self, id, c.index, &read);
    g_read = Number(&read);
    g_case = -1;
}

bool g_variableProbe = false;
void ProbeStep(CInstance* self, CInstance* other, CCode* code, RValue* result) {
    if (g_variableProbe)
        ProbeVariableStep(self, other, code, result);
    else
        CountingStep(self, other, code, result);
}

RValue* ProbeScript(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
                                     {"zvl_Script_probe_script", ProbeScript}};

CompiledFunctionTable ProbeTable() {
    size_t n = 0;
    g_variableList[n++] = &v_count;
    g_variableList[n++] = &v_x;
    for (size_t i = 0; i < kCaseCount; ++i) {
        g_caseNames[i] = {kCases[i].name, -1};
        g_variableList[n++] = &g_caseNames[i];
    }
    g_variableList[n] = nullptr;
    const auto count = static_cast<int32_t>(n);
    return CompiledFunctionTable{kDefs, 2, g_functionList, g_variableList, count, count};
}

// Two rooms; the first holds one probe (id 100001) on layer 1.
std::vector<uint8_t> ProbeGame(const CompiledFunctionTable& table) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e binding";
    g.roomOrder = {0, 1};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, table);
    ObjectInfo probe = ProbeGame_StepProbe();
    Zvpack_WriteOBJT(w, 17, {probe});
    if (table.count > 1) Zvpack_WriteSCPT(w, {ScriptInfo{"probe_script", 1, false}});
    RoomInfo first;
    first.name = "rm_first";
    LayerInfo layer;
    layer.name = "Instances";
    layer.id = 1;
    first.instances = {{10, 20, 0, 100001}};
    layer.instanceIds = {100001};
    first.layers = {layer};
    RoomInfo second;
    second.name = "rm_second";
    Zvpack_WriteROOM(w, {first, second});
    return w.Build();
}

E2EOptions ProbeOptions(const CompiledFunctionTable& table) {
    E2EOptions o;
    o.dataFile = ProbeGame(table);
    o.functions = &table;
    return o;
}

// ---- binding ------------------------------------------------------------------------------------

TEST(Binding, LoadBindsEveryNameAndTheCodeRunsOnTheIdsAlone) {
    g_variableProbe = false;
    const CompiledFunctionTable table = ProbeTable();
    E2EHarness h(ProbeOptions(table));
    ASSERT_TRUE(h.Start());
    EXPECT_GE(v_count.id, kVariableIdBase);
    EXPECT_EQ(v_count.id, Variable_FindInstanceVarId("count"));
    EXPECT_EQ(v_x.id, BuiltinVar_FindIndex("x"));  // a built-in name gets the built-in's index
    int32_t builtin = -1;
    ASSERT_TRUE(Function_FindIdByName("instance_number", &builtin));
    EXPECT_EQ(f_instance_number.Index(), builtin);
    // A script's own name entry carries its function id.
    int32_t script = -1;
    ASSERT_TRUE(Function_FindIdByName("probe_script", &script));
    ASSERT_NE(g_CompiledLinkData, nullptr);
    ASSERT_EQ(g_CompiledLinkData->codeCount, 2);
    const CompiledNameEntry* own = g_CompiledLinkData->functions[1].nameEntry;
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->name, "probe_script");
    EXPECT_EQ(own->id, script);
    EXPECT_GE(script, kFunctionIdScriptBase);

    // Play never looks at a name again: with the texts changed, the same variables and the same
    // built-in are reached.
    const char* names[] = {v_count.name, v_x.name, f_instance_number.entry.name};
    v_count.name = "renamed";
    v_x.name = "renamed_too";
    f_instance_number.entry.name = "no_such_builtin";
    h.RunFrames(3);
    v_count.name = names[0];
    v_x.name = names[1];
    f_instance_number.entry.name = names[2];
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(h.InstanceReal(probe, "count"), 3.0);
    EXPECT_EQ(probe->x, 30.0f);
    EXPECT_EQ(g_instancesSeen, 1);
    EXPECT_EQ(Variable_FindInstanceVarId("renamed"), -1);
}

TEST(Binding, ANameWithoutAnIdStopsTheLoad) {
    static CompiledNameEntry unknownFunction{"no_such_function", -1};
    static CompiledNameEntry namelessVariable{nullptr, -1};
    static CompiledNameEntry* const functions[] = {&unknownFunction, nullptr};
    static CompiledNameEntry* const variables[] = {&namelessVariable, nullptr};
    struct Case {
        CompiledFunctionTable table;
        const char* message;
    };
    const Case cases[] = {
        {{kDefs, 1, functions, nullptr, 0, 0}, "Error on load\nUnable to find function no_such_function\n"},
        {{kDefs, 1, nullptr, variables, 1, 1}, "Error on load\nUnable to find variable \n"},
    };
    for (const Case& c : cases) {
        E2EHarness h(ProbeOptions(c.table));
        EXPECT_FALSE(h.Start()) << c.message;
        EXPECT_TRUE(GameData_LastError().fatal) << c.message;
        EXPECT_EQ(GameData_LastError().message, c.message);
    }

    // The executable's entry ends with exit code 1 and the message.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "zv_e2e_binding";
    std::filesystem::create_directories(dir);
    const std::string game = (dir / "game.win").string();
    {
        const std::vector<uint8_t> bytes = ProbeGame(cases[0].table);
        std::ofstream out(game, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    g_CommandLine = CommandLineSettings{};
    const char* argv[] = {"zorvant", "-game", game.c_str(), "-headless"};
    ::testing::internal::CaptureStderr();
    const int exitCode = Runner_Main(4, argv, cases[0].table);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    Crash_Uninstall();
    g_CommandLine = CommandLineSettings{};
    std::filesystem::remove_all(dir);
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(errors.find("Unable to find function no_such_function"), std::string::npos) << errors;
}

// ---- the catalogue ------------------------------------------------------------------------------

TEST(Binding, BuiltinVariablesReadAndWriteTheirOwnersState) {
    g_variableProbe = true;
    const CompiledFunctionTable table = ProbeTable();
    E2EHarness h(ProbeOptions(table));
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    for (size_t i = 0; i < kCaseCount; ++i) {
        const VariableCase& c = kCases[i];
        ASSERT_GE(g_caseNames[i].id, 0) << c.name;
        ASSERT_LT(g_caseNames[i].id, kVariableIdBuiltinLimit) << c.name;
        g_case = static_cast<int32_t>(i);
        g_wrote = false;
        h.RunFrames(1);
        ASSERT_EQ(g_case, -1) << c.name;
        EXPECT_EQ(g_wrote, c.writes) << c.name << "[" << c.index << "]";
        EXPECT_TRUE(c.reads == kAny || Near(g_read, c.reads))
            << c.name << "[" << c.index << "] read " << g_read;
        if (c.state) {
            EXPECT_TRUE(c.state(probe)) << c.name << "[" << c.index << "]";
        }
    }
    g_variableProbe = false;
}

TEST(Binding, EveryCatalogueVariableHasAnOwner) {
    const CompiledFunctionTable table = ProbeTable();
    E2EHarness h(ProbeOptions(table));
    ASSERT_TRUE(h.Start());
    std::vector<const char*> names;
    for (int32_t i = 0; i < BuiltinCatalogue_InstanceNameCount(); ++i)
        names.push_back(BuiltinCatalogue_InstanceName(i));
    for (int32_t i = 0; i < BuiltinCatalogue_GlobalNameCount(); ++i)
        names.push_back(BuiltinCatalogue_GlobalName(i));
    for (const char* name : names) {
        EXPECT_TRUE(BuiltinCatalogue_HasAccessors(name)) << name;
    }
}

}  // namespace

}  // namespace e2e_binding
