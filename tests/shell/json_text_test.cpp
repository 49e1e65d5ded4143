// Script values to JSON text and back through the JSON built-ins, with the data-structure side
// reached through recording hooks.
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/shell/json/json_builtins.h"
#include "runner/shell/json/json_text.h"
#include "tests/core/object/object_fixture.h"
#include "tests/core/value/value_fixture.h"

namespace test_shell_json_text {

namespace {

// A small stand-in for the ds_map and ds_list library: entries kept in insertion order.
struct FakeStructures {
    std::vector<std::vector<std::pair<std::string, RValue>>> maps;
    std::vector<std::vector<RValue>> lists;
    int locks = 0;

    static FakeStructures* current;

    JsonHooks Hooks() {
        current = this;
        JsonHooks h;
        h.lock = [] { ++current->locks; };
        h.unlock = [] { --current->locks; };
        h.mapValid = [](int32_t m) { return m >= 0 && m < static_cast<int32_t>(current->maps.size()); };
        h.mapForEach = [](int32_t m, void* ctx, void (*visit)(void*, const RValue*, const RValue*)) {
            for (auto& [k, v] : current->maps[m]) {
                RValue key;
                key.flags = 0;
                RValue_InitString(&key, k.c_str());
                visit(ctx, &key, &v);
                FreeValue(&key);
            }
        };
        h.mapCreate = [] {
            current->maps.emplace_back();
            return static_cast<int32_t>(current->maps.size() - 1);
        };
        h.mapAdd = [](int32_t m, const char* key, const RValue* value) {
            for (auto& entry : current->maps[m])
                if (entry.first == key) return;
            RValue copy;
            ConstructValueCopy(&copy, value);
            current->maps[m].emplace_back(key, copy);
        };
        h.listValid = [](int32_t l) { return l >= 0 && l < static_cast<int32_t>(current->lists.size()); };
        h.listForEach = [](int32_t l, void* ctx, void (*visit)(void*, const RValue*)) {
            for (RValue& v : current->lists[l]) visit(ctx, &v);
        };
        h.listCreate = [] {
            current->lists.emplace_back();
            return static_cast<int32_t>(current->lists.size() - 1);
        };
        h.listAdd = [](int32_t l, const RValue* value) {
            RValue copy;
            ConstructValueCopy(&copy, value);
            current->lists[l].push_back(copy);
        };
        return h;
    }
    const RValue* Find(int32_t map, const char* key) {
        for (auto& [k, v] : maps[map])
            if (k == key) return &v;
        return nullptr;
    }
    ~FakeStructures() {
        for (auto& m : maps)
            for (auto& e : m) FreeValueIfCounted(&e.second);
        for (auto& l : lists)
            for (auto& v : l) FreeValueIfCounted(&v);
    }
};
FakeStructures* FakeStructures::current = nullptr;

class JsonTextTest : public ObjectModelTest {
  protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        Json_RegisterBuiltins();
        Json_SetHooks(ds.Hooks());
        result_ = Undefined();
    }
    void TearDown() override {
        FreeValueIfCounted(&result_);
        Json_SetHooks(JsonHooks{});
        ObjectModelTest::TearDown();
    }

    const RValue& Call(const char* name, std::vector<RValue> args) {
        int32_t id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        struct Release {
            std::vector<RValue>& a;
            ~Release() {
                for (RValue& v : a) FreeValueIfCounted(&v);
            }
        } release{args};
        Function_CallByIndex(nullptr, nullptr, result_, static_cast<int32_t>(args.size()), id,
                             pointers.data());
        return result_;
    }
    std::string Stringify(const RValue& v, std::vector<RValue> more = {}) {
        std::vector<RValue> args{Copy(v)};
        for (RValue& m : more) args.push_back(m);
        const char* t = RValue_StringText(&Call("json_stringify", args));
        return t ? t : "<not a string>";
    }
    static RValue Copy(const RValue& v) {
        RValue c;
        ConstructValueCopy(&c, &v);
        return c;
    }
    static RValue Int64(int64_t i) {
        RValue v = MakeInt64(i);
        return v;
    }
    static RValue Bool(bool b) {
        RValue v = MakeBool(b);
        return v;
    }

