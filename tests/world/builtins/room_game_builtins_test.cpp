// Room changes only set the pending code; game end, restart, saving hooks, sleeping, and the table of
// registered names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/objects/room/room_table.h"
#include "runner/shell/frame/frame_sleep.h"
#include "tests/shell/files_fixture.h"
#include "tests/world/builtins/game_builtins_fixture.h"

namespace test_world_room_game_builtins {

namespace {

class RoomGameBuiltins : public GameBuiltinsTest {
  protected:
    void SetUp() override {
        GameBuiltinsTest::SetUp();
        Room_ResetTables();
        for (int i = 0; i < 4; ++i) Room_Add();
        // Rooms 0..3 exist; the order plays 2, 0, 3 (room 1 is outside the order).
        LoadOrder({2, 0, 3});
        g_Run.currentRoomIndex = 0;
    }
    void TearDown() override {
        Room_ResetTables();
        GameBuiltinsTest::TearDown();
    }
    void LoadOrder(const std::vector<int32_t>& order) {
        general_.assign(128, 0);
        auto put = [this](uint32_t v) {
            for (int b = 0; b < 4; ++b) general_.push_back(static_cast<uint8_t>(v >> (8 * b)));
        };
        put(static_cast<uint32_t>(order.size()));
        for (int32_t r : order) put(static_cast<uint32_t>(r));
        ASSERT_TRUE(Room_LoadOrder(ByteView{general_.data(), general_.size()}, 0, general_.size(), 17));
    }
    std::vector<uint8_t> general_;
};

TEST_F(RoomGameBuiltins, RoomGotoVariantsOnlySetThePendingChange) {
    Call("room_goto", {Real(3)});
    EXPECT_EQ(RoomChangeCode, 3);
    EXPECT_EQ(g_Run.currentRoomIndex, 0);
    Call("room_goto", {Ref(REFTYPE_ROOM, 1)});
    EXPECT_EQ(RoomChangeCode, 1);
    Call("room_goto_next");
    EXPECT_EQ(RoomChangeCode, 3);
    Call("room_goto_previous");
    EXPECT_EQ(RoomChangeCode, 2);
    Call("room_restart");
    EXPECT_EQ(RoomChangeCode, 0);
    RoomChangeCode = kRoomChangeNone;
    Compiled_RoomGotoNext();
    EXPECT_EQ(RoomChangeCode, 3);

    EXPECT_EQ(raised.MessageOf([&] { Call("room_goto", {Real(4)}); }),
              "room_goto argument 1 invalid reference to (room) - requested 4 max is 4");
}

TEST_F(RoomGameBuiltins, GoingPastTheEndsOfTheOrderEndsTheGame) {
    g_Run.currentRoomIndex = 3;
    EXPECT_EQ(raised.MessageOf([&] { Call("room_goto_next"); }), "Moving to next room after the last room.");
    EXPECT_EQ(RoomChangeCode, kRoomChangeAbort);
    RoomChangeCode = kRoomChangeNone;
    g_Run.currentRoomIndex = 2;
    EXPECT_EQ(raised.MessageOf([&] { Call("room_goto_previous"); }),
              "Moving to previous room before the first room.");
    EXPECT_EQ(RoomChangeCode, kRoomChangeAbort);
}

TEST_F(RoomGameBuiltins, RoomGotoWhileTheGameEndsIsRefused) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    RoomChangeCode = kRoomChangeEndGame;
    Call("room_goto", {Real(2)});
    EXPECT_EQ(RoomChangeCode, kRoomChangeEndGame);
    EXPECT_NE(console.Text().find("Unable to change room when exiting the game"), std::string::npos);
}

TEST_F(RoomGameBuiltins, NextAndPreviousFollowTheOrder) {
    struct Case {
        const char* name;
        int32_t room;
        double expected;
    } cases[] = {
        {"room_next", 2, 0},  {"room_next", 0, 3},     {"room_next", 3, -1},     {"room_next", 1, -1},
        {"room_next", 9, -1}, {"room_previous", 3, 0}, {"room_previous", 2, -1}, {"room_previous", -7, -1},
    };
    for (const Case& c : cases) {
        Call(c.name, {Real(c.room)});
        EXPECT_EQ(Number(), c.expected) << c.name << "(" << c.room << ")";
    }
}

TEST_F(RoomGameBuiltins, GameEndSetsTheExitCodeEndsOnceAndSaysSo) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    static int endCodeRuns;
    endCodeRuns = 0;
    // game_end from the end-of-game code only sets the exit code.
    g_RunHooks.runEndOfGameCode = [] {
        ++endCodeRuns;
        RValue seven = MakeReal(7);
        Compiled_GameEnd(1, &seven);
    };
    Call("game_end", {Real(3)});
    EXPECT_EQ(endCodeRuns, 1);
    EXPECT_EQ(RunnerExitCode, 7);
    EXPECT_EQ(RoomChangeCode, kRoomChangeEndGame);
    EXPECT_NE(console.Text().find("###game_end###7"), std::string::npos);
    EXPECT_FALSE(g_Run.gameEnding);

