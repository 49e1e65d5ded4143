#include <cmath>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "runner/core/compiled/compiled.h"
#include "runner/core/error/console.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "tests/core/call/call_fixture.h"
#include "tests/core/value/value_fixture.h"
#include "tests/core/console_lines.h"

namespace test_core_convert {

namespace {

using Conversions = ValueTest;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(Conversions, ToBool) {
    struct Case {
        RValue v;
        bool expected;
    } cases[] = {
        {Real(0.5), false},           {Real(0.5000001), true},         {Real(kNaN), false},
        {Of(VALUE_BOOL, 0), false},   {Of(VALUE_INT32, 1), true},      {Of(VALUE_INT32, 0xFFFFFFFFu), false},
        {Of(VALUE_INT64, 2), true},   {Of(VALUE_INT64, ~0ull), false}, {Of(VALUE_PTR, 8), true},
        {Of(VALUE_UNDEFINED), false}, {Of(VALUE_OBJECT, 0), false},
    };
    for (Case& c : cases) EXPECT_EQ(RValue_ToBool(&c.v), c.expected) << RValue_KindName(&c.v);

    for (auto [text, expected] : {std::pair{"TRUE", true},
                                  {"tRuE", true},
                                  {"false", false},
                                  {"0.7", true},
                                  {"0.2", false},
                                  {"FALSE", false}}) {
        RValue s = Str(text);
        EXPECT_EQ(RValue_ToBool(&s), expected) << text;
        FreeValue(&s);
    }
    RValue nullText;
    nullText.flags = 0;
    RValue_InitString(&nullText, nullptr);
    EXPECT_FALSE(RValue_ToBool(&nullText));
    FreeValue(&nullText);
}

TEST_F(Conversions, ToInt32) {
    for (auto [text, expected] : {std::pair{"0x1F_FF", 8191},
                                  {"0x1f", 31},
                                  {"0x1F_ff", 31},
                                  {"1_000", 1000},
                                  {"0b1010_1", 21},
                                  {"-12", -12},
                                  {"99999999999", 2147483647},
                                  {"12abc", 12},
                                  {"1__2", 12},
                                  {"0x", -1}}) {
        RValue s = Str(text);
        if (expected == -1) {
            EXPECT_EQ(errors.MessageOf([&] { RValue_ToInt32(&s); }),
                      "unable to convert string \"0x\" to integer");
        } else {
            EXPECT_EQ(RValue_ToInt32(&s), expected) << text;
        }
        FreeValue(&s);
    }
    struct Case {
        RValue v;
        int32_t expected;
    } cases[] = {
        {Real(3.9), 3},
        {Real(-3.9), -3},
        {Real(kNaN), INT32_MIN},
        {Real(3e9), INT32_MIN},
        {Real(-2147483648.0), INT32_MIN},
        {Of(VALUE_INT64, 0x100000005ull), 5},
        {Of(VALUE_REF, 0x0100000100000007ull), 7},
        {Of(VALUE_PTR, 0x1FFFFFFFFull), -1},
    };
    for (Case& c : cases) EXPECT_EQ(RValue_ToInt32(&c.v), c.expected) << RValue_KindName(&c.v);
}

TEST_F(Conversions, ToInt64) {
    struct Case {
        RValue v;
        int64_t expected;
    } cases[] = {
        {Real(kInf), INT64_MAX},
        {Real(-kInf), INT64_MIN},
        {Real(kNaN), 0},
        {Real(1e19), INT64_MIN},
        {Real(-7.9), -7},
        {Of(VALUE_INT32, 0xFFFFFFFBu), -5},
        {Of(VALUE_INT64, 1ull << 40), int64_t{1} << 40},
        {Of(VALUE_PTR, 77), 77},
    };
    for (Case& c : cases) EXPECT_EQ(RValue_ToInt64(&c.v), c.expected) << RValue_KindName(&c.v);
    for (auto [text, expected] : {std::pair{"0x7FFFFFFFFF", int64_t{0x7FFFFFFFFF}},
                                  {"0b1_1", int64_t{3}},
                                  {"-9000000000", int64_t{-9000000000}},
                                  {"0xFF_FF", int64_t{0xFFFF}}}) {
        RValue s = Str(text);
        EXPECT_EQ(RValue_ToInt64(&s), expected) << text;
        FreeValue(&s);
    }
}

TEST_F(Conversions, ToRealAndToPointer) {
    for (auto [text, expected] : {std::pair{"ref 12", 12.0},
                                  {"0b101", 5.0},
                                  {"1e3", 1000.0},
                                  {" 2.5", 2.5},
                                  {"0x10", 16.0},
                                  {"7 apples", 7.0}}) {
        RValue s = Str(text);
        EXPECT_EQ(RValue_ToReal(&s), expected) << text;
        FreeValue(&s);
    }
    RValue i = Of(VALUE_INT32, 0xFFFFFFF9u);
    EXPECT_EQ(RValue_ToReal(&i), -7.0);
    RValue big = Of(VALUE_INT64, (1ull << 53) + 1);
    EXPECT_EQ(RValue_ToReal(&big), 9007199254740992.0);

    RValue hex = Str("ff");
    EXPECT_EQ(RValue_ToPointer(&hex), 255);
    FreeValue(&hex);
    RValue r = Real(3.7);
    EXPECT_EQ(RValue_ToPointer(&r), 3);
    RValue m = Of(VALUE_INT32, 0xFFFFFFFFu);
    EXPECT_EQ(RValue_ToPointer(&m), -1);
}

TEST_F(Conversions, FailuresRaiseTheirMessages) {
    RValue undefined = Of(VALUE_UNDEFINED), array = Of(VALUE_ARRAY), vec3 = Of(VALUE_VEC3),
           null = Of(VALUE_NULL), unset = Unset(), yes = Str("yes"), abc = Str("abc");
    struct Case {
        std::function<void()> f;
        const char* message;
    } cases[] = {
        {[&] { RValue_ToBool(&yes); }, "unable to convert string \"yes\" to bool"},
        {[&] { RValue_ToBool(&array); }, "bool argument is array"},
        {[&] { RValue_ToBool(&vec3); }, "bool argument incorrect type 4"},
        {[&] { RValue_ToBool(&unset); }, "bool argument is unset"},
        {[&] { RValue_ToInt32(&abc); }, "unable to convert string \"abc\" to integer"},
        {[&] { RValue_ToInt32(&array); }, "I32 argument is array"},
        {[&] { RValue_ToInt32(&undefined); }, "I32 argument is undefined"},
        {[&] { RValue_ToInt32(&null); }, "I32 argument incorrect type 12"},
        {[&] { RValue_ToInt32(&unset); }, "I32 argument is unset"},
        {[&] { RValue_ToInt64(&abc); }, "unable to convert string \"abc\" to int64"},
        {[&] { RValue_ToInt64(&array); }, "INT64 argument is array"},
        {[&] { RValue_ToInt64(&undefined); }, "I64 argument is undefined"},
        {[&] { RValue_ToInt64(&vec3); }, "I64 argument incorrect type 4"},
        {[&] { RValue_ToInt64(&unset); }, "I64 argument is unset"},
        {[&] { RValue_ToReal(&abc); }, "unable to convert string \"abc\" to number"},
        {[&] { RValue_ToReal(&undefined); }, "REAL argument incorrect type undefined"},
        {[&] { RValue_ToReal(&array); }, "REAL argument incorrect type array"},
        {[&] { RValue_ToReal(&unset); }, "REAL argument is unset"},
        {[&] { RValue_ToPointer(&undefined); }, "PTR argument is undefined"},
        {[&] { RValue_ToPointer(&null); }, "PTR argument incorrect type 12"},
        {[&] { RValue_ToPointer(&unset); }, "PTR argument is unset"},
        {[&] { RValue_Hash(&unset); }, "HASH argument is unset"},
        {[&] { RValue_Hash32(&unset); }, "HASH argument is unset"},
        {[&] { Error_RaiseText("plain 100%"); }, "plain 100%"},
    };
    for (Case& c : cases) EXPECT_EQ(errors.MessageOf(c.f), c.message);
    FreeValue(&yes);
    FreeValue(&abc);
}

void ValueOfAnswers(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(&result);
    result = MakeReal(42.9);
}

void ToStringAnswers(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    RValue_InitString(&result, "7");
}

TEST_F(Conversions, StructsConvertThroughTheObjectModel) {
    // A number conversion asks the struct's valueOf before its toString.
    RValue s = StructWithMethod("valueOf", ValueOfAnswers);
    s.obj->AddObject("toString", Call_MakeFunctionObject(ToStringAnswers, "toString", 0), 0);
    EXPECT_EQ(RValue_ToInt32(&s), 42);
    EXPECT_EQ(RValue_ToReal(&s), 42.9);
    EXPECT_TRUE(RValue_ToBool(&s));
    // An instance converts to its id.
    auto savedId = g_ObjectBaseHooks.instanceId;
    g_ObjectBaseHooks.instanceId = [](KKObjectBase*) { return 100005; };
    KKObjectBase instance;
    instance.objectKind = OBJECT_KIND_INSTANCE;
    RValue i = Of(VALUE_OBJECT);
    i.obj = &instance;
    EXPECT_EQ(RValue_ToInt64(&i), 100005);
    g_ObjectBaseHooks.instanceId = savedId;
}

TEST_F(Conversions, Hashes) {
    RValue abc = Str("abc");
    EXPECT_EQ(RValue_Hash(&abc), 0xCADBBE3Du);
    EXPECT_EQ(RValue_Hash32(&abc), 0xCADBBE3Du);
    FreeValue(&abc);
    RValue nullRecord = Of(VALUE_STRING);
    EXPECT_EQ(RValue_Hash(&nullRecord), 0u);
    RValue nullText;
    nullText.flags = 0;
    RValue_InitString(&nullText, nullptr);
    EXPECT_EQ(RValue_Hash(&nullText), 0xFFFFFFFFu);
    FreeValue(&nullText);

    RValue undefined = Of(VALUE_UNDEFINED), minusOne = Of(VALUE_INT32, 0xFFFFFFFFu), one = Real(1.0),
           r = Real(3.7), b = Of(VALUE_BOOL, 0x3FF0000000000000ull);
    EXPECT_EQ(RValue_Hash(&undefined), 1u);
    EXPECT_EQ(RValue_Hash(&minusOne), ~0ull);
    EXPECT_EQ(RValue_Hash(&one), 0x3FF0000000000000ull);
    EXPECT_EQ(RValue_Hash32(&r), 3u);
    EXPECT_EQ(RValue_Hash32(&b), 0u);
    EXPECT_EQ(RValue_Hash32(&undefined), 1u);
    RValue a = Unset();
    Array_ElementForWrite(&a, 0);
    EXPECT_EQ(RValue_Hash32(&a), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.arr->items)));
}

