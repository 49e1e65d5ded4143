// The general group's built-ins run by the whole runner from compiled handlers: dates in UTC and
// local time, the current_* built-in variables that read the same clock, event dispatch and alarms,
// and variables reached by name on structs, instances and the global scope.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/support/script_toolkit.h"
#include "runner/library/general/general.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_general {

namespace {

using namespace zv;

CompiledNameEntry v_done{"done", -1};
CompiledNameEntry v_moved{"moved", -1};
CompiledNameEntry v_day{"day", -1};
CompiledNameEntry v_leap{"leap", -1};
CompiledNameEntry v_utcHour{"utc_hour", -1};
CompiledNameEntry v_localHour{"local_hour", -1};
CompiledNameEntry v_zone{"zone", -1};
CompiledNameEntry v_thisYear{"this_year", -1};
CompiledNameEntry v_currentYear{"current_year_seen", -1};
CompiledNameEntry v_text{"text", -1};
ScriptBuiltin f_date_create_datetime("date_create_datetime");
ScriptBuiltin f_date_inc_month("date_inc_month");
ScriptBuiltin f_date_get_day("date_get_day");
ScriptBuiltin f_date_get_hour("date_get_hour");
ScriptBuiltin f_date_leap_year("date_leap_year");
ScriptBuiltin f_date_set_timezone("date_set_timezone");
ScriptBuiltin f_date_get_timezone("date_get_timezone");
ScriptBuiltin f_date_current_datetime("date_current_datetime");
ScriptBuiltin f_date_get_year("date_get_year");
ScriptBuiltin f_date_time_string("date_time_string");

BuiltinVarName b_current_year{"current_year"};

// Step, once:
//   date_set_timezone(1); d = date_create_datetime(2024, 1, 31, 10, 0, 0);
//   moved = date_inc_month(d, 1); day = date_get_day(moved); leap = date_leap_year(d);
//   utc_hour = date_get_hour(d); zone = date_get_timezone(); text = date_time_string(0);
//   this_year = date_get_year(date_current_datetime()); current_year_seen = current_year;
//   date_set_timezone(0); local_hour = date_get_hour(d); done = 1;
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (!global[v_done].Get().IsUndefined()) return;
    Line(2);
    Call(f_date_set_timezone, 1);
    Line(3);
    const Value d = Call(f_date_create_datetime, 2024, 1, 31, 10, 0, 0);
    Line(4);
    global[v_moved] = Call(f_date_inc_month, d, 1);
    global[v_day] = Call(f_date_get_day, global[v_moved].Get());
    global[v_leap] = Call(f_date_leap_year, d);
    global[v_utcHour] = Call(f_date_get_hour, d);
    global[v_zone] = Call(f_date_get_timezone);
    global[v_text] = Call(f_date_time_string, 0);
    Line(5);
    global[v_thisYear] = Call(f_date_get_year, Call(f_date_current_datetime));
    global[v_currentYear] = VarRef<BuiltinVarAccess>(BuiltinVarAccess{CurrentSelf(), &b_current_year}).Get();
    Line(6);
    Call(f_date_set_timezone, 0);
    global[v_localHour] = Call(f_date_get_hour, d);
    global[v_done] = 1;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {&f_date_create_datetime.entry,
                                             &f_date_inc_month.entry,
                                             &f_date_get_day.entry,
                                             &f_date_get_hour.entry,
                                             &f_date_leap_year.entry,
                                             &f_date_set_timezone.entry,
                                             &f_date_get_timezone.entry,
                                             &f_date_current_datetime.entry,
                                             &f_date_get_year.entry,
                                             &f_date_time_string.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_done,        &v_moved,     &v_day,  &v_leap,
                                             &v_utcHour,     &v_localHour, &v_zone, &v_thisYear,
                                             &v_currentYear, &v_text,      nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 10, 10};

TEST(General, DateBuiltinsRunFromAHandlerInUtcAndLocalTime) {
    // Local time is three hours behind UTC for this run.
    const char* savedTz = std::getenv("TZ");
    const std::string saved = savedTz ? savedTz : "";
    setenv("TZ", "XST3", 1);
    tzset();
    {
        ProbeGameSetup setup;
        setup.displayName = "e2e general";
        E2EHarness harness(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness.Start());
        ASSERT_EQ(harness.RunFrames(1), 1);
        EXPECT_EQ(harness.GlobalReal("done"), 1);
        // 31 January plus a month carries into March: 2 March in a leap year.
        EXPECT_EQ(harness.GlobalReal("day"), 2);
        EXPECT_EQ(harness.GlobalReal("leap"), 1);
        EXPECT_EQ(harness.GlobalReal("zone"), 1);
        EXPECT_EQ(harness.GlobalReal("utc_hour"), 10);
        EXPECT_EQ(harness.GlobalReal("local_hour"), 7);
        EXPECT_EQ(harness.GlobalString("text"), "invalid time");
        // The built-in variable reads the same clock as the date built-ins.
        EXPECT_EQ(harness.GlobalReal("current_year_seen"), harness.GlobalReal("this_year"));
        EXPECT_GE(harness.GlobalReal("this_year"), 2024);
    }
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// ---- events and alarms ----

CompiledNameEntry v_userRuns{"user_runs", -1};
CompiledNameEntry v_performRuns{"perform_runs", -1};
CompiledNameEntry v_asyncRuns{"async_runs", -1};
CompiledNameEntry v_lastNumber{"last_number", -1};
CompiledNameEntry v_alarm{"alarm_seen", -1};
CompiledNameEntry v_alarmBad{"alarm_bad", -1};
CompiledNameEntry v_steps{"steps", -1};
ScriptBuiltin f_event_user("event_user");
ScriptBuiltin f_event_perform("event_perform");
ScriptBuiltin f_event_perform_object("event_perform_object");
ScriptBuiltin f_event_perform_async("event_perform_async");
ScriptBuiltin f_alarm_set("alarm_set");
ScriptBuiltin f_alarm_get("alarm_get");
ScriptBuiltin f_ds_map_create("ds_map_create");

BuiltinVarName b_event_number{"event_number"};

constexpr int32_t obj_probe = 0;

// Step, once:
//   event_user(3); event_perform(7, 14); event_perform_object(obj_probe, 7, 14);
//   alarm_set(2, 5); alarm_seen = alarm_get(2); alarm_bad = alarm_get(12); alarm_set(12, 9);
//   event_perform_async(70, ds_map_create());
void EventsStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (!global[v_steps].Get().IsUndefined()) return;
    global[v_steps] = 1;
    global[v_userRuns] = 0;
    global[v_performRuns] = 0;
    global[v_asyncRuns] = 0;
    Line(2);
    Call(f_event_user, 3);
    Line(3);
    Call(f_event_perform, 7, 14);
    Call(f_event_perform_object, obj_probe, 7, 14);
    Line(4);
    Call(f_alarm_set, 2, 5);
    global[v_alarm] = Call(f_alarm_get, 2);
    global[v_alarmBad] = Call(f_alarm_get, 12);
    Call(f_alarm_set, 12, 9);
    Line(5);
    Call(f_event_perform_async, 70, Call(f_ds_map_create));
}

// Other 13 (user event 3): user_runs += 1; last_number = event_number;
void EventsUser3(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Other_13", inSelf, inOther);
    Line(1);
    global[v_userRuns] += 1;
    global[v_lastNumber] = VarRef<BuiltinVarAccess>(BuiltinVarAccess{CurrentSelf(), &b_event_number}).Get();
}

// Other 14: perform_runs += 1;
void EventsOther14(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Other_14", inSelf, inOther);
    Line(1);
    global[v_performRuns] += 1;
}

// Other 70 (the queued asynchronous event): async_runs += 1;
void EventsOther70(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Other_70", inSelf, inOther);
    Line(1);
    global[v_asyncRuns] += 1;
}

const CompiledFunctionDef kEventDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&EventsStep)},
                                          {"zvl_Object_obj_probe_Other_13", AsCompiled(&EventsUser3)},
                                          {"zvl_Object_obj_probe_Other_14", AsCompiled(&EventsOther14)},
                                          {"zvl_Object_obj_probe_Other_70", AsCompiled(&EventsOther70)}};
