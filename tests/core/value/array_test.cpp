#include <utility>

#include "tests/core/value/value_fixture.h"

namespace test_core_array {

namespace {

class Arrays : public ValueTest {
  protected:
    // An array value holding the given reals, created under `owner`.
    RValue MakeArray(std::initializer_list<double> items, int64_t owner = 1) {
        int64_t saved = g_CurrentArrayOwner;
        g_CurrentArrayOwner = owner;
        RValue a = Unset();
        int32_t i = 0;
        for (double d : items) {
            RValue item = Real(d);
            Array_SetElementInValue(&a, &item, nullptr, i++);
        }
        if (i == 0) Array_ElementForWrite(&a, -1);
        g_CurrentArrayOwner = saved;
        return a;
    }
    static double At(const RValue& a, int32_t i) { return a.arr->items[i].real; }
};

TEST_F(Arrays, CopyOnWriteGivesTheWriterAPrivateCopyWhenItDoesNotOwnTheArray) {
    RValue first = MakeArray({1, 2, 3}, /*owner=*/1);
    EXPECT_EQ(first.arr->ownerStamp, 1);
    EXPECT_EQ(first.arr->refCount, 1);
    RValue second = Unset();
    AssignValue(&second, &first);
    EXPECT_EQ(first.arr->refCount, 2);

    g_CurrentArrayOwner = 2;
    RValue nine = Real(9);
    Array_SetElementInValue(&second, &nine, nullptr, 0);
    ASSERT_NE(second.arr, first.arr);
    EXPECT_EQ(second.arr->ownerStamp, 2);
    EXPECT_EQ(At(second, 0), 9);
    EXPECT_EQ(At(second, 2), 3);
    EXPECT_EQ(At(first, 0), 1);
    EXPECT_EQ(first.arr->refCount, 1);
}

TEST_F(Arrays, WritesUnderTheOwningStampOrWithTheSwitchOffAreShared) {
    RValue first = MakeArray({1, 2}, 1);
    RValue second = Unset();
    AssignValue(&second, &first);
    g_CurrentArrayOwner = 1;
    RValue seven = Real(7);
    Array_SetElementInValue(&second, &seven, nullptr, 1);
    EXPECT_EQ(second.arr, first.arr);
    EXPECT_EQ(At(first, 1), 7);

    g_ArrayCopyOnWrite = false;
    g_CurrentArrayOwner = 5;
    RValue eight = Real(8);
    Array_SetElementInValue(&second, &eight, nullptr, 0);
    EXPECT_EQ(second.arr, first.arr);
    EXPECT_EQ(At(first, 0), 8);
}

TEST_F(Arrays, GrowthFillsWithRealZeroAndKeepsASourceFromTheSameArray) {
    RValue a = Unset();
    RValue five = Real(5);
    Array_SetElementInValue(&a, &five, nullptr, 5);
    ASSERT_EQ(a.kind, VALUE_ARRAY);
    ASSERT_EQ(a.arr->length, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a.arr->items[i].kind, VALUE_REAL);
        EXPECT_EQ(a.arr->items[i].real, 0.0);
    }

