// The maths group: its ordered table, the numeric built-ins' edge cases (NaN, infinities, values
// beyond the integer ranges), the domain errors, the epsilon, and the random built-ins' draws.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/library/maths/maths.h"
#include "runner/library/maths/maths_builtins.h"
#include "runner/shell/platform/random.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/maths_call.h"

namespace test_library_maths {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An argument: a number or a text.
struct Arg {
    Arg(double d) : real(d) {}
    Arg(const char* t) : text(t) {}
    double real = 0;
    const char* text = nullptr;
};

// A built-in of the group run with these arguments; the result is owned here.
struct Result {
    Result() {
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        v.bits = 0;
    }
    ~Result() { FreeValueIfCounted(&v); }
    RValue v;
};

void Invoke(Result& r, const char* name, std::vector<Arg> args) {
    std::vector<Result> values(args.size());  // released also when the built-in raises
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].text)
            RValue_InitString(&values[i].v, args[i].text);
        else
            ConstructValueReal(&values[i].v, args[i].real);
    }
    std::vector<RValue> block;
    for (const Result& v : values) block.push_back(v.v);
    EXPECT_TRUE(MathsCall(r.v, name, static_cast<int32_t>(block.size()), block.data())) << name;
}

double Real(const char* name, std::vector<Arg> args) {
    Result r;
    Invoke(r, name, std::move(args));
    EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL) << name;
    return r.v.real;
}

// Runs a built-in whose result is not a number.
void Set(const char* name, std::vector<Arg> args) {
    Result r;
    Invoke(r, name, std::move(args));
}

// NaN equals NaN here; with zeroSign the sign of a zero counts too.
void ExpectSame(double got, double want, const std::string& what, bool zeroSign = false) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what << " gave " << got;
    } else {
        EXPECT_EQ(got, want) << what;
        if (zeroSign) {
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << what << " sign";
        }
    }
}

// The documented registration order with its argument counts.
const char* const kDocumentedOrder =
    "is_bool 1, is_real 1, is_numeric 1, is_string 1, is_array 1, is_undefined 1, is_int32 1, is_int64 1, "
    "is_ptr 1, is_struct 1, is_callable 1, is_handle 1, method 2, method_get_index 1, method_get_self 1, "
    "method_call -1, is_method 1, is_nan 1, is_infinity 1, typeof 1, instanceof 1, is_instanceof 2, "
    "array_length 1, array_length_1d 1, array_length_2d 2, array_height_2d 1, array_get 2, array_set 3, "
    "array_set_pre 3, array_set_post 3, array_get_2D 2, array_set_2D 3, array_set_2D_pre 3, "
    "array_set_2D_post 3, array_equals 2, array_create -1, array_copy 5, array_resize 2, array_push -1, "
    "array_pop 1, array_shift 1, array_insert -1, array_delete 3, array_sort 2, array_shuffle -1, "
    "array_shuffle_ext -1, array_first 1, array_last 1, array_create_ext 2, array_find_index -1, "
    "array_get_index -1, array_contains -1, array_contains_ext -1, array_any -1, array_all -1, "
    "array_foreach -1, array_reduce -1, array_filter -1, array_filter_ext -1, array_map -1, "
    "array_map_ext -1, array_copy_while -1, array_unique -1, array_unique_ext -1, array_reverse -1, "
    "array_reverse_ext -1, array_concat -1, array_union -1, array_intersection -1, @@array_set_owner@@ 1, "
    "random 1, random_range 2, irandom 1, irandom_range 2, random_set_seed 1, random_get_seed 0, "
    "randomize 0, randomise 0, abs 1, round 1, floor 1, ceil 1, sign 1, frac 1, sqrt 1, sqr 1, exp 1, "
    "ln 1, log2 1, log10 1, sin 1, cos 1, tan 1, arcsin 1, arccos 1, arctan 1, arctan2 2, dsin 1, dcos 1, "
    "dtan 1, darcsin 1, darccos 1, darctan 1, darctan2 2, degtorad 1, radtodeg 1, power 2, logn 2, "
    "min -1, max -1, mean -1, median -1, choose -1, clamp 3, lerp 3, real 1, bool 1, string -1, int64 1, "
    "ptr 1, handle_parse 1, string_format 3, chr 1, ansi_char 1, ord 1, string_length 1, string_pos 2, "
    "string_pos_ext 3, string_last_pos 2, string_last_pos_ext 3, string_copy 3, string_char_at 2, "
    "string_ord_at 2, string_byte_length 1, string_byte_at 2, string_set_byte_at 3, string_delete 3, "
    "string_insert 3, string_lower 1, string_upper 1, string_repeat 2, string_letters 1, string_digits 1, "
    "string_lettersdigits 1, string_replace 3, string_replace_all 3, string_count 2, "
    "string_hash_to_newline 1, string_ext 2, string_trim_start 1, string_trim_end 1, string_trim 1, "
    "string_starts_with 2, string_ends_with 2, string_split -1, string_split_ext -1, string_join -1, "
    "string_join_ext -1, string_concat -1, string_concat_ext -1, string_foreach -1, point_distance 4, "
    "point_direction 4, lengthdir_x 2, lengthdir_y 2, point_distance_3d 6, dot_product 4, "
    "dot_product_normalised 4, dot_product_normalized 4, dot_product_3d 6, dot_product_3d_normalised 6, "
    "dot_product_3d_normalized 6, math_set_epsilon 1, math_get_epsilon 0, angle_difference 1, "
    "weak_ref_create 1, weak_ref_alive 1, weak_ref_any_alive -1";