    FakeStructures ds;
    RValue result_;
};

TEST_F(JsonTextTest, ScalarsStringifyToTheirForms) {
    struct Case {
        RValue value;
        const char* text;
    };
    const Case cases[] = {
        {Real(1.5), "1.5"},
        {Real(NAN), "\"@@nan$$\""},
        {Real(INFINITY), "\"@@infinity$$\""},
        {Real(-INFINITY), "\"@@-infinity$$\""},
        {Int64((int64_t{1} << 56) + 1), "\"@i64@100000000000001$i64$\""},
        {Int64(int64_t{1} << 40), "1099511627776.0"},
        {Int64(-5), "-5"},
        {Bool(true), "true"},
        {Undefined(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Stringify(c.value), c.text);
    RValue quoted = String("a\"b");
    EXPECT_EQ(Stringify(quoted), "\"a\\\"b\"");
    FreeValue(&quoted);
}

TEST_F(JsonTextTest, SpecialStringsReadBackUnlessKept) {
    EXPECT_TRUE(std::isnan(Call("json_parse", {String("\"@@nan$$\"")}).real));
    EXPECT_EQ(Call("json_parse", {String("\"@@-infinity$$\"")}).real, -INFINITY);
    const RValue& big = Call("json_parse", {String("\"@i64@100000000000001$i64$\"")});
    ASSERT_EQ(RValue_Kind(&big), static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(big.i64, (int64_t{1} << 56) + 1);
    const RValue& kept = Call("json_parse", {String("\"@@nan$$\""), Undefined(), Bool(true)});
    EXPECT_STREQ(RValue_StringText(&kept), "@@nan$$");
    EXPECT_STREQ(RValue_StringText(&Call("json_parse", {String("\"@other\"")})), "@other");
}

TEST_F(JsonTextTest, ParseGivesArraysNumbersAndStructs) {
    const RValue& array = Call("json_parse", {String("[1,2,3]")});
    ASSERT_EQ(RValue_Kind(&array), static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(array.arr->length, 3);
    EXPECT_EQ(array.arr->items[2].real, 3);

    const RValue& wide = Call("json_parse", {String("5000000000")});
    ASSERT_EQ(RValue_Kind(&wide), static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(wide.i64, 5000000000);
    const RValue& seven = Call("json_parse", {String("7")});
    EXPECT_EQ(RValue_Kind(&seven), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(seven.real, 7);
    EXPECT_EQ(RValue_Kind(&Call("json_parse", {String("null")})), static_cast<uint32_t>(VALUE_UNDEFINED));

    const RValue& object = Call("json_parse", {String("{\"name\":\"box\",\"inner\":{\"n\":2},\"list\":[]}")});
    ASSERT_EQ(RValue_Kind(&object), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_STREQ(object.obj->className, "___struct___");
    EXPECT_EQ(StringMember(object.obj, "name"), "box");
    RValue* inner = object.obj->FindMember("inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(RValue_Kind(inner), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(inner->obj->FindMember("n")->real, 2);
    RValue* list = object.obj->FindMember("list");
    ASSERT_EQ(RValue_Kind(list), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(list->arr->length, 0);
}

TEST_F(JsonTextTest, CyclesBecomeNullWhereTheyClose) {
    RValue s = NewStruct();
    s.obj->AddValue("self", &s, 7);
    EXPECT_EQ(Stringify(s), "{\"self\":null}");

    RValue pair = NewStruct();
    RValue a = Real(1);
    pair.obj->AddValue("a", &a, 7);
    RValue outer = NewStruct();
    outer.obj->AddValue("p", &pair, 7);
    outer.obj->AddValue("q", &pair, 7);  // seen twice, but not a cycle: both are written
    std::string text = Stringify(outer);
    EXPECT_NE(text.find("\"p\":{\"a\":1.0}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"q\":{\"a\":1.0}"), std::string::npos) << text;
}

void ReturnUndefined(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(&result);
    result.bits = 0;
    result.kind = VALUE_UNDEFINED;
}

std::vector<std::string> g_filterKeys;
// Records the key and doubles numbers.
void RecordAndDouble(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    g_filterKeys.push_back(argc > 0 && RValue_StringText(&args[0]) ? RValue_StringText(&args[0]) : "?");
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, &args[1]);
    if (RValue_Kind(&args[1]) == VALUE_REAL) result.real *= 2;
}

TEST_F(JsonTextTest, FiltersSeeEveryValue) {
    RValue none;
    none.flags = 0;
    SetValueToObject(&none, Function_CreateObject(ReturnUndefined, 2, false));
    RValue s = NewStruct();
    RValue one = Real(1);
    s.obj->AddValue("x", &one, 7);
    EXPECT_EQ(Stringify(s, {Bool(false), none}), "null");

    g_filterKeys.clear();
    RValue twice;
    twice.flags = 0;
    SetValueToObject(&twice, Function_CreateObject(RecordAndDouble, 2, false));
    const RValue& parsed = Call("json_parse", {String("{\"a\":[5]}"), twice});
    EXPECT_EQ(parsed.obj->FindMember("a")->arr->items[0].real, 10);
    EXPECT_EQ(g_filterKeys, (std::vector<std::string>{"0", "a", ""}));  // children before parents
}

TEST_F(JsonTextTest, BadInputRaisesClearErrors) {
    RaiseCapture capture;
    EXPECT_EQ(capture.MessageOf([&] { Call("json_stringify", {}); }), "json_stringify expects a parameter");
    EXPECT_EQ(capture.MessageOf([&] { Call("json_parse", {Real(5)}); }),
              "json_parse : expects a string argument");
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const char* bad[] = {"[1,2", "{\"a\":", "\"\xff\xfe\"", "nope", ""};
    for (const char* text : bad)
        EXPECT_EQ(
            capture.MessageOf([&] { Call("json_parse", {String(text)}); }).rfind("JSON parse error : ", 0),
            0u)
            << text;
    EXPECT_EQ(capture.MessageOf([&] { Call("json_parse", {String(deep.c_str())}); })
                  .rfind("JSON parse error : ", 0),
              0u);
    // Out-of-range numbers still parse to a value rather than failing.
    EXPECT_EQ(Call("json_parse", {String("1e999")}).real, INFINITY);
    EXPECT_EQ(Call("json_parse", {String("99999999999999999999")}).i64, INT64_MAX);
}

TEST_F(JsonTextTest, StringifyStopsAtTheNestingJsonParseReadsBack) {
    using Build = RValue (*)(int levels);
    const std::pair<const char*, Build> shapes[] = {{"structs", NestedStructs}, {"arrays", NestedArrays}};
    RaiseCapture capture;
    for (const auto& [name, build] : shapes) {
        const std::string text = Stringify(build(kMaxValueNesting));
        EXPECT_EQ(text.size(), (name == std::string("structs") ? 9u : 2u) * kMaxValueNesting + 3) << name;
        EXPECT_EQ(Stringify(Call("json_parse", {String(text.c_str())})), text) << name;
        RValue tooDeep = build(kMaxValueNesting + 1);
        EXPECT_EQ(capture.MessageOf([&] { Stringify(tooDeep); }), "value nested deeper than 1024 levels")
            << name;
        EXPECT_EQ(Stringify(build(2)),
                  name == std::string("structs") ? "{\"next\":{\"next\":1.0}}" : "[[1.0]]");
    }
    // Text one level deeper than anything written is refused by the parser.
    std::string deeper(kMaxValueNesting + 1, '[');
    deeper.append("1").append(kMaxValueNesting + 1, ']');
    EXPECT_EQ(capture.MessageOf([&] { Call("json_parse", {String(deeper.c_str())}); })
                  .rfind("JSON parse error : ", 0),
              0u);
}

TEST_F(JsonTextTest, DecodeMakesMapsThatEncodeBack) {
    auto decode = [&](const char* text) {
        const RValue& r = Call("json_decode", {String(text)});
        EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_REF));
        EXPECT_EQ(static_cast<int32_t>(r.bits >> 32), REFTYPE_DS_MAP);
        return static_cast<int32_t>(r.bits & 0xFFFFFFFF);
    };
    int32_t m = decode("42");
    EXPECT_EQ(ds.Find(m, "default")->real, 42);
    m = decode("abc");
    EXPECT_STREQ(RValue_StringText(ds.Find(m, "default")), "abc");

    m = decode(
        "{\"inner\":{\"k\":\"v\"},\"items\":[1,null],\"big\":5000000000,\"low\":-5000000000,\"t\":true}");
    const RValue* inner = ds.Find(m, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->kind & JSON_KIND_MAP_MARK);
    EXPECT_TRUE(ds.Find(m, "items")->kind & JSON_KIND_LIST_MARK);
    EXPECT_EQ(ds.Find(m, "big")->real, 2147483647);
    EXPECT_EQ(ds.Find(m, "low")->real, -2147483648.0);
    EXPECT_EQ(ds.Find(m, "t")->real, 1);
    EXPECT_EQ(ds.locks, 0);

    const RValue& text = Call("json_encode", {Real(m)});
    EXPECT_STREQ(RValue_StringText(&text),
                 "{\"inner\":{\"k\":\"v\"},\"items\":[1.0,null],\"big\":2147483647.0,\"low\":-2147483648.0,"
                 "\"t\":1.0}");
    EXPECT_STREQ(RValue_StringText(&Call("json_encode", {Real(-1)})), "");
    EXPECT_STREQ(RValue_StringText(&Call("json_encode", {Real(99)})), "");
}

TEST_F(JsonTextTest, MapHelpersParseIntoAndPrintMaps) {
    int32_t m = Json_ParseToMap("{\"a\":1}", -1);
    ASSERT_GE(m, 0);
    EXPECT_EQ(Json_ParseToMap("{\"a\":2,\"b\":3}", m), -1);
    EXPECT_EQ(ds.Find(m, "a")->real, 1);  // an existing key keeps its value
    EXPECT_EQ(ds.Find(m, "b")->real, 3);
    EXPECT_EQ(Json_ParseToMap("{broken", -1), -1);
    std::string holder = "old";
    Json_MapToText(m, &holder);
    EXPECT_EQ(holder, "{ \"a\": 1.0, \"b\": 3.0 }");
    Json_MapToText(77, &holder);
    EXPECT_EQ(holder, "{ \"a\": 1.0, \"b\": 3.0 }");

    RValue v = Undefined();
    EXPECT_TRUE(Json_ParseToValue(&v, nullptr));
    EXPECT_FALSE(Json_ParseToValue(&v, "[1,"));
    EXPECT_FALSE(Json_LastParseError().empty());
    EXPECT_TRUE(Json_ParseToValue(&v, "[true]"));
    EXPECT_EQ(RValue_Kind(&v), static_cast<uint32_t>(VALUE_ARRAY));
    FreeValueIfCounted(&v);
}

}  // namespace

namespace {

// Passes values through, and fails deep inside the tree (at key "x").
void Throwing(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* key = RValue_StringText(&args[0]);
    if (key && std::string(key) == "x") Error_Raise("filter failed");
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, &args[1]);
}

TEST_F(JsonTextTest, AThrowingFilterLeavesNoContainerMarkedAsConverting) {
    RValue s = NewStruct();
    RValue inner = NewStruct();
    RValue x = Real(2);
    inner.obj->AddValue("x", &x, 7);
    s.obj->AddValue("inner", &inner, 7);
    RValue bad;
    bad.flags = 0;
    SetValueToObject(&bad, Function_CreateObject(Throwing, 2, false));
    RaiseCapture capture;
    EXPECT_EQ(capture.MessageOf([&] { Stringify(s, {Bool(false), bad}); }), "filter failed");
    EXPECT_EQ(Stringify(s), "{\"inner\":{\"x\":2.0}}");
}

}  // namespace

}  // namespace test_shell_json_text