    RValue s = Str("moved");
    Array_SetElementInValue(&a, &s, nullptr, 0);
    FreeValue(&s);
    // The source is element 0 of the array whose storage the write reallocates.
    Array_SetElementInValue(&a, &a.arr->items[0], nullptr, 1000);
    ASSERT_EQ(a.arr->length, 1001);
    EXPECT_STREQ(a.arr->items[1000].str->text, "moved");
    EXPECT_EQ(a.arr->items[0].str, a.arr->items[1000].str);
    EXPECT_EQ(a.arr->items[0].str->refCount, 2);
}

TEST_F(Arrays, AppendingOneItemAtATimeMovesTheStorageRarely) {
    using Append = void (*)(RValue*, int32_t);
    const std::pair<const char*, Append> paths[] = {
        {"store",
         [](RValue* a, int32_t index) {
             RValue item = Real(index);
             Array_SetElementInValue(a, &item, nullptr, index);
         }},
        {"element for write",
         [](RValue* a, int32_t index) { AssignReal(Array_ElementForWrite(a, index), index); }},
        {"indexed write access",
         [](RValue* a, int32_t index) {
             RValue cell = Unset();
             Variable_GetIndexed(&cell, a, nullptr, index, true, true);
             AssignReal(static_cast<RValue*>(cell.ptr), index);
         }},
    };
    constexpr int32_t kAppends = 100000;
    for (const auto& [name, append] : paths) {
        RValue a = MakeArray({}, /*owner=*/0);  // the writer owns it: no copy-on-write clones
        int moves = 0;
        const RValue* storage = a.arr->items;
        for (int32_t i = 0; i < kAppends; ++i) {
            append(&a, i);
            ASSERT_EQ(a.arr->length, i + 1) << name;
            if (a.arr->items != storage) ++moves;
            storage = a.arr->items;
        }
        // Each move at least doubles the room: about log2 of the count, where growing by exactly one
        // item moves on nearly every append.
        EXPECT_LE(moves, 40) << name;
        EXPECT_EQ(At(a, kAppends - 1), kAppends - 1) << name;
        EXPECT_EQ(At(a, 12345), 12345) << name;

        // Room that removed items left behind reads as the real 0 once the array grows into it.
        a.arr->length = 10;
        append(&a, 20);
        for (int32_t i = 10; i < 20; ++i) EXPECT_EQ(At(a, i), 0.0) << name << " item " << i;
    }
}

TEST_F(Arrays, NegativeIndexesWriteNothingAndRecordTheMiss) {
    RValue a = MakeArray({1, 2, 3});
    RValue v = Real(4);
    EXPECT_FALSE(errors.Raises([&] { Array_SetElementInValue(&a, &v, nullptr, -2); }));
    EXPECT_EQ(a.arr->length, 3);
    EXPECT_EQ(g_ArrayIndexError.raised, 1);
    EXPECT_EQ(g_ArrayIndexError.index, -2);
    EXPECT_EQ(g_ArrayIndexError.index2, 0);
    EXPECT_EQ(g_ArrayIndexError.length, 3);
    EXPECT_EQ(g_ArrayIndexError.marker, -1);

    g_ArrayIndexError = {};
    RValue result = Str("replaced");
    EXPECT_FALSE(Variable_GetIndexed(&result, &a, nullptr, -1, false, false));
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.real, 0.0);
    EXPECT_EQ(g_ArrayIndexError.length, 3);
    EXPECT_FALSE(Variable_GetIndexed(&result, &a, nullptr, 3, false, false));
    EXPECT_EQ(g_ArrayIndexError.index, 3);

    EXPECT_EQ(Array_ElementForWrite(&a, -1), nullptr);
    EXPECT_EQ(a.arr->length, 3);
    EXPECT_EQ(Array_ElementOrNull(&a, 3), nullptr);
    EXPECT_EQ(Array_ElementOrNull(&a, 2)->real, 3.0);
    RValue notArray = Real(1);
    EXPECT_EQ(Array_ElementOrNull(&notArray, 0), nullptr);
}

TEST_F(Arrays, MisuseRaisesTheRuntimeErrors) {
    RValue a = MakeArray({1});
    a.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    RValue v = Real(2);
    EXPECT_EQ(errors.MessageOf([&] { Array_SetElementInValue(&a, &v, nullptr, 0); }),
              "Unable to write to immutable array");
    EXPECT_EQ(errors.MessageOf([&] { Array_ElementForWrite(&a, 0); }), "Unable to write to immutable array");
    EXPECT_EQ(At(a, 0), 1.0);

    RValue unset = Unset();
    EXPECT_EQ(errors.MessageOf([&] { Array_ElementOrNull(&unset, 0); }), "ARRAY argument is unset");
    RValue number = Real(3);
    RValue result = Unset();
    EXPECT_EQ(errors.MessageOf([&] { Variable_GetIndexed(&result, &number, nullptr, 0, false, false); }),
              "trying to index a variable which is not an array");
}

