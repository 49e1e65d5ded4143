// Behaviours a game reaches that were left out of the running runner: the bytecode machine's message
// pump and the variable reads it answers (static structs, its self, built-ins read as globals), the
// text state a restart resets and the instances it deletes, the calendar's range, the user
// primitive's store, request records at shutdown, the cameras a room assignment replaces and the view
// variables that move a view's camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/skeleton/hero_sprite.h"
#include "tools/zvpack/lib/bytecode_asm.h"

namespace e2e_builtin_edges {

namespace {

// ---- the bytecode machine -------------------------------------------------------------------------

constexpr int kInjectedKey = 'Q';

// inject(): a key press reaches the window's message queue while the script runs.
RValue* Inject(CInstance*, CInstance*, RValue* result, int, RValue**) {
    OsWindow_InjectKey(g_MainWindow.window, kInjectedKey, true);
    ConstructValueReal(result, 0);
    return result;
}

// left_queued(): 1 when a message is still waiting in the queue (nothing pumped it), else 0.
RValue* LeftQueued(CInstance*, CInstance*, RValue* result, int, RValue**) {
    OsMessage message;
    ConstructValueReal(result, OsWindow_PeekMessage(&message) ? 1 : 0);
    return result;
}

// kind_of(v): the value's kind.
RValue* KindOf(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    ConstructValueReal(result, argc > 0 ? RValue_Kind(args[0]) : -1);
    return result;
}

// running_self(): the self the variable layer hears of from the running code.
RValue* RunningSelf(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ConstructValueReal(result, VM_RunningSelfId());
    return result;
}

// bare_struct(): a struct with no prototype at all.
RValue* BareStruct(CInstance*, CInstance*, RValue* result, int, RValue**) {
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    Struct_CreateInValue(result);
    return result;
}

const CompiledFunctionDef kMachineDefs[] = {{"zvl_Script_inject", Inject},
                                            {"zvl_Script_left_queued", LeftQueued},
                                            {"zvl_Script_kind_of", KindOf},
                                            {"zvl_Script_running_self", RunningSelf},
                                            {"zvl_Script_bare_struct", BareStruct}};
const CompiledFunctionTable kMachineTable{kMachineDefs, 5};

// Create: a key arrives, then a loop of 10 000 taken branches; whether the key is still queued.
// A static variable read through a struct with no prototype; a built-in read as a global; the
// running code's self.
const char* kMachineCreate = R"(
    call.i inject 0
    popz.v
    push.i 0
    conv.i.v
    pop.v.v local.i
top:
    push.v local.i
    push.i 10000
    conv.i.v
    cmp.v.v lt
    bf out
    push.v local.i
    push.i 1
    add.i.v
    pop.v.v local.i
    b top
out:
    call.i left_queued 0
    pop.v.v self.queued
    push.i 7
    conv.i.v
    pop.v.v static.shared
    call.i bare_struct 0
    push.v stack.shared
    pop.v.v self.seen
    push.v global.string_length
    call.i kind_of 1
    pop.v.v self.method_kind
    call.i running_self 0
    pop.v.v self.running_self
    exit.i
)";

E2EOptions MachineGame() {
    ProbeGameSetup setup;
    setup.displayName = "e2e machine";
    setup.lastInstanceId = 100000;
    setup.scripts = {ScriptInfo{"inject", 0}, ScriptInfo{"left_queued", 1}, ScriptInfo{"kind_of", 2},
                     ScriptInfo{"running_self", 3}, ScriptInfo{"bare_struct", 4}};
    setup.bytecode = {{"bc_create", kMachineCreate, 4, 0}};
    setup.probeEvents.resize(1);
    setup.probeEvents[0] = {{0, 5}};  // Create: the bytecode entry
    return ProbeGameOptions(kMachineTable, setup);
}

TEST(BuiltinEdgesE2E, ABytecodeLoopPumpsTheWindowAndAnswersTheVariableLayer) {
    E2EHarness h(MachineGame());
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    // The loop's branches let the window take the key that arrived while it ran.
    EXPECT_EQ(h.InstanceReal(probe, "queued"), 0);
    // A member a struct without a prototype lacks is found in the running code's static struct.
    EXPECT_EQ(h.InstanceReal(probe, "seen"), 7);
    // An unset global named as a built-in reads as a method over it.
    EXPECT_EQ(h.InstanceReal(probe, "method_kind"), VALUE_OBJECT);
    EXPECT_EQ(h.InstanceReal(probe, "running_self"), 100001);
}

// ---- built-ins of a running game ----------------------------------------------------------------

double Number(CInstance* self, const char* name, std::vector<Val> args = {}) {
    return Call(self, name, std::move(args)).Real();
}

struct BuiltinEdgesGame : ::testing::Test {
    void SetUp() override { StepProbe_Reset(); }
    void TearDown() override {
        harness.reset();
        StepProbe_Reset();
    }
    void Begin(const ProbeGameSetup& setup = {}) {
        harness = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), setup));
        ASSERT_TRUE(harness->Start()) << GameData_LastError().message;
    }
    bool Step(std::function<void(CInstance*)> f) { return StepProbe_Run(*harness, std::move(f)); }
    std::unique_ptr<E2EHarness> harness;
};

