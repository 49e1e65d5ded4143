// Method values of the maths group: making, binding, caching, reading and calling them, and the
// class-name tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/value.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/maths/handle_builtins.h"
#include "runner/library/maths/maths_builtins.h"
#include "runner/library/maths/method_builtins.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/maths_call.h"
#include "tests/library/maths_values.h"

namespace test_library_maths_methods {

namespace {

RValue Object(KKObjectBase* o) {
    RValue v = Raw(VALUE_UNDEFINED);
    SetValueToObject(&v, o);
    return v;
}

uint32_t KindOf(const RValue& v) {
    return RValue_Kind(&v);
}

RValue CallBuiltin(const char* name, std::vector<RValue> args) {
    RValue result = Raw(VALUE_UNDEFINED);
    EXPECT_TRUE(MathsCall(result, name, static_cast<int32_t>(args.size()), args.data())) << name;
    return result;
}

// The arguments the recording built-in last saw, as whole numbers.
std::vector<int> g_seen;
void Record(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    g_seen.clear();
    for (int32_t i = 0; i < argc; ++i) g_seen.push_back(static_cast<int>(args[i].real));
    result = Real(argc);
}

int32_t RecordIndex() {
    static int32_t index = -1;
    if (index < 0) {
        Function_Register("zv_test_record", Record, -1);
        index = Function_Count() - 1;
    }
    return index;
}

TEST(MathsMethods, MethodMakesCachesAndBindsBuiltinMethods) {
    const int32_t index = RecordIndex();
    RValue plain = Raw(VALUE_UNDEFINED);
    Object_NewPlain(&plain);

    // Unbound: the same object every time, from the cache.
    const RValue a = CallBuiltin("method", {Raw(VALUE_UNDEFINED), Real(index)});
    const RValue b = CallBuiltin("method", {Raw(VALUE_UNDEFINED), Real(index)});
    ASSERT_EQ(RValue_Kind(&a), VALUE_OBJECT);
    EXPECT_EQ(a.obj, b.obj);
    EXPECT_EQ(a.obj->objectKind, OBJECT_KIND_METHOD);
    EXPECT_EQ(KindOf(CallBuiltin("method_get_self", {a})), VALUE_UNDEFINED);
    // Id -16 stands for no instance: unbound, no error, the cached value.
    EXPECT_EQ(CallBuiltin("method", {Real(-16), Real(index)}).obj, a.obj);

    // Bound to a struct: a new object each time, answering that struct as its self.
    const RValue c = CallBuiltin("method", {plain, Real(index)});
    const RValue d = CallBuiltin("method", {plain, Real(index)});
    ASSERT_EQ(RValue_Kind(&c), VALUE_OBJECT);
    EXPECT_NE(c.obj, d.obj);
    EXPECT_NE(c.obj, a.obj);
    const RValue self = CallBuiltin("method_get_self", {c});
    ASSERT_EQ(RValue_Kind(&self), VALUE_OBJECT);
    EXPECT_EQ(self.obj, plain.obj);

    // A native built-in's method value is handed back unchanged, not rebound.
    EXPECT_EQ(CallBuiltin("method", {plain, a}).obj, a.obj);

    // Both carry the built-in's index as a script-type reference.
    for (const RValue& m : {a, c}) {
        const RValue ref = CallBuiltin("method_get_index", {m});
        ASSERT_EQ(RValue_Kind(&ref), VALUE_REF);
        EXPECT_EQ(ref.bits, (uint64_t{REFTYPE_SCRIPT} << 32) | static_cast<uint32_t>(index));
    }

    // Two names of one implementation (as array_length and array_length_1d are) each answer their own
    // index, not the last name's.
    static const int32_t again = [] {
        Function_Register("zv_test_record_again", Record, -1);
        return Function_Count() - 1;
    }();
    for (const int32_t id : {index, again}) {
        const RValue m = CallBuiltin("method", {plain, Real(id)});
        EXPECT_EQ(static_cast<int32_t>(CallBuiltin("method_get_index", {m}).bits), id);
    }
}

TEST(MathsMethods, MethodAnswersUndefinedForWhatNamesNoFunction) {
    RecordIndex();
    RValue plain = Raw(VALUE_UNDEFINED);
    Object_NewPlain(&plain);
    const struct {
        const char* what;
        RValue function;
    } cases[] = {
        {"index -1", Real(-1)},
        {"negative index", Real(-7)},
        {"flagged index", Real((1 << 24) | 5)},
        {"script id with no script", Real(100000 + 9999)},
        {"struct that is no method", plain},
    };
    for (const auto& c : cases) {
        RValue result = CallBuiltin("method", {Raw(VALUE_UNDEFINED), c.function});
        EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED) << c.what;
    }
    // Not callable: no index, no self.
    for (const RValue& v : {Real(5), plain}) {
        EXPECT_EQ(KindOf(CallBuiltin("method_get_index", {v})), VALUE_UNDEFINED);
        EXPECT_EQ(KindOf(CallBuiltin("method_get_self", {v})), VALUE_UNDEFINED);
    }
}

TEST(MathsMethods, MethodCallWalksTheArrayRange) {
    const int32_t index = RecordIndex();
    const RValue m = CallBuiltin("method", {Raw(VALUE_UNDEFINED), Real(index)});
    const struct {
        std::vector<RValue> extra;  // offset and count
        std::vector<int> expected;
    } cases[] = {
        {{}, {1, 2, 3}},
        {{Real(1)}, {2, 3}},
        {{Real(-1), Real(-2)}, {3, 2}},
        {{Real(3), Real(-2)}, {3}},  // a backward walk from the end skips the end
        {{Real(0), Real(-5)}, {1}},
        {{Real(-10), Real(2)}, {1, 2}},
        {{Real(5), Real(2)}, {}},
        {{Real(1), Real(0)}, {}},
    };
    for (const auto& c : cases) {
        RValue array = Raw(VALUE_UNSET);
        int32_t i = 0;
        for (RValue item : {Real(1), Real(2), Real(3)}) Array_SetElementInValue(&array, &item, nullptr, i++);
        std::vector<RValue> args = {m, array};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        g_seen = {-1};
        RValue result = CallBuiltin("method_call", args);
        EXPECT_EQ(g_seen, c.expected) << c.extra.size();
        EXPECT_EQ(result.real, static_cast<double>(c.expected.size()));
        FreeValueIfCounted(&array);
    }
    RaiseCapture raises;
    EXPECT_EQ(raises.MessageOf([&] {
        CallBuiltin("method_call", {m, Real(3)});
    }),
              "method_call : argument 1 must be an array");
}

TEST(MathsMethods, InstanceofNamesClassesAndIsInstanceofWalksPrototypes) {
    const int32_t index = RecordIndex();
    RValue plain = Raw(VALUE_UNDEFINED);
    Object_NewPlain(&plain);  // prototype "Object"
    KKObjectBase base, named, prefixed, generic, orphan;
    base.className = "Shape";
    named.className = "Circle";
    named.prototype = &base;
    prefixed.className = "zvl_Script_Square";
    generic.className = "___struct___";
    KKObjectBase circle, square, plainStruct;
    circle.prototype = &named;
    square.prototype = &prefixed;
    plainStruct.prototype = &generic;
    KKObjectBase weak;
    weak.objectKind = OBJECT_KIND_WEAKREF;
    const RValue method = CallBuiltin("method", {Raw(VALUE_UNDEFINED), Real(index)});
    const struct {
        RValue value;
        const char* name;  // null: undefined
    } cases[] = {
        {Object(&circle), "Circle"},
        {Object(&square), "Square"},
        {Object(&plainStruct), "struct"},
        {Object(&orphan), "<unknown>"},
        {Object(&base), "Shape"},  // no prototype: its own name
        {plain, "Object"},
        {method, "function"},
        {Object(&weak), "weakref"},
        {Real(5), nullptr},
    };
    for (const auto& c : cases) {
        RValue result = CallBuiltin("instanceof", {c.value});
        if (!c.name) {
            EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
            continue;
        }
        ASSERT_EQ(RValue_Kind(&result), VALUE_STRING) << c.name;
        EXPECT_STREQ(RValue_StringText(&result), c.name);
        FreeValueIfCounted(&result);
    }
    RaiseCapture raises;
    EXPECT_EQ(raises.MessageOf([] { CallBuiltin("instanceof", {}); }), "too many arguments to instanceof");

    // is_instanceof by a built-in's index: its name; the walk starts at the prototype.
    const int32_t shape = Function_Count();
    Function_Register("Shape", Record, 0);
    const int32_t circleIndex = Function_Count();
    Function_Register("Circle", Record, 0);
    const int32_t function = Function_Count();
    Function_Register("function", Record, 0);
    const struct {
        RValue value;
        int32_t constructor;
        bool expected;
    } tests[] = {
        {Object(&circle), shape, true},
        {Object(&circle), circleIndex, true},
        {Object(&named), circleIndex, false},  // its own name is not on its prototype chain
        {method, function, true},
        {method, shape, false},
        {Object(&circle), -1, false},
        {Real(5), shape, false},
    };
    for (const auto& t : tests) {
        RValue result = CallBuiltin("is_instanceof", {t.value, Real(t.constructor)});
        ASSERT_EQ(RValue_Kind(&result), VALUE_BOOL);
        EXPECT_EQ(result.real != 0, t.expected) << t.constructor;
    }
}

TEST(MathsMethods, HandleParseAnswersReferencesOnlyForWhatExists) {
    Handle_ClearChecks();
    Handle_SetCheck(REFTYPE_INSTANCE, [](int32_t index) { return index == 4 || index == INT32_MAX; });
    const int32_t map = DsMap_Create();
    const std::string live = "ref ds_map " + std::to_string(map);
    const struct {
        std::string text;
        int64_t type;  // 0: undefined
        int32_t index;
    } cases[] = {
        {live, REFTYPE_DS_MAP, map},
        {"ref ds_list " + std::to_string(map), 0, 0},  // no list of that number
        {"ref instance 4", REFTYPE_INSTANCE, 4},
        {"ref instance 5", 0, 0},
        {"ref sprite 0", 0, 0},  // no sprite table vouches for it
        {"ref layer 7", REFTYPE_LAYER, 7},
        {"ref nothing_known 3", -1, 3},                             // keys of no known group pass
        {"ref instance 99999999999", REFTYPE_INSTANCE, INT32_MAX},  // held at the range's end, not wrapped
        {"ref sprite", 0, 0},
        {"id 3", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        RValue text = Raw(VALUE_UNDEFINED);
        RValue_InitString(&text, c.text.c_str());
        RValue result = CallBuiltin("handle_parse", {text});
        FreeValueIfCounted(&text);
        if (c.type == 0) {
            EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED) << c.text;
            continue;
        }
        ASSERT_EQ(RValue_Kind(&result), VALUE_REF) << c.text;
        EXPECT_EQ(result.bits, (static_cast<uint64_t>(static_cast<uint32_t>(c.type)) << 32) |
                                   static_cast<uint32_t>(c.index))
            << c.text;
    }
    DsMap_Destroy(map);
    RValue text = Raw(VALUE_UNDEFINED);
    RValue_InitString(&text, live.c_str());
    EXPECT_EQ(KindOf(CallBuiltin("handle_parse", {text})), VALUE_UNDEFINED);  // gone with the map
    FreeValueIfCounted(&text);
    Handle_ClearChecks();
}

}  // namespace

}  // namespace test_library_maths_methods
