#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/value/convert.h"
#include "runner/objects/instance/instance.h"
#include "tests/objects/instance_fixture.h"

namespace test_objects_instance {

namespace {

using InstanceTest = InstanceWorldTest;

TEST_F(InstanceTest, ConstructionTakesDefaultsFromObject) {
    objects[2]->flags = OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_MANAGED;
    objects[2]->depth = 7;
    objects[2]->maskIndex = 4;
    CInstance* i = Make(2, 10, 20);
    EXPECT_EQ(i->objectKind, OBJECT_KIND_INSTANCE);
    EXPECT_STREQ(i->prototype->className, "[[Instance]]");
    EXPECT_EQ(i->object, objects[2]);
    EXPECT_FLOAT_EQ(i->xstart, 10);
    EXPECT_FLOAT_EQ(i->yprevious, 20);
    EXPECT_FLOAT_EQ(i->depth, 7);
    EXPECT_EQ(i->maskIndex, 4);
    EXPECT_EQ(i->GetAlarm(11), -1);
    EXPECT_FLOAT_EQ(i->gravityDirection, 270);
    uint32_t want = InstanceFlags::Constructed | InstanceFlags::Solid | InstanceFlags::Persistent |
                    InstanceFlags::Managed | InstanceFlags::BBoxDirty;
    EXPECT_EQ(i->instFlags, want);
    EXPECT_EQ(objects[2]->ownInstances.count, 1);

    CInstance* orphan = Make(55);
    EXPECT_EQ(orphan->object, nullptr);
    EXPECT_EQ(orphan->objectIndex, 55);
}

TEST_F(InstanceTest, SpeedAndDirectionStayConsistent) {
    CInstance* i = Make(0);
    i->SetDirection(45);
    i->SetHSpeed(0);
    i->SetVSpeed(0);
    EXPECT_FLOAT_EQ(i->direction, 45);  // no motion leaves the direction alone
    EXPECT_FLOAT_EQ(i->speed, 0);

    i->SetHSpeed(-3);
    EXPECT_FLOAT_EQ(i->direction, 180);
    EXPECT_FLOAT_EQ(i->speed, 3);
    i->SetHSpeed(0);
    i->SetVSpeed(-2);
    EXPECT_FLOAT_EQ(i->direction, 90);

    struct {
        float in, stored;
    } directions[] = {{-90, 270}, {720, 0}, {359.99999f, 0}, {10, 10}};
    for (auto d : directions) {
        i->SetDirection(d.in);
        EXPECT_FLOAT_EQ(i->direction, d.stored) << d.in;
    }

    i->SetSpeed(1);
    i->SetDirection(90);
    EXPECT_EQ(i->hspeed, 0.0f);  // snapped from a tiny cosine
    EXPECT_FLOAT_EQ(i->vspeed, -1);
}

TEST_F(InstanceTest, FrictionStopsAndGravityPulls) {
    CInstance* i = Make(0);
    i->SetSpeed(2);
    i->friction = 5;
    i->ApplyFrictionAndGravity();
    EXPECT_EQ(i->speed, 0.0f);
    EXPECT_EQ(i->hspeed, 0.0f);

    i->friction = 0;
    i->gravity = 1;
    i->ApplyFrictionAndGravity();
    EXPECT_FLOAT_EQ(i->vspeed, 1);
    EXPECT_FLOAT_EQ(i->direction, 270);
    i->MotionAdd(0, 1);
    EXPECT_FLOAT_EQ(i->hspeed, 1);
    EXPECT_FLOAT_EQ(i->speed, std::sqrt(2.0f));
}

TEST_F(InstanceTest, SettersCompareAndClampAndQueueUpdates) {
    static int queued;
    queued = 0;
    g_InstanceWorldHooks.queueCollisionUpdate = [](CInstance*) { ++queued; };
    CInstance* i = Make(0, 5, 5);
    queued = 0;
    i->SetPosition(5, 5);
    EXPECT_EQ(queued, 0);
    i->SetPosition(6, 5);
    EXPECT_EQ(queued, 1);

    i->SetImageXScale(2);
    EXPECT_FALSE(i->HasFlag(InstanceFlags::SimpleDraw));
    i->SetImageXScale(1);
    EXPECT_TRUE(i->HasFlag(InstanceFlags::SimpleDraw));

    i->SetImageIndex(3);
    i->SetImageSingle(-1);
    EXPECT_FLOAT_EQ(i->imageSpeed, 1);
    EXPECT_FLOAT_EQ(i->imageIndex, 3);
    EXPECT_FLOAT_EQ(i->GetImageSingle(), -1);
    i->SetImageSingle(2);
    EXPECT_FLOAT_EQ(i->GetImageSingle(), 2);

    EXPECT_FLOAT_EQ(i->GetPathScale(), 1);  // no record yet
    EXPECT_EQ(i->pathState, nullptr);
    i->SetPathPosition(1.5f);
    EXPECT_FLOAT_EQ(i->GetPathPosition(), 1);
    EXPECT_FLOAT_EQ(i->GetPathScale(), 0);  // a new record starts at 0
    i->SetAlarm(12, 5);
    i->SetAlarm(-1, 5);
    i->SetAlarm(3, 5);
    EXPECT_EQ(i->GetAlarm(3), 5);
    EXPECT_EQ(i->GetAlarm(12), -1);

    SuppressErrors = true;
    SuppressedErrorRaised = false;
    i->SetImageAngle(NAN);
    EXPECT_TRUE(SuppressedErrorRaised);
    SuppressErrors = false;
}

// A path from (100, 100) to (200, 100), 100 long, full speed everywhere.
void InstallStraightPath() {
    g_InstanceWorldHooks.pathExists = [](int32_t p) { return p == 0; };
    g_InstanceWorldHooks.pathLength = [](int32_t) { return 100.0f; };
    g_InstanceWorldHooks.pathSample = [](int32_t, float pos, float* x, float* y, float* s) {
        *x = 100 + 100 * pos;
        *y = 100;
        *s = 100;
    };
}

TEST_F(InstanceTest, PathsStartAndAdvance) {
    InstallStraightPath();
    CInstance* i = Make(0, 10, 10);
    i->StartPath(0, 25, 1, 0, false, 0);
    EXPECT_FLOAT_EQ(i->x, 100);  // absolute: moved onto the path
    i->StartPath(0, -2, 1, 0, false, 0);
    EXPECT_FLOAT_EQ(i->GetPathPosition(), 1);
    EXPECT_FLOAT_EQ(i->x, 200);

    CInstance* r = Make(0, 10, 10);
    r->StartPath(0, 50, 1, 0, true, 0);
    EXPECT_FLOAT_EQ(r->x, 10);  // relative: stays, the path's start maps onto it
    EXPECT_FALSE(r->AdvancePath());
    EXPECT_FLOAT_EQ(r->x, 60);
    EXPECT_TRUE(r->AdvancePath());  // reached the end: stop
    EXPECT_FLOAT_EQ(r->x, 110);
    EXPECT_EQ(r->GetPathIndex(), -1);

    r->StartPath(0, 50, 1, 0, true, 3);  // reverse at the end
    r->AdvancePath();
    r->AdvancePath();
    EXPECT_FLOAT_EQ(r->GetPathSpeed(), -50);
    EXPECT_FLOAT_EQ(r->GetPathPosition(), 1);

    r->StartPath(7, 50, 1, 0, true, 0);  // no such path
    EXPECT_EQ(r->GetPathIndex(), -1);
}

TEST_F(InstanceTest, ActivationEntersTheChangeListOnce) {
    CInstance* i = Make(0);
    g_InstanceListsDirty = false;
    i->Deactivate();
    i->Deactivate();
    EXPECT_EQ(InstanceActivationChanges.count, 1);
    EXPECT_TRUE(g_InstanceListsDirty);
    i->instFlags |= InstanceFlags::InDeactivatedList;
    i->Activate();
    EXPECT_FALSE(i->HasFlag(InstanceFlags::Deactivated));
    EXPECT_EQ(InstanceActivationChanges.count, 1);

    PointerList list;
    int a = 0, b = 0;
    EXPECT_EQ(PointerList_AddUnique(&list, &a), 0);
    EXPECT_EQ(PointerList_AddUnique(&list, &b), 1);
    EXPECT_EQ(PointerList_AddUnique(&list, &a), 0);
    EXPECT_EQ(list.count, 2);
    PointerList_Free(&list);
}

TEST_F(InstanceTest, CopyKeepsTheNewIdOnlyWhenPutBack) {
    CInstance* src = Make(2, 3, 4);
    src->SetHSpeed(2);
    src->SetAlarm(0, 9);
    src->SetTimelineIndex(4);
    RValue* member = src->FindOrAddOwnMember(100001);
    ConstructValueReal(member, 42);
    CInstance* copy = Make(0);
    int32_t newId = copy->id;
    copy->CopyFrom(src, true);
    copy->id = newId;  // as instance_copy does
    EXPECT_EQ(copy->id, newId);
    EXPECT_EQ(copy->object, objects[2]);
    EXPECT_FLOAT_EQ(copy->hspeed, 2);
    EXPECT_EQ(copy->GetAlarm(0), 9);
    EXPECT_EQ(copy->GetTimelineIndex(), 4);
    EXPECT_NE(copy->pathState, src->pathState);
    EXPECT_DOUBLE_EQ(copy->FindMapMember(100001)->real, 42);
    EXPECT_EQ(objects[0]->ownInstances.count, 0);
    EXPECT_EQ(objects[2]->ownInstances.count, 2);
}

TEST_F(InstanceTest, ChangeObjectDefersTheListsUntilRejoin) {
    CInstance* i = Make(2);
    i->ChangeObjectIndex(1);
    EXPECT_TRUE(i->HasFlag(InstanceFlags::ObjectChanged));
    EXPECT_EQ(ObjectChangedInstances.count, 1);
    EXPECT_EQ(i->previousObject, objects[2]);
    EXPECT_EQ(objects[2]->ownInstances.count, 1);
    i->RejoinObjectLists();
    EXPECT_EQ(objects[2]->ownInstances.count, 0);
    EXPECT_EQ(objects[1]->ownInstances.count, 1);
    EXPECT_EQ(objects[0]->allInstances.count, 1);
}

}  // namespace

namespace {

int g_SkeletonFrames = 10;
CSkeletonInstance* const kSkeleton = reinterpret_cast<CSkeletonInstance*>(0x1000);

TEST_F(InstanceTest, SpriteChangesResetTheFrameAndSkeletonsRescale) {
    g_InstanceWorldHooks.spriteExists = [](int32_t s) { return s >= 1 && s <= 3; };
    g_InstanceWorldHooks.spriteFrameCount = [](int32_t s) { return s == 1 ? 4 : 10; };
    g_InstanceWorldHooks.spriteIsSkeleton = [](int32_t s) { return s == 3; };
    g_InstanceWorldHooks.skeletonCreate = [](int32_t) { return kSkeleton; };
    g_InstanceWorldHooks.skeletonFrameCount = [](CSkeletonInstance*) { return g_SkeletonFrames; };
    CInstance* i = Make(0);
    i->SetSprite(2);
    i->SetImageIndex(6);
    i->SetSprite(2);  // unchanged: nothing
    EXPECT_FLOAT_EQ(i->imageIndex, 6);
    i->SetSprite(1);  // frame 6 does not exist in 4 frames
    EXPECT_FLOAT_EQ(i->imageIndex, 0);
    EXPECT_EQ(i->GetSpriteFrameCount(), 4);

    g_SkeletonFrames = 10;
    i->SetSprite(3);
    EXPECT_EQ(i->skeleton, kSkeleton);
    i->SetImageIndex(5);
    EXPECT_FLOAT_EQ(i->GetImageIndex(), 5);
    g_SkeletonFrames = 20;  // the animation changed length: the frame keeps its place
    EXPECT_FLOAT_EQ(i->GetImageIndex(), 10);
    i->SetSprite(2);
    EXPECT_EQ(i->skeleton, nullptr);
}

}  // namespace

}  // namespace test_objects_instance
