#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/core/object/slots.h"
#include "runner/core/variable/variable.h"
#include "tests/core/object/object_fixture.h"

namespace test_core_object_model {

namespace {

using ObjectModel = ObjectModelTest;

CInstance* g_constructedSelf = nullptr;
RValue* ConstructorBody(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    g_constructedSelf = self;
    Self_AsObject(self)->AddNumber("made", 1, 0);
    return result;
}
RValue* PlainFunction(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

KKObjectBase* g_builtinSelf = nullptr;
KKObjectBase* g_builtinOwner = nullptr;
void RecordBuiltin(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue*) {
    g_builtinSelf = Self_AsObject(self);
    g_builtinOwner = GC_GetWriteOwner();
    ConstructValueReal(&result, argc);
}

TEST_F(ObjectModel, TypeofNamesEveryKind) {
    RValue method;
    method.flags = 0;
    Method_Create(&method, PlainFunction, nullptr);
    RValue plain = NewStruct();
    RValue array;
    F_NewZVLArray(array = Undefined(), nullptr, nullptr, 0, nullptr);
    RValue i64, null, flag, str = String("s");
    i64.flags = null.flags = flag.flags = 0;
    ConstructValueInt64(&i64, 5);
    null.kind = VALUE_NULL;
    ConstructValueBool(&flag, 1);
    RValue undefined = Undefined();
    RValue unset = MakeUnset();
    const std::vector<std::pair<RValue*, const char*>> cases = {
        {&i64, "number"},        {&method, "function"},     {&null, "object"},
        {&array, "[[unknown]]"}, {&plain, "object"},        {&str, "string"},
        {&flag, "boolean"},      {&undefined, "undefined"}, {&unset, "undefined"},
    };
    for (auto& [value, name] : cases) {
        RValue result = Undefined();
        F_Typeof(result, nullptr, nullptr, 1, value);
        EXPECT_EQ(Text(&result), name);
        FreeValue(&result);
    }
    FreeValue(&array);
    FreeValue(&str);
}

TEST_F(ObjectModel, NewObjectStoresPairsWithAllAttributesAndIgnoresATrailingName) {
    RValue args[5] = {String("a"), Real(1), String("b"), Real(2), String("dangling")};
    RValue result = Undefined();
    F_NewObject(result, nullptr, nullptr, 5, args);
    KKObjectBase* object = ValueAsObject(&result);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className, "Object");
    EXPECT_EQ(object->prototype, Object_SharedPrototype());
    for (auto [name, value] : {std::pair{"a", 1.0}, std::pair{"b", 2.0}}) {
        RValue* cell = object->FindMember(name);
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_EQ(RValue_ToReal(cell), value);
        EXPECT_EQ(cell->flags, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    }
    EXPECT_EQ(object->FindMember("dangling"), nullptr);
    for (RValue& a : args) FreeValueIfCounted(&a);
}

TEST_F(ObjectModel, StructTextListsMembersAndMarksRecursion) {
    RValue empty = NewStruct();
    EXPECT_EQ(Text(&empty), "{  }");

    RValue outer = NewStruct();
    RValue name = String("x");
    outer.obj->AddValue("label", &name, 0);
    outer.obj->AddValue("self", &outer, 0);
    RValue text = Undefined();
    Struct_ToString(text, Object_AsSelf(outer.obj), nullptr, 0, nullptr);
    const std::string s = Text(&text);
    EXPECT_NE(s.find("label : \"x\""), std::string::npos) << s;
    EXPECT_NE(s.find("self : \"Warning: recursive struct found\""), std::string::npos) << s;
    EXPECT_EQ(s.rfind("{ ", 0), 0u);
    // The value layer's text form goes through the prototype's toString.
    EXPECT_EQ(Text(&outer), s);
    FreeValue(&text);
    FreeValue(&name);
}

TEST_F(ObjectModel, StructTextStopsAtTheNestingLimitAndUnwindsCleanly) {
    auto render = [](const RValue* v) {
        ScopedTextCursor text(8);
        RValue_AppendText(&text.cursor, v);
        return std::string(text.cursor.start);
    };
    RValue deepest = NestedStructs(kMaxValueNesting);
    const std::string text = render(&deepest);
    EXPECT_EQ(text.size(), 11u * kMaxValueNesting + 1) << text.substr(0, 40);
    RValue tooDeep = NestedStructs(kMaxValueNesting + 1);
    RaiseCapture capture;
    EXPECT_EQ(capture.MessageOf([&] { render(&tooDeep); }), "value nested deeper than 1024 levels");
    EXPECT_EQ(g_TextVisited.count, 0);
    EXPECT_EQ(g_TextVisited.depth, 0);
    EXPECT_EQ(render(&deepest), text);
}

TEST_F(ObjectModel, IsCallableAcceptsOnlyFunctionObjects) {
    RaiseCapture errors;
    RValue method;
    method.flags = 0;
    Method_Create(&method, PlainFunction, nullptr);
    EXPECT_TRUE(JS_IsCallable(&method));
    RValue number = Real(3), plain = NewStruct();
    EXPECT_FALSE(JS_IsCallable(&number));
    EXPECT_FALSE(JS_IsCallable(&plain));
    RValue array = Undefined();
    F_NewZVLArray(array, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(errors.MessageOf([&] { JS_IsCallable(&array); }), "unhandled type for JS_IsCallable 2");
    {
        ErrorSuppressScope quiet;
        EXPECT_FALSE(JS_IsCallable(&array));
    }
    FreeValue(&array);
}

TEST_F(ObjectModel, NewZVLArrayCopiesArgumentsInOrder) {
    RValue args[3] = {Real(1), String("two"), Real(3)};
    RValue result = Undefined();
    F_NewZVLArray(result, nullptr, nullptr, 3, args);
    ASSERT_EQ(RValue_Kind(&result), VALUE_ARRAY);
    ASSERT_EQ(result.arr->length, 3);
    EXPECT_EQ(Text(&result), "[ 1,\"two\",3 ]");
    FreeValue(&result);
    FreeValue(&args[1]);
}

class Construction : public ObjectModelTest {
  protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        image_ = ScriptChunkImage({{"zvl_Script_Vec2", 0x80000000u}, {"zvl_Script_helper", 1}});
        ASSERT_TRUE(LoadScripts(image_));
        ASSERT_TRUE(Script_Prepare());
        RValue global = NewStruct();
        g_GlobalObject = global.obj;
        GC_AddRoot(global.obj);
    }
    std::vector<uint8_t> image_;  // script names point into it
    FakeLink link_{{{"zvl_Script_Vec2", ConstructorBody}, {"zvl_Script_helper", PlainFunction}}};
};

TEST_F(Construction, NewByScriptIdStoresTheMethodOnTheGlobalObjectAndRunsTheConstructor) {
    RValue args[2] = {Real(100000), Real(9)};
    RValue result = Undefined();
    F_NewZVLObject(result, nullptr, nullptr, 2, args);
    KKObjectBase* made = ValueAsObject(&result);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Self_AsObject(g_constructedSelf), made);
    EXPECT_NE(made->FindMember("made"), nullptr);
    EXPECT_STREQ(made->className, "Vec2");
    RValue* stored = g_GlobalObject->FindMember("Vec2");
    ASSERT_NE(stored, nullptr);
    ASSERT_TRUE(Object_IsFunction(ValueAsObject(stored)));
    EXPECT_EQ(made->prototype, static_cast<CScriptRef*>(stored->obj)->staticStruct);

    // A second `new` finds the stored method value.
    KKObjectBase* first = stored->obj;
    RValue again = Undefined();
    F_NewZVLObject(again, nullptr, nullptr, 1, args);
    EXPECT_EQ(g_GlobalObject->FindMember("Vec2")->obj, first);
}

TEST_F(Construction, NewOfAFunctionThatIsNoConstructorRaises) {
    RaiseCapture errors;
    RValue args[1] = {Real(100001)};
    RValue result = Undefined();
    EXPECT_EQ(errors.MessageOf([&] { F_NewZVLObject(result, nullptr, nullptr, 1, args); }),
              "target function for 'new' must be a constructor");
    RValue number = Real(3);
    EXPECT_EQ(errors.MessageOf([&] { F_NewZVLObject(result, nullptr, nullptr, 1, &number); }),
              "Trying to construct something that isn't a function");
}

TEST_F(ObjectModel, MissingConstructorThrowsAReferenceError) {
    RValue unset = MakeUnset();
    RValue result = Undefined();
    // With no try block anywhere the error travels on as itself, toward the unhandled report.
    KKObjectBase* thrown = nullptr;
    try {
        F_NewZVLObject(result, nullptr, nullptr, 1, &unset);
    } catch (const KKZVLException& e) {
        thrown = ValueAsObject(&e.value);
    }
    KKObjectBase* error = ValueAsObject(&g_CurrentException);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(thrown, error);
    EXPECT_STREQ(error->className, "Error");
    EXPECT_EQ(StringMember(error, "name"), "ReferenceError");
    EXPECT_EQ(StringMember(error, "message"), "Trying to find a constructor which does not exist");
    KKObjectBase* link = ValueAsObject(JS_FindSlot(error, 0));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->FindMember("constructor")->obj, error);
}

TEST_F(ObjectModel, FunctionObjectsRunBuiltinsUnderTheirSelfAndConstructThroughTheirHook) {
    KKObjectBase* fn = Function_CreateObject(RecordBuiltin, 2, true);
    EXPECT_STREQ(fn->className, "Function");
    EXPECT_EQ(RValue_ToReal(fn->FindMember("length")), 2);
    RValue self = NewStruct();
    RValue result = Undefined();
    RValue args[2] = {Real(1), Real(2)};
    EXPECT_EQ(Method_Invoke(Object_AsSelf(self.obj), nullptr, &result, fn, 2, args), 0);
    EXPECT_EQ(g_builtinSelf, self.obj);
    EXPECT_EQ(g_builtinOwner, self.obj);
    EXPECT_EQ(RValue_ToReal(&result), 2);

    RValue fnValue;
    fnValue.flags = 0;
    SetValueToObject(&fnValue, fn);
    RValue made = Undefined();
    F_New(made, nullptr, nullptr, 1, &fnValue);
    ASSERT_NE(ValueAsObject(&made), nullptr);
    EXPECT_STREQ(made.obj->className, "Object");

    RaiseCapture errors;
    KKObjectBase* plainFn = Function_CreateObject(RecordBuiltin, 0, false);
    SetValueToObject(&fnValue, plainFn);
    EXPECT_EQ(errors.MessageOf([&] { F_New(made, nullptr, nullptr, 1, &fnValue); }),
              "Trying to construct something that does not have a constructor");
    RValue number = Real(1);
    EXPECT_EQ(errors.MessageOf([&] { F_New(made, nullptr, nullptr, 1, &number); }),
              "Trying to construct something which isn't an object");
}

TEST_F(ObjectModel, InstanceofWalksTheLeftPrototypeChain) {
    KKObjectBase* fn = Function_CreateObject(RecordBuiltin, 0, true);
    RValue proto = NewStruct();
    JS_SetSlotObject(fn, 0, proto.obj);
    RValue child = NewStruct();
    RValue grandChild = NewStruct();
    child.obj->prototype = proto.obj;
    grandChild.obj->prototype = child.obj;
    RValue args[2];
    args[0].flags = 0;
    SetValueToObject(&args[0], fn);
    RValue result = Undefined();
    for (auto [lhs, expected] : {std::pair{grandChild, true}, std::pair{NewStruct(), false}}) {
        args[1] = lhs;
        F_InstanceOf(result, nullptr, nullptr, 2, args);
        EXPECT_EQ(RValue_Kind(&result), VALUE_BOOL);
        EXPECT_EQ(RValue_ToBool(&result), expected);
    }
    RaiseCapture errors;
    args[0] = Real(1);
    args[1] = child;
    EXPECT_EQ(errors.MessageOf([&] { F_InstanceOf(result, nullptr, nullptr, 2, args); }),
              "Trying to look for instances of something which isn't an object");
}

TEST_F(ObjectModel, ScopeNamesAndNulls) {
    RValue self = NewStruct(), other = NewStruct(), global = NewStruct();
    g_GlobalObject = global.obj;
    RValue result = Undefined();
    F_This(result, Object_AsSelf(self.obj), Object_AsSelf(other.obj), 0, nullptr);
    EXPECT_EQ(result.obj, self.obj);
    F_Other(result, Object_AsSelf(self.obj), Object_AsSelf(other.obj), 0, nullptr);
    EXPECT_EQ(result.obj, other.obj);
    F_Global(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.obj, global.obj);
    F_Null(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&result), VALUE_NULL);
    F_NullObject(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&result), VALUE_OBJECT);
    EXPECT_EQ(result.obj, nullptr);
}