    g_RunHooks.runEndOfGameCode = nullptr;
    console.Clear();
    RunnerExitCode = 3;
    Call("game_end");
    EXPECT_EQ(RunnerExitCode, 3);
    EXPECT_NE(console.Text().find("###game_end###3"), std::string::npos);
}

TEST_F(RoomGameBuiltins, RestartSleepSchedulerAndSavedGames) {
    Call("game_restart");
    EXPECT_EQ(RoomChangeCode, kRoomChangeRestart);
    RoomChangeCode = kRoomChangeNone;
    Compiled_GameRestart();
    EXPECT_EQ(RoomChangeCode, kRoomChangeRestart);

    static int64_t waited;
    waited = 0;
    TimingSleepHooks hooks;
    hooks.wait = [](int64_t us) { waited += us; };
    Timing_SetSleepHooks(hooks);
    Call("sleep", {Real(5000)});
    Timing_SetSleepHooks(TimingSleepHooks{});
    EXPECT_EQ(waited, kTimingSleepCap);  // 5 s asked, 3 s at most

    Call("scheduler_resolution_set", {Real(2)});
    Call("scheduler_resolution_get");
    EXPECT_EQ(Number(), 2);
    Call("scheduler_resolution_set", {Real(0)});
    Call("scheduler_resolution_get");
    EXPECT_EQ(Number(), -1);

    // Without the game-state layer the built-ins do nothing; with it they pass their argument on.
    RValue name;
    name.flags = 0;
    RValue_InitString(&name, "slot.sav");
    Call("game_save", {name});
    Call("game_load_buffer", {Real(4)});
    static std::string saved;
    static int32_t loadedBuffer;
    saved.clear();
    loadedBuffer = -1;
    g_GameStateHooks.saveFile = [](const char* n) { saved = n; };
    g_GameStateHooks.loadBuffer = [](int32_t b) {
        loadedBuffer = b;
        return true;
    };
    Call("game_save", {name});
    Call("game_load_buffer", {Real(4)});
    FreeValue(&name);
    EXPECT_EQ(saved, "slot.sav");
    EXPECT_EQ(loadedBuffer, 4);
}

TEST_F(RoomGameBuiltins, EveryNameIsRegisteredWithItsArgumentCountInOrder) {
    const struct {
        const char* name;
        int32_t argc;
    } table[] = {
        {"instance_find", 2},
        {"instance_exists", 1},
        {"instance_number", 1},
        {"instance_nearest", 3},
        {"instance_furthest", 3},
        {"instance_create_depth", 4},
        {"instance_create_layer", 4},
        {"instance_copy", 1},
        {"instance_change", 2},
        {"instance_destroy", -1},
        {"instance_id_get", 1},
        {"instance_deactivate_all", 1},
        {"instance_deactivate_object", 1},
        {"instance_deactivate_region", 6},
        {"instance_activate_all", 0},
        {"instance_activate_object", 1},
        {"instance_activate_region", 5},
        {"room_goto", 1},
        {"room_goto_previous", 0},
        {"room_goto_next", 0},
        {"room_previous", 1},
        {"room_next", 1},
        {"room_restart", 0},
        {"game_end", -1},
        {"game_restart", 0},
        {"game_load", 1},
        {"game_save", 1},
        {"game_save_buffer", 1},
        {"game_load_buffer", 1},
        {"game_change", 2},
        {"sleep", 1},
        {"scheduler_resolution_set", 1},
        {"scheduler_resolution_get", 0},
    };
    int32_t previous = -1;
    for (const auto& row : table) {
        int32_t id = -1;
        ASSERT_TRUE(Function_FindIdByName(row.name, &id)) << row.name;
        const FunctionEntry* entry = Function_EntryAt(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, row.name);
        EXPECT_EQ(entry->argumentCount, row.argc) << row.name;
        EXPECT_GT(id, previous) << row.name;
        previous = id;
    }
    // A destroyed layer destroys its instances through the same operations.
    CInstance* inst = Put(2);
    Layer_DestroyLayer(g_RunRoom, Layer_GetInstanceLayerId(g_RunRoom, inst->id));
    EXPECT_TRUE(inst->HasFlag(InstanceFlags::Destroyed));
}

}  // namespace

}  // namespace test_world_room_game_builtins
