#include "runner/core/gc/object_base.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runner/core/value/convert.h"
#include "tests/core/call/call_fixture.h"
#include "tests/core/error/raise_capture.h"
#include "tests/core/gc/gc_fixture.h"

namespace test_core_object_base {

namespace {

class ObjectBase : public GCTest {};

RValue* GetFortyTwo(CInstance*, CInstance*, RValue* result, int, RValue**) {
    FreeValueIfCounted(result);
    ConstructValueReal(result, 42.0);
    return result;
}

TEST_F(ObjectBase, MemberLookupWalksThePrototypeAndReadsAccessors) {
    KKObjectBase* proto = NewStruct();
    KKObjectBase* obj = NewStruct();
    obj->prototype = proto;
    int32_t speed = Variable_FindIdByName("speed");
    proto->AddNumber("speed", 3.0, 7);

    // Found on the prototype: the prototype's own cell, so writing through it changes the prototype.
    RValue* cell = obj->FindOrAddMember(speed);
    EXPECT_EQ(cell, proto->FindMapMember(speed));
    cell->real = 5.0;
    EXPECT_EQ(proto->FindMember("speed")->real, 5.0);
    EXPECT_EQ(obj->FindMapMember(speed), nullptr);

    // Absent everywhere: a new own cell of the default kind.
    RValue* fresh = obj->FindOrAddMember(Variable_FindIdByName("other"));
    EXPECT_EQ(fresh->kind, VALUE_UNSET);
    EXPECT_EQ(obj->FindMapMember(Variable_FindIdByName("other")), fresh);

    // An accessor yields its getter's value, not the accessor.
    proto->AddObject("answer", Property_Create(nullptr, GetFortyTwo, nullptr), 0);
    RValue* answer = obj->FindOrAddMember(Variable_FindIdByName("answer"));
    EXPECT_EQ(answer->kind, VALUE_REAL);
    EXPECT_EQ(answer->real, 42.0);
    Nursery_Reset();

    EXPECT_TRUE(obj->HasMapMember("other") == false);  // unset members do not count
    EXPECT_EQ(obj->FindMember("never_named_anywhere"), nullptr);
    EXPECT_FALSE(obj->HasMapMember("never_named_anywhere"));
}

TEST_F(ObjectBase, SettersStoreWithFlagsAndDoNothingOnSealedObjects) {
    KKObjectBase* obj = NewStruct();
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "hello");
    obj->AddInteger("i", 7, 1);
    obj->AddBool("b", 0x100, 2);  // only the low byte counts
    obj->AddInt64("l", int64_t{1} << 40, 4);
    obj->AddString("s", "text", 7);
    obj->AddValue("v", &text, 3);
    obj->AddValue("v", &text, 3);  // replacing releases the old copy
    EXPECT_EQ(obj->FindMember("i")->real, 7.0);
    EXPECT_EQ(obj->FindMember("i")->flags, 1u);
    EXPECT_EQ(obj->FindMember("b")->kind, VALUE_BOOL);
    EXPECT_EQ(obj->FindMember("b")->real, 0.0);
    EXPECT_EQ(obj->FindMember("l")->i64, int64_t{1} << 40);
    EXPECT_STREQ(RValue_StringText(obj->FindMember("s")), "text");
    EXPECT_EQ(obj->FindMember("v")->flags, 3u);
    EXPECT_EQ(text.str->refCount, 2);

