// Room start and room end: the start order, persistent instances carried between rooms, persistent
// rooms visited again, and a restart asked for during a room start.
#include <memory>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/memory/memory.h"
#include "tests/world/run/run_fixture.h"

namespace test_world_run_room {

namespace {

class RunRoomTest : public RunWorld {};

// Creation code standing in for the game's: running it logs its code index (and the instance's id).
void LogCode(CInstance* self, CInstance* other, CCode* code, RValue*) {
    EXPECT_EQ(self, other);
    const bool room = self->objectKind != OBJECT_KIND_INSTANCE;
    RunWorld::Self()->log.push_back((room ? "room code " : "code ") + std::to_string(code->codeIndex) +
                                    (room ? "" : ":" + std::to_string(self->id)));
}
CompiledFunctionEntry g_logCode{"LogCode", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&LogCode)),
                                nullptr};

TEST_F(RunRoomTest, RoomStartRunsCreateGameStartCreationCodeAndRoomStartInOrder) {
    CObject* o = AddObject(0);
    LogHandler(o, EVENT_PRECREATE, 0, "pre-create");
    LogHandler(o, EVENT_CREATE, 0, "create",
               [](CInstance* self, CInstance*) { EXPECT_TRUE(self->HasFlag(InstanceFlags::Created)); });
    LogHandler(o, EVENT_OTHER, kOtherGameStart, "game start");
    LogHandler(o, EVENT_OTHER, kOtherRoomStart, "room start");
    Finish();
    // The code table's entries run through the core's code runner; each logs its code index.
    std::vector<int32_t> slot;
    for (int32_t i = 0; i < 8; ++i) {
        slot.push_back(Code_Append(i, 0));
        Code_GetByIndex(slot.back())->compiledEntry = &g_logCode;
    }
    const int32_t room = AddRoom();
    const int32_t first = Place(room, 0);
    Record(room)->preCreationCode = slot[5];
    Record(room)->creationCode = slot[7];
    const int32_t second = Place(room, 0);
    Record(room)->preCreationCode = -1;
    Record(room)->creationCode = -1;
    Room_Get(room)->creationCode = Code_GetByIndex(slot[3]);
    SetOrder({room});
    static int started = 0;
    started = 0;
    g_RunHooks.effectsNotify = [](const char* what) {
        if (std::string(what) == "room_start") ++started;
    };

    ASSERT_TRUE(Run_GameStart());
    const std::string a = ":" + std::to_string(first), b = ":" + std::to_string(second);
    const std::vector<std::string> expected = {
        "pre-create" + a, "code 5" + a,     "create" + a,  "code 7" + a,     "pre-create" + b, "create" + b,
        "game start" + a, "game start" + b, "room code 3", "room start" + a, "room start" + b};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(g_Run.running);
    EXPECT_EQ(g_Run.currentRoomIndex, room);
    Code_FreeTable();
}

TEST_F(RunRoomTest, PersistentInstancesAreCarriedToTheNextRoomOnTheirLayers) {
    CObject* p = AddObject(0);
    p->flags |= OBJECT_PERSISTENT;
    LogHandler(p, EVENT_CREATE, 0, "create");
    LogHandler(p, EVENT_OTHER, kOtherRoomStart, "room start");
    CObject* plain = AddObject(1);
    LogHandler(plain, EVENT_CREATE, 0, "create");
    Finish();
    const int32_t first = AddRoom(), second = AddRoom();
    const int32_t named = Place(first, 0), runtime = Place(first, 0), left = Place(first, 1);
    Layer_CreateLayer(Room_Get(first), 10, "things");
    Layer_CreateLayer(Room_Get(second), 40, "Things");
    SetOrder({first, second});
    ASSERT_TRUE(Run_GameStart());

    // One persistent instance goes to the room's named layer, the other to a layer made at run time.
    CLayer* things = Layer_FindByName(g_RunRoom, "things");
    ASSERT_NE(things, nullptr);
    CLayer* made = Layer_CreateDynamicLayer(g_RunRoom, 25);
    CInstance* pn = Instance_Find(named);
    CInstance* pr = Instance_Find(runtime);
    Layer_RemoveInstance(g_RunRoom, pn);
    Layer_AddInstanceToLayer(g_RunRoom, things, pn);
    Layer_RemoveInstance(g_RunRoom, pr);
    Layer_AddInstanceToLayer(g_RunRoom, made, pr);
    pn->SetPosition(12, 34);
    log.clear();

    Room_Switch(second);
    EXPECT_EQ(Run_CarriedCount(), 0);
    EXPECT_EQ(g_Run.currentRoomIndex, second);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{named, runtime}));
    EXPECT_EQ(Instance_Find(left), nullptr);
    EXPECT_EQ(Count("create:" + std::to_string(named)), 0);
    EXPECT_EQ(Count("room start:" + std::to_string(named)), 1);
    EXPECT_FLOAT_EQ(Instance_Find(named)->x, 12.0f);

    CLayer* arrivedNamed = Layer_FindById(g_RunRoom, pn->layerId);
    ASSERT_NE(arrivedNamed, nullptr);
    EXPECT_STREQ(arrivedNamed->name.text, "Things");
    EXPECT_EQ(arrivedNamed->depth, 40);
    CLayer* arrivedRuntime = Layer_FindById(g_RunRoom, pr->layerId);
    ASSERT_NE(arrivedRuntime, nullptr);
    EXPECT_EQ(arrivedRuntime->name.text, nullptr);
    EXPECT_EQ(arrivedRuntime->depth, 25);
    EXPECT_TRUE(pr->HasFlag(InstanceFlags::OnLayer));
    // The object list holds each carried instance once.
    EXPECT_EQ(p->ownInstances.count, 2);
    EXPECT_EQ(plain->ownInstances.count, 0);
}