CompiledNameEntry* const kEventFunctionNames[] = {
    &f_event_user.entry, &f_event_perform.entry, &f_event_perform_object.entry, &f_event_perform_async.entry,
    &f_alarm_set.entry,  &f_alarm_get.entry,     &f_ds_map_create.entry,        nullptr};
CompiledNameEntry* const kEventVariableNames[] = {&v_userRuns, &v_performRuns, &v_asyncRuns, &v_lastNumber,
                                                  &v_alarm,    &v_alarmBad,    &v_steps,     nullptr};
const CompiledFunctionTable kEventTable{kEventDefs, 4, kEventFunctionNames, kEventVariableNames, 7, 7};

TEST(General, EventsAndAlarmsRunFromAHandler) {
    ProbeGameSetup setup;
    setup.displayName = "e2e general events";
    setup.probeEvents.resize(8);
    setup.probeEvents[3] = {{0, 0}};                     // Step
    setup.probeEvents[7] = {{13, 1}, {14, 2}, {70, 3}};  // Other: user event 3, 14, async 70
    E2EHarness harness(ProbeGameOptions(kEventTable, setup));
    ASSERT_TRUE(harness.Start());
    ASSERT_EQ(harness.RunFrames(1), 1);
    EXPECT_EQ(harness.GlobalReal("user_runs"), 1);
    EXPECT_EQ(harness.GlobalReal("last_number"), 13);
    EXPECT_EQ(harness.GlobalReal("perform_runs"), 2);  // event_perform and event_perform_object
    EXPECT_EQ(harness.GlobalReal("alarm_seen"), 5);
    EXPECT_EQ(harness.GlobalReal("alarm_bad"), -1);
    CInstance* probe = harness.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetAlarm(2), 5);
    // The async event arrives at a frame's async stage, once.
    ASSERT_EQ(harness.RunFrames(2), 2);
    EXPECT_EQ(harness.GlobalReal("async_runs"), 1);
    EXPECT_EQ(harness.GlobalReal("user_runs"), 1);
}

