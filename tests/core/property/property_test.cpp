#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/core/object/slots.h"
#include "tests/core/object/object_fixture.h"

namespace test_core_property {

namespace {

using Property = ObjectModelTest;

std::string g_calls;

void ToStringGivesStruct(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    g_calls += "toString;";
    FreeValueIfCounted(&result);
    SetValueToObject(&result, Self_AsObject(self));
}
void ValueOfGivesStruct(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    g_calls += "valueOf;";
    FreeValueIfCounted(&result);
    SetValueToObject(&result, Self_AsObject(self));
}
void ToStringGivesText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    g_calls += "toString;";
    FreeValueIfCounted(&result);
    RValue_InitString(&result, "text");
}
void ValueOfGivesNumber(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    g_calls += "valueOf;";
    FreeValueIfCounted(&result);
    ConstructValueReal(&result, 42);
}
void GetterGives7(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ConstructValueReal(&result, 7);
}

void AddFunction(KKObjectBase* object, const char* name, BuiltinFunction fn) {
    object->AddObject(name, Function_CreateObject(fn, 0, false), PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
}

TEST_F(Property, DeleteHonoursConfigurability) {
    RaiseCapture errors;
    RValue s = NewStruct();
    s.obj->AddNumber("fixed", 1, PROPERTY_WRITABLE);
    s.obj->AddNumber("loose", 2, PROPERTY_CONFIGURABLE);
    RValue result = Undefined();
    EXPECT_FALSE(F_JS_Delete(s.obj, &result, "fixed", false));
    EXPECT_EQ(errors.MessageOf([&] { F_JS_Delete(s.obj, &result, "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    {
        ErrorSuppressScope quiet;
        EXPECT_FALSE(F_JS_Delete(s.obj, &result, "fixed", true));
    }
    EXPECT_TRUE(F_JS_Delete(s.obj, &result, "loose", true));
    EXPECT_EQ(RValue_Kind(&result), VALUE_BOOL);
    EXPECT_FALSE(Object_HasProperty(s.obj, "loose"));
    EXPECT_TRUE(F_JS_Delete(s.obj, &result, "never", true));
}

TEST_F(Property, DefaultValueOrderDependsOnHintAndDateClass) {
    struct Case {
        const char* className;
        int hint;
        const char* expectedCalls;
        const char* expectedText;
    };
    const Case cases[] = {
        {"Date", kJSHintNone, "toString;", "text"},
        {"Object", kJSHintNone, "valueOf;", "42"},
        {"Object", kJSHintString, "toString;", "text"},
        {"Date", VALUE_REAL, "valueOf;", "42"},
    };
    for (const Case& c : cases) {
        RValue s = NewStruct();
        s.obj->className = c.className;
        AddFunction(s.obj, "toString", ToStringGivesText);
        AddFunction(s.obj, "valueOf", ValueOfGivesNumber);
        g_calls.clear();
        RValue result = Undefined();
        EXPECT_EQ(F_JS_DefaultValue(s.obj, &result, c.hint), CONVERSION_OK);
        EXPECT_EQ(g_calls, c.expectedCalls) << c.className << " " << c.hint;
        EXPECT_EQ(JSText(&result), c.expectedText);
        FreeValueIfCounted(&result);
    }
}

TEST_F(Property, ToStringFailsWhenNeitherMethodGivesAPrimitive) {
    RValue s = NewStruct();
    AddFunction(s.obj, "toString", ToStringGivesStruct);
    AddFunction(s.obj, "valueOf", ValueOfGivesStruct);
    g_calls.clear();
    RValue result = Undefined();
    EXPECT_EQ(F_JS_ToString(&result, &s), CONVERSION_FAILED);
    EXPECT_EQ(g_calls, "toString;valueOf;");
}

TEST_F(Property, ToStringOfPrimitives) {
    RValue nan = Real(std::nan("")), inf = Real(-INFINITY), zero = Real(-0.0), tenth = Real(0.1);
    RValue i32;
    i32.flags = 0;
    i32.i32 = 12;
    i32.kind = VALUE_INT32;
    RValue null = Undefined();
    null.kind = VALUE_NULL;
    RValue flag = MakeBool(1);
    RValue undefined = Undefined();
    EXPECT_EQ(JSText(&nan), "NaN");
    EXPECT_EQ(JSText(&inf), "-Infinity");
    EXPECT_EQ(JSText(&zero), "0");
    EXPECT_EQ(JSText(&tenth), "0.1");
    EXPECT_EQ(JSText(&i32), "12");
    EXPECT_EQ(JSText(&null), "null");
    EXPECT_EQ(JSText(&flag), "true");
    EXPECT_EQ(JSText(&undefined), "undefined");
    RValue plain = NewStruct();
    EXPECT_EQ(JSText(&plain), "{  }");
}

TEST_F(Property, AccessorPairsRunTheirGetterAndRefuseWritesWithoutSetter) {
    RaiseCapture errors;
    RValue getter;
    getter.flags = 0;
    SetValueToObject(&getter, Function_CreateObject(GetterGives7, 0, false));
    RValue unset = MakeUnset();
    RValue args[2] = {unset, getter};  // setter first, then getter
    RValue pair = Undefined();
    F_NewProperty(pair, nullptr, nullptr, 2, args);
    EXPECT_EQ(pair.obj->objectKind, OBJECT_KIND_PROPERTY_PAIR);
    EXPECT_EQ(RValue_Kind(JS_FindSlot(pair.obj, 0)), VALUE_ACCESSOR);

    RValue s = NewStruct();
    pair.flags = PROPERTY_CONFIGURABLE;
    ASSERT_EQ(F_JS_DefineOwnProperty(s.obj, "seven", &pair, false), kJSDefineDone);
    RValue read = Undefined();
    F_JS_Get(s.obj, &read, "seven");
    EXPECT_EQ(RValue_ToReal(&read), 7);
    EXPECT_FALSE(F_JS_CanPut(s.obj, "seven"));
    RValue value = Real(1);
    EXPECT_EQ(errors.MessageOf([&] { F_JS_Put(s.obj, &value, "seven", true); }), "NoMessage");
    F_JS_Put(s.obj, &value, "seven", false);  // silently nothing
    F_JS_Get(s.obj, &read, "seven");
    EXPECT_EQ(RValue_ToReal(&read), 7);
}

TEST_F(Property, DefineRefusesWhatAttributesForbid) {
    RValue s = NewStruct();
    RValue v = Real(1);
    v.flags = 0;  // neither configurable nor writable
    ASSERT_EQ(F_JS_DefineOwnProperty(s.obj, "k", &v, false), kJSDefineDone);
    RValue other = Real(2);
    other.flags = 0;
    EXPECT_EQ(F_JS_DefineOwnProperty(s.obj, "k", &other, false), kJSDefineRefused);
    EXPECT_EQ(F_JS_DefineOwnProperty(s.obj, "k", &other, true), kJSDefineRefusedThrow);
    EXPECT_EQ(F_JS_DefineOwnProperty(s.obj, "k", &v, false), kJSDefineDone);  // same value, same attributes
    s.obj->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(F_JS_DefineOwnProperty(s.obj, "fresh", &v, false), kJSDefineRefused);

    // A writable inherited member lets a put define an own member with all attributes.
    RValue child = NewStruct();
    child.obj->prototype = s.obj;
    RValue w = Real(5);
    w.flags = PROPERTY_WRITABLE;
    s.obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    F_JS_DefineOwnProperty(s.obj, "inherited", &w, false);
    RValue nine = Real(9);
    F_JS_Put(child.obj, &nine, "inherited", false);
    RValue* own = child.obj->FindMember("inherited");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(RValue_ToReal(own), 9);
    EXPECT_EQ(own->flags, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
}

TEST_F(Property, ArgumentsObjectsHoldTheirElementsInsideTheHolder) {
    KKObjectBase* fn = Function_CreateObject(GetterGives7, 4, false);
    RValue args[2] = {Real(10), String("b")};
    RValue arguments = Undefined();
    F_JS_CreateArguments(&arguments, fn, 2, args, false);
    KKObjectBase* object = arguments.obj;
    EXPECT_STREQ(object->className, "Arguments");
    RValue read = Undefined();
    Object_GetProperty(object, &read, "1");
    EXPECT_EQ(JSText(&read), "b");
    Object_GetProperty(object, &read, "length");
    EXPECT_EQ(RValue_ToReal(&read), 2);
    Object_GetProperty(object, &read, "callee");
    EXPECT_EQ(read.obj, fn);

    KKObjectBase* holder = JS_ElementHolder(object);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->slotCapacity, 4u);
    RValue value = Real(3);
    F_JS_Arguments_Put(object, &value, "3");       // inside the holder
    F_JS_Arguments_Put(object, &value, "400000");  // past it: dropped
    EXPECT_EQ(holder->slotCapacity, 4u);
    Object_GetProperty(object, &read, "3");
    EXPECT_EQ(RValue_ToReal(&read), 3);
    FreeValue(&args[1]);
}

TEST_F(Property, ArrayElementsGrowAndFillWithUndefined) {
    RValue array = NewStruct();
    array.obj->className = "Array";
    KKObjectBase* holder = JS_NewElementHolder(0);
    JS_SetSlotObject(array.obj, 1, holder);
    RValue value = Real(5);
    RValue key = Real(3);
    F_JS_Array_Put(array.obj, &value, &key);
    EXPECT_EQ(JS_ElementCount(holder), 4);
    RValue read = Undefined();
    key = Real(1.7);  // truncated
    EXPECT_TRUE(F_JS_Array_Get(&array, &key, &read));
    EXPECT_EQ(RValue_Kind(&read), VALUE_UNDEFINED);
    key = Real(3);
    F_JS_Array_Get(&array, &key, &read);
    EXPECT_EQ(RValue_ToReal(&read), 5);
    EXPECT_EQ(holder->slotArray[3].flags, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    key = Real(-1);
    F_JS_Array_Put(array.obj, &value, &key);  // not an index: a named member "-1"
    EXPECT_EQ(JS_ElementCount(holder), 4);
    RValue result = Undefined();
    EXPECT_TRUE(F_JS_Delete(array.obj, &result, "3", false));
    EXPECT_FALSE(F_JS_Delete(array.obj, &result, "9", false));
}

TEST_F(Property, ValueLayerConvertsStructsThroughTheProtocol) {
    RValue s = NewStruct();
    AddFunction(s.obj, "valueOf", ValueOfGivesNumber);
    EXPECT_EQ(RValue_ToReal(&s), 42);
}

}  // namespace

}  // namespace test_core_property
