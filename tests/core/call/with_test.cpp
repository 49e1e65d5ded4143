#include "runner/core/call/with.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/compiled/toolkit.h"
#include "runner/core/variable/variable.h"
#include "tests/core/call/call_fixture.h"

namespace test_core_with {

namespace {

constexpr uint32_t kLive = kWithInstanceCreated;

struct Instance {
    std::unique_ptr<KKObjectBase> object;
    int32_t id;
    int32_t objectIndex;
    uint32_t flags;
};

// Instances of a room, by object; the changed list is walked after the object's own instances.
struct World {
    bool hasRoom = true;
    std::vector<Instance> room;
    std::vector<CInstance*> changed;
    std::map<int32_t, std::string> objects = {{3, "obj_piece"}, {4, "obj_empty"}};

    CInstance* Add(int32_t id, int32_t objectIndex, uint32_t flags = kLive) {
        auto object = std::make_unique<KKObjectBase>();
        object->objectKind = OBJECT_KIND_INSTANCE;
        room.push_back(Instance{std::move(object), id, objectIndex, flags});
        return Object_AsSelf(room.back().object.get());
    }
    Instance* Find(CInstance* i) {
        for (auto& r : room)
            if (Object_AsSelf(r.object.get()) == i) return &r;
        return nullptr;
    }
};
World* g_world = nullptr;

class WithTest : public CallTest {
  protected:
    void SetUp() override {
        CallTest::SetUp();
        saved_ = Variable_World();
        g_world = &world_;
        world_.room.reserve(64);
        VariableWorld w;
        w.findInstance = [](int32_t id) -> CInstance* {
            for (auto& r : g_world->room)
                if (r.id == id) return Object_AsSelf(r.object.get());
            return nullptr;
        };
        w.forEachRoomInstance = [](InstanceVisitor visit, void* context) {
            if (!g_world->hasRoom) return false;
            for (auto& r : g_world->room)
                if (!visit(Object_AsSelf(r.object.get()), context)) break;
            return true;
        };
        w.forEachObjectInstance = [](int32_t objectIndex, ObjectInstanceLists, InstanceVisitor visit,
                                     void* context) {
            for (auto& r : g_world->room)
                if (r.objectIndex == objectIndex) visit(Object_AsSelf(r.object.get()), context);
            for (CInstance* i : g_world->changed)
                if (g_world->Find(i)->objectIndex == objectIndex) visit(i, context);
        };
        w.instanceFlags = [](CInstance* i) { return g_world->Find(i)->flags; };
        w.objectName = [](int32_t index) -> const char* {
            auto it = g_world->objects.find(index);
            return it == g_world->objects.end() ? nullptr : it->second.c_str();
        };
        Variable_SetWorld(w);
    }
    void TearDown() override {
        Variable_SetWorld(saved_);
        g_world = nullptr;
        CallTest::TearDown();
    }

    // Runs a with statement the way compiled code does and lists the selves the body saw.
    std::vector<CInstance*> Run(const RValue& target, int32_t* begun = nullptr) {
        std::vector<CInstance*> seen;
        WithIterator it;
        RValue t = target;
        int32_t n = With_Begin(&it, &self_, &other_, &t);
        if (begun) *begun = n;
        if (n > 0) {
            do {
                seen.push_back(self_);
                seenOther_ = other_;
            } while (With_Next(&it, &self_));
        }
        With_End(&it, &self_, &other_);
        return seen;
    }

    World world_;
    VariableWorld saved_;
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    CInstance* seenOther_ = nullptr;
};

TEST_F(WithTest, OtherSwapsSelfAndOtherForTheBodyAndBothComeBack) {
    CInstance* me = world_.Add(100001, 3);
    CInstance* you = world_.Add(100002, 3);
    self_ = me;
    other_ = you;
    EXPECT_EQ(Run(Real(-2)), std::vector<CInstance*>{you});
    EXPECT_EQ(seenOther_, me);
    EXPECT_EQ(self_, me);
    EXPECT_EQ(other_, you);
    EXPECT_EQ(Run(Real(-1)), std::vector<CInstance*>{me});
    EXPECT_EQ(seenOther_, me);
}

TEST_F(WithTest, ObjectTargetsVisitTheLastCollectedFirstAndSkipIneligibleInstances) {
    CInstance* a = world_.Add(100001, 3);
    world_.Add(100002, 3, kLive | kInstanceFlagDestroyed);
    world_.Add(100003, 3, 0);  // not created yet
    CInstance* b = world_.Add(100004, 3);
    CInstance* c = world_.Add(100005, 3);
    world_.Add(100006, 3, kLive | kInstanceFlagDestroyPending);
    // An instance listed again among the changed instances moves to the end of the collection.
    world_.changed = {a};
    int32_t n = 0;
    EXPECT_EQ(Run(Real(3), &n), (std::vector<CInstance*>{a, c, b}));
    EXPECT_EQ(n, 3);

    EXPECT_TRUE(Run(Real(4), &n).empty());  // an object without instances
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Run(Real(77), &n).empty());  // no such object
    EXPECT_EQ(n, 0);
}

TEST_F(WithTest, TargetsByKindAndSpecialNumber) {
    CInstance* a = world_.Add(100005, 3);
    CInstance* b = world_.Add(100006, 4);
    RValue id;
    id.flags = 0;
    RValue_InitString(&id, "100005");
    int32_t n = 0;
    EXPECT_EQ(Run(id, &n), std::vector<CInstance*>{a});
    FreeValue(&id);

    EXPECT_EQ(Run(Real(-3), &n), (std::vector<CInstance*>{b, a}));
    world_.hasRoom = false;
    EXPECT_TRUE(Run(Real(-3), &n).empty());
    EXPECT_EQ(n, 0);

    const struct {
        double target;
        int32_t begun;
    } skipped[] = {{-4, -1}, {-5, -1}, {-7, -1}, {-8, 0}, {-9, 0}, {-12, 0}, {100099, 0}};
    for (const auto& s : skipped) {
        EXPECT_TRUE(Run(Real(s.target), &n).empty()) << s.target;
        EXPECT_EQ(n, s.begun) << s.target;
    }
    EXPECT_TRUE(Run(Undefined(), &n).empty());
    EXPECT_EQ(n, -1);

    RValue structValue = Undefined();
    KKObjectBase* s = Struct_CreateInValue(&structValue);
    EXPECT_EQ(Run(structValue, &n), std::vector<CInstance*>{Object_AsSelf(s)});

    RaiseCapture errors;
    RValue array;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    array.arr = nullptr;
    EXPECT_EQ(errors.MessageOf([&] { Run(array); }), "invalid with reference");
}

TEST_F(WithTest, AnExceptionLeavingTheBodyDiscardsTheListAndRestoresSelfAndOther) {
    CInstance* me = world_.Add(100001, 4);
    world_.Add(100002, 3);
    world_.Add(100003, 3);
    self_ = me;
    other_ = nullptr;
    RValue target = Real(3);
    int32_t runs = 0;
    try {
        WithScope with(&self_, &other_, &target);
        ASSERT_EQ(with.Count(), 2);
        do {
            ++runs;
            throw 1;
        } while (with.Next());
        with.End();
    } catch (int) {
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(self_, me);
    EXPECT_EQ(other_, nullptr);
}

}  // namespace

}  // namespace test_core_with