TEST_F(RunRoomTest, PersistentRoomVisitedTwiceKeepsItsInstances) {
    CObject* p = AddObject(0);
    p->flags |= OBJECT_PERSISTENT;
    LogHandler(p, EVENT_CREATE, 0, "create");
    CObject* plain = AddObject(1);
    LogHandler(plain, EVENT_CREATE, 0, "create");
    LogHandler(plain, EVENT_OTHER, kOtherRoomStart, "room start");
    Finish();
    const int32_t kept = AddRoom(true), other = AddRoom();
    const int32_t stays = Place(kept, 1), walker = Place(kept, 0);
    const int32_t local = Place(other, 1);
    SetOrder({kept, other});
    ASSERT_TRUE(Run_GameStart());
    Instance_Find(stays)->SetPosition(77, 0);

    Room_Switch(other);
    EXPECT_EQ(Instance_Find(stays), nullptr);  // out of the id map while the room rests
    EXPECT_EQ(plain->ownInstances.count, 1);   // only the other room's own instance
    Room_Switch(kept);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{stays, walker}));
    ASSERT_NE(Instance_Find(stays), nullptr);
    EXPECT_FLOAT_EQ(Instance_Find(stays)->x, 77.0f);
    EXPECT_EQ(Count("create:" + std::to_string(stays)), 1);
    EXPECT_EQ(Count("create:" + std::to_string(walker)), 1);
    EXPECT_EQ(Count("room start:" + std::to_string(stays)), 2);
    EXPECT_EQ(Instance_Find(local), nullptr);
    EXPECT_EQ(plain->ownInstances.count, 1);
    EXPECT_EQ(p->ownInstances.count, 1);
    EXPECT_EQ(Run_GetLiveRoom(other), nullptr);
    EXPECT_EQ(Run_GetLiveRoom(kept), g_RunRoom);
}

TEST_F(RunRoomTest, RoomMadeAgainKeepsTheCarriedPersistentInstanceWithoutACopy) {
    CObject* p = AddObject(0);
    p->flags |= OBJECT_PERSISTENT;
    LogHandler(p, EVENT_CREATE, 0, "create");
    Finish();
    const int32_t home = AddRoom(), away = AddRoom();
    const int32_t id = Place(home, 0);
    SetOrder({home, away});
    ASSERT_TRUE(Run_GameStart());
    Instance_Find(id)->SetPosition(55, 66);

    Room_Switch(away);
    Room_Switch(home);
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{id});
    CInstance* inst = Instance_Find(id);
    ASSERT_NE(inst, nullptr);
    EXPECT_FLOAT_EQ(inst->x, 55.0f);
    EXPECT_FLOAT_EQ(inst->y, 66.0f);
    EXPECT_EQ(Count("create:" + std::to_string(id)), 1);
    EXPECT_EQ(p->ownInstances.count, 1);
}

TEST_F(RunRoomTest, RestartDuringRoomStartStartsTheFirstRoomAgain) {
    CObject* o = AddObject(0);
    LogHandler(o, EVENT_OTHER, kOtherGameStart, "game start");
    LogHandler(o, EVENT_OTHER, kOtherRoomStart, "room start", [](CInstance*, CInstance*) {
        if (Self()->Count("restart") == 0) {
            Self()->log.push_back("restart");
            Game_RequestRestart();
        }
    });
    LogHandler(o, EVENT_OTHER, kOtherGameEnd, "game end");
    Finish();
    const int32_t first = AddRoom(), second = AddRoom();
    Place(first, 0);
    SetOrder({first, second});
    ASSERT_TRUE(Run_GameStart());
    EXPECT_EQ(RoomChangeCode, kRoomChangeRestart);
    EXPECT_FALSE(Run_HandleRoomChange());
    EXPECT_EQ(RoomChangeCode, kRoomChangeNone);
    EXPECT_EQ(g_Run.currentRoomIndex, first);
    ASSERT_EQ(ActiveIds().size(), 1u);
    const std::string id = ":" + std::to_string(ActiveIds()[0]);
    EXPECT_EQ(Count("game end" + id), 1);
    EXPECT_EQ(Count("game start" + id), 2);
    EXPECT_EQ(Count("room start" + id), 2);
    EXPECT_EQ(o->ownInstances.count, 1);
}

TEST_F(RunRoomTest, GameStartWithAnEndRequestOrNoRoomStartsNothing) {
    Finish();
    AddRoom();
    SetOrder({});
    ASSERT_TRUE(Run_GameStart());
    EXPECT_FALSE(g_Run.running);
    EXPECT_EQ(g_RunRoom, nullptr);
    EXPECT_TRUE(HasLine("Game ended before loading first room"));

    SetOrder({0});
    RoomChangeCode = kRoomChangeEndGame;
    ASSERT_TRUE(Run_GameStart());
    EXPECT_EQ(g_RunRoom, nullptr);

    // An extension whose initialisation function cannot be found stops the start, saying so.
    auto* package = new CExtensionPackage;
    package->SetName("p");
    package->SetFileCount(1);
    package->GetFile(0)->SetInitName("missing_init");
    ExtensionPackageTable.count = 1;
    MemoryManager_SetLength(reinterpret_cast<void**>(&ExtensionPackageTable.packages), sizeof(CExtensionPackage*),
                            __FILE__, __LINE__);
    ExtensionPackageTable.packages[0] = package;
    ErrorSuppressScope quiet;
    RoomChangeCode = kRoomChangeNone;
    EXPECT_FALSE(Run_GameStart());
    EXPECT_TRUE(SuppressedErrorRaised);
    EXPECT_EQ(g_RunRoom, nullptr);
    Extension_FreePackages();
}

}  // namespace

}  // namespace test_world_run_room
