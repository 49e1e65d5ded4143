#include <gtest/gtest.h>

#include <vector>

#include "runner/core/variable/variable.h"
#include "runner/objects/instance/core_hooks.h"
#include "runner/objects/instance/iterator.h"
#include "runner/objects/instance/registry.h"
#include "tests/objects/instance_fixture.h"

namespace test_objects_iterator {

namespace {

std::vector<KKObjectBase*> Walk(int32_t target, bool includeDeactivated, CInstance* self = nullptr,
                                CInstance* other = nullptr) {
    std::vector<KKObjectBase*> seen;
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, self, other, includeDeactivated);
    while (KKObjectBase* o = InstanceIterator::Current(&it)) {
        seen.push_back(o);
        InstanceIterator::Next(&it);
    }
    return seen;
}

using RegistryTest = InstanceWorldTest;
using IteratorTest = InstanceWorldTest;

TEST_F(RegistryTest, FindsByIdAcrossSharedBuckets) {
    nextId = 100000;
    CInstance* a = Make(0);
    nextId = 100512;
    CInstance* b = Make(0);
    EXPECT_EQ(Instance_Find(100000), a);
    EXPECT_EQ(Instance_Find(100512), b);
    EXPECT_EQ(Instance_Find(101024), nullptr);
    EXPECT_EQ(Instance_Find(-4), nullptr);
    EXPECT_TRUE(Instance_Unregister(a));
    EXPECT_EQ(Instance_Find(100000), nullptr);
    EXPECT_EQ(Instance_Find(100512), b);
    EXPECT_FALSE(Instance_Unregister(a));
}

TEST_F(RegistryTest, DeleteAllEmptiesTheRegistry) {
    for (int i = 0; i < 5; ++i) Instance_Register(new CInstance(0, 0, 100000 + i * 512, 2, false));
    int32_t before = Instance_Count();
    Instance_DeleteAll();
    EXPECT_EQ(before, 5);
    EXPECT_EQ(Instance_Count(), 0);
    EXPECT_EQ(Instance_Find(100000), nullptr);
}

TEST_F(RegistryTest, IterationListAppendsAndMoves) {
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    EXPECT_FALSE(a->AddToIterationListWasListed());
    b->AddToIterationList();
    EXPECT_TRUE(b->AddToIterationListWasListed());  // already last: unchanged
    EXPECT_EQ(g_InstanceIterationList.first, a);
    EXPECT_EQ(g_InstanceIterationList.last, b);
    a->AddToIterationList();  // moves to the end
    EXPECT_EQ(g_InstanceIterationList.first, b);
    EXPECT_EQ(g_InstanceIterationList.last, a);
    EXPECT_EQ(b->withLink.next, a);
    EXPECT_EQ(a->withLink.prev, b);
}

TEST_F(IteratorTest, SingleTargets) {
    CInstance* a = Make(0);
    CInstance* b = Make(2);
    EXPECT_EQ(Walk(-1, false, a, b), std::vector<KKObjectBase*>{a});
    EXPECT_EQ(Walk(-2, false, a, b), std::vector<KKObjectBase*>{b});
    EXPECT_EQ(Walk(b->id, false), std::vector<KKObjectBase*>{b});
    EXPECT_TRUE(Walk(b->id + 1, false).empty());
    EXPECT_TRUE(Walk(-4, false).empty());
    EXPECT_TRUE(Walk(40, false).empty());  // no such object
}

TEST_F(IteratorTest, AllWalksTheRoomOrNothing) {
    CInstance* a = Make(0);
    CInstance* b = Make(2);
    Place(a);
    Place(b);
    EXPECT_EQ(Walk(-3, false), (std::vector<KKObjectBase*>{a, b}));
    g_TestRoom.exists = false;
    EXPECT_TRUE(Walk(-3, false).empty());
}

TEST_F(IteratorTest, ObjectTargetReachesDescendantsChangesAndActivations) {
    CInstance* parent = Make(0);
    CInstance* child = Make(1);
    Make(2);
    CInstance* changed = Make(2);
    changed->ChangeObjectIndex(1);  // not yet on object 1's lists
    CInstance* sleeping = Make(1);
    objects[1]->RemoveInstance(sleeping);
    sleeping->onObjectLists = false;
    Place(sleeping, true);
    EXPECT_EQ(Walk(0, false), (std::vector<KKObjectBase*>{parent, child, changed}));
    EXPECT_EQ(Walk(0, true), (std::vector<KKObjectBase*>{parent, child, changed, sleeping}));
    // Being reactivated this frame: reached without asking for deactivated instances.
    sleeping->Activate();
    EXPECT_EQ(Walk(1, false), (std::vector<KKObjectBase*>{child, changed, sleeping}));
    // Destroyed instances are the caller's business.
    child->instFlags |= InstanceFlags::Destroyed;
    EXPECT_EQ(Walk(1, false).size(), 3u);
}

TEST_F(IteratorTest, CoreHooksReachInstances) {
    Objects_InstallCoreHooks();
    CInstance* a = Make(1);
    EXPECT_EQ(g_ObjectBaseHooks.instanceId(a), a->id);
    const VariableWorld& w = Variable_World();
    EXPECT_EQ(w.findInstance(a->id), a);
    EXPECT_EQ(w.instanceObjectIndex(a), 1);
    EXPECT_EQ(w.firstTargetObject(nullptr, nullptr, 0), a);
    int visited = 0;
    w.forEachObjectInstance(
        0, ObjectInstanceLists::OwnThenChanged,
        [](CInstance*, void* c) {
            ++*static_cast<int*>(c);
            return true;
        },
        &visited);
    EXPECT_EQ(visited, 1);
}

}  // namespace

}  // namespace test_objects_iterator