TEST_F(BuiltinEdgesGame, ARestartedGameStartsWithTheDefaultTextState) {
    Begin();
    ASSERT_TRUE(Step([](CInstance* self) {
        Call(self, "draw_set_halign", {Val(1)});
        Call(self, "draw_set_valign", {Val(2)});
        EXPECT_EQ(Number(self, "draw_get_halign"), 1);
        Call(self, "game_restart");
    }));
    ASSERT_TRUE(Step([](CInstance* self) {
        EXPECT_EQ(Number(self, "draw_get_halign"), 0);
        EXPECT_EQ(Number(self, "draw_get_valign"), 0);
        EXPECT_EQ(Number(self, "draw_get_font"), -1);
    }));
}

// A restart deletes every instance the id map holds, a persistent and a deactivated one too: the
// new first room's instance is the only one left.
TEST_F(BuiltinEdgesGame, ARestartLeavesOnlyTheNewRoomsInstancesInTheIdMap) {
    Begin();
    ASSERT_TRUE(Step([](CInstance* self) {
        const Val kept = Call(self, "instance_create_depth", {Val(0), Val(0), Val(0), Val(0)});
        const Val asleep = Call(self, "instance_create_depth", {Val(0), Val(0), Val(0), Val(0)});
        Instance_Find(static_cast<int32_t>(kept.Real()))->SetPersistent(1);
        Call(self, "instance_deactivate_object", {asleep});
        ASSERT_EQ(Instance_Count(), 3);
        Call(self, "game_restart");
    }));
    ASSERT_TRUE(Step([](CInstance* self) {
        EXPECT_EQ(Instance_Count(), 1);
        EXPECT_EQ(Number(self, "instance_number", {Val(0)}), 1);
    }));
}

TEST_F(BuiltinEdgesGame, DatesOutsideTheCalendarsRangeAreRefused) {
    Begin();
    ASSERT_TRUE(Step([](CInstance* self) {
        const char* refused = "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect";
        for (int year : {1960, 1899, 3001, 5000}) {
            EXPECT_EQ(
                ErrorOf([&] {
                    Call(self, "date_create_datetime", {Val(year), Val(6), Val(1), Val(0), Val(0), Val(0)});
                }),
                refused)
                << year;
        }
        // The range's ends are dates.
        EXPECT_EQ(Number(self, "date_get_year",
                         {Call(self, "date_create_datetime",
                               {Val(3000), Val(12), Val(31), Val(0), Val(0), Val(0)})}),
                  3000);
        const Val date =
            Call(self, "date_create_datetime", {Val(2020), Val(1), Val(1), Val(0), Val(0), Val(0)});
        EXPECT_EQ(Number(self, "date_inc_year", {date, Val(2000)}), -1);
        EXPECT_EQ(Number(self, "date_inc_year", {date, Val(-60)}), -1);
    }));
}