TEST_F(Arrays, IndexedWriteAccessMakesNestedArrays) {
    RValue outer = Real(1);
    RValue result = Unset();
    ASSERT_TRUE(Variable_GetIndexed(&result, &outer, nullptr, 2, true, true));
    ASSERT_EQ(outer.kind, VALUE_ARRAY);
    EXPECT_EQ(outer.arr->length, 3);
    ASSERT_EQ(result.kind, VALUE_PTR);
    auto* element = static_cast<RValue*>(result.ptr);
    EXPECT_EQ(element, &outer.arr->items[2]);
    EXPECT_EQ(element->kind, VALUE_ARRAY);
    EXPECT_EQ(g_LastIndexedContainer, outer.arr->holder);

    RValue read = Unset();
    ASSERT_TRUE(Variable_GetIndexed(&read, &outer, nullptr, 0, false, false));
    EXPECT_EQ(read.kind, VALUE_REAL);
    EXPECT_EQ(g_LastIndexedContainer, nullptr);

    // Whole-value read copies the value.
    ASSERT_TRUE(Variable_GetIndexed(&read, &outer, nullptr, ARRAY_INDEX_NONE, false, false));
    EXPECT_EQ(read.arr, outer.arr);
}

TEST_F(Arrays, GrowingWriteAccessClonesWhenTheOwnerDiffers) {
    RValue a = MakeArray({1, 2}, 1);
    ScriptArray* original = a.arr;
    g_CurrentArrayOwner = 3;
    RValue result = Unset();
    ASSERT_TRUE(Variable_GetIndexed(&result, &a, nullptr, 1, true, true));
    EXPECT_NE(a.arr, original);
    EXPECT_EQ(a.arr->ownerStamp, 3);
    EXPECT_EQ(a.arr->length, 2);
    EXPECT_EQ(original->items[1].kind, VALUE_REAL);  // the old array is untouched
}

TEST_F(Arrays, CloneRangeCopiesCountedItems) {
    RValue a = Unset();
    for (int i = 0; i < 4; ++i) {
        RValue s = Str(std::to_string(i).c_str());
        Array_SetElementInValue(&a, &s, nullptr, i);
        FreeValue(&s);
    }
    int32_t countBefore = a.arr->refCount;
    ScriptArray* part = Array_CloneRange(a.arr, 9, 1, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->length, 2);
    EXPECT_EQ(part->ownerStamp, 9);
    EXPECT_EQ(part->refCount, 1);
    EXPECT_STREQ(part->items[0].str->text, "1");
    EXPECT_EQ(part->items[0].str->refCount, 2);
    EXPECT_EQ(a.arr->refCount, countBefore - 1);
    EXPECT_EQ(Array_CloneRange(a.arr, 0, 0, 0x7FFFFFFF)->length, 4);
    EXPECT_EQ(Array_CloneRange(nullptr, 0, 0, 1), nullptr);
}

TEST_F(Arrays, ElementForWritePushesTheHolderAsWriteOwner) {
    RValue a = Unset();
    RValue* element = GetArrayElementForWrite(&a, 0);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(GC_GetWriteOwner(), a.arr->holder);
    GC_PopWriteOwners(1);
    EXPECT_EQ(GC_GetWriteOwner(), nullptr);
}

// ---- accessor properties ----

struct PropertyLog {
    CInstance* self = nullptr;
    int calls = 0;
    int64_t index = 0;
    double stored = 0;
};
PropertyLog g_log;

