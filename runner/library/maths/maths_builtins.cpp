// Script-facing maths and random built-ins over maths.cpp, and the maths group's registration table.
#include "runner/library/maths/maths_builtins.h"

#include <cmath>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/value/value.h"
#include "runner/library/maths/handle_builtins.h"
#include "runner/library/maths/maths.h"
#include "runner/library/maths/method_builtins.h"
#include "runner/library/maths/type_builtins.h"
#include "runner/library/maths/weakref_builtins.h"
#include "runner/library/array/array_builtins.h"
#include "runner/library/string/string_builtins.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/platform/random.h"

namespace {

constexpr double kPi = 3.141592653589793;

// ---- functions of plain numbers, one template per shape ----------------------------------

template <double (*Fn)(double)>
void F_Real1(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Arg_ResultReal(result, Fn(Arg_GetReal(args, 0)));
}

template <double (*Fn)(double, double)>
void F_Real2(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 2)) Arg_ResultReal(result, Fn(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

template <double (*Fn)(double, double, double)>
void F_Real3(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 3))
        Arg_ResultReal(result, Fn(Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2)));
}

template <int32_t N, double (*Fn)(const float*)>
void F_Float(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, N)) return;
    float f[N];
    for (int32_t i = 0; i < N; ++i) f[i] = Arg_GetFloat(args, i);
    Arg_ResultReal(result, Fn(f));
}

template <int32_t N, double (*Fn)(const double*)>
void F_Reals(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, N)) return;
    double d[N];
    for (int32_t i = 0; i < N; ++i) d[i] = Arg_GetReal(args, i);
    Arg_ResultReal(result, Fn(d));
}

double Abs(double x) {
    return std::fabs(x);
}
double Frac(double x) {
    double whole;
    return std::modf(x, &whole);
}
double Sqr(double x) {
    return x * x;
}
double Exp(double x) {
    return std::exp(x);
}
double Ln(double x) {
    return std::log(x);
}
double Log2(double x) {
    return std::log(x) / std::log(2.0);
}
double Log10(double x) {
    return std::log10(x);
}
double Floor(double x) {
    return std::floor(x);
}
double Ceil(double x) {
    return std::ceil(x);
}
double Sin(double x) {
    return std::sin(x);
}
double Cos(double x) {
    return std::cos(x);
}
double Tan(double x) {
    return std::tan(x);
}
double Arctan(double x) {
    return std::atan(x);
}
double DSin(double x) {
    return std::sin(Math_DegToRad(x));
}
double DCos(double x) {
    return std::cos(Math_DegToRad(x));
}
double DTan(double x) {
    return std::tan(Math_DegToRad(x));
}
double DArctan(double x) {
    return Math_RadToDeg(std::atan(x));
}
double Arctan2(double y, double x) {
    return std::atan2(y, x);
}
double DArctan2(double y, double x) {
    return Math_RadToDeg(std::atan2(y, x));
}
double Power(double x, double n) {
    return std::pow(x, n);
}
double Logn(double n, double x) {
    return std::log(x) / std::log(n);
}
double Lerp(double a, double b, double t) {
    return t * (b - a) + a;
}

double PointDistance(const float* f) {
    const float dx = f[2] - f[0], dy = f[3] - f[1];
    return std::sqrt(dy * dy + dx * dx);
}
double PointDistance3D(const float* f) {
    const float dx = f[3] - f[0], dy = f[4] - f[1], dz = f[5] - f[2];
    return std::sqrt((dy * dy + dx * dx) + dz * dz);
}
double PointDirection(const float* f) {
    return Math_PointDirection(f[0], f[1], f[2], f[3]);
}
double LengthDirX(const float* f) {
    return Math_LengthDirX(f[0], f[1]);
}
double LengthDirY(const float* f) {
    return Math_LengthDirY(f[0], f[1]);
}
double AngleDifference(const float* f) {
    return Math_AngleDifference(f[0], f[1]);
}
double DotProduct(const double* d) {
    return d[0] * d[2] + d[1] * d[3];
}
double DotProduct3D(const double* d) {
    return (d[0] * d[3] + d[1] * d[4]) + d[2] * d[5];
}
double DotNormalised(const float* f) {
    const float lengths = std::sqrt(f[2] * f[2] + f[3] * f[3]) * std::sqrt(f[0] * f[0] + f[1] * f[1]);
    return (f[0] * f[2] + f[1] * f[3]) / lengths;
}
double DotNormalised3D(const float* f) {
    const float lengths = std::sqrt(f[3] * f[3] + f[4] * f[4] + f[5] * f[5]) *
                          std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    return (f[0] * f[3] + f[1] * f[4] + f[2] * f[5]) / lengths;
}

