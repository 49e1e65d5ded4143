// Saved games in a running game: a game of two rooms saved, changed (moves, destroys, creates, a
// room change, globals, a camera) and loaded back at the next frame; the buffer forms; damaged and
// truncated saves that leave the game as it was; missing files and loads queued twice.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/support/script_toolkit.h"
#include "runner/core/variable/variable.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_savestate {

namespace {

using namespace zv;

CompiledNameEntry v_hp{"hp", -1};
CompiledNameEntry v_gold{"gold", -1};
CompiledNameEntry v_title{"title", -1};
ScriptBuiltin f_game_save("game_save");
ScriptBuiltin f_game_load("game_load");
ScriptBuiltin f_game_save_buffer("game_save_buffer");
ScriptBuiltin f_game_load_buffer("game_load_buffer");
ScriptBuiltin f_buffer_create("buffer_create");
ScriptBuiltin f_buffer_exists("buffer_exists");
ScriptBuiltin f_buffer_delete("buffer_delete");
ScriptBuiltin f_instance_destroy("instance_destroy");
ScriptBuiltin f_instance_create_depth("instance_create_depth");
ScriptBuiltin f_room_goto("room_goto");
ScriptBuiltin f_view_get_camera("view_get_camera");
ScriptBuiltin f_camera_set_view_pos("camera_set_view_pos");
ScriptBuiltin f_camera_get_view_x("camera_get_view_x");

constexpr int32_t kObjThing = 1;
constexpr int32_t kThingA = 100002, kThingB = 100003;

int g_creates = 0;

double CursorSprite() {
    RValue v = MakeReal(-2);
    BuiltinVar_Read(nullptr, BuiltinVar_FindIndex("cursor_sprite"), ARRAY_INDEX_NONE, &v);
    return RValue_ToReal(&v);
}

void SetCursorSprite(double sprite) {
    RValue v = MakeReal(sprite);
    BuiltinVar_Write(nullptr, BuiltinVar_FindIndex("cursor_sprite"), ARRAY_INDEX_NONE, &v);
}

// The controller's Step runs what the test queued, once.
void ThingCreate(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_creates;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_ctl_Step_0", AsCompiled(&StepProbe_Handler)},
                                     {"zvl_Object_obj_thing_Create_0", AsCompiled(&ThingCreate)}};
CompiledNameEntry* const kFunctions[] = {&f_game_save.entry,
                                         &f_game_load.entry,
                                         &f_game_save_buffer.entry,
                                         &f_game_load_buffer.entry,
                                         &f_buffer_create.entry,
                                         &f_buffer_exists.entry,
                                         &f_buffer_delete.entry,
                                         &f_instance_destroy.entry,
                                         &f_instance_create_depth.entry,
                                         &f_room_goto.entry,
                                         &f_view_get_camera.entry,
                                         &f_camera_set_view_pos.entry,
                                         &f_camera_get_view_x.entry,
                                         nullptr};
CompiledNameEntry* const kVariables[] = {&v_hp, &v_gold, &v_title, nullptr};
const CompiledFunctionTable kTable{kDefs, 2, kFunctions, kVariables, 3, 3};

// Room 0: the controller, two things and one view; room 1: a controller of its own.
E2EOptions TwoRoomGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e savestate";
    g.roomOrder = {0, 1};
    g.firstInstanceId = 100010;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo ctl;
    ctl.name = "obj_ctl";
    ctl.events.resize(4);
    ctl.events[3] = {{0, 0}};
    ObjectInfo thing;
    thing.name = "obj_thing";
    thing.events.resize(1);
    thing.events[0] = {{0, 1}};
    Zvpack_WriteOBJT(w, 17, {ctl, thing});
    RoomInfo first;
    first.name = "rm_first";
    first.width = 200;
    first.height = 100;
    RoomViewRecord view;
    view.fields = {1, 0, 0, 100, 100, 0, 0, 100, 100, 0, 0, -1, -1, -1};
    first.views = {view};
    first.flags |= 1;
    first.instances = {{0, 0, 0, 100001}, {10, 10, kObjThing, kThingA}, {30, 30, kObjThing, kThingB}};
    LayerInfo layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instanceIds = {100001, kThingA, kThingB};
    first.layers = {layer};
    RoomInfo second;
    second.name = "rm_second";
    second.width = 64;
    second.height = 64;
    second.instances = {{0, 0, 0, 100004}};
    layer.instanceIds = {100004};
    second.layers = {layer};
    Zvpack_WriteROOM(w, {first, second});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kTable;
    return o;
}