TEST_F(BuiltinEdgesGame, AVertexPastTheUserPrimitivesStoreIsDropped) {
    Begin();
    ASSERT_TRUE(Step([](CInstance* self) {
        Call(self, "draw_primitive_begin", {Val(1)});
        for (int i = 0; i < 1002; ++i)
            EXPECT_EQ(ErrorOf([&] { Call(self, "draw_vertex", {Val(i), Val(0)}); }), "<no error>") << i;
        // The store keeps the first 1001; the shape is still drawn from them.
        EXPECT_EQ(GR_Draw_PrimitiveVertexCount(), 1001);
        EXPECT_EQ(ErrorOf([&] { Call(self, "draw_primitive_end"); }), "<no error>");
    }));
}

// The shape and draw-state built-ins read their real arguments as single-precision numbers: a text
// that starts with "-" and a digit converts, other text is refused with the float's type code, and
// draw_clear_ext reads what it is given before it judges the colour and alpha pairing.
TEST_F(BuiltinEdgesGame, DrawStateRealsAreReadAsFloats) {
    Begin();
    ASSERT_TRUE(Step([](CInstance* self) {
        const Val undef = Val::Kind(VALUE_UNDEFINED, 0);
        const struct {
            const char* name;
            std::vector<Val> args;
            std::string error;
        } cases[] = {
            {"draw_set_alpha",
             {Val("x")},
             "draw_set_alpha argument 1 incorrect type (string) expecting a Number (KKGF)"},
            {"draw_set_alpha", {Val("-0.5")}, "<no error>"},
            {"draw_clear_alpha",
             {Val(0), Val("x")},
             "draw_clear_alpha argument 2 incorrect type (string) expecting a Number (KKGF)"},
            {"draw_clear_depth", {Val("-1")}, "<no error>"},
            {"draw_triangle",
             {Val(0), Val(0), Val(4), Val(0), Val(0), Val(4), Val("x")},
             "draw_triangle argument 7 incorrect type (string) expecting a Number (KKGF)"},
            {"draw_roundrect_ext", {Val(0), Val(0), Val(9), Val(9), Val(2), Val(2), Val("-1")}, "<no error>"},
            {"draw_vertex_colour",
             {Val(0), Val(0), Val(0), Val("x")},
             "draw_vertex_colour argument 4 incorrect type (string) expecting a Number (KKGF)"},
            {"draw_clear_ext",
             {Val("x")},
             "draw_clear_ext argument 1 incorrect type (string) expecting a Number (KKGI32)"},
            {"draw_clear_ext",
             {undef, undef, Val("x")},
             "draw_clear_ext argument 3 incorrect type (string) expecting a Number (KKGF)"},
            {"draw_clear_ext", {undef, undef, Val("-0.5")}, "<no error>"},
        };
        Call(self, "draw_primitive_begin", {Val(1)});
        for (const auto& c : cases)
            EXPECT_EQ(ErrorOf([&] { Call(self, c.name, c.args); }), c.error)
                << c.name << " " << c.args.size();
        Call(self, "draw_primitive_end");
        Call(self, "draw_set_alpha", {Val(1)});
    }));
}

bool g_recordCleanedUp = false;

TEST_F(BuiltinEdgesGame, RequestRecordsNoFrameDispatchedGoAtShutdown) {
    Begin();
    g_recordCleanedUp = false;
    ASSERT_TRUE(Step([](CInstance* self) {
        // A request that never finishes: no frame ever takes it off the list.
        new HTTP_REQ_CONTEXT(
            nullptr, 0, nullptr, [](HTTP_REQ_CONTEXT*) { g_recordCleanedUp = true; }, nullptr, false);
        Call(self, "game_end");
    }));
    harness->RunUntil([&] { return !harness->Running(); }, 10);
    ASSERT_FALSE(harness->Running());
    EXPECT_FALSE(harness->EndPass());
    EXPECT_TRUE(g_recordCleanedUp);
    EXPECT_EQ(Async_RequestListHead(), nullptr);
}

ProbeGameSetup OneViewSetup() {
    ProbeGameSetup setup;
    RoomViewRecord view;
    view.fields = {1, 0, 0, 160, 120, 0, 0, 160, 120, 32, 32, -1, -1, -1};
    setup.views = {view};
    return setup;
}