// ---- variables by name ----

CompiledNameEntry v_once{"once", -1};
CompiledNameEntry v_alpha{"alpha", -1};
CompiledNameEntry v_gammaSeen{"gamma_seen", -1};
CompiledNameEntry v_gammaExists{"gamma_exists", -1};
CompiledNameEntry v_gammaAnywhere{"gamma_anywhere", -1};
CompiledNameEntry v_alphaGlobal{"alpha_global", -1};
CompiledNameEntry v_byHash{"by_hash", -1};
CompiledNameEntry v_count{"count", -1};
CompiledNameEntry v_after{"after", -1};
CompiledNameEntry v_direct{"direct", -1};
CompiledNameEntry v_origBeta{"orig_beta", -1};
CompiledNameEntry v_copyBeta{"copy_beta", -1};
ScriptBuiltin f_variable_clone("variable_clone");
ScriptBuiltin f_struct_get("struct_get");
ScriptBuiltin f_struct_set("struct_set");
ScriptBuiltin f_struct_get_from_hash("struct_get_from_hash");
ScriptBuiltin f_struct_foreach("struct_foreach");
ScriptBuiltin f_struct_names_count("struct_names_count");
ScriptBuiltin f_variable_global_set("variable_global_set");
ScriptBuiltin f_variable_global_get("variable_global_get");
ScriptBuiltin f_variable_get_hash("variable_get_hash");
ScriptBuiltin f_variable_instance_set("variable_instance_set");
ScriptBuiltin f_variable_instance_get("variable_instance_get");
ScriptBuiltin f_variable_instance_exists("variable_instance_exists");
ScriptBuiltin f_variable_struct_remove("variable_struct_remove");