TEST_F(ObjectModel, InternalsRegisterInTheirOrder) {
    Function_RegisterInternals();
    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"@@NewZVLObject@@", 0},
        {"@@NewZVLArray@@", 0},
        {"@@This@@", 0},
        {"@@Global@@", 0},
        {"@@try_hook@@", 2},
        {"@@try_unhook@@", 0},
        {"@@throw@@", 1},
        {"@@finish_catch@@", 0},
        {"@@finish_finally@@", 0},
        {"$PRINT", 1},
        {"$FAIL", 1},
        {"$ERROR", 1},
        {"ERROR", 1},
        {"testFailed", 1},
        {"@@typeof@@", 1},
        {"@@new@@", 1},
        {"@@delete@@", 1},
        {"exception_unhandled_handler", 1},
        {"@@instanceof@@", 2},
        {"@@Null@@", 0},
        {"@@NullObject@@", 0},
        {"@@Other@@", 0},
        {"@@GetInstance@@", 1},
        {"@@GlobalScope@@", 0},
        {"@@NewObject@@", 0},
        {"@@NewProperty@@", 0},
        {"@@CopyStatic@@", 1},
    };
    ASSERT_EQ(Function_Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(Function_EntryAt(static_cast<int32_t>(i))->name, expected[i].first);
        EXPECT_EQ(Function_EntryAt(static_cast<int32_t>(i))->argumentCount, expected[i].second);
    }
    // The try/throw internals are the exception machinery's own, entered once.
    const BuiltinFunction tryInternals[] = {F_TryHook, F_TryUnhook, F_Throw, F_FinishCatch, F_FinishFinally};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Function_EntryAt(4 + i)->implementation, tryInternals[i]) << i;
    RaiseCapture errors;
    RValue text = String("boom");
    RValue result = Undefined();
    EXPECT_EQ(errors.MessageOf([&] { F_Fail(result, nullptr, nullptr, 1, &text); }), "boom");
    FreeValue(&text);
}

}  // namespace

