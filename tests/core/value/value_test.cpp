#include <cstring>
#include <thread>

#include "tests/core/value/value_fixture.h"

namespace test_core_value {

namespace {

using Values = ValueTest;

TEST_F(Values, StringCopiesShareOneCountedRecord) {
    RValue a = Str("hello");
    RValue b = Unset();
    AssignValue(&b, &a);
    ASSERT_EQ(b.kind, VALUE_STRING);
    EXPECT_EQ(a.str, b.str);
    EXPECT_EQ(a.str->refCount, 2);
    EXPECT_EQ(CountedString_Length(a.str), 5);

    AssignValue(&b, &b);  // assigning a value to itself changes nothing
    EXPECT_EQ(a.str->refCount, 2);

    AssignReal(&b, 4.0);  // plain assignment releases the string first
    EXPECT_EQ(a.str->refCount, 1);
    EXPECT_EQ(b.kind, VALUE_REAL);
    EXPECT_EQ(b.real, 4.0);
    FreeValue(&a);
    EXPECT_EQ(a.str, nullptr);
}

TEST_F(Values, ConstantStringTextIsNeverFreed) {
    static const char text[] = "constant";
    RValue a;
    a.flags = 0;
    RValue_InitConstString(&a, text);
    EXPECT_EQ(a.str->text, text);
    EXPECT_EQ(CountedString_Length(a.str), 8);
    EXPECT_NE(static_cast<uint32_t>(a.str->length) & COUNTED_STRING_CONSTANT, 0u);
    RValue b = Unset();
    AssignValue(&b, &a);
    FreeValue(&a);
    FreeValue(&b);  // the sanitizer build would report a free of static storage here
    EXPECT_STREQ(text, "constant");

    RValue n;
    n.flags = 0;
    RValue_InitConstString(&n, nullptr);
    EXPECT_EQ(n.str->text, nullptr);
    EXPECT_EQ(n.str->length, 0);
    FreeValue(&n);
}

TEST_F(Values, StringRecordCopyOwnsItsOwnText) {
    RValue keeper = Str("kept by a getter");
    RValue out = Str("old");
    RValue_SetStringRecordCopy(&out, keeper.str);
    ASSERT_EQ(out.kind, VALUE_STRING);
    EXPECT_NE(out.str, keeper.str);
    EXPECT_NE(out.str->text, keeper.str->text);
    EXPECT_STREQ(out.str->text, "kept by a getter");
    EXPECT_EQ(out.str->refCount, 1);
    FreeValue(&out);  // must not take the keeper's text with it
    EXPECT_STREQ(keeper.str->text, "kept by a getter");

    RValue_SetStringRecordCopy(&out, keeper.str);
    FreeValue(&keeper);  // nor the other way round
    EXPECT_STREQ(out.str->text, "kept by a getter");
    FreeValue(&out);

    static const char constant[] = "c";
    RValue c;
    c.flags = 0;
    RValue_InitConstString(&c, constant);
    RValue_SetStringRecordCopy(&out, c.str);
    EXPECT_EQ(out.str->text, constant);
    FreeValue(&out);
    FreeValue(&c);
}

TEST_F(Values, ConcatStringBuildsANewRecordAndReleasesTheOldLeft) {
    RValue left = Str("ab");
    RValue right = Str("cd");
    RValue held = Unset();
    AssignValue(&held, &left);
    RValue_ConcatString(&left, &right);
    EXPECT_STREQ(left.str->text, "abcd");
    EXPECT_EQ(CountedString_Length(left.str), 4);
    EXPECT_EQ(held.str->refCount, 1);
    EXPECT_STREQ(right.str->text, "cd");

    RValue_ConcatString(&left, &left);
    EXPECT_STREQ(left.str->text, "abcdabcd");

    RValue empty;
    empty.flags = 0;
    RValue_InitString(&empty, nullptr);
    RValue_ConcatString(&empty, &right);
    EXPECT_STREQ(empty.str->text, "cd");
    for (RValue* v : {&left, &right, &held, &empty}) FreeValue(v);
}

TEST_F(Values, StringCountsStayExactAcrossThreads) {
    RValue shared = Str("shared");
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            RValue copy = Unset();
            AssignValue(&copy, &shared);
            FreeValue(&copy);
        }
    };
    std::thread t1(work), t2(work), t3(work);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(shared.str->refCount, 1);
    FreeValue(&shared);
}

struct OwnedThing : KKObjectBase {
    explicit OwnedThing(bool* deleted) : deleted_(deleted) {}
    ~OwnedThing() override { *deleted_ = true; }
    bool* deleted_;
};

