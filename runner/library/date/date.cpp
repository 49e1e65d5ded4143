#include "runner/library/date/date.h"

#include <cmath>

#include "runner/shell/input/run_replay.h"

namespace {

bool g_utc = false;
std::time_t (*g_nowSource)() = nullptr;

// The range the calendar library accepts: 12 hours before 1970 to the end of the year 3000.
constexpr int64_t kFirstSecond = -43200;
constexpr int64_t kEndSecond = 32535216000;  // 1 January 3001 00:00 UTC

constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

void Date_SetUtc(bool utc) {
    g_utc = utc;
}
bool Date_IsUtc() {
    return g_utc;
}

bool Date_IsLeapYear(int32_t year) {
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int32_t Date_DaysInMonth(int32_t year, int32_t month) {
    if (month < 1 || month > 12) return 0;
    return month == 2 && Date_IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

bool Date_ToSeconds(double value, int64_t* seconds) {
    const double s = std::trunc((value - kDateUnixEpoch) * 86400.0);
    // Checked as a real first: a NaN or a huge value has no 64-bit integer.
    if (!(s >= static_cast<double>(kFirstSecond) && s < static_cast<double>(kEndSecond))) return false;
    *seconds = static_cast<int64_t>(s);
    return true;
}

double Date_FromSeconds(int64_t seconds) {
    return (static_cast<double>(seconds) + 0.5) / 86400.0 + kDateUnixEpoch;
}

bool Date_ToFields(double value, std::tm* out) {
    int64_t seconds;
    if (!Date_ToSeconds(value, &seconds)) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    return (g_utc ? gmtime_r(&t, out) : localtime_r(&t, out)) != nullptr;
}

int64_t Date_FieldsToSeconds(std::tm fields) {
    fields.tm_isdst = -1;
    const std::time_t t = g_utc ? timegm(&fields) : mktime(&fields);
    // The host library converts far wider than the calendar's range; a time outside it is refused
    // the same way the other direction refuses it.
    const auto seconds = static_cast<int64_t>(t);
    return seconds >= kFirstSecond && seconds < kEndSecond ? seconds : -1;
}

int32_t Date_SecondsSinceYearStart(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                   int32_t second) {
    if (year < 0) return 0;
    int32_t days = 0;
    for (int32_t m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(year, m);
    return (days + day - 1) * 86400 + hour * 3600 + minute * 60 + second;
}

void Date_SetNowSource(std::time_t (*source)()) {
    g_nowSource = source;
}

std::time_t Date_Now() {
    // A recorded run reads the date it was recorded on.
    return RunReplay_UnixSeconds(g_nowSource ? g_nowSource() : std::time(nullptr));
}

void Date_GetCurrentTm(std::tm* out) {
    const std::time_t now = Date_Now();
    if (g_utc)
        gmtime_r(&now, out);
    else
        localtime_r(&now, out);
}