TEST_F(BuiltinEdgesGame, AssigningARoomFreesTheCamerasOfTheDefinitionItReplaces) {
    Begin(OneViewSetup());
    ASSERT_TRUE(Step([](CInstance* self) {
        const auto replaced = static_cast<int32_t>(Number(self, "room_get_camera", {Val(0), Val(0)}));
        ASSERT_GE(replaced, 0);
        ASSERT_NE(g_CameraManager.GetCamera(replaced), nullptr);
        const Val empty = Call(self, "room_add");
        Call(self, "room_assign", {Val(0), empty});
        EXPECT_EQ(g_CameraManager.GetCamera(replaced), nullptr);
        EXPECT_EQ(Number(self, "room_get_camera", {Val(0), Val(0)}), -1);
    }));
}

TEST_F(BuiltinEdgesGame, ViewVariablesMoveTheCameraTheViewDraws) {
    Begin(OneViewSetup());
    ASSERT_TRUE(Step([](CInstance* self) {
        const std::pair<const char*, double> writes[] = {{"view_xview", 40},
                                                         {"view_yview", 25},
                                                         {"view_wview", 80},
                                                         {"view_hview", 60},
                                                         {"view_angle", 15}};
        for (const auto& [variable, number] : writes) {
            const int32_t index = BuiltinVar_FindIndex(variable);
            ASSERT_GE(index, 0) << variable;
            Val value(number);
            BuiltinVar_Write(self, index, 0, &value.v);
        }
    }));
    // The running room's view camera (a copy of the definition's) took every write.
    ASSERT_TRUE(Step([](CInstance* self) {
        const int32_t index = BuiltinVar_FindIndex("view_camera");
        Val camera;
        BuiltinVar_Read(self, index, 0, &camera.v);
        const Val id(camera.Real());
        EXPECT_EQ(Number(self, "camera_get_view_x", {id}), 40);
        EXPECT_EQ(Number(self, "camera_get_view_y", {id}), 25);
        EXPECT_EQ(Number(self, "camera_get_view_width", {id}), 80);
        EXPECT_EQ(Number(self, "camera_get_view_height", {id}), 60);
        EXPECT_EQ(Number(self, "camera_get_view_angle", {id}), 15);
    }));
}

}  // namespace

// ---- room_get_info --------------------------------------------------------------------------------

// The probe's room, and a second room with a layer of every kind a data file holds (background,
// instances, assets with a sprite, a particle system and a text, a tilemap, an effect), two views and
// a start instance.
E2EOptions RoomInfoGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e room info";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, StepProbe_Table());
    ObjectInfo probe = ProbeGame_StepProbe();
    ObjectInfo other;
    other.name = "obj_other";
    Zvpack_WriteOBJT(w, 17, {probe, other});
    RoomInfo room;
    room.name = "rm_probe";
    room.width = 160;
    room.height = 120;
    room.instances = {{0, 0, 0, 100001}};
    const LayerInfo instances = ProbeGame_InstanceLayer({100001});
    room.layers = {instances};

    RoomInfo info;
    info.name = "rm_info";
    info.width = 300;
    info.height = 200;
    info.persistent = true;
    info.colour = 0x123456;
    info.flags = 1;  // views on
    RoomViewRecord view;
    view.fields = {1, 10, 20, 100, 80, 0, 0, 200, 160, 32, 16, 4, 5, 1};
    info.views = {view, view};
    info.views[1].fields[13] = 100005;  // following an instance
    RoomInstanceInfo start{40, 50, 1, 100005};
    start.xscale = 2.0f;
    start.colour = 0xFF00FF00;
    info.instances = {start};
    LayerInfo background;
    background.name = "Backdrop";
    background.id = 11;
    background.type = 1;
    background.depth = 300;
    background.bgHTiled = true;
    background.bgColour = 0xFF0000FF;
    LayerInfo people;
    people.name = "People";
    people.id = 12;
    people.depth = 100;
    people.instanceIds = {100005};
    LayerInfo assets;
    assets.name = "Assets";
    assets.id = 13;
    assets.type = 3;
    assets.depth = 50;
    LayerSpriteInfo sprite;
    sprite.name = "a_sprite";
    sprite.sprite = -1;
    sprite.x = 7;
    sprite.y = 9;
    sprite.xscale = 1.5f;
    assets.sprites = {sprite};
    LayerTextInfo text;
    text.name = "a_text";
    text.font = -1;
    text.text = "hello";
    text.alignment = 0x0201;
    text.wrap = true;
    assets.texts = {text};
    LayerInfo tiles;
    tiles.name = "Tiles";
    tiles.id = 14;
    tiles.type = 4;
    tiles.depth = 200;
    tiles.tileset = 0;
    tiles.tilemapWidth = 3;
    tiles.tilemapHeight = 2;
    tiles.cells = {5, 5, 5, 5, 9, 0x80000001u};
    LayerInfo effect;
    effect.name = "Tint";
    effect.id = 15;
    effect.type = 6;
    effect.depth = 10;
    effect.effectEnabled = true;
    effect.effectType = "_filter_tintfilter";
    effect.effectParams = {{0, "g_TintCol", "0.5"}};
    info.layers = {effect, assets, people, tiles, background};
    Zvpack_WriteROOM(w, {room, info});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &StepProbe_Table();
    return o;
}