TEST(MathsGroup, TableAndRegistrationFollowTheDocumentedOrder) {
    std::vector<std::pair<std::string, int32_t>> documented;
    std::stringstream in(kDocumentedOrder);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::stringstream words(item);
        std::string name;
        int32_t count;
        words >> name >> count;
        documented.emplace_back(name, count);
    }
    int32_t count;
    const MathsGroupEntry* table = Maths_GroupTable(&count);
    ASSERT_EQ(count, 178);
    ASSERT_EQ(documented.size(), 178u);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(table[i].name, documented[i].first) << i;
        EXPECT_EQ(table[i].argumentCount, documented[i].second) << table[i].name;
    }
    // The registrar appends only the entries with an implementation, in table order, each once.
    const int32_t before = Function_Count();
    Maths_RegisterGroup();
    int32_t next = 0;
    for (int32_t i = before; i < Function_Count(); ++i) {
        const FunctionEntry* e = Function_EntryAt(i);
        while (next < count && std::strcmp(table[next].name, e->name) != 0) ++next;
        ASSERT_LT(next, count) << e->name << " registered out of order";
        EXPECT_EQ(e->implementation, table[next].implementation) << e->name;
        EXPECT_NE(e->implementation, nullptr) << e->name;
        ++next;
    }
    int32_t implemented = 0;
    for (int32_t i = 0; i < count; ++i) implemented += table[i].implementation != nullptr;
    EXPECT_EQ(Function_Count() - before, implemented);
    // Pairs that share one implementation.
    EXPECT_EQ(MathsBuiltin("randomize"), MathsBuiltin("randomise"));
    EXPECT_EQ(MathsBuiltin("dot_product_normalised"), MathsBuiltin("dot_product_normalized"));
    EXPECT_EQ(MathsBuiltin("dot_product_3d_normalised"), MathsBuiltin("dot_product_3d_normalized"));
}