// ---- text form ----

TEST_F(Conversions, TextFormOfScalars) {
    struct Case {
        RValue v;
        const char* text;
    } cases[] = {
        {Real(3.0), "3"},
        {Real(0.1), "0.10"},
        {Real(-2.5), "-2.50"},
        {Real(1e20), "100000000000000000000.00"},
        {Real(-9223372036854775808.0), "-9223372036854775808"},
        {Real(kNaN), "NaN"},
        {Real(-kInf), "-inf"},
        {Real(kInf), "inf"},
        {Of(VALUE_INT64, 5), "5"},
        {Of(VALUE_INT32, 0xFFFFFFFCu), "-4"},
        {Of(VALUE_BOOL, 0x3FF0000000000000ull), "1"},
        {Of(VALUE_BOOL, 0), "0"},
        {Of(VALUE_UNDEFINED), "undefined"},
        {Of(VALUE_PTR, 0), "null"},
        {Of(VALUE_PTR, 0x20), "0000000000000020"},
        {Of(VALUE_PTR, 0xABCDEF0123), "000000ABCDEF0123"},
        {Of(VALUE_OBJECT, 0), "null"},
        {Of(VALUE_REF, (uint64_t{REFTYPE_SPRITE} << 32) | 3), "ref sprite 3"},
        {Of(VALUE_VEC3, 1), ""},
        {Of(VALUE_STRING, 0), ""},
    };
    for (Case& c : cases) EXPECT_EQ(Text(c.v), c.text);
    RValue s = Str("top level is bare");
    EXPECT_EQ(Text(s), "top level is bare");
    FreeValue(&s);
}

