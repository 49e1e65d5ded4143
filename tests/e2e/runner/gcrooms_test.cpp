// Destroyed instances that script values still refer to: the room lets them go, the collector
// reclaims them once nothing refers to them, and until then they read as destroyed instances do.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/support/script_access.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/acrv.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_gcrooms {

namespace {

constexpr int32_t kKeeperId = 100001;
constexpr double kKeeperHp = 7;

// What the readers saw of global.saved at their last step.
struct Seen {
    bool leaveRoom = false;
    bool savedIsObject = false;
    double savedHp = std::nan("");
    std::string savedLabel;
    double exists = -1;
};
Seen g_seen;

int32_t SavedId() {
    return Variable_FindIdByName("saved");
}

// hp = 7; label = "keeper"; global.saved = self
void KeeperCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    LocalValue hp, label, me;
    ConstructValueReal(&hp, kKeeperHp);
    Variable_SetOnObject(Self_AsObject(self), Variable_FindIdByName("hp"), ARRAY_INDEX_NONE, &hp);
    RValue_InitString(&label, "keeper");
    Variable_SetOnObject(Self_AsObject(self), Variable_FindIdByName("label"), ARRAY_INDEX_NONE, &label);
    SetValueToObject(&me, Self_AsObject(self));
    Variable_SetGlobal(SavedId(), ARRAY_INDEX_NONE, &me);
}

// instance_destroy() at its first step
void KeeperStep(CInstance* self, CInstance*, CCode*, RValue*) {
    static ScriptBuiltin destroy("instance_destroy");
    LocalValue result;
    Script_CallBuiltin(destroy, self, self, &result, {});
}

// Reads global.saved.hp, global.saved.label and instance_exists(global.saved); goes to the second
// room when told.
void ReaderStep(CInstance* self, CInstance*, CCode*, RValue*) {
    static ScriptBuiltin exists("instance_exists"), roomGoto("room_goto");
    LocalValue saved;
    Variable_GetGlobal(SavedId(), ARRAY_INDEX_NONE, &saved, false, false);
    g_seen.savedIsObject = RValue_Kind(&saved) == VALUE_OBJECT;
    if (g_seen.savedIsObject) {
        LocalValue hp, label;
        Variable_GetFromTarget(&saved, Variable_FindIdByName("hp"), ARRAY_INDEX_NONE, &hp, false, false);
        g_seen.savedHp = ValueAsReal(&hp);
        Variable_GetFromTarget(&saved, Variable_FindIdByName("label"), ARRAY_INDEX_NONE, &label, false,
                               false);
        g_seen.savedLabel = RValue_Kind(&label) == VALUE_STRING ? label->str->text : "";
        LocalValue found;
        Script_CallBuiltin(exists, self, self, &found, {&saved});
        g_seen.exists = ValueAsReal(&found);
    }
    if (g_seen.leaveRoom) {
        g_seen.leaveRoom = false;
        LocalValue room, result;
        ConstructValueReal(&room, 1);
        Script_CallBuiltin(roomGoto, self, self, &result, {&room});
    }
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_keeper_Create_0", AsCompiled(&KeeperCreate)},
    {"zvl_Object_obj_keeper_Step_0", AsCompiled(&KeeperStep)},
    {"zvl_Object_obj_reader_Step_0", AsCompiled(&ReaderStep)},
};
const CompiledFunctionTable kTable{kDefs, 3};

// Room 0 holds the keeper, listed twice on its layer, and a reader; room 1 holds another reader.
// With a curve, the file also holds an animation curve chunk of one curve of one channel.
std::vector<uint8_t> KeeperGame(bool withCurve = false) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e gcrooms";
    g.roomOrder = {0, 1};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo keeper;
    keeper.name = "obj_keeper";
    keeper.events.resize(4);
    keeper.events[0] = {{0, 0}};
    keeper.events[3] = {{0, 1}};
    ObjectInfo reader;
    reader.name = "obj_reader";
    reader.events.resize(4);
    reader.events[3] = {{0, 2}};
    Zvpack_WriteOBJT(w, 17, {keeper, reader});
    RoomInfo first;
    first.name = "rm_first";
    first.width = 64;
    first.height = 64;
    first.instances = {{24, 40, 0, kKeeperId}, {8, 8, 1, 100002}};
    LayerInfo layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instanceIds = {kKeeperId, 100002, kKeeperId};
    first.layers = {layer};
    RoomInfo second = first;
    second.name = "rm_second";
    second.instances = {{8, 8, 1, 100003}};
    second.layers[0].instanceIds = {100003};
    Zvpack_WriteROOM(w, {first, second});
    if (withCurve) Zvpack_WriteACRV(w, {AnimCurveInfo{"ac_kept", {{"alpha", 0, 16, {{0.0f, 0.0f}, {1.0f, 1.0f}}}}}});
    return w.Build();
}