// A member of a struct value, or an undefined value.
const RValue* Member(const RValue& s, const char* key) {
    KKObjectBase* o = RValue_Kind(&s) == VALUE_OBJECT ? s.obj : nullptr;
    return o ? o->FindMember(key) : nullptr;
}
double RealOf(const RValue* v) {
    return v ? RValue_ToReal(v) : NAN;
}
uint32_t KindOfMember(const RValue& s, const char* key) {
    const RValue* v = Member(s, key);
    return v ? RValue_Kind(v) : 0xFFFFFFFFu;
}
const RValue& At(const RValue* array, int32_t i) {
    static RValue none{};
    if (!array || RValue_Kind(array) != VALUE_ARRAY || !array->arr || i >= array->arr->length) return none;
    return array->arr->items[i];
}
int32_t LengthOf(const RValue* array) {
    return array && RValue_Kind(array) == VALUE_ARRAY && array->arr ? array->arr->length : -1;
}

TEST(BuiltinEdgesE2E, RoomGetInfoDescribesARoomWithEveryLayerKind) {
    StepProbe_Reset();
    E2EHarness h(RoomInfoGame());
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        const Val info = Call(self, "room_get_info", {Val(1)});
        const RValue& r = info.v;
        ASSERT_EQ(RValue_Kind(&r), VALUE_OBJECT);
        EXPECT_EQ(RealOf(Member(r, "width")), 300);
        EXPECT_EQ(RealOf(Member(r, "height")), 200);
        EXPECT_EQ(KindOfMember(r, "persistent"), VALUE_BOOL);
        EXPECT_EQ(RealOf(Member(r, "persistent")), 1);
        EXPECT_EQ(RealOf(Member(r, "colour")), 0x123456);
        EXPECT_EQ(RealOf(Member(r, "creationCode")), -1);
        EXPECT_EQ(RealOf(Member(r, "enableViews")), 1);

        const RValue* views = Member(r, "views");
        ASSERT_EQ(LengthOf(views), 8);
        EXPECT_EQ(RealOf(Member(At(views, 0), "xview")), 10);
        EXPECT_EQ(RealOf(Member(At(views, 0), "wport")), 200);
        EXPECT_EQ(RealOf(Member(At(views, 0), "vborder")), 16);
        EXPECT_EQ(KindOfMember(At(views, 0), "object"), VALUE_INT64);
        EXPECT_EQ(Member(At(views, 0), "object")->i64, (int64_t{REFTYPE_OBJECT} << 32) | 1);
        EXPECT_EQ(Member(At(views, 1), "object")->i64, (int64_t{REFTYPE_INSTANCE} << 32) | 100005);

        const RValue* instances = Member(r, "instances");
        ASSERT_EQ(LengthOf(instances), 1);
        const RValue& start = At(instances, 0);
        EXPECT_EQ(RealOf(Member(start, "x")), 40);
        const RValue* objectName = Member(start, "object_index");
        ASSERT_NE(objectName, nullptr);
        EXPECT_STREQ(RValue_StringText(objectName), "obj_other");
        EXPECT_EQ(Member(start, "id")->i64, (int64_t{REFTYPE_INSTANCE} << 32) | 100005);
        EXPECT_EQ(RealOf(Member(start, "xscale")), 2);
        EXPECT_EQ(RealOf(Member(start, "creation_code")), -1);

        // Layers by depth, each with its elements.
        const RValue* layers = Member(r, "layers");
        ASSERT_EQ(LengthOf(layers), 5);
        const char* names[] = {"Tint", "Assets", "People", "Tiles", "Backdrop"};
        for (int32_t i = 0; i < 5; ++i) {
            const RValue* name = Member(At(layers, i), "name");
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(RValue_StringText(name), names[i]);
        }
        const RValue& tint = At(layers, 0);
        const RValue* effectInfo = Member(tint, "effectInfo");
        ASSERT_NE(effectInfo, nullptr);
        EXPECT_STREQ(RValue_StringText(Member(*effectInfo, "name")), "_filter_tintfilter");
        const RValue* params = Member(*effectInfo, "effectParams");
        ASSERT_EQ(LengthOf(params), 1);
        EXPECT_EQ(RealOf(&At(Member(At(params, 0), "values"), 0)), 0.5);
        EXPECT_EQ(Member(tint, "shaderID")->i64, (int64_t{REFTYPE_SHADER} << 32) | 0xFFFFFFFFu);

        const RValue* assetElements = Member(At(layers, 1), "elements");
        ASSERT_EQ(LengthOf(assetElements), 2);
        // The asset layer holds its text and its sprite in the data file's order: the text first.
        const RValue& spriteElement = At(assetElements, 1);
        EXPECT_EQ(RealOf(Member(spriteElement, "type")), 4);
        EXPECT_STREQ(RValue_StringText(Member(spriteElement, "name")), "a_sprite");
        EXPECT_EQ(RealOf(Member(spriteElement, "x")), 7);
        EXPECT_EQ(RealOf(Member(spriteElement, "image_xscale")), 1.5);
        const RValue& textElement = At(assetElements, 0);
        EXPECT_EQ(RealOf(Member(textElement, "type")), 9);
        EXPECT_STREQ(RValue_StringText(Member(textElement, "text")), "hello");
        EXPECT_EQ(RealOf(Member(textElement, "h_align")), 1);
        EXPECT_EQ(RealOf(Member(textElement, "v_align")), 2);
        EXPECT_EQ(KindOfMember(textElement, "wrap"), VALUE_BOOL);

        const RValue* people = Member(At(layers, 2), "elements");
        ASSERT_EQ(LengthOf(people), 1);
        EXPECT_EQ(RealOf(Member(At(people, 0), "type")), 2);
        EXPECT_EQ(Member(At(people, 0), "inst_id")->i64, (int64_t{REFTYPE_INSTANCE} << 32) | 100005);

        const RValue& tilemap = At(Member(At(layers, 3), "elements"), 0);
        EXPECT_EQ(RealOf(Member(tilemap, "type")), 5);
        EXPECT_EQ(RealOf(Member(tilemap, "width")), 3);
        const RValue* cells = Member(tilemap, "tiles");
        ASSERT_EQ(LengthOf(cells), 6);
        const int64_t expected[] = {5, 5, 5, 5, 9, 0x80000001};
        for (int32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(RValue_Kind(&At(cells, i)), VALUE_INT64);
            EXPECT_EQ(At(cells, i).i64, expected[i]) << i;
        }

        const RValue& backdrop = At(Member(At(layers, 4), "elements"), 0);
        EXPECT_EQ(RealOf(Member(backdrop, "type")), 1);
        EXPECT_EQ(RealOf(Member(backdrop, "htiled")), 1);
        EXPECT_EQ(Member(backdrop, "sprite_index")->i64, (int64_t{REFTYPE_SPRITE} << 32) | 0xFFFFFFFFu);

        // The optional parts are left out when asked.
        const Val bare = Call(self, "room_get_info", {Val(1), Val(0), Val(0), Val(1), Val(0)});
        EXPECT_EQ(Member(bare.v, "views"), nullptr);
        EXPECT_EQ(Member(bare.v, "instances"), nullptr);
        EXPECT_EQ(Member(At(Member(bare.v, "layers"), 0), "elements"), nullptr);
        const Val noTiles = Call(self, "room_get_info", {Val(1), Val(1), Val(1), Val(1), Val(1), Val(0)});
        EXPECT_EQ(Member(At(Member(At(Member(noTiles.v, "layers"), 3), "elements"), 0), "tiles"), nullptr);
    }));
}