class SaveStateE2E : public StepProbeTest {
  protected:
    void SetUp() override {
        g_creates = 0;
        harness_ = std::make_unique<E2EHarness>(TwoRoomGame());
        ASSERT_TRUE(harness_->Start());
        ASSERT_EQ(harness_->RunFrames(1), 1);
    }

    // The things and their hp, the globals, the room and the camera's x, as one comparable text.
    std::string Snapshot() {
        std::string s = "room " + std::to_string(harness_->CurrentRoom());
        for (CInstance* inst : harness_->Instances("obj_thing"))
            s += " | thing " + std::to_string(inst->id) + " at " +
                 std::to_string(harness_->InstanceReal(inst, "x")) + " hp " +
                 std::to_string(harness_->InstanceReal(inst, "hp"));
        s += " | gold " + std::to_string(harness_->GlobalReal("gold")) + " title " +
             harness_->GlobalString("title") + " cursor " + std::to_string(CursorSprite());
        if (harness_->CurrentRoom() == 0) {
            double camX = -1;
            InStep([&](CInstance*) { camX = Call(f_camera_get_view_x, Call(f_view_get_camera, 0)).Real(); });
            s += " | camera x " + std::to_string(camX);
        }
        return s;
    }

    // The things given their saved values: hp, gold, a title and a moved camera.
    void PrepareSavedState() {
        InStep([](CInstance*) {
            Of(kThingA)[v_hp] = 7;
            Of(kThingB)[v_hp] = 9;
            global[v_gold] = 42;
            global[v_title] = "ann";
            Call(f_camera_set_view_pos, Call(f_view_get_camera, 0), 5, 6);
            SetCursorSprite(3);
        });
    }

    // Changes everything the save holds, without leaving the room.
    void ChangeEverything() {
        harness_->FirstInstance("obj_thing")->SetPosition(90, 90);
        InStep([](CInstance*) {
            Call(f_instance_destroy, kThingB);
            Call(f_instance_create_depth, 50, 50, 0, kObjThing);
            Of(kThingA)[v_hp] = 1;
            global[v_gold] = 0;
            global[v_title] = "bob";
            Call(f_camera_set_view_pos, Call(f_view_get_camera, 0), 70, 0);
            SetCursorSprite(-1);
        });
    }

    // The bytes of a state saved into a new buffer.
    std::string SavedBytes() {
        int32_t buffer = -1;
        InStep([&](CInstance*) {
            buffer = static_cast<int32_t>(Call(f_buffer_create, 1024, 1, 1).Real());
            Call(f_game_save_buffer, buffer);
        });
        CBuffer* b = BufferManager_GetBuffer(buffer);
        EXPECT_NE(b, nullptr);
        return b ? std::string(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->position)) : "";
    }

    // Queues the bytes as a load from a buffer of their own and runs the frame that applies it.
    void LoadBytes(const std::string& bytes) {
        const int32_t buffer = BufferManager_CreateBuffer(static_cast<int64_t>(bytes.size()), 1, 1);
        ASSERT_GE(buffer, 0);
        if (!bytes.empty())
            BufferManager_WriteBytes(buffer, bytes.data(), static_cast<int64_t>(bytes.size()));
        InStep([&](CInstance*) { Call(f_game_load_buffer, buffer); });
        ASSERT_EQ(harness_->RunFrames(1), 1);
        BufferManager_FreeBuffer(buffer);
    }
};

TEST_F(SaveStateE2E, AFileSaveIsLoadedBackAtTheNextFrameWithoutEvents) {
    PrepareSavedState();
    harness_->FirstInstance("obj_thing")->SetPosition(20, 10);
    const std::string saved = Snapshot();
    InStep([](CInstance*) { Call(f_game_save, "slot.sav"); });
    std::string file;
    ASSERT_TRUE(harness_->ReadSavedFile("slot.sav", &file));
    EXPECT_GT(file.size(), 100u);

    ChangeEverything();
    EXPECT_NE(Snapshot(), saved);
    InStep([](CInstance*) { Call(f_room_goto, 1); });
    ASSERT_EQ(harness_->RunFrames(1), 1);
    ASSERT_EQ(harness_->CurrentRoom(), 1);
    const int createsBefore = g_creates;

    // The load waits for the next frame body: the script still sees the room it is in.
    double roomSeen = -1;
    InStep([&](CInstance*) {
        Call(f_game_load, "slot.sav");
        roomSeen = harness_->CurrentRoom();
    });
    EXPECT_EQ(roomSeen, 1);
    ASSERT_EQ(harness_->RunFrames(1), 1);
    EXPECT_EQ(Snapshot(), saved);
    EXPECT_EQ(g_creates, createsBefore) << "no create events run during a load";
    EXPECT_EQ(harness_->InstanceCount("obj_ctl"), 1);
    // A layer without an effect comes back with the effect as the 32-bit integer -1.
    CLayer* layer = Layer_FindByName(g_RunRoom, "Instances");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(RValue_Kind(&layer->effect), static_cast<uint32_t>(VALUE_INT32));
    EXPECT_EQ(RValue_ToReal(&layer->effect), -1);

    // The loaded room goes on running: its instances step and can be found by id.
    InStep([](CInstance*) { Of(kThingB)[v_hp] = 10; });
    EXPECT_EQ(harness_->InstanceReal(harness_->Instances("obj_thing").back(), "hp"), 10);
}

