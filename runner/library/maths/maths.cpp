#include "runner/library/maths/maths.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "runner/core/compiled/compiled.h"
#include "runner/core/function/args.h"
#include "runner/core/value/value.h"
#include "runner/shell/platform/random.h"
#include "runner/shell/support/timing.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.1415927f;
int64_t g_startCounter = 0;
uint32_t (*g_clockSeedSource)() = nullptr;

}  // namespace

double Math_GetEpsilon() {
    return ScriptEpsilon;
}

void Math_SetEpsilon(double x) {
    if (x >= 0.0 && x < 1.0) ScriptEpsilon = x == 0.0 ? 0.00000000001 : x;
}

double Math_Round(double x) {
    // Beyond the 64-bit range (and for NaN) the conversion below has no answer; keep the value.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return x;
    return static_cast<double>(std::llrint(x));
}

double Math_Sign(double x) {
    if (x > 0.0) return 1.0;
    if (x == 0.0) return 0.0;
    return -1.0;
}

double Math_DegToRad(double x) {
    return (x * kPi) / 180.0;
}

double Math_RadToDeg(double x) {
    return (x * 180.0) / kPi;
}

double Math_Clamp(double v, double lo, double hi) {
    const double m = lo > v ? lo : v;
    return hi < m ? hi : m;
}

float Math_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    const float a = (std::atan2(dy, dx) * 180.0f) / kPiF;
    return a <= 0.0f ? -a : 360.0f - a;
}

namespace {

// Snaps the single-precision residue of a cosine or sine near a whole number onto it.
double SnapToWhole(float v) {
    float whole;
    const float fraction = std::modf(v, &whole);
    return std::fabs(fraction) < 9.999999747378752e-05f ? whole : v;
}

}  // namespace

double Math_LengthDirX(float length, float direction) {
    return SnapToWhole(length * std::cos((direction * kPiF) / 180.0f));
}

double Math_LengthDirY(float length, float direction) {
    return SnapToWhole(-(length * std::sin((direction * kPiF) / 180.0f)));
}

float Math_AngleDifference(float a, float b) {
    return std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f;
}

double Math_Median(double* values, int32_t count) {
    if (count <= 0) return 0.0;
    // NaN sorts above every number, so the order stays a strict one and the sort stays in bounds.
    std::stable_sort(values, values + count, [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
    return values[count / 2];
}

int64_t Random_Int64Below(uint64_t magnitude, bool negative) {
    const uint64_t lo = Random_Next();
    const uint64_t hi = Random_Next();
    const uint64_t v = ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
    if (magnitude == 0) return 0;
    const int64_t r = static_cast<int64_t>(v % magnitude);  // below 2^63, so the negation is safe
    return negative ? -r : r;
}

double Math_IRandom(int64_t n) {
    // n + 1 (or n - 1) in unsigned arithmetic: the extremes of the 64-bit range do not overflow.
    if (n >= 0) return static_cast<double>(Random_Int64Below(static_cast<uint64_t>(n) + 1, false));
    return static_cast<double>(Random_Int64Below(static_cast<uint64_t>(-(n + 1)) + 2, true));
}

double Math_IRandomRange(int64_t a, int64_t b) {
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    uint64_t magnitude = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    if (magnitude == 0) magnitude = UINT64_MAX;  // the whole 64-bit range: every 63-bit draw fits
    const uint64_t r = static_cast<uint64_t>(Random_Int64Below(magnitude, false));
    return static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(lo) + r));
}

double Math_RandomRange(double a, double b) {
    return Random_RealBelow(1.0) * std::fabs(b - a) + std::min(a, b);
}

bool Math_SetSeed(uint32_t seed) {
    if (Random_SeedReadOnly) return false;
    Random_SetSeed(seed);
    return true;
}

void Math_CaptureStartCounter() {
    g_startCounter = std::chrono::steady_clock::now().time_since_epoch().count();
}

void Math_SetClockSeedSource(uint32_t (*source)()) {
    g_clockSeedSource = source;
}

uint32_t Math_ClockSeed() {
    if (g_clockSeedSource) return g_clockSeedSource();
    const uint64_t t =
        static_cast<uint64_t>(Timing_GetMicroseconds()) + static_cast<uint64_t>(g_startCounter);
    const uint32_t high = static_cast<uint32_t>(t >> 32);
    const uint32_t low = static_cast<uint32_t>(t);
    const uint32_t middle =
        static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t) >> 16) & 0xFFFFu);
    return (high + low) ^ middle ^ static_cast<uint32_t>(t << 16);
}

// ---- compiled-code entries ----------------------------------------------------------------

double KKC_Clamp(double v, double lo, double hi) {
    return Math_Clamp(v, lo, hi);
}

double KKC_Random(double x) {
    return Random_RealBelow(1.0) * x;
}

double KKC_RandomRange(double a, double b) {
    return Math_RandomRange(a, b);
}

double KKC_IRandom(int64_t n) {
    return Math_IRandom(n);
}

double KKC_IRandomRange(int64_t a, int64_t b) {
    return Math_IRandomRange(a, b);
}

namespace {

// The earliest argument whose number is strictly beyond the running best; NaN never wins.
RValue* PickExtreme(RValue* result, int32_t count, RValue** values, bool largest) {
    FreeValueIfCounted(result);
    if (count <= 0) {
        ConstructValueReal(result, 0.0);
        return result;
    }
    int32_t best = 0;
    double bestValue = Arg_GetReal(values[0], 0);
    for (int32_t i = 1; i < count; ++i) {
        const double d = Arg_GetReal(values[i], 0);
        if (largest ? d > bestValue : d < bestValue) {
            best = i;
            bestValue = d;
        }
    }
    ConstructValueCopy(result, values[best]);
    return result;
}

}  // namespace

RValue* KKC_Choose(RValue* result, int32_t count, RValue** values) {
    FreeValueIfCounted(result);
    if (count <= 0) {
        ConstructValueReal(result, 0.0);
        return result;
    }
    ConstructValueCopy(result, values[Random_IntBelow(count)]);
    return result;
}

RValue* KKC_Max(RValue* result, int32_t count, RValue** values) {
    return PickExtreme(result, count, values, true);
}

RValue* KKC_Min(RValue* result, int32_t count, RValue** values) {
    return PickExtreme(result, count, values, false);
}

float KKC_PointDirection(float x1, float y1, float x2, float y2) {
    return Math_PointDirection(x1, y1, x2, y2);
}

double KKC_Abs(double x) {
    return std::fabs(x);
}

double KKC_Cos(double x) {
    return std::cos(x);
}
