// Creating, copying, changing, destroying, finding, counting and (de)activating instances.
#include <gtest/gtest.h>

#include "runner/core/call/call.h"
#include "runner/core/gc/object_base.h"
#include "runner/world/collision/trees.h"
#include "runner/world/layer.h"
#include "tests/world/builtins/game_builtins_fixture.h"

namespace test_world_instance_builtins {

namespace {

using InstanceBuiltins = GameBuiltinsTest;

RValue* DummyMethod(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

TEST_F(InstanceBuiltins, CreateDepthRunsPreCreateThenCreateAndAnswersAReference) {
    Call("instance_create_depth", {Real(10), Real(20), Real(-5), Real(1)});
    ASSERT_TRUE(IsInstanceRef());
    CInstance* inst = Instance_Find(static_cast<int32_t>(Number()));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->objectIndex, 1);
    EXPECT_FLOAT_EQ(inst->x, 10);
    EXPECT_FLOAT_EQ(inst->y, 20);
    EXPECT_FLOAT_EQ(inst->depth, -5);
    EXPECT_TRUE(inst->HasFlag(InstanceFlags::Created));
    const std::string id = std::to_string(inst->id);
    EXPECT_EQ(log, (std::vector<std::string>{"pre1:" + id, "create1:" + id}));

    EXPECT_EQ(raised.MessageOf([&] {
        Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(9)});
    }),
              "Creating instance for non-existing object: 9");
}

TEST_F(InstanceBuiltins, CreateWithAStructCopiesMembersAndRebindsItsMethodsToTheInstance) {
    RValue s;
    s.flags = 0;
    KKObjectBase* initial = Struct_CreateInValue(&s);
    RValue five = Real(5);
    Variable_SetOnObject(initial, 100001, ARRAY_INDEX_NONE, &five);
    RValue method;
    method.flags = 0;
    Method_Create(&method, DummyMethod, initial);
    Variable_SetOnObject(initial, 100002, ARRAY_INDEX_NONE, &method);

    Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(2), s});
    CInstance* inst = Instance_Find(static_cast<int32_t>(Number()));
    ASSERT_NE(inst, nullptr);
    RValue* copied = inst->FindMapMember(100001);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->real, 5);
    RValue* bound = inst->FindMapMember(100002);
    ASSERT_NE(bound, nullptr);
    ASSERT_TRUE(Object_IsMethod(bound->obj));
    EXPECT_NE(bound->obj, method.obj);
    EXPECT_EQ(static_cast<CScriptRef*>(bound->obj)->boundSelf.obj, inst);
    EXPECT_EQ(static_cast<CScriptRef*>(bound->obj)->compiled, DummyMethod);
    EXPECT_EQ(static_cast<CScriptRef*>(method.obj)->boundSelf.obj, inst);

    EXPECT_EQ(raised.MessageOf([&] {
        Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(2), Real(1)});
    }),
              "argument 5 needs to be a struct");
}

TEST_F(InstanceBuiltins, CreateLayerByNameOrIdAndItsErrors) {
    CLayer* layer = Layer_CreateLayer(room, 100, "Things");
    ASSERT_NE(layer, nullptr);
    RValue name;
    name.flags = 0;
    RValue_InitString(&name, "things");
    Call("instance_create_layer", {Real(1), Real(2), name, Real(0)});
    FreeValue(&name);
    ASSERT_TRUE(IsInstanceRef());
    CInstance* a = Instance_Find(static_cast<int32_t>(Number()));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->layerId, layer->id);
    EXPECT_FLOAT_EQ(a->depth, 100);

    Call("instance_create_layer", {Real(1), Real(2), Ref(REFTYPE_LAYER, layer->id), Real(2)});
    CInstance* b = Instance_Find(static_cast<int32_t>(Number()));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->layerId, layer->id);

    RValue missing;
    missing.flags = 0;
    RValue_InitString(&missing, "Nowhere");
    EXPECT_EQ(raised.MessageOf([&] {
        Call("instance_create_layer", {Real(0), Real(0), missing, Real(0)});
    }),
              "instance_create_layer :: specified layer \"Nowhere\" does not exist");
    FreeValue(&missing);
    // A missing layer id is no error: the call answers noone.
    EXPECT_EQ(raised.MessageOf([&] {
        Call("instance_create_layer", {Real(0), Real(0), Real(987654), Real(0)});
    }),
              "<no error>");
    EXPECT_TRUE(IsInstanceRef());
    EXPECT_EQ(Number(), -4);
}