    obj->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    obj->AddInteger("i", 9, 1);
    obj->AddValue("v", &text, 3);
    obj->AddString("new", "x", 7);
    EXPECT_EQ(obj->FindMember("i")->real, 7.0);
    EXPECT_EQ(text.str->refCount, 2);
    EXPECT_EQ(obj->FindMember("new"), nullptr);
    FreeValue(&text);
}

TEST_F(ObjectBase, SlotIdsBeyondTheSlotArrayGoToTheMemberMap) {
    KKObjectBase* pair = KKObjectBase_New(2, VALUE_UNSET, OBJECT_KIND_PROPERTY_PAIR, true);
    ASSERT_NE(pair->slotArray, nullptr);
    EXPECT_EQ(pair->GetOrAddMember(1), &pair->slotArray[1]);
    EXPECT_EQ(pair->slotArray[1].kind, VALUE_UNSET);
    RValue* far = pair->GetOrAddMember(100000);
    EXPECT_EQ(far, pair->FindMapMember(100000));
    pair->AddNumberById(-1, 1.0, 0);  // no id: nothing stored
    EXPECT_EQ(pair->FindMapMember(-1), nullptr);
}

TEST_F(ObjectBase, FreedPlainObjectsAreRecycledPerKind) {
    KKObjectBase* obj = NewStruct();
    obj->AddNumber("x", 1.0, 7);
    obj->className = "Thing";
    GC_CollectNow();
    ASSERT_EQ(KKObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 1);
    EXPECT_EQ(KKObjectBase_RecycledCount(OBJECT_KIND_ACCESSOR), 0);

    KKObjectBase* again = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    EXPECT_EQ(again, obj);
    EXPECT_EQ(KKObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 0);
    EXPECT_EQ(again->className, nullptr);
    EXPECT_EQ(again->FindMember("x"), nullptr);
    EXPECT_GE(again->gcSlot, 0);
    EXPECT_EQ(again->flags, OBJECT_FLAG_EXTENSIBLE);
    // Other kinds are not taken from the struct list.
    EXPECT_NE(KKObjectBase_New(3, VALUE_UNSET, OBJECT_KIND_ACCESSOR, false), obj);
}

TEST_F(ObjectBase, SpareTimeTrimsRecycledObjectsWithinItsBudget) {
    for (int i = 0; i < 20; ++i) NewStruct();
    GC_CollectNow();
    ASSERT_EQ(KKObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 20);
    // Every clock read moves time on by 10 us: a 5 us budget is spent at the first check, after
    // 8 deletions.
    clockStep_ = 10;
    EXPECT_EQ(KKObjectBase_TrimRecycled(5), 0);
    EXPECT_EQ(KKObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 12);
    // A large budget empties the lists and answers what is left of it (two clock reads after the
    // start: one check and the final one).
    EXPECT_EQ(KKObjectBase_TrimRecycled(1000), 1000 - 20);
    EXPECT_EQ(KKObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 0);
    // Recycling still works after a trim.
    clockStep_ = 0;
    KKObjectBase* obj = NewStruct();
    GC_CollectNow();
    EXPECT_EQ(NewStruct(), obj);
}

TEST_F(ObjectBase, WeakReferencesReadTheirTargetUntilItIsFreed) {
    RaiseCapture errors;
    KKObjectBase* target = NewStruct();
    CWeakRef* ref = Watch(target);
    int32_t refId = Variable_FindIdByName("ref");
    EXPECT_STREQ(ref->className, "WeakRef");

    RValue got = MakeUnset();
    Variable_GetIndexed(&got, ref->FindMapMember(refId), Object_AsSelf(ref), ARRAY_INDEX_NONE, false, false);
    EXPECT_EQ(got.kind, VALUE_OBJECT);
    EXPECT_EQ(got.obj, target);
    EXPECT_TRUE(errors.Raises([&] {
        CWeakRef::GetRefProperty(Object_AsSelf(ref), nullptr, &got, 1, nullptr);
        RValue index = MakeInt64(0);
        RValue* args[1] = {&index};
        CWeakRef::GetRefProperty(Object_AsSelf(ref), nullptr, &got, 1, args);
    }));
    EXPECT_EQ(errors.last.message, "trying to index a property which is not an array");

    GC_CollectNow();  // the weak reference alone does not keep the target
    EXPECT_EQ(ref->target, nullptr);
    ConstructValueUnset(&got);
    Variable_GetIndexed(&got, ref->FindMapMember(refId), Object_AsSelf(ref), ARRAY_INDEX_NONE, false, false);
    EXPECT_EQ(got.kind, VALUE_UNDEFINED);
}

TEST_F(ObjectBase, AFreedWeakReferenceClearsTheWeakReferencesToIt) {
    auto* inner = new CWeakRef();  // no target, reachable from nowhere
    CWeakRef* outer = Watch(inner);
    KKObjectBase* target = NewStruct();
    GC_AddRoot(target);
    auto* retargeted = new CWeakRef();
    GC_AddRoot(retargeted);
    retargeted->SetTarget(target);
    target->AddWeakRef(retargeted);
    retargeted->SetTarget(outer);  // leaves the first target's list
    outer->AddWeakRef(retargeted);
    EXPECT_EQ(target->weakRefCount, 0u);

    GC_CollectNow();
    EXPECT_EQ(outer->target, nullptr);
    EXPECT_EQ(retargeted->target, outer);
}

TEST_F(ObjectBase, CallableValuesAreMethodsOrNamedFunctions) {
    RValue v;
    v.flags = 0;
    SetValueToObject(&v, Method(nullptr));
    EXPECT_TRUE(Value_IsCallable(&v));
    SetValueToObject(&v, NewStruct());
    EXPECT_FALSE(Value_IsCallable(&v));
    ConstructValueReal(&v, -1.0);
    EXPECT_FALSE(Value_IsCallable(&v));
    ConstructValueReal(&v, 100003.0);
    // Script 3 exists, script 4 does not.
    Script_Init();
    const std::vector<uint8_t> image = ScriptChunkImage({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
    ASSERT_TRUE(LoadScripts(image));
    EXPECT_TRUE(Value_IsCallable(&v));
    ConstructValueReal(&v, 100004.0);
    EXPECT_FALSE(Value_IsCallable(&v));
    v.bits = (static_cast<uint64_t>(REFTYPE_SCRIPT) << 32) | 100003u;
    v.kind = VALUE_REF;
    EXPECT_TRUE(Value_IsCallable(&v));
    v.bits = (static_cast<uint64_t>(REFTYPE_SPRITE) << 32) | 100003u;
    EXPECT_FALSE(Value_IsCallable(&v));
    Script_Free();
}

}  // namespace

}  // namespace test_core_object_base