TEST_F(Conversions, TextFormOfArraysQuotesStringsAndStopsAtCycles) {
    RValue a = Unset();
    RValue s = Str("a");
    Array_SetElementInValue(&a, &s, nullptr, 0);
    Array_SetElementInValue(&a, &a, nullptr, 1);
    EXPECT_EQ(Text(a), "[ \"a\",\"Warning: recursive array found\" ]");
    EXPECT_EQ(g_TextVisited.count, 0);
    EXPECT_EQ(g_TextVisited.depth, 0);

    RValue nested = Unset();
    RValue one = Real(1), two = Real(2);
    Array_SetElementInValue(&nested, &one, nullptr, 0);
    RValue inner = Unset();
    Array_SetElementInValue(&inner, &two, nullptr, 0);
    Array_SetElementInValue(&inner, &s, nullptr, 1);
    Array_SetElementInValue(&nested, &inner, nullptr, 1);
    RValue empty = Unset();
    Array_ElementForWrite(&empty, -1);
    Array_SetElementInValue(&nested, &empty, nullptr, 2);
    EXPECT_EQ(Text(nested), "[ 1,[ 2,\"a\" ],[  ] ]");
    RValue noRecord = Of(VALUE_ARRAY, 0);
    EXPECT_EQ(Text(noRecord), "\"Warning: recursive array found\"");
    FreeValue(&s);
}