RValue* Getter(CInstance* self, CInstance*, RValue* result, int argc, RValue** args) {
    g_log.self = self;
    ++g_log.calls;
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(args[0]->kind, VALUE_INT64);
    g_log.index = args[0]->i64;
    ConstructValueReal(result,
                       10.0 * static_cast<double>(args[0]->i64 == ARRAY_INDEX_NONE ? 1 : args[0]->i64));
    return result;
}

RValue* Setter(CInstance* self, CInstance*, RValue* result, int argc, RValue** args) {
    g_log.self = self;
    ++g_log.calls;
    EXPECT_EQ(argc, 1);
    g_log.stored = args[0]->real;
    g_log.index = args[1]->i64;
    return result;
}

class Properties : public Arrays {
  protected:
    void SetUp() override {
        Arrays::SetUp();
        g_log = {};
    }
};

TEST_F(Properties, ReadsAndWritesGoThroughGetterAndSetterWithTheStoreAsSelf) {
    KKObjectBase store;
    KKObjectBase* property = Property_Create(&store, Getter, Setter);
    EXPECT_EQ(property->objectKind, OBJECT_KIND_ACCESSOR);
    EXPECT_STREQ(property->className, "Property");
    EXPECT_EQ(property->FindMapMember(0)->kind, VALUE_PTR);

    RValue value = Of(VALUE_OBJECT);
    value.obj = property;
    RValue result = Unset();
    ASSERT_TRUE(Variable_GetIndexed(&result, &value, nullptr, 4, false, false));
    EXPECT_EQ(result.real, 40.0);
    EXPECT_EQ(g_log.index, 4);
    EXPECT_EQ(Self_AsObject(g_log.self), &store);

    RValue source = Real(2.5);
    Array_SetElementInValue(&value, &source, nullptr, ARRAY_INDEX_NONE);
    EXPECT_EQ(g_log.stored, 2.5);
    EXPECT_EQ(g_log.index, ARRAY_INDEX_NONE);
    EXPECT_EQ(value.obj, property);  // the property itself is not replaced
}

TEST_F(Properties, UnboundPropertiesUseTheCallersSelfUnlessItIsAPrototype) {
    KKObjectBase* property = Property_Create(nullptr, Getter, nullptr);
    RValue value = Of(VALUE_OBJECT);
    value.obj = property;
    RValue result = Unset();

    EXPECT_EQ(errors.MessageOf([&] { Variable_GetIndexed(&result, &value, nullptr, 0, false, false); }),
              "Dynamically bound property called with NULL self");
    KKObjectBase self;
    Variable_GetIndexed(&result, &value, Object_AsSelf(&self), 1, false, false);
    EXPECT_EQ(Self_AsObject(g_log.self), &self);
    EXPECT_EQ(g_log.calls, 1);

    KKObjectBase prototype;
    prototype.objectKind = OBJECT_KIND_PROTOTYPE;
    Variable_GetIndexed(&result, &value, Object_AsSelf(&prototype), 1, false, false);
    EXPECT_EQ(g_log.calls, 1);

    RValue source = Real(1);
    EXPECT_EQ(errors.MessageOf([&] { Value_WriteThroughProperty(&value, &source, Object_AsSelf(&self), 0); }),
              "Unable to set property");
    KKObjectBase* writeOnly = Property_Create(&self, nullptr, Setter);
    value.obj = writeOnly;
    EXPECT_EQ(errors.MessageOf([&] { Value_ReadThroughProperty(&result, &value, nullptr, 0); }),
              "Unable to get property");
}

TEST_F(Properties, AnArrayElementHoldingAPropertyIsReadThroughIt) {
    KKObjectBase store;
    RValue prop = Of(VALUE_OBJECT);
    prop.obj = Property_Create(&store, Getter, nullptr);
    RValue a = Unset();
    Array_SetElementInValue(&a, &prop, nullptr, 0);
    RValue result = Unset();
    ASSERT_TRUE(Variable_GetIndexed(&result, &a, nullptr, 0, false, false));
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(g_log.calls, 1);
}

}  // namespace

}  // namespace test_core_array
