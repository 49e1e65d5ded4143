// The date built-ins: dates made, taken apart, moved, measured, compared and written as text.
#include <climits>
#include <cmath>
#include <ctime>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/library/date/date.h"

namespace {

// The fields of argument i, or false (the caller answers its default).
bool FieldsOf(RValue* args, int32_t i, std::tm* fields) {
    return Date_ToFields(Arg_GetReal(args, i), fields);
}

// The date value of fields, or -1 when the library cannot convert them.
double DateOfFields(const std::tm& fields) {
    const int64_t seconds = Date_FieldsToSeconds(fields);
    return seconds == -1 ? -1.0 : Date_FromSeconds(seconds);
}

void F_DateCurrentDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, Date_FromSeconds(static_cast<int64_t>(Date_Now())));
}

void F_DateCreateDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields{};
    const int32_t year = Arg_GetInt32(args, 0);
    fields.tm_year = year < 1900 ? 0 : year - 1900;
    fields.tm_mon = Arg_GetInt32(args, 1) - 1;
    fields.tm_mday = Arg_GetInt32(args, 2);
    fields.tm_hour = Arg_GetInt32(args, 3);
    fields.tm_min = Arg_GetInt32(args, 4);
    fields.tm_sec = Arg_GetInt32(args, 5);
    const int64_t seconds = Date_FieldsToSeconds(fields);
    if (seconds == -1) {
        Error_Raise("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    AssignReal(&result, Date_FromSeconds(seconds));
}

void F_DateValidDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t year = Arg_GetInt32(args, 0), month = Arg_GetInt32(args, 1), day = Arg_GetInt32(args, 2);
    const int32_t hour = Arg_GetInt32(args, 3), minute = Arg_GetInt32(args, 4),
                  second = Arg_GetInt32(args, 5);
    const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= Date_DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
                       minute <= 59 && second >= 0 && second <= 59;
    AssignReal(&result, valid ? 1.0 : 0.0);
}

// date_inc_*: adds the amount (times a scale) to one field and lets the library carry the overflow.
template <int std::tm::*Field, int Scale>
void F_DateInc(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    if (!FieldsOf(args, 0, &fields)) {
        AssignReal(&result, -1.0);
        return;
    }
    const int64_t moved =
        static_cast<int64_t>(fields.*Field) + static_cast<int64_t>(Arg_GetInt32(args, 1)) * Scale;
    // A sum the field cannot hold has no date.
    if (moved < INT_MIN || moved > INT_MAX) {
        AssignReal(&result, -1.0);
        return;
    }
    fields.*Field = static_cast<int>(moved);
    AssignReal(&result, DateOfFields(fields));
}

// A field of the broken-down date, -1 when there is none.
template <int std::tm::*Field, int Offset>
void F_DateGetField(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    AssignReal(&result, FieldsOf(args, 0, &fields) ? fields.*Field + Offset : -1.0);
}

int32_t SecondsIntoYear(const std::tm& f, int32_t dayShift) {
    return Date_SecondsSinceYearStart(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday + dayShift, f.tm_hour,
                                      f.tm_min, f.tm_sec);
}

void F_DateGetWeek(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    if (!FieldsOf(args, 0, &fields)) {
        AssignReal(&result, -1.0);
        return;
    }
    AssignReal(&result, std::floor((SecondsIntoYear(fields, 1) / 86400) / 7.0));
}

// Since the year began: the 1-based day (Divisor 86400, counted from the next day) or whole hours,
// minutes or seconds; 0 when the date cannot be broken down.
template <int32_t Divisor, int32_t DayShift>
void F_DateOfYear(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    AssignReal(&result, FieldsOf(args, 0, &fields) ? SecondsIntoYear(fields, DayShift) / Divisor : 0.0);
}

