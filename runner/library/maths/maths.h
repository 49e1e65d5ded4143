// The numeric core of the maths built-ins, and the plain entries compiled scripts call without the
// built-in table. Main thread only.
#pragma once

#include <cstdint>

struct RValue;

// Tolerance of the domain tests of sqrt and the inverse sines and cosines; also the comparison
// tolerance of the array family. Starts at 1e-05.
double Math_GetEpsilon();
// Accepts 0 <= x < 1 (0 stands for 1e-11); any other value leaves the epsilon as it is.
void Math_SetEpsilon(double x);

double Math_Round(double x);  // ties to even; values beyond the 64-bit range come back unchanged
double Math_Sign(double x);   // NaN counts as negative
double Math_DegToRad(double x);
double Math_RadToDeg(double x);
double Math_Clamp(double v, double lo, double hi);
float Math_PointDirection(float x1, float y1, float x2, float y2);
double Math_LengthDirX(float length, float direction);
double Math_LengthDirY(float length, float direction);
float Math_AngleDifference(float a, float b);
// Index of the median after sorting in place: the upper middle for an even count.
double Math_Median(double* values, int32_t count);

// Integer in [0, magnitude) drawn from two 32-bit values (low word first), negated when negative;
// an empty range (magnitude 0) answers 0 after the same two draws.
int64_t Random_Int64Below(uint64_t magnitude, bool negative);
double Math_IRandom(int64_t n);                  // [0, n] or [n, 0]
double Math_IRandomRange(int64_t a, int64_t b);  // [min, max]
double Math_RandomRange(double a, double b);

// Seeds the generator; false (and the seed untouched) while the seed is read-only.
bool Math_SetSeed(uint32_t seed);
// The seed randomize applies, made from the microsecond clock and the start-up counter.
uint32_t Math_ClockSeed();
// Where randomize's seed comes from: null for the clock (a test fixes the seed).
void Math_SetClockSeedSource(uint32_t (*source)());
void Math_CaptureStartCounter();

double KKC_Clamp(double v, double lo, double hi);
double KKC_Random(double x);
double KKC_RandomRange(double a, double b);
double KKC_IRandom(int64_t n);
double KKC_IRandomRange(int64_t a, int64_t b);
RValue* KKC_Choose(RValue* result, int32_t count, RValue** values);
RValue* KKC_Max(RValue* result, int32_t count, RValue** values);
RValue* KKC_Min(RValue* result, int32_t count, RValue** values);
float KKC_PointDirection(float x1, float y1, float x2, float y2);
double KKC_Abs(double x);
double KKC_Cos(double x);