TEST_F(InstanceBuiltins, DestroyRunsDestroyAndCleanUpOnceOrOnlyCleanUpWithoutTheEvent) {
    CInstance* a = Put(0);
    CInstance* b = Put(2);
    Call("instance_destroy", {}, a, b);
    EXPECT_TRUE(a->HasFlag(InstanceFlags::Destroyed));
    Call("instance_destroy", {}, a, b);  // already destroyed: nothing again
    Call("instance_destroy", {Real(b->id), Real(0)}, a, b);
    EXPECT_TRUE(b->HasFlag(InstanceFlags::Destroyed));
    const std::string ia = std::to_string(a->id), ib = std::to_string(b->id);
    EXPECT_EQ(log, (std::vector<std::string>{"destroy0:" + ia, "cleanup0:" + ia, "cleanup2:" + ib}));
    EXPECT_EQ(g_RoomDestroyedCount, 2);
}

TEST_F(InstanceBuiltins, DestroyByObjectTakesDescendantsAndSkipsDeactivatedInstances) {
    CInstance* parent = Put(0);
    CInstance* child = Put(1);
    CInstance* asleep = Put(1);
    CInstance* other = Put(2);
    asleep->Deactivate();
    Call("instance_destroy", {Real(0)});
    EXPECT_TRUE(parent->HasFlag(InstanceFlags::Destroyed));
    EXPECT_TRUE(child->HasFlag(InstanceFlags::Destroyed));
    EXPECT_FALSE(asleep->HasFlag(InstanceFlags::Destroyed));
    EXPECT_FALSE(other->HasFlag(InstanceFlags::Destroyed));
}

TEST_F(InstanceBuiltins, RollbackGameDefersManagedDestroysAndCountsThemOnce) {
    CInstance* managed = Put(3);
    CInstance* plain = Put(2);
    Run_SetRollbackActive(true);
    Run_SetFrameNumber(42);
    Call("instance_destroy", {Real(managed->id), Real(0)});
    Call("instance_destroy", {Real(managed->id)});
    Call("instance_destroy", {Real(plain->id)});
    EXPECT_TRUE(managed->HasFlag(InstanceFlags::RollbackDestroyPending));
    EXPECT_FALSE(managed->HasFlag(InstanceFlags::RollbackDestroyWithEvent));
    EXPECT_FALSE(managed->HasFlag(InstanceFlags::Destroyed));
    EXPECT_EQ(managed->rollbackDestroyFrame, 42);
    EXPECT_EQ(g_RoomPendingDestroyCount, 1);
    EXPECT_TRUE(plain->HasFlag(InstanceFlags::Destroyed));
    // Counts and queries no longer see it.
    Call("instance_number", {Real(3)});
    EXPECT_EQ(Number(), 0);

    // The immediate form (a restored state) destroys at once.
    CInstance* again = Put(3);
    Instance_DestroyMatching(nullptr, nullptr, again->id, true, true);
    EXPECT_TRUE(again->HasFlag(InstanceFlags::Destroyed));

    CInstance* locked = Put(3);
    g_ManagedObjectState.readOnlyDepth = 1;
    EXPECT_EQ(
        raised.MessageOf([&] { Call("instance_destroy", {Real(locked->id)}); }),
        "Unable to destroy managed object during draw or destroy event and before the rollback start event.");
    EXPECT_FALSE(locked->HasFlag(InstanceFlags::Destroyed));
}

