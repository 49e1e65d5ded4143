// The date built-ins called through the function table: dates across months, leap years and time
// zones (TZ set by the test), the defaults of dates that cannot be broken down, and their texts.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/library/date/date.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/builtin_lookup.h"

namespace test_library_date {

namespace {

class DateBuiltins : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!FindBuiltin("date_get_year")) Date_RegisterBuiltins();
    }
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) savedTz_ = tz;
        savedLocale_ = std::setlocale(LC_TIME, nullptr);
        std::setlocale(LC_TIME, "C");
        Zone("UTC0");
        Date_SetUtc(false);
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        std::setlocale(LC_TIME, savedLocale_.c_str());
        Date_SetUtc(false);
    }
    static void Zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

    static RValue Invoke(const char* name, std::vector<double> args) {
        const FunctionEntry* entry = FindBuiltin(name);
        EXPECT_NE(entry, nullptr) << name;
        std::vector<RValue> argv(args.size());
        for (size_t i = 0; i < args.size(); ++i) ConstructValueReal(&argv[i], args[i]);
        RValue result;
        result.kind = VALUE_UNDEFINED;
        if (entry)
            entry->implementation(result, nullptr, nullptr, static_cast<int32_t>(argv.size()), argv.data());
        return result;
    }
    static double Real(const char* name, std::vector<double> args) {
        RValue r = Invoke(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&r), VALUE_REAL) << name;
        return r.real;
    }
    static std::string Text(const char* name, double date) {
        RValue r = Invoke(name, {date});
        const char* text = RValue_StringText(&r);
        std::string out = text ? text : "<not a string>";
        FreeValueIfCounted(&r);
        return out;
    }
    static double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return Real("date_create_datetime",
                    {double(y), double(mo), double(d), double(h), double(mi), double(s)});
    }

  private:
    bool hadTz_ = false;
    std::string savedTz_, savedLocale_;
};