namespace {

std::vector<std::pair<std::string, double>> g_json;
void CollectJson(void*, const char* name, const RValue* value) {
    g_json.emplace_back(name, RValue_ToReal(value));
}

TEST_F(ObjectModelTest, JsonMembersTakeNearerNamesAndSkipFunctions) {
    RValue base = NewStruct(), derived = NewStruct();
    base.obj->AddNumber("a", 1, 7);
    base.obj->AddNumber("b", 2, 7);
    derived.obj->prototype = base.obj;
    derived.obj->AddNumber("a", 10, 7);
    derived.obj->AddObject("f", Function_CreateObject(RecordBuiltin, 0, false), 7);
    g_json.clear();
    Struct_ToJsonMembers(&derived, JsonObjectSink{nullptr, CollectJson});
    std::sort(g_json.begin(), g_json.end());
    const std::vector<std::pair<std::string, double>> expected = {{"a", 10}, {"b", 2}};
    EXPECT_EQ(g_json, expected);
}


}  // namespace

namespace {

KKObjectBase* g_firstOfTarget = nullptr;
int32_t g_askedTarget = 0;
KKObjectBase* FirstOf(CInstance*, CInstance*, int32_t target) {
    g_askedTarget = target;
    return g_firstOfTarget;
}

TEST_F(ObjectModelTest, GetInstanceAsksTheInstanceIteration) {
    RValue found = NewStruct();
    g_firstOfTarget = found.obj;
    VariableWorld world;
    world.firstTargetObject = FirstOf;
    Variable_SetWorld(world);
    RValue target = Real(100005);
    RValue result = Undefined();
    F_GetInstance(result, nullptr, nullptr, 1, &target);
    EXPECT_EQ(g_askedTarget, 100005);
    EXPECT_EQ(ValueAsObject(&result), found.obj);
    g_firstOfTarget = nullptr;
    F_GetInstance(result, nullptr, nullptr, 1, &target);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    Variable_SetWorld(VariableWorld{});
}

}  // namespace

}  // namespace test_core_object_model
