#include <gtest/gtest.h>

#include <cstring>

#include "event_world_fixture.h"

namespace test_objects_object_tree {

namespace {

using ObjectTree = EventWorld;

TEST_F(ObjectTree, NearestAncestorHandlerIsInherited) {
    CObject* a = AddObject(0);
    CObject* b = AddObject(1, 0);
    CObject* c = AddObject(2, 1);
    CEvent* aStep = AddHandler(a, EVENT_STEP, 0);
    CEvent* aCreate = AddHandler(a, EVENT_CREATE, 0);
    CEvent* bStep = AddHandler(b, EVENT_STEP, 0);
    Finish();

    EXPECT_EQ(b->GetEvent(EVENT_STEP, 0), bStep);
    EXPECT_EQ(c->GetEvent(EVENT_STEP, 0), bStep);
    EXPECT_EQ(c->GetEvent(EVENT_CREATE, 0), aCreate);
    EXPECT_EQ(a->GetEvent(EVENT_STEP, 0), aStep);
    EXPECT_EQ(c->parent, b);
    EXPECT_TRUE(c->InheritsFrom(0));
    EXPECT_TRUE(c->InheritsFrom(1));
    EXPECT_FALSE(c->InheritsFrom(2));
}

TEST_F(ObjectTree, CollisionHandlersSpreadToDescendantsOfTheOther) {
    CObject* a = AddObject(0);
    AddObject(1);     // B
    AddObject(2, 1);  // C
    AddObject(3, 1);  // D
    CObject* e = AddObject(4, 0);
    CEvent* withB = AddHandler(a, EVENT_COLLISION, 1);
    CEvent* withD = AddHandler(a, EVENT_COLLISION, 3);
    Finish();

    EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 1), withB);
    EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 2), withB);
    EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 3), withD);
    EXPECT_EQ(e->GetEvent(EVENT_COLLISION, 1), withB);
    EXPECT_EQ(e->GetEvent(EVENT_COLLISION, 2), withB);
    EXPECT_EQ(e->GetEvent(EVENT_COLLISION, 3), withD);
    EXPECT_NE(a->flags & OBJECT_COLLISIONS_PROPAGATED, 0u);
}

TEST_F(ObjectTree, DamagedParentCycleEndsLoading) {
    AddObject(0, 1);
    AddObject(1, 0);
    AddObject(2, 2);
    AddHandler(Object_Get(0), EVENT_COLLISION, 1);
    Finish();
    EXPECT_FALSE(Object_Get(0)->InheritsFrom(5));
    EXPECT_EQ(Object_Get(2)->parent, nullptr);
}

TEST_F(ObjectTree, LookupsAndTheInternalObject) {
    g_ObjectCount = 4;
    AddObject(0, -1, "Mouse");
    AddObject(1, -1, "Cherry");
    AddObject(3, -1, "Cherry");
    g_ObjectCount = 4;
    Finish();

    EXPECT_FALSE(Object_Exists(2));
    EXPECT_EQ(g_InternalObjectIndex, 4);
    EXPECT_EQ(g_ObjectCount, 5);
    EXPECT_STREQ(Object_GetName(4), "__KKInternalObject__4");
    EXPECT_STREQ(Object_GetName(2), "<undefined>");
    EXPECT_EQ(Object_FindByName("Cherry"), 1);
    EXPECT_EQ(Object_FindByName("Pear"), -1);
    std::vector<int> ids;
    Object_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3}));
}

TEST_F(ObjectTree, InstancesJoinTheListsOfEveryAncestor) {
    AddObject(0);
    AddObject(1, 0);
    Finish();
    CInstance* child = Spawn(1);
    CInstance* parent = Spawn(0);
    EXPECT_EQ(Object_Get(1)->ownInstances.count, 1);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 1);
    EXPECT_EQ(Object_Get(0)->allInstances.count, 2);
    Object_Get(1)->RemoveInstance(child);
    EXPECT_EQ(Object_Get(0)->allInstances.count, 1);
    EXPECT_EQ(Object_Get(0)->allInstances.head->item, parent);
}

}  // namespace

}  // namespace test_objects_object_tree
