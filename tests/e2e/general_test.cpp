// The general group's built-ins run by the whole runner from a compiled handler: dates in UTC and
// local time, and the current_* built-in variables that read the same clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/support/script_toolkit.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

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

template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {
    &f_date_create_datetime.entry, &f_date_inc_month.entry,  &f_date_get_day.entry,
    &f_date_get_hour.entry,        &f_date_leap_year.entry,  &f_date_set_timezone.entry,
    &f_date_get_timezone.entry,    &f_date_current_datetime.entry, &f_date_get_year.entry,
    &f_date_time_string.entry,     nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_done,  &v_moved,    &v_day,         &v_leap,
                                             &v_utcHour, &v_localHour, &v_zone,     &v_thisYear,
                                             &v_currentYear, &v_text,   nullptr};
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

}  // namespace