TEST_F(SaveStateE2E, ABufferSaveRoundTripsAndTheScriptKeepsItsBuffer) {
    PrepareSavedState();
    const std::string saved = Snapshot();
    double buffer = -1;
    InStep([&](CInstance*) {
        buffer = Call(f_buffer_create, 256, 1, 1).Real();
        Call(f_game_save_buffer, buffer);
    });
    ChangeEverything();
    double exists = 0;
    InStep([&](CInstance*) { Call(f_game_load_buffer, buffer); });
    ASSERT_EQ(harness_->RunFrames(1), 1);
    EXPECT_EQ(Snapshot(), saved);
    InStep([&](CInstance*) { exists = Call(f_buffer_exists, buffer).Real(); });
    EXPECT_EQ(exists, 1);

    // A buffer deleted before the load is applied: nothing is read.
    ChangeEverything();
    const std::string changed = Snapshot();
    InStep([&](CInstance*) {
        Call(f_game_load_buffer, buffer);
        Call(f_buffer_delete, buffer);
    });
    ASSERT_EQ(harness_->RunFrames(1), 1);
    EXPECT_TRUE(
        harness_->ConsoleHas("WARNING: No buffer available for " + std::to_string(static_cast<int>(buffer))));
    EXPECT_EQ(Snapshot(), changed);
}

TEST_F(SaveStateE2E, TruncatedAndDamagedSavesLeaveTheGameAsItWas) {
    PrepareSavedState();
    const std::string bytes = SavedBytes();
    ASSERT_GT(bytes.size(), 200u);
    ChangeEverything();
    const std::string changed = Snapshot();

    // Cut inside the header, the globals, the cameras, the rooms and the last virtual key.
    // at sixteen points spread over the state, and at every 40th byte of the cameras and rooms before
    // the virtual keys.
    const size_t vkBlock = 8 + 128 * 44;
    std::vector<size_t> cuts = {
        0, 2, 30, 90, bytes.size() - vkBlock - 20, bytes.size() - vkBlock, bytes.size() - 1};
    for (size_t k = 1; k <= 16; ++k) cuts.push_back(bytes.size() * k / 17);
    for (size_t back = 40; back < 1600; back += 40) cuts.push_back(bytes.size() - vkBlock - back);
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        LoadBytes(bytes.substr(0, cut));
        EXPECT_EQ(Snapshot(), changed);
        EXPECT_TRUE(harness_->ConsoleHas("WARNING: Game load failed"));
    }

    // A virtual-key count far beyond the data, after rooms that read whole.
    std::string damaged = bytes;
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(&damaged[bytes.size() - vkBlock + 4], &huge, 4);
    LoadBytes(damaged);
    EXPECT_EQ(Snapshot(), changed);
    EXPECT_TRUE(harness_->ConsoleHas("the virtual key count does not fit the data"));

    // The intact bytes still load.
    LoadBytes(bytes);
    EXPECT_NE(Snapshot(), changed);
}

TEST_F(SaveStateE2E, MissingFilesAndSecondLoadsAreRefusedWithWarnings) {
    InStep([](CInstance*) { Call(f_game_load, "nothing.sav"); });
    EXPECT_TRUE(harness_->ConsoleHas("WARNING: Game load failed,  not found"));

    PrepareSavedState();
    const std::string saved = Snapshot();
    InStep([](CInstance*) { Call(f_game_save, "one.sav"); });
    ChangeEverything();
    InStep([](CInstance*) {
        Call(f_game_load, "one.sav");
        Call(f_game_load, "one.sav");
    });
    EXPECT_TRUE(harness_->ConsoleHas("WARNING: Load game being ignored due to load game already queued"));
    ASSERT_EQ(harness_->RunFrames(1), 1);
    EXPECT_EQ(Snapshot(), saved);
}

}  // namespace

}  // namespace e2e_savestate