// ---- the profiler's runner sections -----------------------------------------------------------------

// The probe (sprite 0, a precise 16 x 16 square) moves each frame over a box of the same sprite,
// tests for it, draws the sprite both ways and keeps a particle system: every runner section the
// frame passes through shows in the report.
E2EOptions ProfiledGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e profiled sections";
    g.roomOrder = {0};
    g.releaseFlag = 0;  // the profiler may run
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, StepDrawProbe_Table());
    Zvpack_WriteTXTR(w, {ProbeGame_WhitePage(16)});
    ProbeGame_WriteWhiteSprite(w, "spr_square", 16);
    ObjectInfo probe, box;
    probe.name = "obj_probe";
    probe.sprite = 0;
    probe.events.resize(9);
    probe.events[3] = {{0, 0}};
    probe.events[8] = {{0, 1}};
    box.name = "obj_box";
    box.sprite = 0;
    Zvpack_WriteOBJT(w, 17, {probe, box});
    RoomInfo room;
    room.name = "rm_profiled";
    room.width = 160;
    room.height = 120;
    room.instances = {{10, 10, 0, 100001}, {18, 10, 1, 100002}};
    room.layers = {ProbeGame_InstanceLayer({100001, 100002})};
    Zvpack_WriteROOM(w, {room});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &StepDrawProbe_Table();
    o.arguments = {"-profiledump", "sections.txt", "0"};
    return o;
}