TEST(MathsBuiltins, NumbersAtTheEdges) {
    const double pi = 3.141592653589793;
    struct Case {
        const char* name;
        std::vector<Arg> args;
        double want;
        bool zeroSign = false;
    };
    const Case cases[] = {
        {"round", {0.5}, 0.0},
        {"round", {1.5}, 2.0},
        {"round", {2.5}, 2.0},
        {"round", {-0.5}, 0.0, true},  // through an integer: a positive zero
        {"round", {-2.5}, -2.0},
        {"round", {1e300}, 1e300},  // beyond the 64-bit range: unchanged, no undefined conversion
        {"round", {-1e19}, -1e19},
        {"round", {kInf}, kInf},
        {"round", {kNaN}, kNaN},
        {"abs", {-0.0}, 0.0, true},
        {"abs", {-kInf}, kInf},
        {"sign", {kNaN}, -1.0},
        {"sign", {-0.0}, 0.0},
        {"sign", {-kInf}, -1.0},
        {"sign", {3.0}, 1.0},
        {"frac", {-2.25}, -0.25},
        {"frac", {kInf}, 0.0},
        {"floor", {-1.5}, -2.0},
        {"ceil", {-1.5}, -1.0},
        {"sqr", {-3.0}, 9.0},
        {"sqrt", {-0.000001}, 0.0},  // within the epsilon
        {"sqrt", {16.0}, 4.0},
        {"sqrt", {kInf}, kInf},
        {"ln", {0.0}, -kInf},
        {"log10", {-1.0}, kNaN},
        {"log2", {8.0}, 3.0},
        {"logn", {2.0, 1024.0}, 10.0},
        {"power", {-8.0, 1.0 / 3.0}, kNaN},
        {"exp", {0.0}, 1.0},
        {"arcsin", {1.000005}, std::asin(1.0)},
        {"arccos", {-1.000005}, std::acos(-1.0)},
        {"darcsin", {1.0}, 90.0},
        {"darccos", {-1.0}, 180.0},
        {"darctan", {1.0}, 45.0},
        {"darctan2", {1.0, 0.0}, 90.0},
        {"arctan2", {0.0, -1.0}, pi},
        {"dsin", {90.0}, 1.0},
        {"degtorad", {180.0}, pi},
        {"radtodeg", {pi}, 180.0},
        {"clamp", {5.0, 10.0, 0.0}, 0.0},  // lo above hi gives hi
        {"clamp", {-5.0, 0.0, 10.0}, 0.0},
        {"clamp", {kNaN, 0.0, 10.0}, kNaN},
        {"lerp", {10.0, 20.0, 0.25}, 12.5},
        {"point_direction", {0.0, 0.0, 0.0, 10.0}, 270.0},
        {"point_direction", {0.0, 0.0, 0.0, -10.0}, 90.0},
        {"point_direction", {0.0, 0.0, 1.0, 0.0}, 0.0},
        {"point_direction", {0.0, 0.0, -1.0, 0.0}, 180.0},
        {"point_direction", {0.0, 0.0, 0.0, 0.0}, 0.0},
        {"point_direction", {0.0, 0.0, 1.0, -1.0}, 45.0},
        {"lengthdir_x", {10.0, 90.0}, 0.0},  // the float cosine residue snaps to the whole part
        {"lengthdir_y", {1.0, 90.0}, -1.0},
        {"lengthdir_x", {10.0, 180.0}, -10.0},
        {"angle_difference", {10.0, 350.0}, 20.0},
        {"angle_difference", {350.0, 10.0}, -20.0},
        {"angle_difference", {0.0, 180.0}, -180.0},
        {"angle_difference", {180.0, 0.0}, -180.0},
        {"point_distance", {0.0, 0.0, 3.0, 4.0}, 5.0},
        {"point_distance_3d", {1.0, 1.0, 1.0, 3.0, 3.0, 2.0}, 3.0},
        {"dot_product", {1.0, 2.0, 3.0, 4.0}, 11.0},
        {"dot_product_3d", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, 32.0},
        {"dot_product_normalised", {2.0, 0.0, 0.0, 5.0}, 0.0},
        {"dot_product_normalized", {0.0, 0.0, 1.0, 1.0}, kNaN},  // a zero vector
        {"dot_product_3d_normalised", {0.0, 0.0, 3.0, 0.0, 0.0, -2.0}, -1.0},
        {"mean", {}, 0.0},
        {"mean", {1.0, 2.0, 6.0}, 3.0},
        {"median", {}, 0.0},
        {"median", {5.0}, 5.0},
        {"median", {4.0, 1.0, 3.0, 2.0}, 3.0},         // even count: the upper middle
        {"median", {kNaN, 2.0, kNaN, 1.0, 3.0}, 3.0},  // NaN sorts last, the sort stays in bounds
        {"min", {}, 0.0},
        {"min", {3.0, -1.0, kNaN, -1.0}, -1.0},
        {"max", {kNaN, 5.0}, kNaN},  // a NaN first argument is never replaced
        {"max", {1.0, kInf, 2.0}, kInf},
    };
    for (const Case& c : cases) {
        std::string what = c.name;
        for (const Arg& a : c.args) what += " " + std::to_string(a.real);
        ExpectSame(Real(c.name, c.args), c.want, what, c.zeroSign);
    }
}