TEST_F(Conversions, AnErrorInsideAnArrayLeavesTheVisitedSetClean) {
    RValue a = Unset();
    RValue unset = Unset();
    Array_SetElementInValue(&a, &unset, nullptr, 0);
    EXPECT_EQ(errors.MessageOf([&] { Text(a); }), "STRING argument is unset");
    EXPECT_EQ(g_TextVisited.count, 0);
    EXPECT_EQ(g_TextVisited.depth, 0);
    AssignReal(&a.arr->items[0], 1);
    EXPECT_EQ(Text(a), "[ 1 ]");
}

TEST_F(Conversions, TextFormRefusesNestingDeeperThanTheReadersAccept) {
    RValue deepest = NestedArrays(kMaxValueNesting);
    std::string text = Text(deepest);
    EXPECT_EQ(text.size(), 4u * kMaxValueNesting + 1);
    EXPECT_EQ(text.substr(text.size() / 2 - 4, 9), "[ [ 1 ] ]");

    RValue tooDeep = NestedArrays(kMaxValueNesting + 1);
    EXPECT_EQ(errors.MessageOf([&] { Text(tooDeep); }), "value nested deeper than 1024 levels");
    EXPECT_EQ(g_TextVisited.count, 0);
    EXPECT_EQ(g_TextVisited.depth, 0);
    // The count of open containers went back too: the deepest allowed value still renders.
    EXPECT_EQ(Text(deepest), text);
    // Structs render through toString calls, which start their own container depth: the count
    // of open containers still goes on across them.
    // Each struct's toString renders the next, a struct no caller is visiting yet.
    static std::vector<RValue> chain;
    static size_t next;
    auto renderNext = [](RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
        const std::string inner = Text(chain[++next % chain.size()]);
        FreeValueIfCounted(&result);
        result.flags = 0;
        RValue_InitString(&result, inner.c_str());
    };
    for (int i = 0; i <= kMaxValueNesting; ++i) chain.push_back(StructWithMethod("toString", renderNext));
    next = 0;
    EXPECT_EQ(errors.MessageOf([&] { Text(chain[0]); }), "value nested deeper than 1024 levels");
    EXPECT_EQ(g_TextVisited.count, 0);
    chain.clear();
}

// Bytes held in blocks too large for the pools; a text that outgrows the pools and is not freed
// shows here.
TEST_F(Conversions, ConversionsThatRaiseFreeTheTextTheyBuilt) {
    std::string big(40000, 'x');
    RValue bigArray = Unset();
    RValue bigText = Str(big.c_str());
    Array_SetElementInValue(&bigArray, &bigText, nullptr, 0);
    RValue failing = Unset();  // renders the big text, then meets an unset item
    Array_SetElementInValue(&failing, &bigText, nullptr, 0);
    RValue unset = Unset();
    Array_SetElementInValue(&failing, &unset, nullptr, 1);
    FreeValue(&bigText);
    RValue shortText = Str("x");
    RValue failingShort = Unset();  // the same failure after a short text
    Array_SetElementInValue(&failingShort, &shortText, nullptr, 0);
    Array_SetElementInValue(&failingShort, &unset, nullptr, 1);
    FreeValue(&shortText);

    const std::pair<const char*, std::function<void(RValue*)>> cases[] = {
        {"TextBuffer_AppendValue",
         [&](RValue* v) {
             TextBuffer buffer = {};
             TextBuffer_AppendValue(&buffer, v);
             FreeTextBuffer(&buffer);
         }},
        {"Arg_GetString", [&](RValue* v) { Arg_GetString(v, 0); }},
        {"operator type error", [&](RValue* v) { ReportOperatorTypeError("+=", &bigArray, v); }},
    };
    // Each raise throws an exception struct, which stays until the collector runs: three raises over
    // the big text hold less than one copy of it more than the same raises over a short one.
    for (const auto& [name, convert] : cases) {
        auto heldGrowth = [&, &convert = convert, &name = name](RValue* v) {
            const int64_t held = MemoryManager_GetHeldBytes();
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(errors.MessageOf([&] { convert(v); }), "STRING argument is unset") << name;
            return MemoryManager_GetHeldBytes() - held;
        };
        heldGrowth(&failingShort);  // what the first raise makes once
        EXPECT_LT(heldGrowth(&failing), heldGrowth(&failingShort) + static_cast<int64_t>(big.size())) << name;
        EXPECT_EQ(g_TextVisited.count, 0) << name;
    }
}

