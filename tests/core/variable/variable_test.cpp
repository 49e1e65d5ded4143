#include "runner/core/variable/variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/function/function.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "tests/core/value/value_fixture.h"

namespace test_core_variable {

namespace {

// ---- a small world of instances ---------------------------------------------------------------

struct FakeInstance {
    std::unique_ptr<KKObjectBase> object;
    int32_t id;
    int32_t objectIndex;
    uint32_t flags;
};

struct FakeWorld {
    bool hasRoom = true;
    std::vector<FakeInstance> room;       // the room's list, in order
    std::vector<CInstance*> changed;      // the frame's changed-instance lists
    std::vector<CInstance*> firstGlobal;  // the first global instance list
    std::map<int32_t, int32_t> parentOf;  // object index -> parent object index
    std::map<int32_t, std::string> objectNames;
    std::vector<int32_t> managedObjects;
    std::vector<std::string> messages;

    FakeInstance* Find(CInstance* instance) {
        for (auto& i : room)
            if (Object_AsSelf(i.object.get()) == instance) return &i;
        return nullptr;
    }
    bool DescendsFrom(int32_t object, int32_t ancestor) {
        for (int guard = 0; guard < 100; ++guard) {
            if (object == ancestor) return true;
            auto it = parentOf.find(object);
            if (it == parentOf.end()) return false;
            object = it->second;
        }
        return false;
    }
    CInstance* Add(int32_t id, int32_t objectIndex, uint32_t flags = 0) {
        auto object = std::make_unique<KKObjectBase>();
        object->objectKind = OBJECT_KIND_INSTANCE;
        room.push_back(FakeInstance{std::move(object), id, objectIndex, flags});
        return Object_AsSelf(room.back().object.get());
    }
};
FakeWorld* g_world = nullptr;

VariableWorld MakeHooks() {
    VariableWorld w;
    w.findInstance = [](int32_t id) -> CInstance* {
        for (auto& i : g_world->room)
            if (i.id == id) return Object_AsSelf(i.object.get());
        return nullptr;
    };
    w.forEachRoomInstance = [](InstanceVisitor visit, void* context) {
        if (!g_world->hasRoom) return false;
        for (auto& i : g_world->room)
            if (!visit(Object_AsSelf(i.object.get()), context)) break;
        return true;
    };
    w.forEachObjectInstance = [](int32_t objectIndex, ObjectInstanceLists lists, InstanceVisitor visit,
                                 void* context) {
        for (auto& i : g_world->room)
            if (i.objectIndex == objectIndex && !visit(Object_AsSelf(i.object.get()), context)) return;
        const auto& more =
            lists == ObjectInstanceLists::OwnThenChanged ? g_world->changed : g_world->firstGlobal;
        for (CInstance* c : more)
            if (g_world->DescendsFrom(g_world->Find(c)->objectIndex, objectIndex) && !visit(c, context))
                return;
    };
    w.instanceFlags = [](CInstance* i) { return g_world->Find(i)->flags; };
    w.instanceId = [](CInstance* i) { return g_world->Find(i)->id; };
    w.instanceObjectIndex = [](CInstance* i) { return g_world->Find(i)->objectIndex; };
    w.objectName = [](int32_t index) -> const char* {
        auto it = g_world->objectNames.find(index);
        return it == g_world->objectNames.end() ? nullptr : it->second.c_str();
    };
    w.objectIsManaged = [](int32_t index) {
        for (int32_t m : g_world->managedObjects)
            if (m == index) return true;
        return false;
    };
    w.showMessage = [](const char* text) { g_world->messages.emplace_back(text); };
    return w;
}

// ---- built-in variables of the fixture ------------------------------------------------------

double g_score = 0;
bool GetX(CInstance* self, int32_t, RValue* result) {
    ConstructValueReal(result, static_cast<double>(g_world->Find(self)->id) + 0.5);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
    g_world->Find(self)->id = static_cast<int32_t>(value->real);
    return true;
}
bool GetReadOnly(CInstance*, int32_t, RValue* result) {
    ConstructValueReal(result, 7.0);
    return true;
}
bool GetScore(CInstance*, int32_t, RValue* result) {
    ConstructValueReal(result, g_score);
    return true;
}
bool SetScore(CInstance*, int32_t, RValue* value) {
    g_score = value->real;
    return true;
}

RValue ObjectValue(KKObjectBase* object) {
    RValue v{};
    SetValueToObject(&v, object);
    return v;
}

class Variables : public ValueTest {
  protected:
    void SetUp() override {
        ValueTest::SetUp();
        g_world = &world_;
        Variable_SetWorld(MakeHooks());
        // The catalogue's table, with accessors of the fixture for two instance variables and one
        // global one.
        BuiltinCatalogue_ClearProvided();
        BuiltinCatalogue_Provide("x", GetX, SetX);
        BuiltinCatalogue_Provide("sprite_width", GetReadOnly, nullptr);
        BuiltinCatalogue_Provide("score", GetScore, SetScore);
        BuiltinVar_InitTable();
        x_ = BuiltinVar_FindIndex("x");
        readOnly_ = BuiltinVar_FindIndex("sprite_width");
        score_ = BuiltinVar_FindIndex("score");
        Variable_FreeNameTables();
        Variable_InitNameTables(0, 8);
        Variable_SetNewFormat(true);
        hp_ = Variable_FindIdByName("hp");
        g_score = 0;
        world_.objectNames = {{3, "obj_enemy"}, {4, "obj_boss"}, {5, "obj_wall"}};
        world_.parentOf = {{4, 3}};
    }
    void TearDown() override {
        Variable_FreeNameTables();
        BuiltinVar_FreeTable();
        BuiltinCatalogue_ClearProvided();
        Variable_SetWorld(VariableWorld{});
        g_ManagedObjectState = ManagedObjectState{};
        g_world = nullptr;
        // Instances release their arrays before the holders go.
        world_.room.clear();
        GC_FreeAllObjects();
        ValueTest::TearDown();
    }
    double Member(CInstance* instance, int32_t id) {
        RValue* cell = Self_AsObject(instance)->FindMapMember(id);
        return cell ? cell->real : -999.0;
    }

