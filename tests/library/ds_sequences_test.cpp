#include "runner/library/ds/ds_sequences.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/value/value_fixture.h"

namespace test_library_ds_sequences {

namespace {

class DsSequences : public ValueTest {
  protected:
    void TearDown() override {
        DS_SetPrecision(0.00000001);
        ValueTest::TearDown();
    }
};

TEST_F(DsSequences, QueuesCompactOnlyWhenTheHeadIsFarAlong) {
    struct Case {
        int enqueued, dequeued, head, tail;
    } cases[] = {
        {20, 16, 16, 20},  // head not above 16
        {20, 17, 0, 3},    // 17 > 16 and 17 > 10
        {40, 17, 17, 40},  // 17 is not above 20
        {40, 21, 0, 19},  {17, 17, 0, 0},
    };
    for (const Case& c : cases) {
        CDS_Queue q;
        for (int i = 0; i < c.enqueued; ++i) {
            RValue v = Real(i);
            q.Enqueue(&v);
        }
        RValue out = Unset();
        for (int i = 0; i < c.dequeued; ++i) {
            ASSERT_TRUE(q.Dequeue(&out));
            EXPECT_EQ(out.real, i);
            EXPECT_EQ(q.Size(), c.enqueued - i - 1);
        }
        EXPECT_EQ(q.head, c.head) << c.enqueued << "/" << c.dequeued;
        EXPECT_EQ(q.tail, c.tail) << c.enqueued << "/" << c.dequeued;
        if (q.Size()) {
            EXPECT_EQ(q.Head()->real, c.dequeued);
        }
        for (int i = q.tail; i < q.slots.capacity; ++i) EXPECT_EQ(q.slots.items[i].kind, VALUE_REAL);
    }
    CDS_Queue empty;
    RValue out = Real(4);
    EXPECT_FALSE(empty.Dequeue(&out));
    EXPECT_EQ(empty.Head(), nullptr);
}

TEST_F(DsSequences, PriorityTiesGoToTheFirstEntryInArrayOrder) {
    CDS_Priority p;
    RValue a = Str("A"), b = Str("B"), c = Str("C"), one = Real(1), out = Unset();
    for (RValue* v : {&a, &b, &c}) p.Add(v, &one);
    EXPECT_EQ(Text(*p.Find(false)), "A");
    p.Delete(false, &out);
    EXPECT_EQ(Text(out), "A");
    EXPECT_EQ(Text(*p.Find(false)), "C") << "the last entry moved into the hole";
    EXPECT_EQ(p.Size(), 2);

    CDS_Priority q;
    const double priorities[] = {3, 7, 7.000000001};
    for (int i = 0; i < 3; ++i) {
        RValue v = Real(i), pr = Real(priorities[i]);
        q.Add(&v, &pr);
    }
    EXPECT_EQ(q.Find(true)->real, 1) << "7 and 7.000000001 tie under the precision";
    q.Delete(true, &out);
    EXPECT_EQ(out.real, 1);
    EXPECT_EQ(q.values.items[1].real, 2);
    RValue two = Real(2), nine = Real(9), absent = Real(42);
    q.ChangePriority(&absent, &nine);
    EXPECT_EQ(q.Find(true)->real, 2);
    q.ChangePriority(&two, &one);
    EXPECT_EQ(q.Find(true)->real, 0);
    EXPECT_EQ(q.FindPriority(&two)->real, 1);
    q.DeleteValue(&two);
    q.DeleteValue(&absent);
    EXPECT_EQ(q.Size(), 1);

    CDS_Priority empty;
    out = Str("stale");
    empty.Delete(true, &out);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.real, 0);
    EXPECT_EQ(empty.Find(false), nullptr);
    for (RValue* v : {&a, &b, &c}) FreeValueIfCounted(v);
}

TEST_F(DsSequences, StacksPopInReverseAndCopiesAreIndependent) {
    CDS_Stack s;
    for (const char* t : {"1", "2", "3"}) {
        RValue v = Str(t);
        s.Push(&v);
        FreeValueIfCounted(&v);
    }
    EXPECT_EQ(s.proxy.proxy, nullptr) << "strings need no proxy";
    CDS_Stack copy;
    copy.Copy(&s);
    RValue out = Unset();
    std::string popped;
    while (s.Pop(&out)) popped += Text(out);
    FreeValueIfCounted(&out);
    EXPECT_EQ(popped, "321");
    EXPECT_EQ(s.Top(), nullptr);
    EXPECT_EQ(Text(*copy.Top()), "3");
    EXPECT_EQ(copy.Size(), 3);

    RValue array = NestedArrays(1);
    copy.Push(&array);
    FreeValueIfCounted(&array);
    EXPECT_NE(copy.proxy.proxy, nullptr);
    s.Copy(&copy);
    EXPECT_NE(s.proxy.proxy, nullptr);
    copy.Clear();
    EXPECT_EQ(copy.proxy.proxy, nullptr);
    EXPECT_EQ(s.Size(), 4);
}

}  // namespace

}  // namespace test_library_ds_sequences