E2EOptions KeeperOptions(std::vector<std::string> arguments = {}, bool withCurve = false) {
    E2EOptions o;
    o.dataFile = KeeperGame(withCurve);
    o.functions = &kTable;
    o.arguments = std::move(arguments);
    return o;
}

// The generations of the collector's objects of one kind.
std::vector<int32_t> GenerationsOfKind(int32_t kind) {
    std::vector<int32_t> found;
    for (int32_t i = 0; i < g_GCObjectTable.capacity; ++i)
        if (KKObjectBase* obj = g_GCObjectTable.slots[i]; obj && obj->objectKind == kind)
            found.push_back(obj->generation);
    return found;
}

// The instance of that id among the collector's objects, or null once it was reclaimed.
CInstance* Collected(int32_t id) {
    for (int32_t i = 0; i < g_GCObjectTable.capacity; ++i) {
        KKObjectBase* obj = g_GCObjectTable.slots[i];
        if (obj && obj->objectKind == OBJECT_KIND_INSTANCE && static_cast<CInstance*>(obj)->id == id)
            return static_cast<CInstance*>(obj);
    }
    return nullptr;
}

// Instance elements of the current room that name the id.
int ElementsNaming(int32_t id) {
    int n = 0;
    for (CLayer* layer = g_RunRoom ? g_RunRoom->firstLayer : nullptr; layer; layer = layer->next)
        for (CLayerElementBase* e = layer->first; e; e = e->next)
            if (e->type == eLayerElement_Instance && static_cast<CLayerInstanceElement*>(e)->inst_id == id)
                ++n;
    return n;
}

TEST(GcRooms, ADestroyedInstanceAGlobalHoldsStaysReadableUntilTheCollectorReclaimsIt) {
    g_seen = Seen{};
    E2EOptions o;
    o.dataFile = KeeperGame();
    o.functions = &kTable;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.CurrentRoom(), 0);
    // The layer lists the keeper twice; the room holds one element for it.
    EXPECT_EQ(ElementsNaming(kKeeperId), 1);

    // Its first step destroys it; the frames after it walk the layers and run collection steps.
    ASSERT_EQ(h.RunFrames(4), 4);
    EXPECT_EQ(h.InstanceCount("obj_keeper"), 0);
    EXPECT_EQ(ElementsNaming(kKeeperId), 0);
    EXPECT_NE(Collected(kKeeperId), nullptr);
    EXPECT_TRUE(g_seen.savedIsObject);
    EXPECT_EQ(g_seen.savedHp, kKeeperHp);
    EXPECT_EQ(g_seen.savedLabel, "keeper");
    EXPECT_EQ(g_seen.exists, 0);

    // A room change collects everything unreachable; the global still reaches the instance.
    g_seen.leaveRoom = true;
    h.RunFrames(1);
    ASSERT_EQ(h.CurrentRoom(), 1);
    g_seen = Seen{};
    ASSERT_EQ(h.RunFrames(3), 3);
    EXPECT_NE(Collected(kKeeperId), nullptr);
    EXPECT_TRUE(g_seen.savedIsObject);
    EXPECT_EQ(g_seen.savedHp, kKeeperHp);
    EXPECT_EQ(g_seen.savedLabel, "keeper");
    EXPECT_EQ(g_seen.exists, 0);

    // Once nothing refers to it, the next collection reclaims it.
    LocalValue none;
    Variable_SetGlobal(SavedId(), ARRAY_INDEX_NONE, &none);
    GC_RequestCollection();
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_EQ(Collected(kKeeperId), nullptr);
    EXPECT_FALSE(g_seen.savedIsObject);
}

int g_disposeRuns = 0;
RValue* CountDispose(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++g_disposeRuns;
    return result;
}

// A struct with a dispose method that nothing refers to.
void LetGoOfADisposable() {
    KKObjectBase* obj = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    auto* method = new CScriptRef();
    method->compiled = CountDispose;
    obj->AddObject("@@Dispose@@", method, 7);
}