TEST_F(Values, OwnedPointerIsDeletedOnRelease) {
    bool deleted = false;
    RValue p = Of(VALUE_PTR);
    p.ptr = new OwnedThing(&deleted);
    p.flags = VALUE_FLAG_OWNS_POINTER;
    FreeValue(&p);
    EXPECT_TRUE(deleted);

    bool kept = false;
    auto* thing = new OwnedThing(&kept);
    RValue q = Of(VALUE_PTR);
    q.ptr = thing;
    FreeValue(&q);
    EXPECT_FALSE(kept);
    delete thing;
}

TEST_F(Values, ConstructorsLeaveFlagsAndWriteKinds) {
    RValue v;
    v.flags = 7;
    ConstructValueFromInt(&v, -3);
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.real, -3.0);
    EXPECT_EQ(v.flags, 7u);
    ConstructValueBool(&v, 1);
    EXPECT_EQ(v.kind, VALUE_BOOL);
    EXPECT_EQ(v.real, 1.0);
    ConstructValueInt64(&v, INT64_MIN);
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.i64, INT64_MIN);
    ConstructValueUnset(&v);
    EXPECT_EQ(v.kind, VALUE_UNSET);
    EXPECT_EQ(v.bits, 0u);
    EXPECT_EQ(v.flags, 7u);
    AssignBool(&v, true);
    EXPECT_EQ(v.real, 1.0);
    AssignInt64(&v, 9);
    EXPECT_EQ(v.kind, VALUE_INT64);
    AssignInt(&v, 9);
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.real, 9.0);
}

TEST_F(Values, RefConstructorSplitsTheAssetId) {
    struct Case {
        int32_t id;
        ReferenceType type;
        uint32_t index;
    } cases[] = {
        {0x05000003, REFTYPE_SCRIPT, 3},
        {0x0E000010, REFTYPE_INSTANCE, 16},
        {0x00ABCDEF, REFTYPE_OBJECT, 0xABCDEF},
        {0x0D000001, REFTYPE_TILESET, 1},
    };
    for (const Case& c : cases) {
        RValue v = Unset();
        ConstructValueRef(&v, c.id);
        EXPECT_EQ(v.kind, VALUE_REF);
        EXPECT_EQ(static_cast<ReferenceType>(v.bits >> 32), c.type) << std::hex << c.id;
        EXPECT_EQ(static_cast<uint32_t>(v.bits), c.index) << std::hex << c.id;
    }
}

TEST_F(Values, KindAndReferenceNames) {
    const char* names[] = {"number", "string", "array", "ptr",      "vec3", "undefined", "struct",   "int32",
                           "vec4",   "vec44",  "int64", "accessor", "null", "bool",      "iterator", "ref"};
    for (uint32_t k = 0; k < 16; ++k) {
        RValue v = Of(k);
        EXPECT_STREQ(RValue_KindName(&v), names[k]);
    }
    RValue unknown = Of(16);
    EXPECT_STREQ(RValue_KindName(&unknown), "unknown");
    unknown.kind = VALUE_UNSET;
    EXPECT_STREQ(RValue_KindName(&unknown), "unknown");

    KKObjectBase method;
    method.objectKind = OBJECT_KIND_METHOD;
    KKObjectBase plain;
    RValue m = Of(VALUE_OBJECT);
    m.obj = &method;
    EXPECT_STREQ(RValue_KindName(&m), "method");
    m.obj = &plain;
    EXPECT_STREQ(RValue_KindName(&m), "struct");

    EXPECT_STREQ(RefType_Name(0x1000005), "script");
    EXPECT_STREQ(RefType_Name(0x100000d), "tileset");
    EXPECT_STREQ(RefType_Name(0x1234), "unknown");
    EXPECT_EQ(RefType_FromName("ds_map"), 0x2000002);
    EXPECT_EQ(RefType_FromName("flexpanel"), 0x8000007);
    EXPECT_EQ(RefType_FromName("ds_maps"), -1);
    EXPECT_EQ(RefType_FromName(nullptr), -1);
}

TEST_F(Values, ObjectMembersKeepTheirCellsAndObjectsLeaveTheRegistry) {
    int32_t live = GC_LiveObjectCount();
    KKObjectBase* obj = KKObjectBase_New(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    EXPECT_EQ(GC_LiveObjectCount(), live + 1);
    EXPECT_GE(obj->gcSlot, 0);
    RValue* first = obj->FindOrAddOwnMember(100000);
    EXPECT_EQ(first->kind, VALUE_UNDEFINED);
    RValue s = Str("member");
    AssignValue(first, &s);
    for (int32_t id = 1; id < 200; ++id) obj->FindOrAddOwnMember(100000 + id);
    EXPECT_EQ(obj->FindMapMember(100000), first);  // cells never move
    EXPECT_EQ(obj->FindMapMember(7), nullptr);
    EXPECT_EQ(s.str->refCount, 2);
    delete obj;  // releases its members
    EXPECT_EQ(s.str->refCount, 1);
    EXPECT_EQ(GC_LiveObjectCount(), live);
    FreeValue(&s);
}

}  // namespace

}  // namespace test_core_value