// ---- functions with domain tests ----------------------------------------------------------

void F_Sqrt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0.0);
    if (!Arg_HasCount(argc, 1)) return;
    const double x = Arg_GetReal(args, 0);
    if (std::isnan(x)) {
        Error_Raise("Cannot apply sqrt to NaN");
        return;
    }
    if (x < -Math_GetEpsilon()) {
        Error_Raise("Cannot apply sqrt to negative number.");
        return;
    }
    result.real = std::sqrt(x > 0.0 ? x : 0.0);
}

// The inverse sine and cosine accept values just outside [-1, 1] (within the epsilon) as the ends.
template <bool Sine, bool Degrees>
void F_InverseTrig(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0.0);
    if (!Arg_HasCount(argc, 1)) return;
    // Only arcsin reads its argument in single precision.
    const double x = Sine && !Degrees ? static_cast<double>(Arg_GetFloat(args, 0)) : Arg_GetReal(args, 0);
    const double eps = Math_GetEpsilon();
    if (!(x >= -1.0 - eps && x <= 1.0 + eps)) {
        Error_Raise(Sine ? "Error in function arcsin()." : "Error in function arccos().");
        return;
    }
    const double clamped = Math_Clamp(x, -1.0, 1.0);
    const double r = Sine ? std::asin(clamped) : std::acos(clamped);
    result.real = Degrees ? (r * 180.0) / kPi : r;
}

// ---- argument lists -----------------------------------------------------------------------

// The gateway hands a block of values; the compiled entries take pointers.
std::vector<RValue*> Pointers(int32_t argc, RValue* args) {
    std::vector<RValue*> p;
    for (int32_t i = 0; i < argc; ++i) p.push_back(&args[i]);
    return p;
}

void F_Min(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    KKC_Min(&result, argc, Pointers(argc, args).data());
}

void F_Max(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    KKC_Max(&result, argc, Pointers(argc, args).data());
}

void F_Choose(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    KKC_Choose(&result, argc, Pointers(argc, args).data());
}

void F_Mean(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i) sum += Arg_GetReal(args, i);
    Arg_ResultReal(result, argc > 0 ? sum / argc : 0.0);
}

void F_Median(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    std::vector<double> values;
    for (int32_t i = 0; i < argc; ++i) values.push_back(Arg_GetReal(args, i));
    Arg_ResultReal(result, Math_Median(values.data(), argc));
}

void F_Round(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Arg_ResultReal(result, Math_Round(Arg_GetReal(args, 0)));
}

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Math_SetEpsilon(Arg_GetReal(args, 0));
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Math_GetEpsilon());
}

// ---- random -------------------------------------------------------------------------------

void F_Random(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Arg_ResultReal(result, KKC_Random(Arg_GetReal(args, 0)));
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Arg_ResultReal(result, Math_IRandom(Arg_GetInt64(args, 0)));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 2))
        Arg_ResultReal(result, Math_IRandomRange(Arg_GetInt64(args, 0), Arg_GetInt64(args, 1)));
}

// A read-only generator refuses the new seed and keeps the one it has.
bool ApplySeed(uint32_t seed) {
    if (Math_SetSeed(seed)) return true;
    Error_Raise("The random number seed is set to be read-only");
    return false;
}

void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0.0);
    if (Arg_HasCount(argc, 1)) ApplySeed(Arg_GetUInt32(args, 0));
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, static_cast<double>(Random_GetSeed()));
}

