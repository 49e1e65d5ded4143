// The calendar behind the date built-ins: a date is a real number of days since 30 December 1899
// 00:00, its fraction the time of day, broken down in local time or in UTC by one process-wide setting.
#pragma once

#include <cstdint>
#include <ctime>

// 1 January 1970 00:00 UTC as a date value.
constexpr double kDateUnixEpoch = 25569.0;

void Date_SetUtc(bool utc);
bool Date_IsUtc();

bool Date_IsLeapYear(int32_t year);
// Days of month 1 to 12 of the year; 0 for another month.
int32_t Date_DaysInMonth(int32_t year, int32_t month);

// Seconds since 1970 of a date value; false for a value outside what the calendar breaks down
// (12 hours before 1970 to the end of the year 3000) or not a number.
bool Date_ToSeconds(double value, int64_t* seconds);
// The date value of whole seconds since 1970, in the middle of that second.
double Date_FromSeconds(int64_t seconds);
// The broken-down fields of a date value under the current setting; false when it cannot be.
bool Date_ToFields(double value, std::tm* out);
// Seconds since 1970 of broken-down fields under the current setting (the library normalises them,
// deciding daylight saving itself); -1 when they cannot be converted.
int64_t Date_FieldsToSeconds(std::tm fields);

// Seconds from the start of the year to the given moment (month 1 to 12); 0 for a negative year.
int32_t Date_SecondsSinceYearStart(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                   int32_t second);

// Seconds since 1970 now (the source's, or the recorded run's).
std::time_t Date_Now();
// The current time broken down under the current setting.
void Date_GetCurrentTm(std::tm* out);
// Where the current time comes from: null for the system clock (a test fixes the date).
void Date_SetNowSource(std::time_t (*source)());

void Date_RegisterBuiltins();