TEST_F(Conversions, StructsRenderThroughTheirToString) {
    // Renders "{ member }" where the member is the struct's member "m".
    auto render = [](RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
        EXPECT_EQ(g_TextVisited.depth, 0);
        TextCursor cursor;
        TextCursor_Init(&cursor, 8);
        TextCursor_Append(&cursor, "{ ");
        if (RValue* member = Self_AsObject(self)->FindMember("m")) {
            ++g_TextVisited.depth;
            RValue_AppendText(&cursor, member);
        }
        TextCursor_Append(&cursor, " }");
        FreeValueIfCounted(&result);
        result.flags = 0;
        RValue_InitString(&result, cursor.start);
        TextCursor_Free(&cursor);
    };
    RValue self = StructWithMethod("toString", render);
    self.obj->AddValue("m", &self, 0);
    RValue a = Unset();
    Array_SetElementInValue(&a, &self, nullptr, 0);
    EXPECT_EQ(Text(a), "[ { \"Warning: recursive struct found\" } ]");
    RValue undefined = Of(VALUE_UNDEFINED);
    self.obj->AddValue("m", &undefined, 0);
    EXPECT_EQ(Text(self), "{ undefined }");
    FreeValue(&a);
}

TEST_F(Conversions, TextBufferGrowsByHalvesAndAppendsValues) {
    TextBuffer buffer = {};
    TextBuffer_Reserve(&buffer, 10);
    EXPECT_EQ(buffer.capacity, 15);
    RValue s = Str("hello");
    RValue n = Real(12);
    TextBuffer_AppendValue(&buffer, &s);
    TextBuffer_AppendValue(&buffer, &n);
    EXPECT_STREQ(buffer.data, "hello12");
    EXPECT_EQ(buffer.length, 7);
    TextBuffer_Reserve(&buffer, 100);
    EXPECT_EQ(buffer.capacity, 160);
    EXPECT_STREQ(buffer.data, "hello12");
    FreeTextBuffer(&buffer);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.capacity, 0);
    FreeValue(&s);
}

TEST_F(Conversions, VisitedSetKeepsPointersSorted) {
    ConsoleCapture catcher(kCatchDebug);
    int32_t base = g_TextVisited.count;
    std::vector<int> cells(30);
    for (int i = 29; i >= 0; i -= 2) VisitedSet_Add(&cells[i]);
    for (int i = 0; i < 30; i += 2) VisitedSet_Add(&cells[i]);
    VisitedSet_Add(&cells[3]);
    EXPECT_EQ(g_TextVisited.count, base + 31);
    for (int32_t i = 1; i < g_TextVisited.count; ++i)
        EXPECT_LE(VisitedSet_Compare(g_TextVisited.items[i - 1], g_TextVisited.items[i]), 0);
    VisitedSet_Remove(&cells[3]);
    EXPECT_TRUE(VisitedSet_Contains(&cells[3]));
    for (int& c : cells) VisitedSet_Remove(&c);
    EXPECT_FALSE(VisitedSet_Contains(&cells[3]));
    EXPECT_EQ(g_TextVisited.count, base);
    EXPECT_EQ(catcher.text, "");
    VisitedSet_Remove(&cells[0]);
    EXPECT_EQ(catcher.text, "This should not happen\n");
    Console_DebugPrintf("n=%d\n", 4);
    EXPECT_EQ(catcher.text, "This should not happen\nn=4\n");
}