TEST(BuiltinEdgesE2E, TheProfileReportTimesTheRunnersOwnSections) {
    StepProbe_Reset();
    DrawProbe_Closure() = [](CInstance* self) {
        Call(self, "draw_sprite", {Val(0), Val(0), Val(40), Val(40)});
        Call(self, "draw_sprite_ext",
             {Val(0), Val(0), Val(60), Val(40), Val(2), Val(2), Val(30), Val(0xFFFFFF), Val(1)});
    };
    E2EHarness h(ProfiledGame());
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) { Call(self, "part_system_create"); }));
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
            self->SetPosition(self->x + 1, self->y);
            EXPECT_EQ(Number(self, "place_meeting", {Val(self->x), Val(self->y), Val(1)}), 1);
        }));
    }
    DrawProbe_Closure() = nullptr;
    h.EndPass();
    std::string report;
    ASSERT_TRUE(h.ReadSavedFile("sections.txt", &report));
    for (const char* section : {"[Collision_Instance] ", "[Compute_BoundingBox] ", "[PreciseCollision] ",
                                "[HandleMouse] ", "[ParticleSystem_UpdateAll] ", "[SpriteDraw] ",
                                "[SpriteDrawSimple] ", "[RoomSpeedSync] ", "[Start_Frame] ", "[End_Frame] "})
        EXPECT_NE(report.find(section), std::string::npos) << section << "\n" << report;
}

// ---- sprite_get_info --------------------------------------------------------------------------------

