#include <gtest/gtest.h>

#include "tests/core/call/call_fixture.h"

namespace test_core_call {

namespace {

CInstance* g_seenSelf = nullptr;
int32_t g_seenArgc = -1;

RValue* RecordSelf(CInstance* self, CInstance*, RValue* result, int argc, RValue**) {
    g_seenSelf = self;
    g_seenArgc = argc;
    ConstructValueReal(result, 7);
    return result;
}
RValue* ConstructorBody(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

void BuiltinDoubles(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ConstructValueReal(&result, argc > 0 ? RValue_ToReal(&args[0]) * 2 : -1);
}

using Gateways = CallTest;

TEST_F(Gateways, BoundMethodRunsWithItsSelfWhateverTheCallerPasses) {
    KKObjectBase* bound = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    KKObjectBase* caller = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue boundMethod, freeMethod, result = Undefined();
    boundMethod.flags = freeMethod.flags = 0;
    Method_Create(&boundMethod, RecordSelf, bound);
    Method_Create(&freeMethod, RecordSelf, nullptr);

    Method_Call(Object_AsSelf(caller), nullptr, &result, 0, &boundMethod, nullptr);
    EXPECT_EQ(g_seenSelf, Object_AsSelf(bound));
    EXPECT_EQ(RValue_ToReal(&result), 7);
    Method_Call(Object_AsSelf(caller), nullptr, &result, 0, &freeMethod, nullptr);
    EXPECT_EQ(g_seenSelf, Object_AsSelf(caller));
}

TEST_F(Gateways, NumbersNamingABuiltinCallItAndOthersRaise) {
    Function_Register("double_it", BuiltinDoubles, 1);
    // Methods over built-ins run through the object model's invoker.
    RValue arg = Real(21), result = Undefined();
    RValue* args[] = {&arg};
    RValue zero = Real(0);
    Method_Call(nullptr, nullptr, &result, 1, &zero, args);
    EXPECT_EQ(RValue_ToReal(&result), 42);

    RaiseCapture errors;
    struct Case {
        RValue callee;
        const char* message;
    };
    RValue arrayCallee;
    arrayCallee.flags = 0;
    arrayCallee.kind = VALUE_ARRAY;
    arrayCallee.arr = nullptr;
    RValue spriteRef;
    spriteRef.flags = 0;
    ConstructValueRef(&spriteRef, 1 << 24);  // a sprite reference
    const Case cases[] = {
        {Real(99999), "attempting to call invalid function with script index 99999"},
        {Real(100000), "attempting to call invalid function with script index 100000"},
        {arrayCallee, "argument is not a method, unable to call"},
        {spriteRef, "argument is not a method, unable to call"},
        {Undefined(), "argument is not a method, unable to call"},
    };
    for (const Case& c : cases) {
        RValue callee = c.callee;
        EXPECT_EQ(errors.MessageOf([&] { Method_Call(nullptr, nullptr, &result, 0, &callee, nullptr); }),
                  c.message);
    }
    // A struct that is not a method object.
    RValue plain = Undefined();
    Struct_CreateInValue(&plain);
    EXPECT_EQ(errors.MessageOf([&] { Method_Call(nullptr, nullptr, &result, 0, &plain, nullptr); }),
              "argument is not a method, unable to call");
}

TEST_F(Gateways, ScriptIdsAndConstructorsReachTheirScriptAndStaticStruct) {
    FakeLink link({{"zvl_Script_helper", RecordSelf}, {"zvl_Script_Vec2", ConstructorBody}});
    auto image = ScriptChunkImage({{"zvl_Script_helper", 0}, {"zvl_Script_Vec2", 0x80000001u}});
    ASSERT_TRUE(LoadScripts(image));
    ASSERT_TRUE(Script_Prepare());

    RValue id = Real(100000), result = Undefined();
    g_seenArgc = -1;
    Method_Call(nullptr, nullptr, &result, 0, &id, nullptr);
    EXPECT_EQ(g_seenArgc, 0);

    RValue ctor;
    ctor.flags = 0;
    Method_Create(&ctor, ConstructorBody, nullptr);
    auto* method = static_cast<CScriptRef*>(ctor.obj);
    EXPECT_TRUE(method->flags & OBJECT_FLAG_CONSTRUCTOR);
    ASSERT_NE(method->staticStruct, nullptr);
    EXPECT_STREQ(method->staticStruct->className, "Vec2");
    EXPECT_EQ(method->staticStruct, Script_GetStaticStruct(100001));

    RValue text = Undefined();
    Method_ToString(text, Object_AsSelf(method), nullptr, 0, nullptr);
    EXPECT_EQ(Text(&text), "function Vec2");
    FreeValue(&text);
}

TEST_F(Gateways, StaticStructsAreCachedNullIncludedAndSurviveCollection) {
    EXPECT_EQ(Script_GetStaticStruct(5), nullptr);
    EXPECT_EQ(Script_GetStaticStruct(100003), nullptr);  // no script, no code object
    auto image = ScriptChunkImage({{"a", 0}});
    ASSERT_TRUE(LoadScripts(image));
    KKObjectBase* first = Script_GetStaticStruct(100000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Script_GetStaticStruct(100000), first);
    EXPECT_STREQ(first->className, "[[Method]]");
    GC_CollectNow();
    EXPECT_EQ(Script_GetStaticStruct(100000)->className, first->className);
    EXPECT_GE(first->gcSlot, 0);
}

TEST_F(Gateways, GenericStructsShareOnePrototypeWithToString) {
    RValue a = Undefined(), b = Undefined();
    Struct_SetupGenericObject((Struct_CreateInValue(&a), &a));
    Struct_SetupGenericObject((Struct_CreateInValue(&b), &b));
    EXPECT_STREQ(a.obj->className, "Object");
    ASSERT_NE(a.obj->prototype, nullptr);
    EXPECT_EQ(a.obj->prototype, b.obj->prototype);
    EXPECT_STREQ(a.obj->prototype->className, "___struct___");
    EXPECT_EQ(a.obj->prototype->objectKind, OBJECT_KIND_PROTOTYPE);
    RValue* toString = a.obj->prototype->FindMember("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_EQ(toString->flags, 6u);
    EXPECT_TRUE(Value_IsCallable(toString));

    EXPECT_EQ(Locals_Create(0), nullptr);
    KKObjectBase* locals = Locals_Create(3);
    EXPECT_STREQ(locals->className, "Locals");
    EXPECT_EQ(locals->slotCount, 3u);
}

TEST_F(Gateways, SharedPrototypeIsMadeAnewAfterEveryObjectIsFreed) {
    RValue a = Undefined();
    Struct_SetupGenericObject((Struct_CreateInValue(&a), &a));
    ASSERT_NE(a.obj->prototype, nullptr);
    GC_FreeAllObjects();
    root_ = new GCObjectContainer();
    GC_SetRootContainer(root_);

    RValue b = Undefined();
    Struct_SetupGenericObject((Struct_CreateInValue(&b), &b));
    ASSERT_NE(b.obj->prototype, nullptr);
    EXPECT_STREQ(b.obj->prototype->className, "___struct___");
    RValue* toString = b.obj->prototype->FindMember("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_TRUE(Value_IsCallable(toString));
    KKObjectBase* proto = b.obj->prototype;
    GC_CollectNow();  // the new prototype is rooted again
    EXPECT_GE(proto->gcSlot, 0);
    EXPECT_STREQ(proto->className, "___struct___");
}

int g_nativeCalls = 0;
TEST_F(Gateways, ExtensionCallsReachOnlyNativeFunctionsWithCopies) {
    ExtensionCallHooks hooks;
    hooks.kindOf = [](int32_t index) { return index == 2 ? 0 : 1; };
    hooks.nativeIndexOf = [](int32_t index) { return index + 10; };
    hooks.callNative = [](CInstance*, CInstance*, int32_t native, int32_t argc, RValue* args,
                          RValue* result) {
        ++g_nativeCalls;
        EXPECT_EQ(native, 12);
        EXPECT_EQ(argc, 1);
        // The copy is counted: the caller's string stays alive whatever the callee does.
        EXPECT_EQ(args[0].str->refCount, 2);
        ConstructValueReal(result, 5);
    };
    Extension_SetCallHooks(hooks);
    RValue s;
    s.flags = 0;
    RValue_InitString(&s, "text");
    RValue* args[] = {&s};
    RValue result = Undefined();
    Extension_CallByIndex(nullptr, nullptr, result, 1, 500002, args);
    Extension_CallByIndex(nullptr, nullptr, result, 1, 500003, args);
    EXPECT_EQ(g_nativeCalls, 1);
    EXPECT_EQ(RValue_ToReal(&result), 5);
    EXPECT_EQ(s.str->refCount, 1);
    FreeValue(&s);
    Extension_SetCallHooks({});
}

// ---- code table ---------------------------------------------------------------------------------

CCode* g_eventCode = nullptr;
void EventBody(CInstance*, CInstance*, CCode* code, RValue* result) {
    g_eventCode = code;
    ConstructValueReal(result, 3);
}

TEST_F(Gateways, CodeTableGrowsFromNothingAndRunsEachKindOfCode) {
    g_GameDataCodeIndexCount = 0;
    FakeLink link(
        {{"zvl_Script_s", RecordSelf},
         {"zvl_Object_o_Create_0", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(EventBody))}});
    EXPECT_EQ(Code_Append(0, 0), 0);
    EXPECT_EQ(Code_Append(-1, 0), 1);
    EXPECT_EQ(Code_Append(1, 0), 2);
    EXPECT_EQ(Code_TableCount(), 3);
    EXPECT_EQ(Code_GetByIndex(1), nullptr);
    EXPECT_EQ(Code_GetByIndex(3), nullptr);

    RValue result = Undefined();
    g_seenArgc = -1;
    EXPECT_TRUE(Code_Run(nullptr, nullptr, Code_GetByIndex(0), &result, 0));
    EXPECT_EQ(g_seenArgc, 0);
    EXPECT_TRUE(Code_Run(nullptr, nullptr, Code_GetByIndex(2), &result, 0));
    EXPECT_EQ(g_eventCode, Code_GetByIndex(2));
    EXPECT_EQ(RValue_ToReal(&result), 3);

    CCode* constant = Code_GetByIndex(Code_Append(0, CODE_KIND_CONSTANT - 1));
    RValue_InitString(&constant->value, "kept");
    EXPECT_TRUE(Code_Run(nullptr, nullptr, constant, &result, 0));
    EXPECT_EQ(Text(&result), "kept");
    FreeValue(&result);
    FreeValue(&constant->value);
    result = Undefined();

    g_NewExecution = false;  // -oldexec
    g_seenArgc = -1;
    EXPECT_TRUE(Code_Run(nullptr, nullptr, Code_GetByIndex(0), &result, 0));
    EXPECT_EQ(g_seenArgc, -1);
}

}  // namespace

}  // namespace test_core_call