// ---- buffer form ----

// A byte buffer with the typed face the value form needs; each write records its type.
class MemoryBuffer : public IBuffer {
  public:
    int Write(BufferDataType type, const RValue* value) override {
        types.push_back(type);
        switch (type) {
            case BUFFER_F64: {
                double d = value->real;
                Put(&d, 8);
                break;
            }
            case BUFFER_U64: {
                int64_t i = value->i64;
                Put(&i, 8);
                break;
            }
            default: {
                auto i = static_cast<int32_t>(value->i64);
                Put(&i, 4);
                break;
            }
        }
        return 0;
    }
    int Read(BufferDataType type, RValue* result) override {
        if (type == BUFFER_F64 || type == BUFFER_U64) {
            int64_t bits;
            if (!Get(&bits, 8)) return -1;
            result->i64 = bits;
            result->kind = type == BUFFER_F64 ? VALUE_REAL : VALUE_INT64;
        } else {
            int32_t i;
            if (!Get(&i, 4)) return -1;
            result->real = i;
            result->kind = VALUE_REAL;
        }
        return 0;
    }
    int WriteString(const char* text) override {
        types.push_back(BUFFER_STRING);
        const char* t = text ? text : "";
        Put(t, std::strlen(t) + 1);
        return 0;
    }
    char* ReadString() override {
        size_t end = pos;
        while (end < bytes.size() && bytes[end]) ++end;
        if (end >= bytes.size()) return nullptr;
        char* copy = static_cast<char*>(MemoryManager_Alloc(end - pos + 1, __FILE__, __LINE__, false));
        std::memcpy(copy, bytes.data() + pos, end - pos + 1);
        pos = end + 1;
        return copy;
    }
    void Put(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    bool Get(void* p, size_t n) {
        if (bytes.size() - pos < n) return false;
        std::memcpy(p, bytes.data() + pos, n);
        pos += n;
        return true;
    }
    std::vector<uint8_t> bytes;
    std::vector<BufferDataType> types;
    size_t pos = 0;
};

TEST_F(Conversions, BufferFormRoundTripsNestedValues) {
    RValue a = Unset();
    RValue items[] = {Real(1.5),
                      Str("text"),
                      Of(VALUE_INT32, 0xFFFFFFFDu),
                      Of(VALUE_INT64, 1ull << 40),
                      Of(VALUE_BOOL, 0x3FF0000000000000ull),
                      Of(VALUE_REF, (uint64_t{REFTYPE_ROOM} << 32) | 2),
                      Of(VALUE_UNDEFINED),
                      Of(VALUE_ARRAY, 0)};
    for (int i = 0; i < 8; ++i) Array_SetElementInValue(&a, &items[i], nullptr, i);
    RValue inner = Unset();
    RValue two = Real(2);
    Array_SetElementInValue(&inner, &two, nullptr, 0);
    Array_SetElementInValue(&a, &inner, nullptr, 8);

    MemoryBuffer buffer;
    RValue_WriteToBuffer(&a, &buffer);
    EXPECT_EQ(buffer.types[0], BUFFER_U32);
    EXPECT_EQ(buffer.types[1], BUFFER_S32);  // the item count
    RValue back = Unset();
    RValue_ReadFromBuffer(&back, &buffer);
    EXPECT_EQ(buffer.pos, buffer.bytes.size());
    EXPECT_EQ(Text(back), Text(a).replace(Text(a).find("\"Warning: recursive array found\""), 32, "[  ]"));
    ASSERT_EQ(back.arr->length, 9);
    EXPECT_EQ(back.arr->items[3].kind, VALUE_INT64);
    EXPECT_EQ(back.arr->items[5].kind, VALUE_REF);
    EXPECT_EQ(back.arr->items[5].bits, items[5].bits);
    EXPECT_NE(back.arr->items[1].str, items[1].str);
    FreeValue(&items[1]);
}

TEST_F(Conversions, BufferFormWritesWhatItsReaderAcceptsAndRefusesDeeperArrays) {
    RValue deepest = NestedArrays(kMaxValueNesting);
    MemoryBuffer buffer;
    RValue_WriteToBuffer(&deepest, &buffer);
    RValue back = Unset();
    RValue_ReadFromBuffer(&back, &buffer);
    EXPECT_EQ(Text(back), Text(deepest));

    RValue tooDeep = NestedArrays(kMaxValueNesting + 1);
    RValue cycle = Unset();
    RValue one = Real(1);
    Array_SetElementInValue(&cycle, &one, nullptr, 0);
    Array_SetElementInValue(&cycle, &cycle, nullptr, 1);  // holds itself
    for (RValue* v : {&tooDeep, &cycle}) {
        MemoryBuffer refused;
        EXPECT_EQ(errors.MessageOf([&] { RValue_WriteToBuffer(v, &refused); }),
                  "value nested deeper than 1024 levels");
    }
}

TEST_F(Conversions, DamagedBufferReadsStopWithoutHarm) {
    MemoryBuffer buffer;
    int32_t words[] = {VALUE_ARRAY, 0x7FFFFFFF, VALUE_INT32, 5};  // claims far more items than it has
    buffer.Put(words, sizeof words);
    RValue v = Unset();
    RValue_ReadFromBuffer(&v, &buffer);
    ASSERT_EQ(v.kind, VALUE_ARRAY);
    EXPECT_GE(v.arr->length, 1);
    EXPECT_EQ(v.arr->items[0].i32, 5);

    MemoryBuffer empty;
    RValue e = Unset();
    RValue_ReadFromBuffer(&e, &empty);
    EXPECT_EQ(e.kind, VALUE_UNDEFINED);
    EXPECT_EQ(RValue_ReadInt32FromBuffer(&empty), 0);
}

// ---- nursery and small helpers ----

TEST_F(Conversions, NurseryReusesItsMainBlockEachFrame) {
    Nursery_Reset();
    Nursery_Alloc(4000);
    Nursery_Reset();  // the main block now holds what the last frame needed
    auto* p = static_cast<char*>(Nursery_Alloc(40));
    auto* q = static_cast<char*>(Nursery_Alloc(40));
    EXPECT_EQ(q, p + 40);
    Nursery_FreeLast(p);  // not the last: ignored
    auto* r = static_cast<char*>(Nursery_Alloc(8));
    EXPECT_EQ(r, q + 40);
    Nursery_FreeLast(r);
    EXPECT_EQ(Nursery_Alloc(8), r);
    Nursery_FreeLast(nullptr);
    std::memset(Nursery_Alloc(100000), 1, 100000);  // spills into an extra block
    Nursery_Reset();                                // the main block grew to the spill's size
    void* first = Nursery_Alloc(100000);
    Nursery_Reset();
    EXPECT_EQ(Nursery_Alloc(16), first);  // a frame that fits allocates nothing new
    Nursery_Reset();
}

TEST_F(Conversions, SmallTextHelpers) {
    char text[40];
    EXPECT_STREQ(Str_IntToText(-12, text, 10), "-12");
    EXPECT_STREQ(Str_IntToText(-255, text, 16), "ffffff01");
    EXPECT_STREQ(Str_IntToText(255, text, 2), "11111111");
    EXPECT_STREQ(Str_IntToText(INT32_MIN, text, 10), "-2147483648");
    EXPECT_EQ(Str_BoundedLength("abc", 10), 3u);
    EXPECT_EQ(Str_BoundedLength("abcdef", 4), 4u);
    EXPECT_STREQ(String_Empty(), "");
    EXPECT_EQ(String_Empty(), String_Empty());
}

// ---- numbers that name no integer ----

TEST_F(Conversions, RealsOutsideTheIntegerRangeNameNoFunction) {
    // Script 3 exists.
    Script_Init();
    const std::vector<uint8_t> image = ScriptChunkImage({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
    ASSERT_TRUE(LoadScripts(image));
    RValue v = Real(100003);
    EXPECT_TRUE(Value_IsCallable(&v));
    for (double d : {kNaN, kInf, -kInf, 1e300, -1e300, 4294967296.0 + 100003}) {
        v = Real(d);
        EXPECT_FALSE(Value_IsCallable(&v)) << d;
        EXPECT_EQ(Real_TruncInt32(d), INT32_MIN) << d;
    }
    for (double d : {kNaN, kInf, 1e300, -1e300}) EXPECT_EQ(Real_TruncInt64(d), INT64_MIN) << d;
    Script_Free();
}

}  // namespace

}  // namespace test_core_convert