TEST(MathsBuiltins, MinAndMaxCopyTheWinningArgumentItself) {
    Result r;
    Invoke(r, "max", {"3", 2.0});
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_STRING);
    EXPECT_STREQ(RValue_StringText(&r.v), "3");
    Result tie;
    Invoke(tie, "max", {2.0, 2.0, "2"});  // ties keep the earliest
    EXPECT_EQ(RValue_Kind(&tie.v), VALUE_REAL);
    Result low;
    Invoke(low, "min", {"9", "4", 5.0});
    ASSERT_EQ(RValue_Kind(&low.v), VALUE_STRING);
    EXPECT_STREQ(RValue_StringText(&low.v), "4");
}

TEST(MathsBuiltins, ErrorsOfDomainsTypesAndMissingArguments) {
    RaiseCapture errors;
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* message;
    };
    const Case cases[] = {
        {"sqrt", {-0.001}, "Cannot apply sqrt to negative number."},
        {"sqrt", {kNaN}, "Cannot apply sqrt to NaN"},
        {"sqrt", {-kInf}, "Cannot apply sqrt to negative number."},
        {"arcsin", {kNaN}, "Error in function arcsin()."},
        {"darcsin", {-1.1}, "Error in function arcsin()."},
        {"arccos", {1.1}, "Error in function arccos()."},
        {"darccos", {kInf}, "Error in function arccos()."},
        {"sin", {"abc"}, "sin argument 1 incorrect type (string) expecting a Number (KKGR)"},
        {"point_direction", {0.0, 0.0, 0.0}, "point_direction expects 4 arguments, got 3"},
        {"clamp", {}, "clamp expects 3 arguments, got 0"},
    };
    for (const Case& c : cases) {
        Result r;
        const std::string message = errors.MessageOf([&] { Invoke(r, c.name, c.args); });
        EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message) << c.name;
    }
}

TEST(MathsBuiltins, EpsilonAcceptsOnlyValuesBelowOneAndWidensTheDomains) {
    const double saved = Math_GetEpsilon();
    EXPECT_EQ(saved, 0.00001);
    Set("math_set_epsilon", {0.0});
    EXPECT_EQ(Real("math_get_epsilon", {}), 0.00000000001);
    Set("math_set_epsilon", {1.0});
    Set("math_set_epsilon", {-0.1});
    Set("math_set_epsilon", {kNaN});
    EXPECT_EQ(Math_GetEpsilon(), 0.00000000001);
    {
        RaiseCapture errors;
        Result r;
        EXPECT_EQ(errors.MessageOf([&] { Invoke(r, "sqrt", {-0.000001}); }),
                  "Cannot apply sqrt to negative number.");
    }
    Set("math_set_epsilon", {0.5});
    ExpectSame(Real("arccos", {1.4}), 0.0, "arccos within a wide epsilon");
    Math_SetEpsilon(saved);
}

// Runs f and answers how many 32-bit draws it took from the generator.
template <typename F>
int Draws(F&& f) {
    Random_SetSeed(77);
    f();
    const RandomState after = g_RandomState;
    Random_SetSeed(77);
    for (int n = 0; n < 8; ++n) {
        if (std::memcmp(&g_RandomState, &after, sizeof after) == 0) return n;
        Random_Next();
    }
    return -1;
}