// Dispose methods run while the game runs; the collection that ends the game runs none.
TEST(GcRooms, DisposeMethodsRunOnlyWhileTheGameRuns) {
    g_disposeRuns = 0;
    E2EOptions o;
    o.dataFile = KeeperGame();
    o.functions = &kTable;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    LetGoOfADisposable();
    GC_RequestCollection();
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_EQ(g_disposeRuns, 1);

    LetGoOfADisposable();
    static ScriptBuiltin gameEnd("game_end");
    LocalValue result;
    CInstance* any = g_RunRoom ? g_RunRoom->active.first : nullptr;
    ASSERT_NE(any, nullptr);
    Script_CallBuiltin(gameEnd, any, any, &result, {});
    h.RunFrames(2);
    EXPECT_FALSE(h.Running());
    h.EndPass();
    EXPECT_EQ(g_disposeRuns, 1);
}

// What the data file makes lives in the oldest generation (4); what the game makes as it runs
// starts in the youngest (0).
TEST(GcRooms, WhatTheDataFileMakesStartsInTheOldestGeneration) {
    E2EHarness h(KeeperOptions({}, true));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(GenerationsOfKind(OBJECT_KIND_ANIMCURVE), std::vector<int32_t>{4});
    EXPECT_EQ(GenerationsOfKind(OBJECT_KIND_ANIMCURVE_CHANNEL), std::vector<int32_t>{4});
    ASSERT_NE(g_GlobalObject, nullptr);
    EXPECT_EQ(g_GlobalObject->generation, 4);
    EXPECT_EQ(GC_GetAllocationGeneration(), 0);
    const std::vector<int32_t> instances = GenerationsOfKind(OBJECT_KIND_INSTANCE);
    EXPECT_EQ(instances, std::vector<int32_t>(instances.size(), 0));
    EXPECT_FALSE(instances.empty());
    KKObjectBase* made = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    EXPECT_EQ(made->generation, 0);
}

// A headless run never ends its game: the runner is taken down without the full collection, so a
// dispose method runs only for the collection the game asked for.
TEST(GcRooms, AHeadlessRunIsTakenDownWithoutAFullCollection) {
    g_disposeRuns = 0;
    E2EHarness h(KeeperOptions({"-headless"}));
    ASSERT_TRUE(h.Start());
    LetGoOfADisposable();
    GC_RequestCollection();  // gc_collect forces one collection even with the collector off
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_EQ(g_disposeRuns, 1);
    LetGoOfADisposable();
    h.EndPass();
    EXPECT_EQ(g_disposeRuns, 1);
}

// Plain objects the collector freed are kept for reuse while the game runs; the end of the pass
// deletes them, so the next one starts with none.
TEST(GcRooms, FreedObjectsKeptForReuseGoWithThePass) {
    E2EHarness h(KeeperOptions());
    ASSERT_TRUE(h.Start());
    for (int i = 0; i < 3; ++i) KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GC_CollectNow();
    ASSERT_GE(KKObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 3);
    h.EndPass();
    EXPECT_EQ(KKObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 0);
}

// Collected objects belong to the main thread: making one or storing one elsewhere reports the
// misuse through the runner's main-thread check, and goes on.
TEST(GcRooms, ObjectsMadeOrStoredOnAnotherThreadAreReported) {
    E2EHarness h(KeeperOptions());
    ASSERT_TRUE(h.Start());
    KKObjectBase* holder = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    KKObjectBase* held = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GC_WriteBarrier(holder, held);
    const std::string check = "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n";
    EXPECT_EQ(h.ConsoleText().find(check), std::string::npos);
    KKObjectBase* made = nullptr;
    std::thread other([&] {
        made = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        GC_WriteBarrier(holder, held);
    });
    other.join();
    ASSERT_NE(made, nullptr);
    EXPECT_GE(made->gcSlot, 0);
    const std::string text = h.ConsoleText();
    EXPECT_NE(text.find(check +
                        "You are allocating a struct/array on a thread - this can also be caused by putting an "
                        "object\\array into a data structure (i.e. a ds_map) on a thread\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(check +
                        "You are copying a struct/array to another struct/array or a data structure on a "
                        "thread\n"),
              std::string::npos)
        << text;
}

}  // namespace

}  // namespace e2e_gcrooms