TEST_F(InstanceBuiltins, ExistsNumberAndFindSeeOnlyLiveInstances) {
    CInstance* gone = Put(1);
    CInstance* asleep = Put(1);
    CInstance* first = Put(1);
    CInstance* second = Put(0);
    gone->instFlags |= InstanceFlags::Destroyed;
    asleep->Deactivate();

    Call("instance_find", {Real(0), Real(0)});
    EXPECT_EQ(Number(), first->id);
    Call("instance_find", {Real(0), Real(1)});
    EXPECT_EQ(Number(), second->id);
    Call("instance_find", {Real(0), Real(2)});
    EXPECT_FALSE(IsInstanceRef());
    EXPECT_EQ(Number(), -4);

    struct Case {
        RValue target;
        double exists, number;
    } cases[] = {
        {Real(0), 1, 2},
        {Real(1), 1, 1},
        {Real(2), 0, 0},
        {Real(-3), 1, 2},
        {Real(gone->id), 0, 0},
        {Real(asleep->id), 0, 0},
        {Ref(REFTYPE_INSTANCE, first->id), 1, 1},
        {Ref(REFTYPE_OBJECT, 1), 1, 1},
        {Ref(REFTYPE_SPRITE, 0), 0, -1},  // instance_number reads it as object 0
        {Undefined(), 0, -1},
    };
    for (const Case& c : cases) {
        Call("instance_exists", {c.target});
        EXPECT_EQ(Number(), c.exists) << c.target.real << " kind " << c.target.kind;
        if (c.number < 0) continue;
        Call("instance_number", {c.target});
        EXPECT_EQ(Number(), c.number) << c.target.real << " kind " << c.target.kind;
    }
    RValue array;
    array.flags = 0;
    array.arr = nullptr;
    array.kind = VALUE_ARRAY;
    Call("instance_exists", {array});
    EXPECT_EQ(Number(), 0);

    // Self and other count as 1 while live.
    Call("instance_number", {Real(-1)}, first, asleep);
    EXPECT_EQ(Number(), 1);
    Call("instance_number", {Real(-2)}, first, asleep);
    EXPECT_EQ(Number(), 0);
    EXPECT_EQ(Compiled_InstanceNumber(first, asleep, -3), 2);
    EXPECT_EQ(Compiled_InstanceNumber(first, asleep, -2), 0);
}

TEST_F(InstanceBuiltins, NearestAndFurthestTakeTheFirstOfEqualDistances) {
    CInstance* a = Put(0, 10, 0);
    CInstance* b = Put(1, -10, 0);
    CInstance* c = Put(0, 3, 4);
    CInstance* d = Put(2, 0, 1);
    Call("instance_nearest", {Real(0), Real(0), Real(0)});
    EXPECT_EQ(Number(), c->id);
    Call("instance_furthest", {Real(0), Real(0), Real(0)});
    EXPECT_EQ(Number(), a->id);
    Call("instance_nearest", {Real(0), Real(0), Real(-3)});
    EXPECT_EQ(Number(), d->id);
    c->Deactivate();
    Call("instance_nearest", {Real(0), Real(0), Real(0)});
    EXPECT_EQ(Number(), a->id);
    // Only -3 and object indices name candidates.
    Call("instance_nearest", {Real(0), Real(0), Real(b->id)});
    EXPECT_EQ(Number(), -4);
    Call("instance_furthest", {Real(0), Real(0), Real(-1)}, a);
    EXPECT_EQ(Number(), -4);
}

TEST_F(InstanceBuiltins, ChangeRunsTheOldObjectsEndAndTheNewObjectsStart) {
    CInstance* inst = Put(0);
    const std::string id = std::to_string(inst->id);
    Call("instance_change", {Real(2), Real(1)}, inst);
    EXPECT_EQ(inst->objectIndex, 2);
    EXPECT_EQ(log,
              (std::vector<std::string>{"destroy0:" + id, "cleanup0:" + id, "pre2:" + id, "create2:" + id}));
    log.clear();
    Compiled_InstanceChange(inst, 1, false);
    EXPECT_EQ(inst->objectIndex, 1);
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(raised.MessageOf([&] {
        Call("instance_change", {Real(50), Real(0)}, inst);
    }),
              "Asking to change into non-existing object: 50");
    CInstance* managed = Put(3);
    g_ManagedObjectState.readOnlyDepth = 1;
    g_ManagedObjectState.reason = "in draw";
    // The lock is asked before anything else: into another object, into its own and into one that
    // does not exist, through the built-in and the compiled entry.
    for (double into : {2.0, 3.0, 50.0}) {
        EXPECT_EQ(raised.MessageOf([&] {
            Call("instance_change", {Real(into), Real(0)}, managed);
        }),
                  "Unable to change managed object: in draw")
            << into;
        EXPECT_EQ(raised.MessageOf([&] { Compiled_InstanceChange(managed, static_cast<int32_t>(into), false); }),
                  "Unable to change managed object: in draw")
            << into;
    }
    EXPECT_EQ(managed->objectIndex, 3);
}