TEST(MathsBuiltins, RandomDrawsStayInRangeAndConsumeTheirDraws) {
    struct Case {
        const char* name;
        std::vector<Arg> args;
        double lo, hi;  // inclusive bounds of every result
        int draws;
    };
    const Case cases[] = {
        {"irandom", {0.0}, 0, 0, 2},
        {"irandom", {-3.0}, -3, 0, 2},
        {"irandom", {4.0}, 0, 4, 2},
        {"irandom_range", {5.0, 2.0}, 2, 5, 2},
        {"irandom_range", {-2.0, -2.0}, -2, -2, 2},
        {"random", {10.0}, 0, 10, 1},
        {"random_range", {3.0, 1.0}, 1, 3, 1},
        {"choose", {7.0, 8.0, 9.0}, 7, 9, 1},
        {"choose", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const bool integral = std::strcmp(c.name, "random") != 0 && std::strcmp(c.name, "random_range") != 0;
        std::vector<bool> seen(static_cast<size_t>(c.hi - c.lo) + 1);
        for (int i = 0; i < 300; ++i) {
            const double v = Real(c.name, c.args);
            ASSERT_GE(v, c.lo) << c.name;
            ASSERT_LE(v, c.hi) << c.name;
            if (integral) seen[static_cast<size_t>(v - c.lo)] = true;
        }
        if (integral) {
            for (size_t k = 0; k < seen.size(); ++k) EXPECT_TRUE(seen[k]) << c.name << " never gave " << k;
        }
        EXPECT_EQ(Draws([&] { Real(c.name, c.args); }), c.draws) << c.name;
    }
    // random_range never reaches its upper end.
    for (int i = 0; i < 300; ++i) EXPECT_LT(Real("random_range", {3.0, 1.0}), 3.0);
}

TEST(MathsBuiltins, IntegerRandomsAtTheEndsOfTheSixtyFourBitRangeStayDefined) {
    // Limits and huge reals (converted with a range check) must not overflow the range arithmetic.
    for (int i = 0; i < 50; ++i) {
        EXPECT_GE(Math_IRandom(INT64_MAX), 0.0);
        EXPECT_LE(Math_IRandom(INT64_MIN), 0.0);
        const double whole = Math_IRandomRange(INT64_MIN, INT64_MAX);
        EXPECT_GE(whole, -9223372036854775808.0);
        EXPECT_LE(whole, 9223372036854775808.0);
        EXPECT_LE(Real("irandom", {1e300}), 0.0);
        EXPECT_GE(Real("irandom_range", {-kInf, 0.0}), -9223372036854775808.0);
        EXPECT_LE(Real("irandom", {kNaN}), 0.0);
    }
    EXPECT_EQ(KKC_IRandom(0), 0.0);
}

TEST(MathsBuiltins, SeedsRepeatSequencesAndAReadOnlySeedRefusesChange) {
    EXPECT_EQ(Real("random_set_seed", {1.0}), 0.0);
    EXPECT_EQ(g_RandomState.words[0], 41u);
    EXPECT_EQ(g_RandomState.words[1], (41u * 214013u + 2531011u) >> 16);
    EXPECT_EQ(Real("random_get_seed", {}), 1.0);
    Real("random_set_seed", {4294967295.0});
    EXPECT_EQ(Real("random_get_seed", {}), 4294967295.0);
    const double first = Real("irandom", {1000000.0});
    Real("random_set_seed", {4294967295.0});
    EXPECT_EQ(Real("irandom", {1000000.0}), first);
    const double chosen = Real("randomise", {});
    EXPECT_EQ(Real("random_get_seed", {}), chosen);

    RaiseCapture errors;
    Random_SeedReadOnly = true;
    const RandomState before = g_RandomState;
    for (const char* name : {"random_set_seed", "randomize", "randomise"}) {
        Result r;
        std::vector<Arg> args;
        if (std::strcmp(name, "random_set_seed") == 0) args.push_back(5.0);
        EXPECT_EQ(errors.MessageOf([&] { Invoke(r, name, args); }),
                  "The random number seed is set to be read-only");
        EXPECT_EQ(std::memcmp(&g_RandomState, &before, sizeof before), 0) << name << " changed the generator";
    }
    Random_SeedReadOnly = false;
}

}  // namespace

}  // namespace test_library_maths