    FakeWorld world_;
    int32_t hp_ = -1;
    // Table indices of the fixture's built-ins.
    int32_t x_ = -1, readOnly_ = -1, score_ = -1;
};

TEST_F(Variables, TableHoldsFiveHundredEntriesAndSettabilityComesFromTheSetter) {
    // The instance group comes first, the global group after it.
    const int32_t made = BuiltinVar_Count();
    EXPECT_GE(x_, 0);
    EXPECT_LT(x_, BuiltinVar_InstanceCount());
    EXPECT_GE(readOnly_, 0);
    EXPECT_LT(readOnly_, BuiltinVar_InstanceCount());
    EXPECT_GE(score_, BuiltinVar_InstanceCount());
    EXPECT_LT(score_, made);
    EXPECT_TRUE(BuiltinVar_EntryAt(x_)->canSet);
    EXPECT_FALSE(BuiltinVar_EntryAt(readOnly_)->canSet);
    BuiltinVar_Register("flagged", GetReadOnly, nullptr, 1);
    EXPECT_FALSE(BuiltinVar_EntryAt(made)->canSet);  // a fourth argument of 1 does not make it settable
    ASSERT_LT(made + 1, 500);
    static std::vector<std::string> names;
    names.clear();
    for (int i = made + 1; i < 500; ++i) names.push_back("filler_" + std::to_string(i));
    for (auto& n : names) BuiltinVar_Register(n.c_str(), GetReadOnly, SetScore, 0);
    EXPECT_TRUE(BuiltinVar_EntryAt(499)->canSet);
    EXPECT_EQ(BuiltinVar_Count(), 500);
    BuiltinVar_Register("one_too_many", GetReadOnly, nullptr);
    EXPECT_EQ(BuiltinVar_Count(), 500);
    EXPECT_EQ(world_.messages, std::vector<std::string>{"INTERNAL ERROR: Adding too many variables"});
    EXPECT_EQ(BuiltinVar_FindIndex("one_too_many"), -1);

    RValue result = Real(1.0);
    EXPECT_FALSE(BuiltinVar_Read(nullptr, 9999, ARRAY_INDEX_NONE, &result));
    EXPECT_EQ(result.kind, VALUE_UNSET);
    RValue value = Real(3.0);
    EXPECT_FALSE(BuiltinVar_Write(nullptr, readOnly_, ARRAY_INDEX_NONE, &value));
    EXPECT_TRUE(BuiltinVar_Write(nullptr, score_, ARRAY_INDEX_NONE, &value));
    EXPECT_EQ(g_score, 3.0);
}

TEST_F(Variables, StructMembersComeFromTheObjectItsPrototypesOrTheRunningStaticStruct) {
    KKObjectBase base, derived, loose, staticStruct;
    derived.prototype = &base;
    // The running bytecode function's code holds the static struct.
    CCode code(0, 0);
    code.staticStruct = &staticStruct;
    VMState running;
    running.code = &code;
    g_CurrentVMState = &running;
    RValue five = Real(5.0), nine = Real(9.0);
    ASSERT_TRUE(Variable_SetOnObject(&base, hp_, ARRAY_INDEX_NONE, &five));
    ASSERT_TRUE(Variable_SetOnObject(&staticStruct, hp_, ARRAY_INDEX_NONE, &nine));

    RValue result = Unset();
    EXPECT_TRUE(Variable_GetFromObject(&derived, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.real, 5.0);
    EXPECT_TRUE(Variable_GetFromObject(&loose, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.real, 9.0);
    EXPECT_EQ(g_CurrentAccessOwner, nullptr);  // restored after the access

    g_CurrentVMState = nullptr;
    const int32_t missing = Variable_FindIdByName("missing");
    EXPECT_FALSE(Variable_GetFromObject(&loose, missing, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.kind, VALUE_UNSET);
    RValue target = ObjectValue(&loose);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "Unable to get variable missing from object %p\n",
                  static_cast<void*>(&loose));
    EXPECT_EQ(errors.MessageOf(
                  [&] { Variable_GetFromTarget(&target, missing, ARRAY_INDEX_NONE, &result, false, false); }),
              expected);

    // Reading for writing makes the missing member an empty array on the object itself.
    result = Unset();
    Variable_GetFromObject(&loose, missing, 0, &result, true, true);
    RValue* made = loose.FindMapMember(missing);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(RValue_Kind(made), VALUE_ARRAY);
    FreeValueIfCounted(&result);
}

TEST_F(Variables, InstanceBuiltinsUseTheTableAndGlobalBuiltinIdsAreOrdinaryMembers) {
    CInstance* enemy = world_.Add(100001, 3);
    RValue result = Unset();
    ASSERT_TRUE(Variable_GetFromObject(Self_AsObject(enemy), x_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.real, 100001.5);

    RValue fifty = Real(50.0);
    ASSERT_TRUE(Variable_SetOnObject(Self_AsObject(enemy), score_, ARRAY_INDEX_NONE, &fifty));
    EXPECT_EQ(Member(enemy, score_), 50.0);
    EXPECT_EQ(g_score, 0.0);

    EXPECT_EQ(errors.MessageOf(
                  [&] { Variable_SetOnObject(Self_AsObject(enemy), readOnly_, ARRAY_INDEX_NONE, &fifty); }),
              "unable to set built in variable sprite_width\n");
    // A plain struct has no built-ins: the id is a member name like any other.
    KKObjectBase plain;
    EXPECT_TRUE(Variable_SetOnObject(&plain, readOnly_, ARRAY_INDEX_NONE, &fifty));
    EXPECT_EQ(plain.FindMapMember(readOnly_)->real, 50.0);
}

TEST_F(Variables, NumericTargetsReadTheRightInstance) {
    CInstance* first = world_.Add(100001, 3, kInstanceFlagDeactivated);
    CInstance* second = world_.Add(100002, 3);
    CInstance* gone = world_.Add(100003, 5, kInstanceFlagDestroyed);
    RValue one = Real(1.0), two = Real(2.0), three = Real(3.0);
    Variable_SetOnObject(Self_AsObject(first), hp_, ARRAY_INDEX_NONE, &one);
    Variable_SetOnObject(Self_AsObject(second), hp_, ARRAY_INDEX_NONE, &two);
    Variable_SetOnObject(Self_AsObject(gone), hp_, ARRAY_INDEX_NONE, &three);

    RValue result = Unset();
    EXPECT_TRUE(Variable_GetFromNumericTarget(3, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.real, 2.0);  // the first live one
    EXPECT_TRUE(Variable_GetFromNumericTarget(-3, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.real, 2.0);
    EXPECT_TRUE(Variable_GetFromNumericTarget(-4, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.kind, VALUE_UNDEFINED);

    // No live instance: the plain read succeeds without touching the result, the strict one fails.
    result = Real(-1.0);
    EXPECT_TRUE(Variable_GetFromNumericTarget(5, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_TRUE(Variable_GetFromNumericTarget(100003, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_TRUE(Variable_GetFromNumericTarget(100099, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.real, -1.0);
    EXPECT_FALSE(Variable_GetFromInstanceTarget(5, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_TRUE(g_InstanceNotFound);
    EXPECT_FALSE(Variable_GetFromInstanceTarget(100003, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_TRUE(Variable_GetFromInstanceTarget(100002, hp_, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.real, 2.0);
    EXPECT_EQ(errors.MessageOf([&] { Variable_GetFromInstanceId(5, hp_, ARRAY_INDEX_NONE, &result); }),
              "Unable to find any instance for object index '5' name 'obj_wall'");

    const int32_t absent = Variable_FindIdByName("absent");
    for (int32_t target : {-1, -2, -6}) {
        EXPECT_EQ(
            errors.MessageOf([&] { Variable_GetFromNumericTarget(target, hp_, 4, &result, false, false); }),
            "Variable Get " + std::to_string(target) + " (" + std::to_string(hp_) + ", 4)");
    }
    EXPECT_EQ(errors.MessageOf([&] {
        Variable_GetFromNumericTarget(100002, absent, ARRAY_INDEX_NONE, &result, false, false);
    }),
              "Variable Get 100002 (" + std::to_string(absent) + ", -2147483648)");

    // A missing member of a present instance is not reported as a missing instance.
    EXPECT_EQ(
        errors.MessageOf([&] { Variable_GetFromInstanceId(100002, absent, ARRAY_INDEX_NONE, &result); }),
        "Variable Get 100002 (" + std::to_string(absent) + ", -2147483648)");

    // An index outside an array member names the index and the length.
    RValue items = Unset();
    RValue zero = Real(0.0);
    Array_SetElementInValue(&items, &zero, nullptr, 1);
    Variable_SetOnObject(Self_AsObject(second), absent, ARRAY_INDEX_NONE, &items);
    EXPECT_EQ(
        errors.MessageOf([&] { Variable_GetFromNumericTarget(100002, absent, 9, &result, false, false); }),
        "Variable Index [9] out of range [2] - 100002." + std::to_string(absent) + "(" +
            std::to_string(absent) + ",9)");

    // Everything in the room is gone: -3 takes the numeric target's own report (no instance-target
    // read ran to raise the missing-instance flag), and with no room at all it fails quietly.
    for (auto& i : world_.room) i.flags = kInstanceFlagDestroyed;
    EXPECT_EQ(errors.MessageOf(
                  [&] { Variable_GetFromNumericTarget(-3, hp_, ARRAY_INDEX_NONE, &result, false, false); }),
              "Variable Get -3 (" + std::to_string(hp_) + ", -2147483648)");
    world_.hasRoom = false;
    EXPECT_EQ(errors.MessageOf([&] {
        EXPECT_FALSE(Variable_GetFromNumericTarget(-3, hp_, ARRAY_INDEX_NONE, &result, false, false));
    }),
              "<no error>");
    FreeValueIfCounted(&items);
    FreeValueIfCounted(&result);
}

TEST_F(Variables, WritesToInstancesReachTheNamedListsAndReportMisses) {
    CInstance* enemy = world_.Add(100001, 3);
    CInstance* boss = world_.Add(100002, 4);
    CInstance* dead = world_.Add(100003, 3, kInstanceFlagDestroyed);
    world_.changed = {boss};
    RValue seven = Real(7.0);

    EXPECT_TRUE(Variable_SetOnInstances(3, hp_, ARRAY_INDEX_NONE, &seven));
    EXPECT_EQ(Member(enemy, hp_), 7.0);
    EXPECT_EQ(Member(boss, hp_), 7.0);  // a descendant through the changed lists
    EXPECT_EQ(Member(dead, hp_), -999.0);

    // The slot write reaches descendants only through the first global list.
    RValue eight = Real(8.0);
    EXPECT_TRUE(Variable_SetSlotOnInstances(3, hp_, ARRAY_INDEX_NONE, &eight));
    EXPECT_EQ(Member(enemy, hp_), 8.0);
    EXPECT_EQ(Member(boss, hp_), 7.0);
    world_.firstGlobal = {boss};
    Variable_SetSlotOnInstances(3, hp_, ARRAY_INDEX_NONE, &eight);
    EXPECT_EQ(Member(boss, hp_), 8.0);
    EXPECT_FALSE(Variable_SetSlotOnInstances(-7, hp_, ARRAY_INDEX_NONE, &eight));
    // By id the slot store skips only a missing, destroyed or doomed instance: a deactivated one
    // takes it, where the walks over the room and the object take live instances alone.
    CInstance* asleep = world_.Add(100004, 3, kInstanceFlagDeactivated);
    RValue nine = Real(9.0);
    EXPECT_TRUE(Variable_SetSlotOnInstances(3, hp_, ARRAY_INDEX_NONE, &nine));
    EXPECT_TRUE(Variable_SetSlotOnInstances(-3, hp_, ARRAY_INDEX_NONE, &nine));
    EXPECT_EQ(Member(asleep, hp_), -999.0);
    EXPECT_TRUE(Variable_SetSlotOnInstances(100004, hp_, ARRAY_INDEX_NONE, &nine));
    EXPECT_EQ(Member(asleep, hp_), 9.0);
    EXPECT_TRUE(Variable_SetSlotOnInstances(100003, hp_, ARRAY_INDEX_NONE, &nine));
    EXPECT_EQ(Member(dead, hp_), -999.0);

    EXPECT_EQ(errors.MessageOf([&] { Variable_SetOnInstances(100050, hp_, ARRAY_INDEX_NONE, &seven); }),
              "Unable to find any instance for object index '100050'");
    EXPECT_EQ(errors.MessageOf([&] { Variable_SetOnInstances(5, hp_, ARRAY_INDEX_NONE, &seven); }),
              "Unable to find any instance for object index '5' name 'obj_wall'");
    EXPECT_EQ(errors.MessageOf([&] { Variable_SetOnInstances(77, hp_, ARRAY_INDEX_NONE, &seven); }),
              "Unable to find any instance for object index '77' name '(null)'");
    EXPECT_EQ(errors.MessageOf([&] { Variable_SetOnInstances(100003, hp_, ARRAY_INDEX_NONE, &seven); }),
              "<no error>");
    for (auto& i : world_.room) i.flags = kInstanceFlagDestroyPending;
    EXPECT_EQ(errors.MessageOf([&] { Variable_SetOnInstances(-3, hp_, ARRAY_INDEX_NONE, &seven); }),
              "Unable to find any instance for object index '-3'");

    // Built-in setters run on instances; a value target picks the instance by number.
    for (auto& i : world_.room) i.flags = 0;
    RValue target = Real(100001.0), newId = Real(100009.0);
    EXPECT_TRUE(Variable_SetOnTarget(&target, x_, ARRAY_INDEX_NONE, &newId));
    EXPECT_EQ(world_.Find(enemy)->id, 100009);
}

TEST_F(Variables, ManagedInstancesRefuseWritesWhileReadOnlyOrWhenGivenUnmanagedReferences) {
    CInstance* managed = world_.Add(100001, 4, kInstanceFlagManaged);
    world_.Add(100002, 3);
    world_.managedObjects = {4};
    g_ManagedObjectState.enabled = true;
    g_ManagedObjectState.readOnlyDepth = 1;
    g_ManagedObjectState.reason = "Managed object can't be changed during the draw event";
    RValue seven = Real(7.0);
    EXPECT_EQ(
        errors.MessageOf(
            [&] { Variable_SetOnObject(Self_AsObject(managed), hp_, ARRAY_INDEX_NONE, &seven); }),
        "Writing to variable 'hp' in managed object 'obj_boss' which is read-only. Managed object can't be "
        "changed during the draw event");
    g_ManagedObjectState.readOnlyDepth = 0;
    RValue reference{};
    reference.i64 = (static_cast<int64_t>(REFTYPE_INSTANCE) << 32) | 100002;
    reference.kind = VALUE_REF;
    EXPECT_EQ(
        errors.MessageOf(
            [&] { Variable_SetOnObject(Self_AsObject(managed), hp_, ARRAY_INDEX_NONE, &reference); }),
        "Writing reference to unmanaged object 'obj_enemy' to variable 'hp' in managed object 'obj_boss'.");
    EXPECT_EQ(Member(managed, hp_), -999.0);
    reference.i64 = (static_cast<int64_t>(REFTYPE_INSTANCE) << 32) | 100001;
    EXPECT_TRUE(Variable_SetOnObject(Self_AsObject(managed), hp_, ARRAY_INDEX_NONE, &reference));
    EXPECT_EQ(Self_AsObject(managed)->FindMapMember(hp_)->kind, VALUE_REF);
}

// Stores typed values in order and hands them back in the same order.
class QueueBuffer : public IBuffer {
  public:
    int Write(BufferDataType, const RValue* value) override {
        numbers.push_back(RValue_Kind(value) == VALUE_REAL ? value->real : static_cast<double>(value->i64));
        return 0;
    }
    int Read(BufferDataType type, RValue* result) override {
        if (numbers.empty()) return 1;
        if (type == BUFFER_U64)
            ConstructValueInt64(result, static_cast<int64_t>(numbers.front()));
        else
            ConstructValueReal(result, numbers.front());
        numbers.pop_front();
        return 0;
    }
    int WriteString(const char* text) override {
        strings.emplace_back(text ? text : "");
        return 0;
    }
    char* ReadString() override {
        if (strings.empty()) return nullptr;
        char* copy = MemoryManager_StrDup(strings.front().c_str());
        strings.pop_front();
        return copy;
    }
    std::deque<double> numbers;
    std::deque<std::string> strings;
};

TEST_F(Variables, GlobalsKeepTheirFlagsTurnBuiltinNamesIntoMethodsAndSurviveASave) {
    KKObjectBase* savedGlobal = g_GlobalObject;
    KKObjectBase global;
    g_GlobalObject = &global;
    Variable_SetGlobalSlotCount(2);
    Variable_Global_Init();
    EXPECT_EQ(Variable_GlobalFlagCount(), 10000);
    EXPECT_FALSE(Variable_IsGlobal(100000));
    EXPECT_FALSE(Variable_IsGlobal(5));

    RValue eleven = Real(11.0);
    Variable_SetGlobal(100000, ARRAY_INDEX_NONE, &eleven);
    EXPECT_EQ(global.FindMapMember(100000)->flags, 7u);
    RValue result = Unset();
    EXPECT_TRUE(Variable_GetGlobal(100000, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.real, 11.0);

    static auto noop = [](RValue&, CInstance*, CInstance*, int32_t, RValue*) {};
    Function_FreeTable();
    Function_Register("other_builtin", noop, 0);
    Function_Register("show_debug", noop, 0);
    const int32_t named = Variable_FindIdByName("show_debug");
    result = Unset();
    EXPECT_TRUE(Variable_GetGlobal(named, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(RValue_Kind(&result), VALUE_OBJECT);  // a method value over built-in 1
    const bool method = RValue_Kind(&result) == VALUE_OBJECT && result.obj->objectKind == OBJECT_KIND_METHOD;
    EXPECT_TRUE(method);
    if (method) {
        EXPECT_EQ(Method_GetFunctionIndex(result.obj), 1);
    }
    FreeValueIfCounted(&result);
    Function_FreeTable();

    Variable_GlobalFlags()[0] = 1;
    Variable_SetNewFormat(true);
    QueueBuffer buffer;
    Variable_GlobalsWriteToBuffer(&buffer);
    RValue changed = Real(-4.0);
    Variable_SetGlobal(100000, ARRAY_INDEX_NONE, &changed);
    Variable_GlobalFlags()[0] = 0;
    QueueBuffer copy = buffer;
    ASSERT_TRUE(Variable_GlobalsReadFromBuffer(&buffer));
    EXPECT_EQ(global.FindMapMember(100000)->real, 11.0);
    EXPECT_TRUE(Variable_IsGlobal(100000));
    EXPECT_EQ(Variable_GlobalFlagCount(), 10000);

    Variable_SetGlobalSlotCount(3);
    EXPECT_EQ(errors.MessageOf([&] { Variable_GlobalsReadFromBuffer(&copy); }),
              "Save game format has changed");

    Variable_SetGlobalSlotCount(0);
    BuiltinVar_FreeTable();
    EXPECT_EQ(Variable_GlobalFlagCount(), 0);
    g_GlobalObject = savedGlobal;
}

TEST_F(Variables, ADamagedGlobalsBlockIsRefusedWithoutChangingAnyGlobal) {
    KKObjectBase* savedGlobal = g_GlobalObject;
    KKObjectBase global;
    g_GlobalObject = &global;
    Variable_SetGlobalSlotCount(2);
    Variable_Global_Init();
    RValue eleven = Real(11.0);
    Variable_SetGlobal(100000, ARRAY_INDEX_NONE, &eleven);
    Variable_GlobalFlags()[0] = 1;
    QueueBuffer saved;
    Variable_GlobalsWriteToBuffer(&saved);
    RValue changed = Real(-4.0);
    Variable_SetGlobal(100000, ARRAY_INDEX_NONE, &changed);
    Variable_GlobalFlags()[0] = 0;

    const size_t flagCountAt = saved.numbers.size() - 10000 - 1;
    const struct {
        const char* what;
        void (*damage)(QueueBuffer& b, size_t flagCountAt);
    } cases[] = {
        {"cut after the first value", [](QueueBuffer& b, size_t) { b.numbers.resize(3); }},
        {"cut inside the flags", [](QueueBuffer& b, size_t) { b.numbers.resize(b.numbers.size() - 5000); }},
        {"negative flag count", [](QueueBuffer& b, size_t at) { b.numbers[at] = -1; }},
        {"flag count beyond the data", [](QueueBuffer& b, size_t at) { b.numbers[at] = 1e6; }},
    };
    for (const auto& c : cases) {
        QueueBuffer damaged = saved;
        c.damage(damaged, flagCountAt);
        EXPECT_EQ(errors.MessageOf([&] { Variable_GlobalsReadFromBuffer(&damaged); }),
                  "Save game format has changed")
            << c.what;
        EXPECT_EQ(global.FindMapMember(100000)->real, -4.0) << c.what;
        EXPECT_EQ(Variable_GlobalFlagCount(), 10000) << c.what;
        EXPECT_FALSE(Variable_IsGlobal(100000)) << c.what;
    }
    ASSERT_TRUE(Variable_GlobalsReadFromBuffer(&saved));
    EXPECT_EQ(global.FindMapMember(100000)->real, 11.0);
    EXPECT_TRUE(Variable_IsGlobal(100000));

    Variable_SetGlobalSlotCount(0);
    BuiltinVar_FreeTable();
    g_GlobalObject = savedGlobal;
}

TEST_F(Variables, TargetTypeNamesDescribeTheFirstObjectOfTheTarget) {
    static KKObjectBase* first = nullptr;
    VariableWorld hooks = MakeHooks();
    hooks.firstTargetObject = [](CInstance*, CInstance*, int32_t) { return first; };
    Variable_SetWorld(hooks);
    CInstance* boss = world_.Add(100002, 4);
    CInstance* orphan = world_.Add(100003, 99);
    KKObjectBase accessor, method, script, generic, plain;
    accessor.objectKind = OBJECT_KIND_ACCESSOR;
    method.objectKind = OBJECT_KIND_METHOD;
    script.className = "zvl_Script_Enemy";
    generic.className = "___struct___x";
    plain.className = "Object";
    struct Case {
        KKObjectBase* object;
        const char* expected;
        bool notFound;
    } cases[] = {{Self_AsObject(boss), "obj_boss", false},
                 {&accessor, "accessor", false},
                 {&method, "function", false},
                 {&script, "Enemy", false},
                 {&generic, "struct", false},
                 {&plain, "Object", false},
                 {nullptr, "<unknown_object>", true},
                 {Self_AsObject(orphan), "<unknown_object>", true}};
    for (auto& c : cases) {
        first = c.object;
        g_InstanceNotFound = false;
        EXPECT_STREQ(Variable_GetTargetTypeName(nullptr, nullptr, -1, 0), c.expected);
        EXPECT_EQ(g_InstanceNotFound, c.notFound) << c.expected;
    }
}

TEST(BuiltinVarHelpers, DirectoryTextsEndInOneSeparator) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {{"", "\\"}, {"/games/x", "/games/x\\"}, {"/games/x/", "/games/x/"}, {"C:\\g\\", "C:\\g\\"}};
    for (auto& c : cases) {
        RValue v{};
        v.kind = VALUE_UNDEFINED;
        RValue_SetDirectory(&v, c.path);
        EXPECT_STREQ(RValue_StringText(&v), c.expected);
        FreeValue(&v);
    }
}

}  // namespace

}  // namespace test_core_variable
