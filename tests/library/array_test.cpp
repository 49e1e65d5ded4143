// Array built-ins that edit, create and read arrays: tables of calls with the array before and
// after, the results, and the errors that bad arguments raise.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/value/value.h"
#include "runner/library/array/array_builtins.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/maths_call.h"

namespace test_library_array {

namespace {

RValue MakeArray(const std::vector<double>& items) {
    RValue a = MakeUndefined();
    a.kind = VALUE_ARRAY;
    a.arr = Array_Create();
    for (size_t i = 0; i < items.size(); ++i) {
        RValue item = MakeUndefined();
        ConstructValueReal(&item, items[i]);
        Array_SetElement(&a, &item, nullptr, static_cast<int32_t>(i));
    }
    return a;
}

// A value as text: reals as numbers, arrays in brackets, "u" for undefined.
std::string Show(const RValue& v) {
    switch (RValue_Kind(&v)) {
        case VALUE_REAL: {
            char text[32];
            std::snprintf(text, sizeof text, "%g", v.real);
            return text;
        }
        case VALUE_STRING:
            return std::string("\"") + RValue_StringText(&v) + "\"";
        case VALUE_UNDEFINED:
            return "u";
        case VALUE_BOOL:
            return v.real != 0 ? "t" : "f";
        case VALUE_INT64:
            return std::to_string(v.i64) + "L";
        case VALUE_ARRAY: {
            std::string s = "[";
            for (int32_t i = 0; v.arr && i < v.arr->length; ++i) s += (i ? "," : "") + Show(v.arr->items[i]);
            return s + "]";
        }
        default:
            return "kind" + std::to_string(RValue_Kind(&v));
    }
}

// An argument: a number, a text, a new array, or the array under test itself.
struct Self {};
using Arg = std::variant<double, const char*, std::vector<double>, Self, CompiledFunction>;

struct Call {
    const char* name;
    std::vector<double> array;  // argument 0
    std::vector<Arg> more;
    bool arrayFirst = true;  // false: the call has no array argument 0
};

// Runs the call; answers the result and argument 0 afterwards, as text.
std::pair<std::string, std::string> RunCall(const Call& c) {
    RValue array = MakeArray(c.array);
    std::vector<RValue> args;
    // Texts are released also when the call raises; arrays and methods are left to the collector.
    struct TextRelease {
        std::vector<RValue>& args;
        ~TextRelease() {
            for (RValue& v : args)
                if (RValue_Kind(&v) == VALUE_STRING) FreeValueIfCounted(&v);
        }
    } release{args};
    if (c.arrayFirst) args.push_back(array);
    for (const Arg& a : c.more) {
        RValue v = MakeUndefined();
        if (auto* d = std::get_if<double>(&a)) ConstructValueReal(&v, *d);
        if (auto* t = std::get_if<const char*>(&a)) RValue_InitString(&v, *t);
        if (auto* items = std::get_if<std::vector<double>>(&a)) v = MakeArray(*items);
        if (std::holds_alternative<Self>(a)) v = array;
        if (auto* f = std::get_if<CompiledFunction>(&a)) Method_Create(&v, *f, nullptr);
        args.push_back(v);
    }
    RValue result = MakeUndefined();
    ValueReleaseGuard releaseResult{&result};
    EXPECT_TRUE(MathsCall(result, c.name, static_cast<int32_t>(args.size()), args.data())) << c.name;
    return std::make_pair(Show(result), Show(array));
}

TEST(ArrayBuiltins, EditsInPlace) {
    struct Case {
        Call call;
        const char* result;
        const char* after;
    } cases[] = {
        {{"array_delete", {1, 2, 3, 4}, {-1.0, 2.0}}, "u", "[1,2,3]"},
        {{"array_delete", {1, 2, 3, 4}, {1.0, -2.0}}, "u", "[3,4]"},
        {{"array_delete", {1, 2, 3, 4}, {4.0, -2.0}}, "u", "[1,2,3]"},
        {{"array_delete", {1, 2, 3, 4}, {1.0, 2.0}}, "u", "[1,4]"},
        {{"array_delete", {1, 2}, {0.0, 99.0}}, "u", "[]"},
        {{"array_insert", {1, 2}, {5.0, 9.0}}, "u", "[1,2,0,0,0,9]"},
        {{"array_insert", {1, 2}, {-1.0, 9.0}}, "u", "[1,9,2]"},
        {{"array_insert", {1, 2}, {-9.0, 7.0, 8.0}}, "u", "[7,8,1,2]"},
        {{"array_copy", {1, 2, 3}, {-1.0, std::vector<double>{7, 8, 9}, 0.0, 2.0}}, "u", "[1,2,7,8]"},
        {{"array_copy", {1, 2, 3}, {0.0, std::vector<double>{7, 8, 9}, 1.0, -2.0}}, "u", "[8,7,3]"},
        {{"array_copy", {1, 2}, {3.0, std::vector<double>{7, 8, 9}, -1.0, 5.0}}, "u", "[1,2,0,9]"},
        {{"array_copy", {1, 2}, {0.0, std::vector<double>{7}, 5.0, 1.0}}, "u", "[1,2]"},
        // Within one array the source is read before any write.
        {{"array_copy", {1, 2, 3, 4}, {2.0, Self{}, 0.0, 2.0}}, "u", "[1,2,1,2]"},
        {{"array_copy", {1, 2, 3, 4}, {0.0, Self{}, 1.0, 3.0}}, "u", "[2,3,4,4]"},
        {{"array_copy", {1, 2, 3, 4}, {1.0, Self{}, 0.0, 4.0}}, "u", "[1,1,2,3,4]"},
        {{"array_push", {1}, {2.0, 3.0}}, "u", "[1,2,3]"},
        {{"array_pop", {1, 2}, {}}, "2", "[1]"},
        {{"array_pop", {}, {}}, "u", "[]"},
        {{"array_shift", {1, 2, 3}, {}}, "1", "[2,3]"},
        {{"array_shift", {}, {}}, "u", "[]"},
        {{"array_resize", {1, 2, 3}, {1.0}}, "u", "[1]"},
        {{"array_resize", {1}, {3.0}}, "u", "[1,0,0]"},
        {{"array_resize", {1}, {-2.0}}, "u", "[]"},
        {{"array_set", {1, 2}, {5.0, 7.0}}, "u", "[1,2,0,0,0,7]"},
        {{"array_set_pre", {1, 2}, {1.0, 9.0}}, "9", "[1,9]"},
        {{"array_set_post", {1, 2}, {1.0, 9.0}}, "2", "[1,9]"},
        {{"array_set_2D", {1}, {2.0, 1.0, 7.0}}, "u", "[1,0,[0,7]]"},
        {{"array_set_2D_pre", {1}, {0.0, 0.0, 7.0}}, "7", "[[7]]"},
        {{"array_set_2D_post", {1}, {0.0, 0.0, 7.0}}, "u", "[[7]]"},
    };
    for (const Case& c : cases) {
        auto [result, after] = RunCall(c.call);
        EXPECT_EQ(result, c.result) << c.call.name << " on " << Show(MakeArray(c.call.array));
        EXPECT_EQ(after, c.after) << c.call.name << " on " << Show(MakeArray(c.call.array));
    }
}

TEST(ArrayBuiltins, ReadsAndNewArrays) {
    struct Case {
        Call call;
        const char* result;
    } cases[] = {
        {{"array_create", {}, {3.0}, false}, "[0,0,0]"},
        {{"array_create", {}, {2.0, "x"}, false}, "[\"x\",\"x\"]"},
        {{"array_create", {}, {-2.0, "x"}, false}, "[]"},
        {{"array_concat", {1}, {std::vector<double>{}, std::vector<double>{2, 3}}}, "[1,2,3]"},
        {{"array_first", {4, 5}, {}}, "4"},
        {{"array_last", {4, 5}, {}}, "5"},
        {{"array_last", {}, {}}, "u"},
        {{"array_length", {4, 5}, {}}, "2"},
        {{"array_height_2d", {4, 5}, {1.0}}, "0"},
        {{"array_get", {4, 5}, {1.0}}, "5"},
        {{"array_length_2d", {4, 5}, {1.0}}, "0"},
        {{"array_length_2d", {4, 5}, {-1.0}}, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunCall(c.call).first, c.result) << c.call.name;

    // Rows that are arrays: the 2-D readers.
    RValue grid = MakeArray({0, 0});
    RValue row = MakeArray({6, 7, 8});
    Array_SetElement(&grid, &row, nullptr, 1);
    RValue args[3] = {grid, MakeUndefined(), MakeUndefined()};
    ConstructValueReal(&args[1], 1);
    ConstructValueReal(&args[2], 2);
    RValue result = MakeUndefined();
    MathsCall(result, "array_length_2d", 2, args);
    EXPECT_EQ(Show(result), "3");
    MathsCall(result, "array_get_2D", 3, args);
    EXPECT_EQ(Show(result), "8");

    // Compiled code passes the array variable by reference.
    RValue pointer = MakeUndefined();
    pointer.kind = VALUE_PTR;
    pointer.ptr = &row;
    RValue byRef[2] = {pointer, args[1]};
    MathsCall(result, "array_get", 2, byRef);
    EXPECT_EQ(Show(result), "7");
    EXPECT_EQ(Show(*KKC_ArrayGet(&result, &pointer, 0, false)), "6");
    RValue number = MakeUndefined();
    ConstructValueReal(&number, 3);
    EXPECT_EQ(Show(*KKC_ArrayGet(&result, &number, 0, false)), "u");
}

// The message a call raises. The current built-in entry is put back afterwards: a raise leaves the
// call helper without restoring it.
template <typename F>
std::string ErrorOf(RaiseCapture& capture, F&& f) {
    const FunctionEntry* saved = Function_GetCurrentEntry();
    std::string message = capture.MessageOf(f);
    Function_SetCurrentEntry(saved);
    return message;
}

TEST(ArrayBuiltins, ErrorsNameTheFault) {
    RaiseCapture capture;
    struct Case {
        Call call;
        const char* message;
    } cases[] = {
        {{"array_get", {1}, {3.0}}, "array_get :: Index [3] out of range [1]"},
        {{"array_get_2D", {1}, {0.0, 0.0}}, "array_get_2D :: first referenced entry is not an array"},
        {{"array_get_2D", {1}, {4.0, 0.0}}, "array_get_2d :: variable Index [4] out of range [1]"},
        {{"array_get_2D", {1}, {0.0}}, "array_get_2D :: takes 3 arguments"},
        {{"array_set", {1}, {-1.0, 2.0}}, "array_set :: variable Index [-1] out of range [1]"},
        {{"array_set", {1}, {0.0}}, "array_set :: takes 3 arguments"},
        {{"array_set_pre", {1}, {-1.0, 2.0}}, "array_set_pre :: variable Index [-1] out of range [1]"},
        {{"array_set_post", {1}, {3.0, 2.0}}, "array_set_post :: variable Index [3] out of range [1]"},
        {{"array_set_2D", {1}, {0.0, 0.0}}, "array_set_2d :: takes 4 arguments"},
        {{"array_set_2D_pre", {1}, {-1.0, 0.0, 1.0}},
         "array_set_2d_pre :: variable Index [-1] out of range [1]"},
        {{"array_set_2D_post", {1}, {0.0, -1.0, 1.0}},
         "array_set_2d_post :: variable Index [-1] out of range [0]"},
        {{"array_concat", {1}, {}}, "array_concat :: needs at least 2 arguments to operate on"},
        {{"array_concat", {1}, {2.0}}, "array_concat :: argument 1 is not an array"},
        {{"array_copy", {1}, {0.0, Self{}, 0.0}}, "array_copy :: takes 5 arguments"},
        {{"array_delete", {1}, {0.0}}, "array_delete :: takes 3 arguments."},
        {{"array_insert", {1}, {0.0}}, "array_insert :: takes at least 3 arguments."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(capture, [&] { RunCall(c.call); }), c.message) << c.call.name;

    RValue args[2] = {MakeUndefined(), MakeUndefined()};
    ConstructValueReal(&args[0], 5);
    ConstructValueReal(&args[1], 0);
    RValue result = MakeUndefined();
    EXPECT_EQ(ErrorOf(capture, [&] { MathsCall(result, "array_get", 2, args); }),
              "array_get :: argument 0 is not an array 0(00000000)");
    EXPECT_EQ(ErrorOf(capture, [&] { MathsCall(result, "array_set_2D", 4, args); }),
              "array_set_2d :: argument 0 is not an array");
    MathsCall(result, "array_length", 1, args);
    EXPECT_EQ(Show(result), "0");
    // With errors suppressed (a debugger's watch) the concatenation goes on past a value that is no
    // array and reads only the arrays.
    SuppressErrors = true;
    RValue mixed[2] = {MakeArray({1}), args[0]};
    MathsCall(result, "array_concat", 2, mixed);
    SuppressErrors = false;
    EXPECT_EQ(Show(result), "[1]");

    RValue frozen = MakeArray({1});
    frozen.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    RValue push[2] = {frozen, args[1]};
    for (const char* name : {"array_push", "array_pop", "array_resize", "array_insert", "array_delete"})
        EXPECT_EQ(ErrorOf(capture, [&] { MathsCall(result, name, 2, push); }),
                  std::string(name) + " :: argument 0 cannot be an immutable array");
    EXPECT_EQ(Show(frozen), "[1]");

    // With errors suppressed an in-place edit of a frozen array or of a value that is no array goes
    // on past the reader's error: the argument keeps what it held and nothing is written.
    SuppressErrors = true;
    RValue number = MakeUndefined();
    ConstructValueReal(&number, 7);
    for (const char* name : {"array_push", "array_pop", "array_shift", "array_resize", "array_insert",
                             "array_delete", "array_copy"}) {
        for (RValue* target : {&frozen, &number}) {
            RValue call[5] = {*target, args[1], args[1], MakeArray({4}), args[1]};
            MathsCall(result, name, name == std::string("array_copy") ? 5 : 3, call);
            EXPECT_EQ(RValue_Kind(&call[0]), RValue_Kind(target)) << name;
            EXPECT_EQ(Show(call[0]), Show(*target)) << name;
        }
    }
    SuppressErrors = false;
    EXPECT_EQ(Show(frozen), "[1]");
}

// A record held by several values under another owner stamp is changed, not copied: every holder
// sees the new elements.
TEST(ArrayBuiltins, InPlaceEditsNeverCopyASharedRecord) {
    const int64_t savedOwner = g_CurrentArrayOwner;
    for (const char* name : {"array_push", "array_insert"}) {
        RValue array = MakeArray({1, 2});
        array.arr->ownerStamp = 77;
        array.arr->refCount = 2;
        g_CurrentArrayOwner = 5;
        ScriptArray* record = array.arr;
        RValue args[3] = {array, MakeUndefined(), MakeUndefined()};
        ConstructValueReal(&args[1], 0);
        ConstructValueReal(&args[2], 9);
        RValue result = MakeUndefined();
        MathsCall(result, name, 3, args);
        EXPECT_EQ(args[0].arr, record) << name;
        EXPECT_EQ(g_CurrentArrayOwner, 5) << name;
        EXPECT_EQ(Show(array), std::string(name) == "array_push" ? "[1,2,0,9]" : "[9,1,2]") << name;
    }
    g_CurrentArrayOwner = savedOwner;
}

// ---- searches, walks with a function, reordering and sets --------------------------------

// Indices the functions below were called for, in call order.
std::vector<int32_t> g_calls;

double Number(RValue* v) {
    return RValue_Kind(v) == VALUE_REAL ? v->real : 0;
}
RValue* Answer(RValue* result, double d) {
    FreeValueIfCounted(result);
    ConstructValueReal(result, d);
    return result;
}
// function(element, index): the element is even
RValue* IsEven(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    g_calls.push_back(static_cast<int32_t>(Number(args[1])));
    return Answer(result, static_cast<int64_t>(Number(args[0])) % 2 == 0);
}
// function(element, index): twice the element
RValue* Twice(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    return Answer(result, Number(args[0]) * 2);
}
// function(accumulator, element, index): their sum
RValue* Sum(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    g_calls.push_back(static_cast<int32_t>(Number(args[2])));
    return Answer(result, Number(args[0]) + Number(args[1]));
}

TEST(ArrayBuiltins, SearchWalkReorderAndCombine) {
    const CompiledFunction even = &IsEven, twice = &Twice, sum = &Sum;
    using V = std::vector<double>;
    struct Case {
        Call call;
        const char* result;
        const char* after;  // null: argument 0 unchanged
        std::vector<int32_t> calls;
    } cases[] = {
        {{"array_contains", {1, 2, 3}, {3.0, -1.0}}, "t", nullptr, {}},
        {{"array_contains", {1, 2, 3}, {1.0, -1.0, -3.0}}, "t", nullptr, {}},
        {{"array_contains", {1, 2, 3}, {1.0, 1.0}}, "f", nullptr, {}},
        {{"array_contains_ext", {1, 1}, {V{1, 2}, 1.0}}, "t", nullptr, {}},
        {{"array_contains_ext", {1, 3}, {V{1, 2}, 1.0}}, "f", nullptr, {}},
        {{"array_contains_ext", {3, 2}, {V{1, 2}}}, "t", nullptr, {}},
        {{"array_contains_ext", {3}, {V{}}}, "t", nullptr, {}},
        {{"array_get_index", {5, 6, 5}, {5.0, 1.0}}, "2", nullptr, {}},
        {{"array_get_index", {5, 6}, {7.0}}, "-1", nullptr, {}},
        {{"array_equals", {1, 2}, {V{1, 2}}}, "t", nullptr, {}},
        {{"array_equals", {1, 2}, {V{1}}}, "f", nullptr, {}},
        {{"array_find_index", {1, 2, 3}, {even, 10.0}}, "-1", nullptr, {}},
        {{"array_find_index", {1, 2, 4}, {even}}, "1", nullptr, {0, 1}},
        {{"array_any", {1, 2}, {even, 5.0, -3.0}}, "t", nullptr, {1}},
        {{"array_any", {1, 3}, {even, 5.0, -3.0}}, "f", nullptr, {1, 0}},
        {{"array_all", {2, 3, 4}, {even}}, "f", nullptr, {0, 1}},
        {{"array_foreach", {7, 8, 9}, {even, -1.0, -2.0}}, "u", nullptr, {2, 1}},
        {{"array_filter", {1, 2, 3, 4}, {even}}, "[2,4]", nullptr, {0, 1, 2, 3}},
        {{"array_filter", {1, 2, 3, 4}, {even, -1.0, -4.0}}, "[4,2]", nullptr, {3, 2, 1, 0}},
        {{"array_filter_ext", {1, 2, 3, 4}, {even}}, "2", "[2,4,3,4]", {0, 1, 2, 3}},
        {{"array_filter_ext", {1, 2, 3, 4}, {even, -1.0, -4.0}}, "2", "[1,2,2,4]", {3, 2, 1, 0}},
        {{"array_copy_while", {2, 4, 5, 6}, {even}}, "[2,4]", nullptr, {0, 1, 2}},
        {{"array_map", {1, 2, 3}, {twice, 1.0}}, "[4,6]", nullptr, {}},
        {{"array_map_ext", {1, 2, 3}, {twice, 1.0}}, "2", "[1,4,6]", {}},
        {{"array_reduce", {}, {sum, 7.0}}, "7", nullptr, {}},
        {{"array_reduce", {5}, {sum}}, "5", nullptr, {}},
        {{"array_reduce", {1, 2, 3}, {sum}}, "6", nullptr, {1, 2}},
        {{"array_reduce", {1, 2, 3}, {sum, 10.0, 1.0}}, "15", nullptr, {1, 2}},
        {{"array_reverse", {1, 2, 3, 4}, {3.0, -2.0}}, "[3,4]", nullptr, {}},
        {{"array_reverse_ext", {1, 2, 3, 4}, {3.0, -2.0}}, "2", "[1,2,4,3]", {}},
        {{"array_reverse_ext", {1, 2, 3, 4, 5}, {}}, "5", "[5,4,3,2,1]", {}},
        {{"array_unique", {1, 2, 1, 3, 2}, {}}, "[1,2,3]", nullptr, {}},
        {{"array_unique", {1, 2, 1, 3, 2}, {-1.0, -5.0}}, "[2,3,1]", nullptr, {}},
        {{"array_unique_ext", {1, 2, 1, 3, 2}, {}}, "3", "[1,2,3,3,2]", {}},
        {{"array_union", {1, 2}, {V{2, 3}, V{4, 1}}}, "[1,2,3,4]", nullptr, {}},
        {{"array_intersection", {1, 2, 2, 3}, {V{2, 3, 4}, V{3, 2}}}, "[2,3]", nullptr, {}},
        {{"array_intersection", {1, 2}, {V{2}, V{1}}}, "[]", nullptr, {}},
        {{"array_sort", {3, 1, 2}, {}}, "u", "[1,2,3]", {}},
    };
    for (Case& c : cases) {
        if (std::string(c.call.name) == "array_sort") {
            // true: ascending; false: descending.
            RValue args[2] = {MakeArray({3, 1, 2}), MakeUndefined()};
            for (bool ascending : {true, false}) {
                ConstructValueBool(&args[1], ascending);
                RValue result = MakeUndefined();
                MathsCall(result, "array_sort", 2, args);
                EXPECT_EQ(Show(args[0]), ascending ? "[1,2,3]" : "[3,2,1]");
            }
            continue;
        }
        g_calls.clear();
        auto [result, after] = RunCall(c.call);
        const std::string what = std::string(c.call.name) + " on " + Show(MakeArray(c.call.array));
        EXPECT_EQ(result, c.result) << what;
        EXPECT_EQ(after, c.after ? c.after : Show(MakeArray(c.call.array))) << what;
        EXPECT_EQ(g_calls, c.calls) << what;
    }
}

// Values are told apart by their hash: true carries the real 1's payload and is dropped, the 64-bit
// 1 and the text "1" stay.
TEST(ArrayBuiltins, DistinctValuesGoByHash) {
    RValue items[4] = {MakeUndefined(), MakeUndefined(), MakeUndefined(), MakeUndefined()};
    ConstructValueReal(&items[0], 1);
    ConstructValueBool(&items[1], 1);
    ConstructValueInt64(&items[2], 1);
    RValue_InitString(&items[3], "1");
    RValue array = MakeArray({});
    for (int32_t i = 0; i < 4; ++i) Array_SetElement(&array, &items[i], nullptr, i);
    RValue result = MakeUndefined();
    MathsCall(result, "array_unique", 1, &array);
    EXPECT_EQ(Show(result), "[1,1L,\"1\"]");
    FreeValueIfCounted(&items[3]);
}

// A comparison whose answers contradict each other still sorts inside the array: the result holds
// the same elements.
int32_t g_turn = 0;
RValue* Contrary(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return Answer(result, (g_turn++ % 3) - 1);
}
// A function that shortens the array it is walking.
RValue g_walked;
RValue* PopWalked(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    g_calls.push_back(static_cast<int32_t>(Number(args[1])));
    RValue popped = MakeUndefined();
    MathsCall(popped, "array_pop", 1, &g_walked);
    return Answer(result, 1);
}

TEST(ArrayBuiltins, FunctionsThatMisbehaveNeverTakeTheArrayOutOfBounds) {
    std::vector<double> items;
    for (int32_t i = 0; i < 64; ++i) items.push_back((i * 37) % 64);
    RValue args[2] = {MakeArray(items), MakeUndefined()};
    Method_Create(&args[1], &Contrary, nullptr);
    RValue result = MakeUndefined();
    MathsCall(result, "array_sort", 2, args);
    std::vector<double> sorted;
    for (int32_t i = 0; i < args[0].arr->length; ++i) sorted.push_back(args[0].arr->items[i].real);
    std::sort(sorted.begin(), sorted.end());
    std::sort(items.begin(), items.end());
    EXPECT_EQ(sorted, items);

    // The walk ends where the array no longer has the element it would visit.
    for (const char* name : {"array_foreach", "array_map_ext", "array_filter_ext", "array_map"}) {
        g_calls.clear();
        g_walked = MakeArray({1, 2, 3, 4});
        RValue walk[2] = {g_walked, MakeUndefined()};
        Method_Create(&walk[1], &PopWalked, nullptr);
        MathsCall(result, name, 2, walk);
        EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 1})) << name;
    }
    FreeValueIfCounted(&result);
}

TEST(ArrayBuiltins, WalkErrors) {
    RaiseCapture capture;
    const CompiledFunction sum = &Sum;
    struct Case {
        Call call;
        const char* message;
    } cases[] = {
        {{"array_reduce", {}, {sum}}, "array_reduce :: called with both empty array and no initial value"},
        {{"array_map", {1}, {}}, "array_map : requires at least 2 arguments"},
        {{"array_filter", {1}, {}}, "array_filter :: takes at least 2 arguments"},
        {{"array_contains", {1}, {}}, "array_contains :: takes at least 2 arguments"},
        {{"array_equals", {1}, {}}, "array_equals :: takes 2 arguments"},
        {{"array_union", {1}, {}}, "array_union :: needs at least 2 arguments to operate on"},
        {{"array_intersection", {1}, {std::vector<double>{1}, 2.0}},
         "array_intersection :: argument 2 is not an array"},
        {{"array_foreach", {1}, {"x"}}, "array_foreach :: argument 1 is neither a method or a function"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(capture, [&] { RunCall(c.call); }), c.message) << c.call.name;
    // With errors suppressed array_equals goes on past the count and compares the two arrays given.
    SuppressErrors = true;
    EXPECT_EQ(RunCall({"array_equals", {1, 2}, {std::vector<double>{1, 2}, 3.0}}).first, "t");
    // A refused list of values ends array_contains_ext with its answer still false.
    EXPECT_EQ(RunCall({"array_contains_ext", {1, 2}, {3.0}}).first, "f");
    SuppressErrors = false;
}

}  // namespace

}  // namespace test_library_array