TEST_F(DateBuiltins, FieldsOfDatesAcrossMonthsAndLeapYears) {
    Real("date_set_timezone", {1});
    EXPECT_DOUBLE_EQ(Make(1970, 1, 1), 25569 + 0.5 / 86400);
    struct Case {
        int y, mo, d, h, mi, s;
        double weekday, dayOfYear, week, hourOfYear, daysInMonth, daysInYear, leap;
    };
    const Case cases[] = {
        {2024, 2, 29, 13, 45, 30, 4, 60, 8, 59 * 24 + 13, 29, 366, 1},
        {2023, 2, 28, 0, 0, 0, 2, 59, 8, 58 * 24, 28, 365, 0},
        {2024, 12, 31, 23, 59, 59, 2, 366, 52, 365 * 24 + 23, 31, 366, 1},
        {2023, 12, 31, 12, 0, 0, 0, 365, 52, 364 * 24 + 12, 31, 365, 0},
        {2023, 1, 1, 5, 0, 0, 0, 1, 0, 5, 31, 365, 0},
        {2023, 1, 6, 0, 0, 0, 5, 6, 0, 120, 31, 365, 0},
        {2023, 1, 7, 0, 0, 0, 6, 7, 1, 144, 31, 365, 0},
        {2100, 3, 1, 0, 0, 0, 1, 60, 8, 59 * 24, 31, 365, 0},  // not a leap year
        {2000, 3, 1, 0, 0, 0, 3, 61, 8, 60 * 24, 31, 366, 1},  // a leap year
        {2023, 4, 30, 0, 0, 0, 0, 120, 17, 119 * 24, 30, 365, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
        const double date = Make(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(Real("date_get_year", {date}), c.y);
        EXPECT_EQ(Real("date_get_month", {date}), c.mo);
        EXPECT_EQ(Real("date_get_day", {date}), c.d);
        EXPECT_EQ(Real("date_get_hour", {date}), c.h);
        EXPECT_EQ(Real("date_get_minute", {date}), c.mi);
        EXPECT_EQ(Real("date_get_second", {date}), c.s);
        EXPECT_EQ(Real("date_get_weekday", {date}), c.weekday);
        EXPECT_EQ(Real("date_get_day_of_year", {date}), c.dayOfYear);
        EXPECT_EQ(Real("date_get_week", {date}), c.week);
        EXPECT_EQ(Real("date_get_hour_of_year", {date}), c.hourOfYear);
        EXPECT_EQ(Real("date_get_second_of_year", {date}), c.hourOfYear * 3600 + c.mi * 60 + c.s);
        EXPECT_EQ(Real("date_days_in_month", {date}), c.daysInMonth);
        EXPECT_EQ(Real("date_days_in_year", {date}), c.daysInYear);
        EXPECT_EQ(Real("date_leap_year", {date}), c.leap);
    }
}

TEST_F(DateBuiltins, IncrementsCarryIntoLargerFields) {
    Real("date_set_timezone", {1});
    struct Case {
        const char* name;
        int amount;
        int from[6];
        int to[6];
    };
    const Case cases[] = {
        {"date_inc_month", 1, {2023, 1, 31, 10, 0, 0}, {2023, 3, 3, 10, 0, 0}},
        {"date_inc_month", 1, {2024, 1, 31, 10, 0, 0}, {2024, 3, 2, 10, 0, 0}},
        {"date_inc_month", -2, {2024, 1, 15, 0, 0, 0}, {2023, 11, 15, 0, 0, 0}},
        {"date_inc_year", 1, {2024, 2, 29, 0, 0, 0}, {2025, 3, 1, 0, 0, 0}},
        {"date_inc_week", 2, {2023, 12, 25, 8, 0, 0}, {2024, 1, 8, 8, 0, 0}},
        {"date_inc_day", -1, {2024, 3, 1, 0, 0, 0}, {2024, 2, 29, 0, 0, 0}},
        {"date_inc_hour", 25, {2023, 12, 31, 0, 30, 0}, {2024, 1, 1, 1, 30, 0}},
        {"date_inc_minute", 90, {2023, 6, 30, 23, 0, 0}, {2023, 7, 1, 0, 30, 0}},
        {"date_inc_second", 61, {2023, 6, 30, 23, 59, 59}, {2023, 7, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.amount << " from " << c.from[0] << "-"
                                        << c.from[1] << "-" << c.from[2]);
        const double from = Make(c.from[0], c.from[1], c.from[2], c.from[3], c.from[4], c.from[5]);
        const double to = Make(c.to[0], c.to[1], c.to[2], c.to[3], c.to[4], c.to[5]);
        EXPECT_DOUBLE_EQ(Real(c.name, {from, double(c.amount)}), to);
    }
    // An amount the field cannot hold gives no date rather than a wrapped one.
    EXPECT_EQ(Real("date_inc_year", {Make(2023, 1, 1), 2147483647.0}), -1);
    EXPECT_EQ(Real("date_inc_week", {Make(2023, 1, 1), -400000000.0}), -1);
}

TEST_F(DateBuiltins, SpansAndComparisons) {
    const double a = Make(2023, 5, 10, 23, 59, 0), b = Make(2023, 5, 10, 0, 1, 0),
                 c = Make(2023, 5, 11, 0, 0, 0);
    struct Span {
        const char* name;
        double d1, d2, expected;
    };
    const Span spans[] = {
        {"date_year_span", 40000, 40000 + 365.25, 1}, {"date_month_span", 40000 + 30.4375, 40000, 1},
        {"date_week_span", 40000, 40003.5, 0.5},      {"date_day_span", 40001.25, 40000, 1.25},
        {"date_hour_span", 40000, 40000.5, 12},       {"date_minute_span", 40000.5, 40000, 720},
        {"date_second_span", 40000, 40000.25, 21600},
    };
    for (const Span& s : spans) EXPECT_DOUBLE_EQ(Real(s.name, {s.d1, s.d2}), s.expected) << s.name;

    struct Compare {
        const char* name;
        double d1, d2, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Compare compares[] = {
        {"date_compare_date", a, b, 0},        {"date_compare_time", a, b, 1},
        {"date_compare_date", a, c, -1},       {"date_compare_time", b, c, 1},
        {"date_compare_datetime", a, b, 1},    {"date_compare_datetime", b, a, -1},
        {"date_compare_datetime", a, a, 0},    {"date_compare_datetime", nan, a, -1},
        {"date_compare_datetime", a, nan, -1},
    };
    for (const Compare& cmp : compares) EXPECT_EQ(Real(cmp.name, {cmp.d1, cmp.d2}), cmp.expected) << cmp.name;

    EXPECT_DOUBLE_EQ(Real("date_date_of", {a}), Make(2023, 5, 10));
    EXPECT_DOUBLE_EQ(Real("date_time_of", {a}), Make(1970, 1, 1, 23, 59, 0));
}

TEST_F(DateBuiltins, ValidDatetime) {
    struct Case {
        int y, mo, d, h, mi, s;
        double valid;
    };
    const Case cases[] = {
        {2023, 2, 29, 0, 0, 0, 0},  {2024, 2, 29, 0, 0, 0, 1},  {1900, 2, 28, 0, 0, 0, 0},
        {1969, 12, 31, 0, 0, 0, 0}, {1970, 1, 1, 0, 0, 0, 1},   {2023, 13, 1, 0, 0, 0, 0},
        {2023, 0, 1, 0, 0, 0, 0},   {2023, 4, 31, 0, 0, 0, 0},  {2023, 4, 30, 23, 59, 59, 1},
        {2023, 4, 30, 24, 0, 0, 0}, {2023, 4, 30, 0, 60, 0, 0}, {2023, 4, 30, 0, 0, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Real("date_valid_datetime",
                       {double(c.y), double(c.mo), double(c.d), double(c.h), double(c.mi), double(c.s)}),
                  c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

TEST_F(DateBuiltins, DatesThatCannotBeBrokenDownGiveTheirDefaults) {
    const double undatable[] = {0,           25569 - 1,
                                25569 + 1e7, std::numeric_limits<double>::quiet_NaN(),
                                1e300,       -std::numeric_limits<double>::infinity()};
    struct Default {
        const char* name;
        double value;
    };
    const Default defaults[] = {
        {"date_get_year", -1},      {"date_get_month", -1},      {"date_get_week", -1},
        {"date_get_weekday", -1},   {"date_get_day_of_year", 0}, {"date_get_second_of_year", 0},
        {"date_date_of", -1},       {"date_time_of", -1},        {"date_days_in_month", 0},
        {"date_days_in_year", 365}, {"date_leap_year", 0},       {"date_is_today", 0},
    };
    for (double date : undatable) {
        SCOPED_TRACE(date);
        for (const Default& d : defaults) EXPECT_EQ(Real(d.name, {date}), d.value) << d.name;
        EXPECT_EQ(Real("date_inc_day", {date, 1}), -1);
        for (const char* name : {"date_datetime_string", "date_date_string", "date_time_string"})
            EXPECT_EQ(Text(name, date), "invalid time") << name;
    }
    // 12 hours before 1970 is still a date.
    Real("date_set_timezone", {1});
    EXPECT_EQ(Real("date_get_year", {25569 - 0.5}), 1969);

    RaiseCapture raises;
    EXPECT_EQ(raises.MessageOf([] { Make(1969, 12, 31, 23, 59, 59); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

TEST_F(DateBuiltins, TimeZonesAndDaylightSaving) {
    Zone("XST-9");  // nine hours ahead of UTC, no daylight saving
    EXPECT_EQ(Real("date_get_timezone", {}), 0);
    const double local = Make(2024, 6, 1, 12, 0, 0);
    EXPECT_EQ(Real("date_get_hour", {local}), 12);
    EXPECT_EQ(Real("date_set_timezone", {5}), 0);
    EXPECT_EQ(Real("date_get_timezone", {}), 1);
    // The same value seen in UTC: the setting changes the reading, not the value.
    EXPECT_EQ(Real("date_get_hour", {local}), 3);
    EXPECT_DOUBLE_EQ(Make(2024, 6, 1, 3, 0, 0), local);
    // Across midnight in one zone but not the other.
    const double late = Make(2024, 6, 1, 20, 0, 0);
    EXPECT_EQ(Real("date_get_day", {late}), 1);
    Real("date_set_timezone", {0});
    EXPECT_EQ(Real("date_get_day", {late}), 2);
    EXPECT_EQ(Real("date_get_hour", {late}), 5);

    // Daylight saving starts on 10 March 2024 at 02:00: a day later is the same wall-clock hour, 23 hours on.
    Zone("EST5EDT,M3.2.0,M11.1.0");
    const double before = Make(2024, 3, 9, 12, 0, 0);
    const double after = Real("date_inc_day", {before, 1});
    EXPECT_EQ(Real("date_get_hour", {after}), 12);
    EXPECT_EQ(Real("date_get_day", {after}), 10);
    EXPECT_NEAR(Real("date_hour_span", {before, after}), 23, 1e-6);
}

TEST_F(DateBuiltins, TextsFollowTheTimeLocale) {
    Real("date_set_timezone", {1});
    const double date = Make(2024, 6, 1, 9, 5, 7);
    EXPECT_EQ(Text("date_datetime_string", date), "Sat Jun  1 09:05:07 2024");
    EXPECT_EQ(Text("date_date_string", date), "06/01/24");
    EXPECT_EQ(Text("date_time_string", date), "09:05:07");
}

TEST_F(DateBuiltins, TodayAndNow) {
    Real("date_set_timezone", {1});
    const double now = Real("date_current_datetime", {});
    const double expected = (static_cast<double>(std::time(nullptr)) + 0.5) / 86400 + 25569;
    EXPECT_NEAR(now, expected, 2.0 / 86400);
    EXPECT_EQ(Real("date_is_today", {now}), 1);
    EXPECT_EQ(Real("date_is_today", {now - 1}), 0);
    EXPECT_EQ(Real("date_is_today", {now - 366}), 0);
    std::tm tm{};
    Date_GetCurrentTm(&tm);
    EXPECT_EQ(Real("date_get_year", {now}), tm.tm_year + 1900);
}

}  // namespace

namespace {

// Dates against an outside reference: Python's datetime gives the day numbers (days since
// 1899-12-30), weekdays and days of the year that the built-ins must agree with, over the range the
// date built-ins break down (1970 to 3000). A date made from whole seconds lies in the middle of its
// second.
TEST_F(DateBuiltins, AgreeWithPythonsDatetime) {
    struct Moment {
        int y, mo, d, h, mi, s;
    };
    const Moment moments[] = {{1970, 1, 2, 0, 0, 0},    {1999, 12, 31, 23, 59, 59}, {2000, 2, 29, 12, 0, 0},
                              {2024, 3, 10, 2, 30, 15}, {2038, 1, 19, 3, 14, 8},   {2100, 2, 28, 6, 0, 0}};
    std::string program = "import datetime\nbase = datetime.datetime(1899, 12, 30)\n";
    char line[256];
    for (const Moment& m : moments) {
        std::snprintf(line, sizeof line,
                      "t = datetime.datetime(%d, %d, %d, %d, %d, %d)\n"
                      "print(repr(((t - base).total_seconds() + 0.5) / 86400), t.isoweekday() %% 7, t.timetuple().tm_yday)\n",
                      m.y, m.mo, m.d, m.h, m.mi, m.s);
        program += line;
    }
    FILE* p = popen(("/usr/bin/python3 -c '" + program + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::array<double, 3>> expected;
    double serial = 0, weekday = 0, yday = 0;
    while (std::fscanf(p, "%lf %lf %lf", &serial, &weekday, &yday) == 3) expected.push_back({serial, weekday, yday});
    pclose(p);
    if (expected.size() != std::size(moments)) GTEST_SKIP() << "python3 is not available";
    for (size_t i = 0; i < std::size(moments); ++i) {
        const Moment& m = moments[i];
        const double date = Real("date_create_datetime", {double(m.y), double(m.mo), double(m.d), double(m.h),
                                                          double(m.mi), double(m.s)});
        EXPECT_NEAR(date, expected[i][0], 1e-9) << m.y << "-" << m.mo << "-" << m.d;
        EXPECT_EQ(Real("date_get_weekday", {date}), expected[i][1]) << m.y;
        EXPECT_EQ(Real("date_get_day_of_year", {date}), expected[i][2]) << m.y;
    }
}

}  // namespace

}  // namespace test_library_date
