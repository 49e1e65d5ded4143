#include <gtest/gtest.h>

#include "runner/core/call/call.h"
#include "runner/objects/timesource/timesource.h"
#include "tests/core/gc/gc_fixture.h"

namespace test_objects_timesource_gc {

namespace {

RValue* Nothing(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

class TimeSourceGCTest : public GCTest {
  protected:
    void SetUp() override {
        GCTest::SetUp();
        TimeSource_CreateRoots();
    }
    void TearDown() override {
        TimeSource_FreeRoots();
        GCTest::TearDown();
    }
};

TEST_F(TimeSourceGCTest, SourceKeepsItsMethodAndArgumentsAliveUntilDestroyed) {
    RValue callback;
    callback.flags = 0;
    Method_Create(&callback, Nothing, nullptr);
    RValue args = MakeUnset();
    RValue item = MakeReal(3);
    Array_SetElement(&args, &item, nullptr, 0);
    CWeakRef* method = Watch(callback.obj);
    CConfigurableTimeSource* s =
        GameTimeSourceRoot->CreateChild(1, TIME_SOURCE_FRAMES, &callback, &args, -1, 1);
    CWeakRef* clone = Watch(s->argumentHolder);
    // The script lets go of its own values: only the source holds them now.
    FreeValue(&callback);
    FreeValue(&args);
    GC_CollectNow();
    EXPECT_NE(method->target, nullptr);
    EXPECT_NE(clone->target, nullptr);
    ASSERT_EQ(s->argumentCount, 1);
    EXPECT_DOUBLE_EQ(s->argumentPointers[0]->real, 3);

    GameTimeSourceRoot->DestroyChild(s);
    GC_CollectNow();
    EXPECT_EQ(method->target, nullptr);
    EXPECT_EQ(clone->target, nullptr);
}

}  // namespace

}  // namespace test_objects_timesource_gc