TEST_F(InstanceBuiltins, CopyTakesStateAndMembersWithANewId) {
    CInstance* source = Put(1, 7, 8);
    source->SetImageXScale(2);
    RValue v = Real(11);
    Variable_SetOnObject(source, 100001, ARRAY_INDEX_NONE, &v);
    // The source sits in a collision tree; its copy is in none until the room places it there.
    Collision_PrepareObject(1, nullptr);
    ASSERT_TRUE(source->HasFlag(InstanceFlags::InCollisionTree));
    Call("instance_copy", {Real(1)}, source);
    ASSERT_TRUE(IsInstanceRef());
    CInstance* copy = Instance_Find(static_cast<int32_t>(Number()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_GT(copy->id, source->id);
    EXPECT_EQ(copy->objectIndex, 1);
    EXPECT_FLOAT_EQ(copy->x, 7);
    EXPECT_FLOAT_EQ(copy->imageXScale, 2);
    ASSERT_NE(copy->FindMapMember(100001), nullptr);
    EXPECT_EQ(copy->FindMapMember(100001)->real, 11);
    EXPECT_TRUE(copy->HasFlag(InstanceFlags::OnLayer));  // placed on a layer of its own
    EXPECT_EQ(copy->HasFlag(InstanceFlags::InCollisionTree), copy->collisionTree >= 0);
    const std::string id = std::to_string(copy->id);
    EXPECT_EQ(log, (std::vector<std::string>{"pre1:" + id, "create1:" + id}));
    Call("instance_number", {Real(1)});
    EXPECT_EQ(Number(), 2);

    RValue s;
    s.flags = 0;
    KKObjectBase* notInstance = Struct_CreateInValue(&s);
    EXPECT_EQ(raised.MessageOf([&] { Call("instance_copy", {Real(0)}, Object_AsSelf(notInstance)); }),
              "instance_copy : source is not an instance");
    g_RunRoom = nullptr;
    Call("instance_copy", {Real(0)}, source);
    EXPECT_FALSE(IsInstanceRef());
    EXPECT_EQ(Number(), -1);
    g_RunRoom = room;
}

TEST_F(InstanceBuiltins, DeactivateAndActivateByTargetAndAll) {
    CInstance* me = Put(0);
    CInstance* child = Put(1);
    CInstance* other = Put(2);
    Call("instance_deactivate_object", {Real(0)}, me);
    EXPECT_TRUE(me->HasFlag(InstanceFlags::Deactivated));
    EXPECT_TRUE(child->HasFlag(InstanceFlags::Deactivated));
    EXPECT_FALSE(other->HasFlag(InstanceFlags::Deactivated));
    room->UpdateActiveLists();

    Call("instance_activate_object", {Real(child->id)});
    EXPECT_FALSE(child->HasFlag(InstanceFlags::Deactivated));
    Call("instance_activate_object", {Real(-1)}, me);
    EXPECT_FALSE(me->HasFlag(InstanceFlags::Deactivated));
    room->UpdateActiveLists();

    Call("instance_deactivate_all", {Real(1)}, me);
    EXPECT_FALSE(me->HasFlag(InstanceFlags::Deactivated));
    EXPECT_TRUE(child->HasFlag(InstanceFlags::Deactivated));
    EXPECT_TRUE(other->HasFlag(InstanceFlags::Deactivated));
    // Before the room moves them, the pending changes are still seen.
    Compiled_InstanceActivateObject(me, nullptr, 1);
    EXPECT_FALSE(child->HasFlag(InstanceFlags::Deactivated));
    room->UpdateActiveLists();
    Call("instance_activate_all");
    EXPECT_FALSE(other->HasFlag(InstanceFlags::Deactivated));

    Call("instance_deactivate_all", {Real(0)}, me);
    EXPECT_TRUE(me->HasFlag(InstanceFlags::Deactivated));
    room->UpdateActiveLists();
    // A destroyed deactivated instance stays as it is.
    other->instFlags |= InstanceFlags::Destroyed;
    Call("instance_activate_object", {Real(-3)});
    EXPECT_FALSE(me->HasFlag(InstanceFlags::Deactivated));
    EXPECT_TRUE(other->HasFlag(InstanceFlags::Deactivated));
}

TEST_F(InstanceBuiltins, RegionsCountTouchingEdgesAsInside) {
    // Without a sprite, activation tests the position; deactivation always tests the box.
    CInstance* inside = Put(0, 50, 50);
    CInstance* edge = Put(0, 100, 50);
    CInstance* outside = Put(0, 150, 50);
    for (CInstance* i : {inside, edge, outside}) {
        i->bboxLeft = i->x - 5;
        i->bboxRight = i->x + 5;
        i->bboxTop = i->y - 5;
        i->bboxBottom = i->y + 5;
        i->instFlags &= ~InstanceFlags::BBoxDirty;
    }
    Call("instance_deactivate_region", {Real(0), Real(0), Real(100), Real(100), Real(1), Real(0)});
    EXPECT_TRUE(inside->HasFlag(InstanceFlags::Deactivated));
    EXPECT_TRUE(edge->HasFlag(InstanceFlags::Deactivated));
    EXPECT_FALSE(outside->HasFlag(InstanceFlags::Deactivated));
    EXPECT_EQ(g_InstanceRegion.right, 100);
    room->UpdateActiveLists();

    Call("instance_activate_region", {Real(0), Real(0), Real(100), Real(100), Real(0)});
    EXPECT_TRUE(inside->HasFlag(InstanceFlags::Deactivated));
    EXPECT_TRUE(edge->HasFlag(InstanceFlags::Deactivated));
    Call("instance_activate_region", {Real(0), Real(0), Real(99), Real(100), Real(0)});
    EXPECT_FALSE(edge->HasFlag(InstanceFlags::Deactivated));
    EXPECT_TRUE(inside->HasFlag(InstanceFlags::Deactivated));
    Call("instance_activate_region", {Real(0), Real(0), Real(100), Real(100), Real(1)});
    EXPECT_FALSE(inside->HasFlag(InstanceFlags::Deactivated));

    // notme reactivates the caller only.
    room->UpdateActiveLists();
    Call("instance_deactivate_region", {Real(0), Real(0), Real(1000), Real(1000), Real(1), Real(1)}, outside);
    EXPECT_FALSE(outside->HasFlag(InstanceFlags::Deactivated));
    EXPECT_TRUE(inside->HasFlag(InstanceFlags::Deactivated));
}

TEST_F(InstanceBuiltins, IdGetAndCompiledDestroy) {
    CInstance* a = Put(0);
    CInstance* b = Put(2);
    Call("instance_id_get", {Real(1)});
    EXPECT_EQ(Number(), b->id);
    Call("instance_id_get", {Real(2)});
    EXPECT_EQ(Number(), -4);
    Call("instance_id_get", {Real(-1)});
    EXPECT_EQ(Number(), -4);

    RValue args[] = {Real(b->id), Real(0)};
    Compiled_InstanceDestroy(a, nullptr, 2, args);
    EXPECT_TRUE(b->HasFlag(InstanceFlags::Destroyed));
    Compiled_InstanceDestroy(a, nullptr, 0, nullptr);
    EXPECT_TRUE(a->HasFlag(InstanceFlags::Destroyed));
    const std::string ia = std::to_string(a->id), ib = std::to_string(b->id);
    EXPECT_EQ(log, (std::vector<std::string>{"cleanup2:" + ib, "destroy0:" + ia, "cleanup0:" + ia}));
}

}  // namespace

}  // namespace test_world_instance_builtins