TEST(BuiltinEdgesE2E, SpriteInfoGivesTheNineSliceAndTheSkeleton) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.moreChunks = [](DataFileWriter& w) {
        SpriteInfo framed;
        framed.name = "spr_framed";
        framed.width = framed.height = 32;
        framed.nineSlice = SpriteNineSliceInfo{4, 5, 6, 7, true, {}};
        WriteHeroSprites(w, {framed});
    };
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        const Val hero = Call(self, "sprite_get_info", {Val(0)});
        ASSERT_EQ(hero.Kind(), VALUE_OBJECT);
        EXPECT_EQ(RealOf(Member(hero.v, "num_atlas")), 1);
        EXPECT_EQ(LengthOf(Member(hero.v, "atlas_textures")), 1);
        EXPECT_GE(RealOf(&At(Member(hero.v, "atlas_textures"), 0)), 0);
        EXPECT_EQ(KindOfMember(hero.v, "premultiplied"), VALUE_BOOL);
        EXPECT_GE(LengthOf(Member(hero.v, "animation_names")), 1);
        EXPECT_EQ(LengthOf(Member(hero.v, "skin_names")), 3);
        const RValue* bones = Member(hero.v, "bones");
        ASSERT_EQ(LengthOf(bones), 4);
        EXPECT_EQ(KindOfMember(At(bones, 0), "parent"), VALUE_UNDEFINED);
        EXPECT_STREQ(RValue_StringText(Member(At(bones, 1), "parent")), "root");
        EXPECT_STREQ(RValue_StringText(Member(At(bones, 2), "name")), "arm");
        EXPECT_EQ(RealOf(Member(At(bones, 2), "scale_x")), 2);
        const RValue* slots = Member(hero.v, "slots");
        ASSERT_EQ(LengthOf(slots), 4);
        EXPECT_STREQ(RValue_StringText(Member(At(slots, 0), "bone")), "hip");
        EXPECT_EQ(Member(At(slots, 0), "dark_red"), nullptr);
        EXPECT_NE(Member(At(slots, 2), "dark_red"), nullptr);
        EXPECT_EQ(RealOf(Member(At(slots, 2), "blend_mode")), 1);
        EXPECT_GE(LengthOf(Member(At(slots, 2), "attachments")), 1);
        EXPECT_EQ(KindOfMember(hero.v, "nineslice"), VALUE_UNDEFINED);

        const Val framed = Call(self, "sprite_get_info", {Val(1)});
        ASSERT_EQ(KindOfMember(framed.v, "nineslice"), VALUE_OBJECT);
        EXPECT_EQ(Member(framed.v, "num_atlas"), nullptr);
    }));
}

// The draws that cut, stretch or tile a frame refuse a skeleton sprite by name and draw nothing.
TEST(BuiltinEdgesE2E, FrameCuttingDrawsRefuseASkeletonSpriteByName) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.moreChunks = [](DataFileWriter& w) { WriteHeroSprites(w, {}); };
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        const struct {
            const char* name;
            int arguments;
        } draws[] = {{"draw_sprite_part", 8},      {"draw_sprite_part_ext", 12},     {"draw_sprite_general", 16},
                     {"draw_sprite_pos", 11},      {"draw_sprite_stretched", 6},     {"draw_sprite_stretched_ext", 8},
                     {"draw_sprite_tiled", 4},     {"draw_sprite_tiled_ext", 8}};
        for (const auto& d : draws) {
            std::vector<Val> args(static_cast<size_t>(d.arguments), Val(1));
            args[0] = Val(0);  // the hero skeleton
            EXPECT_EQ(ErrorOf([&] { Call(self, d.name, args); }),
                      std::string(d.name) + ": not supported for skeleton based sprites");
        }
    }));
}

// A bitmap sprite's frame becomes a skeleton's attachment; a frame trimmed on its page is taken with
// a warning, since the skeleton places the region as if it were the whole frame.
TEST(BuiltinEdgesE2E, SpriteAttachmentsWarnOfCroppedFramesAndRefuseTakenNames) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.moreChunks = [](DataFileWriter& w) {
        SpriteInfo whole, cropped;
        whole.name = "spr_whole";
        whole.width = whole.height = 8;
        cropped.name = "spr_cropped";
        cropped.width = cropped.height = 12;
        WriteHeroSprites(w, {}, HeroFixture("hero.json"), HeroFixture("hero.atlas"),
                         {{whole, {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}}, {cropped, {0, 0, 8, 8, 2, 2, 8, 8, 12, 12, 0}}});
    };
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        Call(self, "variable_instance_set", {Val(self->id), Val("sprite_index"), Val(0)});
        const auto create = [&](const char* name, int sprite) {
            return Call(self, "skeleton_attachment_create",
                        {Val(name), Val(sprite), Val(0), Val(0), Val(0), Val(1), Val(1), Val(0)})
                .Real();
        };
        EXPECT_EQ(create("patch", 1), 1);
        EXPECT_EQ(create("cut", 2), 1);
        EXPECT_EQ(ErrorOf([&] { create("patch", 1); }), "Custom attachment with name 'patch' already exists");
    }));
    EXPECT_FALSE(h.ConsoleHas("Sprite 'spr_whole' is cropped"));
    EXPECT_TRUE(h.ConsoleHas("WARNING: Sprite 'spr_cropped' is cropped, sprites used by skeletons must be uncropped"))
        << h.ConsoleText();
}

}  // namespace e2e_builtin_edges