// The length of each span unit in days (functions: not every compiler takes a double as a template
// argument).
constexpr double DaysPerYear() { return 365.25; }
constexpr double DaysPerMonth() { return 30.4375; }
constexpr double DaysPerWeek() { return 7.0; }
constexpr double DaysPerDay() { return 1.0; }
constexpr double DaysPerHour() { return 1.0 / 24; }
constexpr double DaysPerMinute() { return 1.0 / 1440; }
constexpr double DaysPerSecond() { return 1.0 / 86400; }

// The distance in units of DaysPerUnit() days, never negative.
template <double (*DaysPerUnit)()>
void F_DateSpan(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, std::fabs(Arg_GetReal(args, 0) - Arg_GetReal(args, 1)) * (1.0 / DaysPerUnit()));
}

void F_DateCompareDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const double a = Arg_GetReal(args, 0), b = Arg_GetReal(args, 1);
    AssignReal(&result, a == b ? 0.0 : (a > b ? 1.0 : -1.0));
}

int64_t DayKey(const std::tm& f) {
    return static_cast<int64_t>(f.tm_year + 1900) * 366 + f.tm_mon * 31 + f.tm_mday;
}
int64_t TimeKey(const std::tm& f) {
    return f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
}

// Compares a key of the two dates' fields; a date that cannot be broken down has all fields 0.
template <int64_t (*Key)(const std::tm&)>
void F_DateCompareKey(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm a{}, b{};
    if (!FieldsOf(args, 0, &a)) a = std::tm{};
    if (!FieldsOf(args, 1, &b)) b = std::tm{};
    const int64_t ka = Key(a), kb = Key(b);
    AssignReal(&result, ka > kb ? 1.0 : (ka < kb ? -1.0 : 0.0));
}

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    if (!FieldsOf(args, 0, &fields)) {
        AssignReal(&result, -1.0);
        return;
    }
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    AssignReal(&result, DateOfFields(fields));
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    if (!FieldsOf(args, 0, &fields)) {
        AssignReal(&result, -1.0);
        return;
    }
    fields.tm_year = 70;
    fields.tm_mon = 0;
    fields.tm_mday = 1;
    fields.tm_wday = 4;
    fields.tm_yday = 0;
    AssignReal(&result, DateOfFields(fields));
}

// The text of the date in the process's time locale by a strftime format.
template <const char* Format>
void F_DateText(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    char text[1024];
    if (!FieldsOf(args, 0, &fields) || std::strftime(text, sizeof text, Format, &fields) == 0) {
        RValue_AssignString(&result, "invalid time");
        return;
    }
    RValue_AssignString(&result, text);
}
constexpr char kDatetimeFormat[] = "%c";
constexpr char kDateFormat[] = "%x";
constexpr char kTimeFormat[] = "%X";

void F_DateDaysInMonth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    AssignReal(&result,
               FieldsOf(args, 0, &fields) ? Date_DaysInMonth(fields.tm_year + 1900, fields.tm_mon + 1) : 0.0);
}

void F_DateDaysInYear(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    AssignReal(&result, FieldsOf(args, 0, &fields) && Date_IsLeapYear(fields.tm_year + 1900) ? 366.0 : 365.0);
}

void F_DateLeapYear(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields;
    AssignReal(&result, FieldsOf(args, 0, &fields) && Date_IsLeapYear(fields.tm_year + 1900) ? 1.0 : 0.0);
}

void F_DateIsToday(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm fields, now;
    if (!FieldsOf(args, 0, &fields)) {
        AssignReal(&result, 0.0);
        return;
    }
    Date_GetCurrentTm(&now);
    const bool today =
        fields.tm_year == now.tm_year && fields.tm_mon == now.tm_mon && fields.tm_yday == now.tm_yday;
    AssignReal(&result, today ? 1.0 : 0.0);
}

void F_DateSetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Date_SetUtc(Arg_GetInt32(args, 0) != 0);
    AssignReal(&result, 0.0);
}

void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, Date_IsUtc() ? 1.0 : 0.0);
}

}  // namespace