void F_Randomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 0.0);
    const uint32_t seed = RunReplay_Seed(Math_ClockSeed());
    if (ApplySeed(seed)) result.real = static_cast<double>(seed);
}

const MathsGroupEntry kGroup[] = {
    {"is_bool", F_IsKindWord<VALUE_BOOL>, 1},
    {"is_real", F_IsKindWord<VALUE_REAL>, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_string", F_IsKindWord<VALUE_STRING>, 1},
    {"is_array", F_IsKindWord<VALUE_ARRAY>, 1},
    {"is_undefined", F_IsKindWord<VALUE_UNDEFINED>, 1},
    {"is_int32", F_IsKindWord<VALUE_INT32>, 1},
    {"is_int64", F_IsKindWord<VALUE_INT64>, 1},
    {"is_ptr", F_IsKindWord<VALUE_PTR>, 1},
    {"is_struct", F_IsStruct, 1},
    {"is_callable", F_IsCallable, 1},
    {"is_handle", F_IsHandle, 1},
    {"method", F_Method, 2},
    {"method_get_index", F_MethodGetIndex, 1},
    {"method_get_self", F_MethodGetSelf, 1},
    {"method_call", F_MethodCall, -1},
    {"is_method", F_IsMethod, 1},
    {"is_nan", F_IsNan, 1},
    {"is_infinity", F_IsInfinity, 1},
    {"typeof", F_TypeofKind, 1},
    {"instanceof", F_Instanceof, 1},
    {"is_instanceof", F_IsInstanceof, 2},
    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2d, 2},
    {"array_height_2d", F_ArrayHeight2d, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 2},
    {"array_set_2D", F_ArraySet2D, 3},
    {"array_set_2D_pre", F_ArraySet2DPre, 3},
    {"array_set_2D_post", F_ArraySet2DPost, 3},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"array_push", F_ArrayPush, -1},
    {"array_pop", F_ArrayPop, 1},
    {"array_shift", F_ArrayShift, 1},
    {"array_insert", F_ArrayInsert, -1},
    {"array_delete", F_ArrayDelete, 3},
    {"array_sort", F_ArraySort, 2},
    {"array_shuffle", F_ArrayShuffle, -1},
    {"array_shuffle_ext", F_ArrayShuffleExt, -1},
    {"array_first", F_ArrayFirst, 1},
    {"array_last", F_ArrayLast, 1},
    {"array_create_ext", F_ArrayCreateExt, 2},
    {"array_find_index", F_ArrayFindIndex, -1},
    {"array_get_index", F_ArrayGetIndex, -1},
    {"array_contains", F_ArrayContains, -1},
    {"array_contains_ext", F_ArrayContainsExt, -1},
    {"array_any", F_ArrayAny, -1},
    {"array_all", F_ArrayAll, -1},
    {"array_foreach", F_ArrayForeach, -1},
    {"array_reduce", F_ArrayReduce, -1},
    {"array_filter", F_ArrayFilter, -1},
    {"array_filter_ext", F_ArrayFilterExt, -1},
    {"array_map", F_ArrayMap, -1},
    {"array_map_ext", F_ArrayMapExt, -1},
    {"array_copy_while", F_ArrayCopyWhile, -1},
    {"array_unique", F_ArrayUnique, -1},
    {"array_unique_ext", F_ArrayUniqueExt, -1},
    {"array_reverse", F_ArrayReverse, -1},
    {"array_reverse_ext", F_ArrayReverseExt, -1},
    {"array_concat", F_ArrayConcat, -1},
    {"array_union", F_ArrayUnion, -1},
    {"array_intersection", F_ArrayIntersection, -1},
    {"@@array_set_owner@@", F_ArraySetOwner, 1},
    {"random", F_Random, 1},
    {"random_range", F_Real2<Math_RandomRange>, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"randomise", F_Randomize, 0},
    {"abs", F_Real1<Abs>, 1},
    {"round", F_Round, 1},
    {"floor", F_Real1<Floor>, 1},
    {"ceil", F_Real1<Ceil>, 1},
    {"sign", F_Real1<Math_Sign>, 1},
    {"frac", F_Real1<Frac>, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Real1<Sqr>, 1},
    {"exp", F_Real1<Exp>, 1},
    {"ln", F_Real1<Ln>, 1},
    {"log2", F_Real1<Log2>, 1},
    {"log10", F_Real1<Log10>, 1},
    {"sin", F_Real1<Sin>, 1},
    {"cos", F_Real1<Cos>, 1},
    {"tan", F_Real1<Tan>, 1},
    {"arcsin", F_InverseTrig<true, false>, 1},
    {"arccos", F_InverseTrig<false, false>, 1},
    {"arctan", F_Real1<Arctan>, 1},
    {"arctan2", F_Real2<Arctan2>, 2},
    {"dsin", F_Real1<DSin>, 1},
    {"dcos", F_Real1<DCos>, 1},
    {"dtan", F_Real1<DTan>, 1},
    {"darcsin", F_InverseTrig<true, true>, 1},
    {"darccos", F_InverseTrig<false, true>, 1},
    {"darctan", F_Real1<DArctan>, 1},
    {"darctan2", F_Real2<DArctan2>, 2},
    {"degtorad", F_Real1<Math_DegToRad>, 1},
    {"radtodeg", F_Real1<Math_RadToDeg>, 1},
    {"power", F_Real2<Power>, 2},
    {"logn", F_Real2<Logn>, 2},
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_Choose, -1},
    {"clamp", F_Real3<Math_Clamp>, 3},
    {"lerp", F_Real3<Lerp>, 3},
    {"real", F_Real, 1},
    {"bool", F_Bool, 1},
    {"string", F_String, -1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    {"handle_parse", F_HandleParse, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_pos_ext", F_StringPosExt, 3},
    {"string_last_pos", F_StringLastPos, 2},
    {"string_last_pos_ext", F_StringLastPosExt, 3},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    {"string_ext", F_StringExt, 2},
    {"string_trim_start", F_StringTrimStart, 1},
    {"string_trim_end", F_StringTrimEnd, 1},
    {"string_trim", F_StringTrim, 1},
    {"string_starts_with", F_StringStartsWith, 2},
    {"string_ends_with", F_StringEndsWith, 2},
    {"string_split", F_StringSplit, -1},
    {"string_split_ext", F_StringSplitExt, -1},
    {"string_join", F_StringJoin, -1},
    {"string_join_ext", F_StringJoinExt, -1},
    {"string_concat", F_StringConcat, -1},
    {"string_concat_ext", F_StringConcatExt, -1},
    {"string_foreach", F_StringForeach, -1},
    {"point_distance", F_Float<4, PointDistance>, 4},
    {"point_direction", F_Float<4, PointDirection>, 4},
    {"lengthdir_x", F_Float<2, LengthDirX>, 2},
    {"lengthdir_y", F_Float<2, LengthDirY>, 2},
    {"point_distance_3d", F_Float<6, PointDistance3D>, 6},
    {"dot_product", F_Reals<4, DotProduct>, 4},
    {"dot_product_normalised", F_Float<4, DotNormalised>, 4},
    {"dot_product_normalized", F_Float<4, DotNormalised>, 4},
    {"dot_product_3d", F_Reals<6, DotProduct3D>, 6},
    {"dot_product_3d_normalised", F_Float<6, DotNormalised3D>, 6},
    {"dot_product_3d_normalized", F_Float<6, DotNormalised3D>, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    // Registered with 1 although it reads two: the count only becomes a method value's "length".
    {"angle_difference", F_Float<2, AngleDifference>, 1},
    {"weak_ref_create", F_WeakRefCreate, 1},
    {"weak_ref_alive", F_WeakRefAlive, 1},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
};

}  // namespace

const MathsGroupEntry* Maths_GroupTable(int32_t* count) {
    *count = static_cast<int32_t>(sizeof(kGroup) / sizeof(kGroup[0]));
    return kGroup;
}

void Maths_RegisterGroup() {
    Math_CaptureStartCounter();
    for (const MathsGroupEntry& e : kGroup)
        if (e.implementation) Function_Register(e.name, e.implementation, e.argumentCount);
}