// Step, once:
//   s = {}; struct_set(s, "alpha", 3); struct_set(s, "beta", "two");
//   struct_foreach(s, variable_global_set);           // every member becomes a global
//   alpha_global = variable_global_get("alpha"); by_hash = struct_get_from_hash(s,
//   variable_get_hash("beta")); variable_instance_set(id, "gamma", 9); gamma_seen =
//   variable_instance_get(self, "gamma"); gamma_exists = variable_instance_exists(self, "gamma");
//   gamma_anywhere = variable_instance_exists(obj_probe, "gamma"); variable_struct_remove(s, "alpha"); count
//   = struct_names_count(s); s.delta = 4 through the compiled-code entry; after = struct_names_count(s);
//   direct = variable_struct_get(s, "delta") c = variable_clone(s); struct_set(c, "beta", "changed");
//   orig_beta = s.beta; copy_beta = c.beta
void VariablesStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (!global[v_once].Get().IsUndefined()) return;
    global[v_once] = 1;
    Line(2);
    Value s = Value::Struct();
    Call(f_struct_set, s, "alpha", 3);
    Call(f_struct_set, s, "beta", "two");
    Line(3);
    Call(f_struct_foreach, s, f_variable_global_set.entry.id);
    Line(4);
    global[v_alphaGlobal] = Call(f_variable_global_get, "alpha");
    global[v_byHash] = Call(f_struct_get_from_hash, s, Call(f_variable_get_hash, "beta"));
    Line(5);
    Call(f_variable_instance_set, self.id(), "gamma", 9);
    global[v_gammaSeen] = Call(f_variable_instance_get, -1, "gamma");
    global[v_gammaExists] = Call(f_variable_instance_exists, -1, "gamma");
    global[v_gammaAnywhere] = Call(f_variable_instance_exists, obj_probe, "gamma");
    Line(6);
    Call(f_variable_struct_remove, s, "alpha");
    global[v_count] = Call(f_struct_names_count, s);
    Line(7);
    Value name("delta"), four(4);
    KKC_StructSet(inSelf, inOther, s.raw(), name.raw(), four.raw());
    global[v_after] = Call(f_struct_names_count, s);
    global[v_direct] = Call(f_struct_get_from_hash, s, Call(f_variable_get_hash, "delta"));
    Line(8);
    const Value c = Call(f_variable_clone, s);
    Call(f_struct_set, c, "beta", "changed");
    global[v_origBeta] = Call(f_struct_get, s, "beta");
    global[v_copyBeta] = Call(f_struct_get, c, "beta");
}

const CompiledFunctionDef kVariableDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&VariablesStep)}};
CompiledNameEntry* const kVariableFunctionNames[] = {&f_struct_set.entry,
                                                     &f_struct_get_from_hash.entry,
                                                     &f_struct_foreach.entry,
                                                     &f_struct_names_count.entry,
                                                     &f_variable_global_set.entry,
                                                     &f_variable_global_get.entry,
                                                     &f_variable_get_hash.entry,
                                                     &f_variable_instance_set.entry,
                                                     &f_variable_instance_get.entry,
                                                     &f_variable_instance_exists.entry,
                                                     &f_variable_struct_remove.entry,
                                                     &f_variable_clone.entry,
                                                     &f_struct_get.entry,
                                                     nullptr};
CompiledNameEntry* const kVariableVariableNames[] = {
    &v_once,  &v_alpha, &v_gammaSeen, &v_gammaExists, &v_gammaAnywhere, &v_alphaGlobal, &v_byHash,
    &v_count, &v_after, &v_direct,    &v_origBeta,    &v_copyBeta,      nullptr};
const CompiledFunctionTable kVariableTable{kVariableDefs,          1,  kVariableFunctionNames,
                                           kVariableVariableNames, 12, 12};

TEST(General, VariablesByNameOnStructsInstancesAndGlobals) {
    ProbeGameSetup setup;
    setup.displayName = "e2e general variables";
    E2EHarness harness(ProbeGameOptions(kVariableTable, setup));
    ASSERT_TRUE(harness.Start());
    ASSERT_EQ(harness.RunFrames(1), 1);
    EXPECT_EQ(harness.GlobalReal("once"), 1);
    EXPECT_EQ(harness.GlobalReal("alpha"), 3);  // set by struct_foreach through variable_global_set
    EXPECT_EQ(harness.GlobalString("beta"), "two");
    EXPECT_EQ(harness.GlobalReal("alpha_global"), 3);
    EXPECT_EQ(harness.GlobalString("by_hash"), "two");
    EXPECT_EQ(harness.GlobalReal("gamma_seen"), 9);
    EXPECT_EQ(harness.GlobalReal("gamma_exists"), 1);
    EXPECT_EQ(harness.GlobalReal("gamma_anywhere"), 1);
    EXPECT_EQ(harness.GlobalReal("count"), 1);
    EXPECT_EQ(harness.GlobalReal("after"), 2);
    EXPECT_EQ(harness.GlobalReal("direct"), 4);
    EXPECT_EQ(harness.GlobalString("orig_beta"), "two");  // the copy is its own struct
    EXPECT_EQ(harness.GlobalString("copy_beta"), "changed");
    CInstance* probe = harness.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(harness.InstanceReal(probe, "gamma"), 9);
}

}  // namespace

}  // namespace e2e_general