void Date_RegisterBuiltins() {
    Function_Register("date_current_datetime", F_DateCurrentDatetime, 0);
    Function_Register("date_create_datetime", F_DateCreateDatetime, 6);
    Function_Register("date_valid_datetime", F_DateValidDatetime, 6);
    Function_Register("date_inc_year", F_DateInc<&std::tm::tm_year, 1>, 2);
    Function_Register("date_inc_month", F_DateInc<&std::tm::tm_mon, 1>, 2);
    Function_Register("date_inc_week", F_DateInc<&std::tm::tm_mday, 7>, 2);
    Function_Register("date_inc_day", F_DateInc<&std::tm::tm_mday, 1>, 2);
    Function_Register("date_inc_hour", F_DateInc<&std::tm::tm_hour, 1>, 2);
    Function_Register("date_inc_minute", F_DateInc<&std::tm::tm_min, 1>, 2);
    Function_Register("date_inc_second", F_DateInc<&std::tm::tm_sec, 1>, 2);
    Function_Register("date_get_year", F_DateGetField<&std::tm::tm_year, 1900>, 1);
    Function_Register("date_get_month", F_DateGetField<&std::tm::tm_mon, 1>, 1);
    Function_Register("date_get_week", F_DateGetWeek, 1);
    Function_Register("date_get_day", F_DateGetField<&std::tm::tm_mday, 0>, 1);
    Function_Register("date_get_hour", F_DateGetField<&std::tm::tm_hour, 0>, 1);
    Function_Register("date_get_minute", F_DateGetField<&std::tm::tm_min, 0>, 1);
    Function_Register("date_get_second", F_DateGetField<&std::tm::tm_sec, 0>, 1);
    Function_Register("date_get_weekday", F_DateGetField<&std::tm::tm_wday, 0>, 1);
    Function_Register("date_get_day_of_year", F_DateOfYear<86400, 1>, 1);
    Function_Register("date_get_hour_of_year", F_DateOfYear<3600, 0>, 1);
    Function_Register("date_get_minute_of_year", F_DateOfYear<60, 0>, 1);
    Function_Register("date_get_second_of_year", F_DateOfYear<1, 0>, 1);
    Function_Register("date_year_span", F_DateSpan<DaysPerYear>, 2);
    Function_Register("date_month_span", F_DateSpan<DaysPerMonth>, 2);
    Function_Register("date_week_span", F_DateSpan<DaysPerWeek>, 2);
    Function_Register("date_day_span", F_DateSpan<DaysPerDay>, 2);
    Function_Register("date_hour_span", F_DateSpan<DaysPerHour>, 2);
    Function_Register("date_minute_span", F_DateSpan<DaysPerMinute>, 2);
    Function_Register("date_second_span", F_DateSpan<DaysPerSecond>, 2);
    Function_Register("date_compare_datetime", F_DateCompareDatetime, 2);
    Function_Register("date_compare_date", F_DateCompareKey<DayKey>, 2);
    Function_Register("date_compare_time", F_DateCompareKey<TimeKey>, 2);
    Function_Register("date_date_of", F_DateDateOf, 1);
    Function_Register("date_time_of", F_DateTimeOf, 1);
    Function_Register("date_datetime_string", F_DateText<kDatetimeFormat>, 1);
    Function_Register("date_date_string", F_DateText<kDateFormat>, 1);
    Function_Register("date_time_string", F_DateText<kTimeFormat>, 1);
    Function_Register("date_days_in_month", F_DateDaysInMonth, 1);
    Function_Register("date_days_in_year", F_DateDaysInYear, 1);
    Function_Register("date_leap_year", F_DateLeapYear, 1);
    Function_Register("date_is_today", F_DateIsToday, 1);
    Function_Register("date_set_timezone", F_DateSetTimezone, 1);
    Function_Register("date_get_timezone", F_DateGetTimezone, 0);
}
