// Instances changed, counted, found and made on layers by a running game's built-ins: the events a
// change runs, the count of a changed instance before the frame's pending changes, the nearest of
// two at one float distance, and a missing layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_instance_change {

namespace {

std::vector<std::string> g_log;
// Set: the next Destroy event changes its instance into obj_c (with events).
bool g_changeInDestroy = false;

void Note(const char* what, CInstance* self) {
    g_log.push_back(std::string(what) + std::to_string(self->objectIndex));
}

void OnCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Note("create", self);
}
void OnDestroy(CInstance* self, CInstance*, CCode*, RValue*) {
    Note("destroy", self);
    if (!g_changeInDestroy) return;
    g_changeInDestroy = false;
    Call(self, "instance_change", {Val(3), Val(1)});
}
void OnCleanUp(CInstance* self, CInstance*, CCode*, RValue*) {
    Note("cleanup", self);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
                                     {"zvl_Object_obj_a_Create_0", AsCompiled(&OnCreate)},
                                     {"zvl_Object_obj_a_Destroy_0", AsCompiled(&OnDestroy)},
                                     {"zvl_Object_obj_a_CleanUp_0", AsCompiled(&OnCleanUp)}};
const CompiledFunctionTable kTable{kDefs, 4};

// obj_a (1) and obj_c (3) log their Create, Destroy and Clean Up; obj_b (2) is a child of obj_a.
ObjectInfo Logged(const char* name) {
    ObjectInfo object;
    object.name = name;
    object.events.resize(13);
    object.events[0] = {{0, 1}};
    object.events[1] = {{0, 2}};
    object.events[12] = {{0, 3}};
    return object;
}

class InstanceChangeE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        StepProbe_Reset();
        g_log.clear();
        g_changeInDestroy = false;
        ProbeGameSetup setup;
        setup.displayName = "e2e instance change";
        ObjectInfo child;
        child.name = "obj_b";
        child.parent = 1;
        setup.moreObjects = {Logged("obj_a"), child, Logged("obj_c")};
        h = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(h->Start());
    }
    void TearDown() override { StepProbe_Reset(); }
    static CInstance* Make(CInstance* self, int object) {
        const Val made = Call(self, "instance_create_depth", {Val(0), Val(0), Val(0), Val(object)});
        return Instance_Find(static_cast<int32_t>(made.Real()));
    }
    std::unique_ptr<E2EHarness> h;
};

}  // namespace

TEST_F(InstanceChangeE2E, ChangingIntoTheSameObjectDoesNothingAndTheCountFollowsTheNewObject) {
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        CInstance* a = Make(self, 1);
        ASSERT_NE(a, nullptr);
        g_log.clear();
        Call(a, "instance_change", {Val(1), Val(1)});
        EXPECT_TRUE(g_log.empty()) << g_log.front();
        EXPECT_FALSE(a->HasFlag(InstanceFlags::ObjectChanged));

        // Into the child: the events run, and until the frame's pending changes the instance
        // counts once under the parent and once under the child.
        Call(a, "instance_change", {Val(2), Val(1)});
        EXPECT_EQ(g_log, (std::vector<std::string>{"destroy1", "cleanup1", "create2"}));
        EXPECT_EQ(Call(self, "instance_number", {Val(1)}).Real(), 1);
        EXPECT_EQ(Call(self, "instance_number", {Val(2)}).Real(), 1);
        // Out of the family altogether: no longer counted under the old parent.
        Call(a, "instance_change", {Val(3), Val(0)});
        EXPECT_EQ(Call(self, "instance_number", {Val(1)}).Real(), 0);
        EXPECT_EQ(Call(self, "instance_number", {Val(2)}).Real(), 0);
        EXPECT_EQ(Call(self, "instance_number", {Val(3)}).Real(), 1);
        EXPECT_EQ(Call(self, "instance_number", {Val(-3)}).Real(), 2);
    }));
    h->RunFrames(1);
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        EXPECT_EQ(Call(self, "instance_number", {Val(1)}).Real(), 0);
        EXPECT_EQ(Call(self, "instance_number", {Val(3)}).Real(), 1);
    }));
}

// A change made by the instance's own Destroy event runs no second Destroy or Clean Up on it.
TEST_F(InstanceChangeE2E, AnInstanceBeingDestroyedChangesWithoutItsDestroyEventsAgain) {
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        CInstance* a = Make(self, 1);
        ASSERT_NE(a, nullptr);
        g_log.clear();
        g_changeInDestroy = true;
        Call(self, "instance_destroy", {Val(static_cast<double>(a->id))});
        EXPECT_EQ(g_log, (std::vector<std::string>{"destroy1", "create3", "cleanup3"}));
        EXPECT_TRUE(a->HasFlag(InstanceFlags::Destroyed));
    }));
}

// Distances are compared in single precision: 4096² + 1² and 4096² round to one float, and the tie
// keeps the first instance made.
TEST_F(InstanceChangeE2E, NearestComparesDistancesInSinglePrecision) {
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        CInstance* first = Make(self, 3);
        CInstance* second = Make(self, 3);
        ASSERT_TRUE(first && second);
        first->SetPosition(4096, 1);
        second->SetPosition(4096, 0);
        EXPECT_EQ(Call(self, "instance_nearest", {Val(0), Val(0), Val(3)}).Real(), first->id);
        EXPECT_EQ(Call(self, "instance_furthest", {Val(0), Val(0), Val(3)}).Real(), first->id);
    }));
}

// Nearest and furthest look in the object's own list of it and its descendants: an instance changed
// into another object is found under its old object until the frame's pending changes, though it
// already counts under the new one.
TEST_F(InstanceChangeE2E, NearestFindsAChangedInstanceUnderItsNewObjectOnlyAfterTheFrame) {
    CInstance* a = nullptr;
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        a = Make(self, 1);
        ASSERT_NE(a, nullptr);
        Call(a, "instance_change", {Val(3), Val(0)});
        EXPECT_EQ(Call(self, "instance_number", {Val(3)}).Real(), 1);
        for (const char* f : {"instance_nearest", "instance_furthest"}) {
            EXPECT_EQ(Call(self, f, {Val(0), Val(0), Val(3)}).Real(), -4) << f;
            EXPECT_EQ(Call(self, f, {Val(0), Val(0), Val(1)}).Real(), a->id) << f;
        }
    }));
    h->RunFrames(1);
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        for (const char* f : {"instance_nearest", "instance_furthest"}) {
            EXPECT_EQ(Call(self, f, {Val(0), Val(0), Val(3)}).Real(), a->id) << f;
            EXPECT_EQ(Call(self, f, {Val(0), Val(0), Val(1)}).Real(), -4) << f;
        }
    }));
}

// A layer id that names no layer is no error: a debug-console line, and no instance.
TEST_F(InstanceChangeE2E, CreatingOnAMissingLayerIdAnswersNoone) {
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val made;
        EXPECT_EQ(ErrorOf([&] {
                      made = Call(self, "instance_create_layer", {Val(0), Val(0), Val(987654), Val(1)});
                  }),
                  "<no error>");
        EXPECT_EQ(made.Real(), -4);
        EXPECT_EQ(Call(self, "instance_number", {Val(1)}).Real(), 0);
    }));
    EXPECT_TRUE(h->ConsoleHas("Specified layer does not exist")) << h->ConsoleText();
}

}  // namespace e2e_instance_change
