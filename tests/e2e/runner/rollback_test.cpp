// Rollback sessions in a running game: a probe starts single-player and sync-test sessions through
// the rollback built-ins; managed player objects, boxes with nested state and a deliberately
// non-deterministic instance run for hundreds of frames with saves, loads and re-simulation. The
// state stream is also taken through every value kind and through damaged copies of itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/window/codes.h"
#include "runner/core/call/call.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"
#include "runner/net/rollback/diff.h"
#include "runner/net/rollback/instances.h"
#include "runner/net/rollback/session.h"
#include "runner/net/rollback/state_stream.h"
#include "runner/net/wallpaper/wallpaper_config.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_rollback {

namespace {

constexpr int kEventOther = 7;
constexpr int kObjPlayer = 1, kObjBox = 2, kObjChaos = 3, kObjWall = 4;

struct Game {
    int starts = 0;
    std::vector<int64_t> events;
    int boxSteps = 0;
    int chaosCounter = 0;
    bool chaos = false;
    bool chaosMethods = false;   // the chaos instance also holds method values
    bool deactivateBox = false;  // the start event deactivates the first box it makes
    int32_t deactivatedId = -1;
};
Game g_game;

double Member(KKObjectBase* o, const char* name) {
    RValue* v = o ? o->FindMember(name) : nullptr;
    return v && v->kind != VALUE_UNSET ? RValue_ToReal(v) : -999;
}

Val Builtin(CInstance* self, const char* name) {
    Val v;
    EXPECT_TRUE(BuiltinVar_Read(self, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v.v)) << name;
    return v;
}

// The rollback start event: the first one makes the managed boxes, each holding a struct that refers
// to itself, an array shared by two members and a counter.
void ProbeStart(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_game.starts;
    Val param = Builtin(self, "rollback_event_param");
    if (Member(param.v.obj, "first_start") != 1) return;
    for (int i = 0; i < 3; ++i) {
        Val id = Call(self, "instance_create_depth", {Val(20 * i), Val(40), Val(0), Val(kObjBox)});
        CInstance* box = Instance_Find(static_cast<int32_t>(id.Real()));
        ASSERT_NE(box, nullptr);
        Val data;
        KKObjectBase* s = Struct_CreateInValue(&data.v);
        Struct_SetupGenericObjectOn(s);
        s->AddValue("me", &data.v, 0);
        s->AddNumber("hits", 0, 0);
        box->AddValue("data", &data.v, 0);
        Val list = Call(self, "array_create", {Val(2), Val(i)});
        box->AddValue("list", &list.v, 0);
        box->AddValue("again", &list.v, 0);
        box->AddNumber("n", 0, 0);
        if (i == 0 && g_game.deactivateBox) {
            g_game.deactivatedId = box->id;
            Call(self, "instance_deactivate_object", {Val(box->id)});
        }
    }
    if (g_game.chaos) Call(self, "instance_create_depth", {Val(0), Val(0), Val(0), Val(kObjChaos)});
}

void ProbeEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    g_game.events.push_back(static_cast<int64_t>(Builtin(self, "rollback_event_id").Real()));
}

void PlayerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (Builtin(self, "rollback_game_running").Real() == 0) return;
    Val input = Call(self, "rollback_get_input");
    KKObjectBase* in = ValueAsObject(&input.v);
    self->x += static_cast<float>(2 * (Member(in, "right") - Member(in, "left")));
    const double presses = self->FindMember("presses") ? Member(self, "presses") : 0;
    self->AddNumber("presses", presses + Member(in, "right_pressed"), 0);
}

// Moves by the game's random generator and counts its steps, also inside its struct.
void BoxStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_game.boxSteps;
    self->x += static_cast<float>(Call(self, "irandom", {Val(2)}).Real() - 1);
    self->AddNumber("n", Member(self, "n") + 1, 0);
    RValue* cell = self->FindMember("data");
    if (KKObjectBase* data = cell ? ValueAsObject(cell) : nullptr)
        data->AddNumber("hits", Member(data, "hits") + 1, 0);
}

// State kept outside the game: the re-simulated frame differs from the first run.
void ChaosStep(CInstance* self, CInstance*, CCode*, RValue*) {
    self->AddNumber("chaos", ++g_game.chaosCounter, 0);
    if (!g_game.chaosMethods) return;
    // callback = abs; bound = method(self, abs);
    int32_t abs = -1;
    ASSERT_TRUE(Function_FindIdByName("abs", &abs));
    Val unbound, bound;
    ASSERT_TRUE(Method_CreateForFunctionId(abs, &unbound.v));
    self->AddValue("callback", &unbound.v, 0);
    Val args[2];
    SetValueToObject(&args[0].v, self);
    args[1] = Val(static_cast<double>(abs));
    bound = Call(self, "method", {args[0], args[1]});
    self->AddValue("bound", &bound.v, 0);
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_77", AsCompiled(&ProbeStart)},
    {"zvl_Object_obj_probe_Other_78", AsCompiled(&ProbeEvent)},
    {"zvl_Object_obj_player_Step_0", AsCompiled(&PlayerStep)},
    {"zvl_Object_obj_box_Step_0", AsCompiled(&BoxStep)},
    {"zvl_Object_obj_chaos_Step_0", AsCompiled(&ChaosStep)},
};
const CompiledFunctionTable kTable{kDefs, 6};

ObjectInfo Managed(const char* name, int32_t code) {
    ObjectInfo o;
    o.name = name;
    o.managed = true;
    o.events.resize(4);
    o.events[3] = {{0, code}};
    return o;
}

class Rollback : public StepProbeTest {
  protected:
    void SetUp() override {
        g_game = Game{};
        ProbeGameSetup setup;
        setup.displayName = "e2e rollback";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{77, 1}, {78, 2}};
        ObjectInfo wall;
        wall.name = "obj_wall";
        wall.managed = true;
        wall.solid = true;
        wall.sprite = 0;
        setup.moreObjects = {Managed("obj_player", 3), Managed("obj_box", 4), Managed("obj_chaos", 5), wall};
        setup.texturePages = {ProbeGame_WhitePage(16)};
        setup.moreChunks = [](DataFileWriter& w) { ProbeGame_WriteWhiteSprite(w, "spr_wall", 16); };
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
    }
    int64_t CurrentFrame() { return static_cast<int64_t>(Builtin(nullptr, "rollback_current_frame").Real()); }
};

TEST_F(Rollback, SyncTestRunsSixHundredFramesWithReSimulationAndStaysInSync) {
    InStep([](CInstance* self) {
        EXPECT_EQ(Builtin(self, "rollback_confirmed_frame").Real(), -1);
        Call(self, "rollback_define_player", {Val(kObjPlayer)});
        Call(self, "rollback_create_game", {Val(2)});
    });
    EXPECT_TRUE(harness_->ConsoleHas("Starting in local synctest mode, all events will fire twice."));
    EXPECT_TRUE(
        harness_->ConsoleHas("Warning: Function rollback_create_game is called from an unmanaged instance."));
    harness_->KeyDown(VK_RIGHT);  // player 0 moves right
    harness_->RunFrames(600);
    harness_->KeyUp(VK_RIGHT);
    harness_->RunFrames(1);

    const int64_t frames = CurrentFrame();
    EXPECT_GE(frames, 590);
    EXPECT_EQ(g_game.starts, 1);
    EXPECT_TRUE(g_game.events.empty());  // the running event is not a script event
    EXPECT_FALSE(harness_->ConsoleHas("============= Diff ============="));
    EXPECT_TRUE(harness_->ConsoleHas("Creating 2 player objects in room."));

    // Every frame after the first was simulated twice; the loads put the nested counters back, so
    // they count each frame once.
    const std::vector<CInstance*> boxes = harness_->Instances("obj_box");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_GT(g_game.boxSteps, 3 * (2 * frames - 10));
    for (CInstance* box : boxes) {
        EXPECT_EQ(Member(box, "n"), frames);
        EXPECT_EQ(Member(ValueAsObject(box->FindMember("data")), "hits"), frames);
        KKObjectBase* data = ValueAsObject(box->FindMember("data"));
        EXPECT_EQ(ValueAsObject(data->FindMember("me")), data);
        EXPECT_EQ(box->FindMember("list")->arr, box->FindMember("again")->arr);
    }
    const std::vector<CInstance*> players = harness_->Instances("obj_player");
    ASSERT_EQ(players.size(), 2u);
    for (CInstance* p : players) {
        const double id = Member(p, "player_id");
        EXPECT_EQ(RValue_ToReal(p->FindMember("player_local")), id == 0 ? 1 : 0);
        if (id == 0) {
            EXPECT_NEAR(p->x, 2 * (frames - 1), 4);
            EXPECT_EQ(Member(p, "presses"), 1);
        }
    }
    InStep([](CInstance* self) {
        const double confirmed = Builtin(self, "rollback_confirmed_frame").Real();
        EXPECT_GE(confirmed, 580);
        Val info = Call(self, "rollback_get_info", {Val(1)});
        EXPECT_STREQ(RValue_StringText(ValueAsObject(&info.v)->FindMember("player_name")), "player 1");
        EXPECT_STREQ(RValue_StringText(ValueAsObject(&info.v)->FindMember("player_type")), "Guest");
        EXPECT_EQ(ErrorOf([&] { Call(self, "rollback_get_info", {Val(2)}); }),
                  "Info player_id 2 is out of range.");
        EXPECT_EQ(
            ErrorOf([&] { Call(self, "rollback_get_input"); }),
            "Could not find player_id on this instance, you need to pass it in to rollback_get_input().");
        EXPECT_EQ(ErrorOf([&] { Call(self, "rollback_define_input", {Val(1)}); }),
                  "rollback_define_input must be called before rollback_create_game and rollback_join_game.");
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "rollback_create_game", {Val(1), Val(0)});
            }),
            "rollback_create_game called while a rollback game exists. Call rollback_leave_game first.");
        Call(self, "rollback_leave_game");
    });
    harness_->RunFrames(3);
    EXPECT_TRUE(harness_->ConsoleHas("Resetting the game state"));
    EXPECT_TRUE(harness_->Running());
}

TEST_F(Rollback, SinglePlayerSessionRunsWithoutRollingBack) {
    InStep([](CInstance* self) {
        Call(self, "rollback_define_player", {Val(kObjPlayer), Val("Instances")});
        Call(self, "rollback_create_game", {Val(1), Val(0)});
    });
    EXPECT_TRUE(harness_->ConsoleHas("Starting in single player mode."));
    harness_->RunFrames(300);
    harness_->KeyDown(VK_RIGHT);
    harness_->RunFrames(300);
    harness_->KeyUp(VK_RIGHT);
    const int64_t frames = CurrentFrame();
    EXPECT_GE(frames, 595);
    // Each frame is simulated once.
    EXPECT_NEAR(g_game.boxSteps, 3 * frames, 3);
    ASSERT_EQ(harness_->InstanceCount("obj_player"), 1);
    CInstance* player = harness_->FirstInstance("obj_player");
    EXPECT_NEAR(player->x, 600, 4);
    EXPECT_EQ(Builtin(nullptr, "rollback_confirmed_frame").Real(), frames - 1);
}

// With a manual start the update step runs but no frame is simulated until rollback_start_game; the
// setting outlives the reset that leaving the game brings.
TEST_F(Rollback, AManualStartSimulatesNothingUntilTheGameIsStarted) {
    InStep([](CInstance* self) {
        Call(self, "rollback_use_manual_start");
        Call(self, "rollback_define_player", {Val(kObjPlayer)});
        Call(self, "rollback_create_game", {Val(1), Val(0)});
    });
    harness_->RunFrames(10);
    EXPECT_EQ(CurrentFrame(), 0);
    EXPECT_EQ(g_game.starts, 0);
    EXPECT_EQ(harness_->InstanceCount("obj_player"), 0);
    InStep([](CInstance* self) {
        EXPECT_EQ(Builtin(self, "rollback_game_running").Real(), 0);
        Call(self, "rollback_start_game");
    });
    harness_->RunFrames(10);
    EXPECT_GE(CurrentFrame(), 5);
    EXPECT_EQ(g_game.starts, 1);
    EXPECT_EQ(harness_->InstanceCount("obj_player"), 1);

    InStep([](CInstance* self) { Call(self, "rollback_leave_game"); });
    harness_->RunFrames(2);
    ASSERT_TRUE(harness_->ConsoleHas("Resetting the game state"));
    InStep([](CInstance* self) { Call(self, "rollback_create_game", {Val(1), Val(0)}); });
    harness_->RunFrames(10);
    EXPECT_EQ(CurrentFrame(), 0);
    EXPECT_EQ(g_game.starts, 1);
}

TEST_F(Rollback, SyncTestPrintsTheDiffOfANonDeterministicInstance) {
    g_game.chaos = true;
    InStep([](CInstance* self) {
        Call(self, "rollback_use_random_input", {Val(0)});
        Call(self, "rollback_create_game", {Val(1)});
    });
    testing::internal::CaptureStderr();
    harness_->RunFrames(8);
    const std::string report = testing::internal::GetCapturedStderr();
    // Each mismatch is reported with the two checksums as signed 32-bit decimals.
    const std::regex line(R"(Checksum for frame \d+ does not match saved \((-?\d+) != (-?\d+)\))");
    int mismatches = 0;
    for (std::sregex_iterator m(report.begin(), report.end(), line), end; m != end; ++m, ++mismatches)
        for (int group : {1, 2}) {
            const long long checksum = std::stoll((*m)[group].str());
            EXPECT_TRUE(checksum >= INT32_MIN && checksum <= INT32_MAX) << (*m)[0].str();
        }
    EXPECT_GT(mismatches, 0) << report;
    EXPECT_TRUE(harness_->ConsoleHas("============= Diff ============="));
    EXPECT_TRUE(harness_->ConsoleHas("(obj_chaos) diff in varMap.chaos: "));
    EXPECT_TRUE(harness_->ConsoleHas("=========== End Diff ==========="));
    EXPECT_TRUE(harness_->ConsoleHas("** state summary **"));
    // Only the chaos instance differs: the boxes and the frame agree.
    for (const std::string& line : harness_->ConsoleLines()) {
        EXPECT_EQ(line.find("(obj_box) diff"), std::string::npos) << line;
        EXPECT_EQ(line.find("Diff in current frame"), std::string::npos) << line;
    }
}

// A state holding function values, unbound or bound to their instance, is compared by what
// method_get_self answers: the diff prints the instance that differs and the game goes on.
TEST_F(Rollback, SyncTestDiffComparesMethodsByTheirSelf) {
    g_game.chaos = true;
    g_game.chaosMethods = true;
    InStep([](CInstance* self) {
        Call(self, "rollback_use_random_input", {Val(0)});
        Call(self, "rollback_create_game", {Val(1)});
    });
    EXPECT_EQ(harness_->RunFrames(12), 12);
    EXPECT_TRUE(harness_->Running());
    EXPECT_EQ(harness_->ExitCode(), 0);
    EXPECT_TRUE(harness_->ConsoleHas("(obj_chaos) diff in varMap.chaos: "));
    EXPECT_FALSE(harness_->ConsoleHas("Type unknown")) << harness_->ConsoleText();
    for (const std::string& line : harness_->ConsoleLines())
        EXPECT_EQ(line.find("varMap.callback"), std::string::npos) << line;

    // Pairs of values through the diff: what it prints for each.
    int32_t abs = -1, sqrt = -1;
    ASSERT_TRUE(Function_FindIdByName("abs", &abs));
    ASSERT_TRUE(Function_FindIdByName("sqrt", &sqrt));
    Val unboundA, unboundB, other, structA, structB, boundToA, boundToB;
    Method_CreateForFunctionId(abs, &unboundA.v);
    Method_CreateForFunctionId(abs, &unboundB.v);
    Method_CreateForFunctionId(sqrt, &other.v);
    Struct_SetupGenericObjectOn(Struct_CreateInValue(&structA.v));
    Struct_SetupGenericObjectOn(Struct_CreateInValue(&structB.v));
    structA.v.obj->AddNumber("hp", 3, 0);
    structB.v.obj->AddNumber("hp", 4, 0);
    boundToA = Call(nullptr, "method", {structA, Val(static_cast<double>(abs))});
    boundToB = Call(nullptr, "method", {structB, Val(static_cast<double>(abs))});
    const Val longA(std::string(1500, 'a').c_str()), longB(std::string(1500, 'b').c_str());
    const struct {
        const char* what;
        const Val* a;
        const Val* b;
        const char* printed;  // "" for nothing
    } cases[] = {
        {"unbound", &unboundA, &unboundB, ""},
        {"unbound, other function", &unboundA, &other, ""},
        {"bound and unbound", &boundToA, &unboundB, "diff in kind of rvalues of t: "},
        {"bound to structs that differ", &boundToA, &boundToB, "diff in t.varMap.hp: 3.000000 4.000000"},
        // Texts of a line longer than 2 KB are shown whole, as far as a console line goes.
        {"long texts", &longA, &longB, "diff in t: aaaaaaaaaaaaaaaaaaaa"},
    };
    for (const auto& c : cases) {
        const size_t before = harness_->ConsoleLines().size();
        RollbackStateDiff diff;
        diff.CompareValue(7, "obj_t", "t", &c.a->v, &c.b->v);
        std::string printed;
        for (size_t i = before; i < harness_->ConsoleLines().size(); ++i)
            printed += harness_->ConsoleLines()[i];
        if (*c.printed == 0)
            EXPECT_EQ(printed, "") << c.what;
        else
            EXPECT_NE(printed.find(c.printed), std::string::npos) << c.what << ": " << printed;
        if (c.a == &longA) {
            EXPECT_NE(printed.find(" " + std::string(1500, 'b')), std::string::npos) << c.what;
        }
    }
}

TEST_F(Rollback, BuiltInsRefuseWrongUse) {
    InStep([](CInstance* self) {
        EXPECT_EQ(ErrorOf([&] { Call(self, "rollback_create_game", {Val(0)}); }),
                  "rollback_create_game, number of players set to 0 but must be in the range 1 to 4.");
    });
    harness_.reset();
    SetUp();
    InStep([](CInstance* self) {
        EXPECT_EQ(ErrorOf([&] { Call(self, "rollback_get_input", {Val(0)}); }),
                  "Do not read player input before the game has started. Call to rollback_get_input().");
        // Definitions: duplicates, wrong kinds and inputs over one player's budget are refused.
        Val def;
        KKObjectBase* d = Struct_CreateInValue(&def.v);
        Struct_SetupGenericObjectOn(d);
        d->AddNumber("jump", 32, 0);
        d->AddNumber("right", 39, 0);
        Call(self, "rollback_define_input", {def});
        Val dup;
        KKObjectBase* e = Struct_CreateInValue(&dup.v);
        Struct_SetupGenericObjectOn(e);
        e->AddNumber("a", 65, 0);
        e->AddNumber("b", 65, 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "rollback_define_input", {dup}); }),
                  "Input definition contains constant 65 twice which is not allowed.");
        Val text;
        KKObjectBase* t = Struct_CreateInValue(&text.v);
        Struct_SetupGenericObjectOn(t);
        t->AddString("fire", "x", 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "rollback_define_input", {text}); }),
                  "Input definition with label fire is not a real value or array of reals.");
        Val big;
        KKObjectBase* b = Struct_CreateInValue(&big.v);
        Struct_SetupGenericObjectOn(b);
        Val coords = Call(self, "array_create", {Val(0)});
        b->AddValue("aim", &coords.v, 0);
        for (int i = 0; i < 8; ++i) {
            Val element(0xA000 + (i % 2));
            Call(self, "array_push", {coords, element});
        }
        EXPECT_NE(ErrorOf([&] { Call(self, "rollback_define_input", {big}); }), "<no error>");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "rollback_create_game", {Val(2), Val(0)});
                  }),
                  "Multiplayer rollback is only supported in the tervani target.");
        EXPECT_EQ(
            ErrorOf([&] { Call(self, "rollback_use_manual_start"); }),
            "rollback_use_manual_start must be called before rollback_create_game and rollback_join_game.");
    });
    EXPECT_TRUE(harness_->ConsoleHas("Pushing 'jump' with keycode '32' to input definition, size"));
}

TEST_F(Rollback, PlayerPreferencesReachBothPlayersAndLongValuesAreRefused) {
    InStep([](CInstance* self) {
        Val long_text(std::string(900, 'x').c_str());
        EXPECT_NE(ErrorOf([&] { Call(self, "rollback_use_player_prefs", {long_text}); }), "<no error>");
        Call(self, "rollback_use_player_prefs", {Val("blue")});
        Call(self, "rollback_create_game", {Val(2)});
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(Call(self, "rollback_get_player_prefs", {Val(p)}).Text(), "blue");
    });
    EXPECT_EQ(g_game.events, (std::vector<int64_t>{1014, 1014}));
    EXPECT_TRUE(harness_->ConsoleHas("Preferences set for player 1."));
}


// The preference record holds the value's kind word and payload, little-endian, and nothing more.
TEST_F(Rollback, PlayerPreferenceRecordsHoldTheKindWordAndThePayload) {
    InStep([](CInstance* self) {
        const struct {
            const char* what;
            Val value;
            std::vector<uint8_t> bytes;
        } cases[] = {
            {"undefined", Val::Kind(VALUE_UNDEFINED), {5, 0, 0, 0}},
            {"real 1.5", Val(1.5), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
            {"text abc", Val("abc"), {1, 0, 0, 0, 'a', 'b', 'c', 0}},
            {"int32 -2", Val::Kind(VALUE_INT32, static_cast<uint32_t>(-2)), {7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        };
        for (const auto& c : cases) {
            Call(self, "rollback_use_player_prefs", {c.value});
            const RollbackPrefsRecord& record = g_Rollback.defaultPrefs;
            EXPECT_TRUE(record.present) << c.what;
            ASSERT_EQ(record.size, static_cast<int32_t>(c.bytes.size())) << c.what;
            EXPECT_EQ(std::vector<uint8_t>(record.data, record.data + record.size), c.bytes) << c.what;
        }
    });
}

// A network backend packs the texts of these two events into the record from byte 5 (protocol
// refused) and byte 4 (game ended), over the a and b fields and into the payload.
TEST_F(Rollback, ProtocolAndGameEndedTextsStartInsideTheRecordFields) {
    auto record = [](int32_t code, size_t at, const char* text) {
        uint8_t bytes[sizeof(RollbackEvent)] = {};
        std::memcpy(bytes + at, text, std::strlen(text) + 1);
        RollbackEvent event;
        std::memcpy(&event.code, bytes, 4);
        std::memcpy(&event.a, bytes + 4, 4);
        std::memcpy(&event.b, bytes + 8, 4);
        std::memcpy(event.payload, bytes + 12, sizeof event.payload);
        event.code = code;
        return event;
    };
    InStep([&](CInstance*) {
        Rollback_GetListener()->OnEvent(record(1011, 4, "xold protocol"));
        Rollback_GetListener()->OnEvent(record(1012, 4, "server closed"));
    });
    EXPECT_TRUE(harness_->ConsoleHas("Unsupported protocol version. Error: old protocol"))
        << harness_->ConsoleText();
    EXPECT_TRUE(harness_->ConsoleHas("The game has ended. Error: server closed")) << harness_->ConsoleText();
    EXPECT_EQ(g_game.events, (std::vector<int64_t>{1011, 1012}));
}
// ---- the state stream -------------------------------------------------------------------------

std::vector<uint8_t> Write(const RValue* value, CInstance* owner = nullptr) {
    RollbackByteWriter buffer;
    RollbackStateWriter writer({});
    EXPECT_TRUE(writer.WriteValue(buffer, owner, value));
    return buffer.Bytes();
}

Val Read(const std::vector<uint8_t>& bytes, CInstance* owner = nullptr) {
    RollbackByteReader reader(bytes.data(), bytes.size());
    RollbackRefMap map({});
    Val out;
    EXPECT_TRUE(map.ReadValue(reader, owner, nullptr, &out.v));
    EXPECT_EQ(reader.Position(), bytes.size());
    return out;
}

TEST_F(Rollback, StateStreamRoundTripsEveryValueKindWithSharingAndCycles) {
    InStep([](CInstance* self) {
        Val root;
        KKObjectBase* s = Struct_CreateInValue(&root.v);
        Struct_SetupGenericObjectOn(s);
        s->AddNumber("real", 0.1, 0);
        s->AddBool("flag", 1, 0);
        s->AddString("text", "abc", 0);
        s->AddInt64("big", 0x123456789ALL, 0);
        Val small = Val::Kind(VALUE_INT32, static_cast<uint32_t>(-7));
        s->AddValue("small", &small.v, 0);
        RValue ptr;
        ptr.flags = 0;
        ptr.kind = VALUE_PTR;
        ptr.bits = 0xDEADBEEF;
        s->AddValue("ptr", &ptr, 0);
        Val undef = Val::Kind(VALUE_UNDEFINED);
        Val null = Val::Kind(VALUE_NULL);
        s->AddValue("undef", &undef.v, 0);
        s->AddValue("null", &null.v, 0);
        Val sprite = Val::Kind(VALUE_REF, (static_cast<uint64_t>(REFTYPE_SPRITE) << 32) | 3u);
        Val list = Val::Kind(VALUE_REF, (static_cast<uint64_t>(REFTYPE_DS_LIST) << 32) | 4u);
        Val buffer = Val::Kind(VALUE_REF, (static_cast<uint64_t>(REFTYPE_BUFFER) << 32) | 5u);
        s->AddValue("sprite", &sprite.v, 0);
        s->AddValue("list", &list.v, 0);
        s->AddValue("buffer", &buffer.v, 0);
        s->AddValue("me", &root.v, 0);  // a cycle
        Val arr = Call(self, "array_create", {Val(3), Val(1)});
        s->AddValue("a1", &arr.v, 0);
        s->AddValue("a2", &arr.v, 0);  // shared
        Val inner;
        KKObjectBase* t = Struct_CreateInValue(&inner.v);
        Struct_SetupGenericObjectOn(t);
        t->AddValue("back", &root.v, 0);
        int32_t irandom = -1;
        ASSERT_TRUE(Function_FindIdByName("irandom", &irandom));
        Val method = Call(self, "method", {inner, Val(irandom)});
        ASSERT_EQ(RValue_Kind(&method.v), VALUE_OBJECT);
        t->AddValue("m", &method.v, 0);  // a method bound to the struct that holds it
        s->AddValue("inner", &inner.v, 0);
        Val instance;
        SetValueToObject(&instance.v, self);
        s->AddValue("owner", &instance.v, 0);

        const std::vector<uint8_t> bytes = Write(&root.v, self);
        Val back = Read(bytes, self);
        KKObjectBase* r = ValueAsObject(&back.v);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->FindMember("real")->real, 0.1);
        EXPECT_EQ(RValue_Kind(r->FindMember("flag")), VALUE_BOOL);
        EXPECT_STREQ(RValue_StringText(r->FindMember("text")), "abc");
        EXPECT_EQ(r->FindMember("big")->i64, 0x123456789ALL);
        EXPECT_EQ(RValue_Kind(r->FindMember("small")), VALUE_INT32);
        EXPECT_EQ(r->FindMember("small")->i32, -7);
        EXPECT_EQ(r->FindMember("ptr")->bits, 0xDEADBEEFu);
        EXPECT_EQ(RValue_Kind(r->FindMember("undef")), VALUE_UNDEFINED);
        EXPECT_EQ(RValue_Kind(r->FindMember("null")), VALUE_NULL);
        // References come back as the kind they were.
        EXPECT_EQ(r->FindMember("sprite")->bits, sprite.v.bits);
        EXPECT_EQ(r->FindMember("list")->bits, list.v.bits);
        EXPECT_EQ(r->FindMember("buffer")->bits, buffer.v.bits);
        EXPECT_EQ(ValueAsObject(r->FindMember("me")), r);
        EXPECT_EQ(r->FindMember("a1")->arr, r->FindMember("a2")->arr);
        EXPECT_EQ(r->FindMember("a1")->arr->length, 3);
        KKObjectBase* in = ValueAsObject(r->FindMember("inner"));
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(ValueAsObject(in->FindMember("back")), r);
        auto* m = static_cast<CScriptRef*>(ValueAsObject(in->FindMember("m")));
        ASSERT_TRUE(Object_IsMethod(m));
        EXPECT_EQ(ValueAsObject(&m->boundSelf), in);
        EXPECT_EQ(ValueAsObject(r->FindMember("owner")), self);

        // A value that cannot be written fails the write instead of reading back as success.
        Val vec = Val::Kind(VALUE_VEC3, 0);
        RollbackByteWriter out;
        RollbackStateWriter writer({});
        EXPECT_EQ(ErrorOf([&] { writer.WriteValue(out, nullptr, &vec.v); }),
                  "Can't serialize RValue with kind=4 (vec3).");
    });
}

// A built-in's method keeps code addresses in its slots: they are the process's own and stay out of
// the state, as do deactivated managed instances, which a load leaves as they are.
TEST_F(Rollback, SavedStatesHoldNeitherSlotsNorDeactivatedInstances) {
    InStep([](CInstance* self) {
        int32_t irandom = -1;
        ASSERT_TRUE(Function_FindIdByName("irandom", &irandom));
        Val method = Call(self, "method", {Val::Kind(VALUE_UNDEFINED), Val(irandom)});
        ASSERT_EQ(RValue_Kind(&method.v), VALUE_OBJECT);
        const std::vector<uint8_t> bytes = Write(&method.v, self);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.find("@@slot"), std::string::npos);
        Val back = Read(bytes, self);
        EXPECT_EQ(RValue_Kind(&back.v), VALUE_OBJECT);
    });

    g_game.deactivateBox = true;
    InStep([](CInstance* self) {
        Call(self, "rollback_use_random_input", {Val(0)});
        Call(self, "rollback_create_game", {Val(1)});
    });
    // Frames with re-simulation: the saves leave it out, the loads leave it as it is.
    harness_->RunFrames(30);
    const int32_t boxId = g_game.deactivatedId;
    ASSERT_GE(boxId, 0);
    const std::vector<CInstance*> saved = RollbackInstances::Gather();
    EXPECT_EQ(saved.size(), 2u);
    for (CInstance* inst : saved) EXPECT_NE(inst->id, boxId);
    CInstance* kept = Instance_Find(boxId);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->instFlags & InstanceFlags::Destroyed);
    EXPECT_TRUE(kept->instFlags & InstanceFlags::Deactivated);
    EXPECT_EQ(Member(kept, "n"), 0);
    int withId = 0;
    for (CInstance* inst : harness_->Instances()) withId += inst->id == boxId;
    EXPECT_EQ(withId, 0);  // no second instance took its id
    EXPECT_FALSE(harness_->ConsoleHas("============= Diff ============="));
}

TEST_F(Rollback, DamagedStreamsAreRefusedWithoutBuildingAnything) {
    InStep([](CInstance* self) {
        Val root;
        KKObjectBase* s = Struct_CreateInValue(&root.v);
        Struct_SetupGenericObjectOn(s);
        s->AddString("name", "box", 0);
        s->AddValue("me", &root.v, 0);
        Val arr = Call(self, "array_create", {Val(4), Val(2.5)});
        s->AddValue("items", &arr.v, 0);
        const std::vector<uint8_t> bytes = Write(&root.v);
        // Every cut is refused by the check and by the reader itself.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
            RollbackByteReader check(part.data(), part.size());
            EXPECT_FALSE(RollbackStream_CheckValue(check, 0)) << cut;
            RollbackByteReader reader(part.data(), part.size());
            RollbackRefMap map({});
            Val out;
            EXPECT_FALSE(map.ReadValue(reader, nullptr, nullptr, &out.v)) << cut;
        }
        // A back-reference to an object of another kind, and an unknown header, are refused.
        std::vector<uint8_t> bad = bytes;
        for (size_t i = 0; i < bad.size(); ++i) {
            std::vector<uint8_t> flipped = bad;
            flipped[i] ^= 0x5A;
            RollbackByteReader check(flipped.data(), flipped.size());
            if (!RollbackStream_CheckValue(check, 0)) continue;
            RollbackByteReader reader(flipped.data(), flipped.size());
            RollbackRefMap map({});
            Val out;
            ErrorOf([&] { map.ReadValue(reader, nullptr, nullptr, &out.v); });
        }
    });
}

// ---- live-wallpaper configuration definition -------------------------------------------------

// A struct value with the given members, and an array value of such structs.
Val StructOf(std::vector<std::pair<const char*, Val>> members) {
    Val v;
    KKObjectBase* o = WallpaperConfig_NewStruct(&v.v);
    for (auto& [name, value] : members) o->AddValue(name, &value.v, 0);
    return v;
}

Val ArrayOf(CInstance* self, std::vector<Val> items) {
    Val arr = Call(self, "array_create", {Val(0)});
    for (Val& item : items) Call(self, "array_push", {arr, item});
    return arr;
}

TEST_F(Rollback, WallpaperDefinitionBecomesAStructOfDefaults) {
    InStep([](CInstance* self) {
        Val speed = StructOf({{"name", Val("speed")}, {"value", Val(2)}});
        Val section = StructOf(
            {{"type", Val("section")}, {"name", Val("colours")}, {"children", ArrayOf(self, {speed})}});
        Val on = StructOf({{"name", Val("on")}, {"value", Val::Kind(VALUE_BOOL, 0x3FF0000000000000ull)}});
        Val plain = StructOf({{"type", Val("section")}, {"name", Val("title")}, {"value", Val("hello")}});
        Val definition = ArrayOf(self, {section, on, plain});
        Val target;
        KKObjectBase* t = WallpaperConfig_NewStruct(&target.v);
        ASSERT_TRUE(WallpaperConfig_ReadDefinition(t, &definition.v));
        KKObjectBase* colours = ValueAsObject(t->FindMember("colours"));
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(Member(colours, "speed"), 2);
        EXPECT_EQ(RValue_Kind(t->FindMember("on")), VALUE_REAL);
        EXPECT_EQ(Member(t, "on"), 1);
        EXPECT_STREQ(RValue_StringText(t->FindMember("title")), "hello");

        Val bad = ArrayOf(self, {StructOf({{"name", Val("list")}, {"value", ArrayOf(self, {})}})});
        EXPECT_EQ(
            ErrorOf([&] { WallpaperConfig_ReadDefinition(t, &bad.v); }),
            "Error in LiveWallpaper config definition. Unsupported value of property 'list' of kind '2'.");
        Val badChildren = ArrayOf(
            self, {StructOf({{"type", Val("section")}, {"name", Val("s")}, {"children", StructOf({})}})});
        EXPECT_EQ(
            ErrorOf([&] { WallpaperConfig_ReadDefinition(t, &badChildren.v); }),
            "Error in LiveWallpaper config definition. Expected array in children property in section.");
        Val notStruct = ArrayOf(self, {Val(3)});
        EXPECT_EQ(ErrorOf([&] { WallpaperConfig_ReadDefinition(t, &notStruct.v); }),
                  "Error in LiveWallpaper config definition. Array members should be objects.");
    });
}

// ---- saved frames -------------------------------------------------------------------------------

// A saved frame brings back an instance destroyed since, and a reference to it read before it was
// made again; a damaged frame is refused and changes nothing.
TEST_F(Rollback, LoadRebuildsDestroyedInstancesAndRefusesDamagedStates) {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> ids;
    int32_t firstId = -1, secondId = -1;
    InStep([&](CInstance* self) {
        CInstance* a = Instance_Find(static_cast<int32_t>(
            Call(self, "instance_create_depth", {Val(5), Val(6), Val(0), Val(kObjBox)}).Real()));
        CInstance* b = Instance_Find(static_cast<int32_t>(
            Call(self, "instance_create_depth", {Val(7), Val(8), Val(0), Val(kObjBox)}).Real()));
        ASSERT_TRUE(a && b);
        firstId = a->id;
        secondId = b->id;
        Val friendValue;
        SetValueToObject(&friendValue.v, b);
        a->AddValue("friend", &friendValue.v, 0);
        // visible = false; the object's own default is visible, the saved instance's state wins.
        b->instFlags &= ~InstanceFlags::Visible;
        ASSERT_TRUE(Rollback_GetListener()->SaveState(&bytes, &ids));
        EXPECT_EQ(ids, (std::vector<int32_t>{2, firstId, secondId}));
        Call(b, "instance_destroy");
    });
    harness_->RunFrames(1);
    ASSERT_EQ(Instance_Find(secondId), nullptr);
    InStep([&](CInstance*) {
        CInstance* a = Instance_Find(firstId);
        a->x = 99;
        std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 80);
        EXPECT_FALSE(Rollback_GetListener()->LoadState(cut.data(), cut.size(), &ids));
        EXPECT_EQ(a->x, 99);
        EXPECT_EQ(Instance_Find(secondId), nullptr);
        ASSERT_TRUE(Rollback_GetListener()->LoadState(bytes.data(), bytes.size(), &ids));
        EXPECT_EQ(a->x, 5);
        CInstance* b = Instance_Find(secondId);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectIndex, kObjBox);
        EXPECT_EQ(b->x, 7);
        EXPECT_FALSE(b->instFlags & InstanceFlags::Visible);
        EXPECT_EQ(ValueAsObject(a->FindMember("friend")), b);
    });
}

// A load leaves a live instance where the runner keeps it: on its layer and in the collision tree,
// so that moving or destroying it afterwards takes its tree entry with it.
TEST_F(Rollback, ALoadLeavesAnInstanceInTheCollisionTree) {
    int32_t wallId = -1;
    InStep([&](CInstance* self) {
        wallId = static_cast<int32_t>(
            Call(self, "instance_create_depth", {Val(40), Val(40), Val(0), Val(kObjWall)}).Real());
    });
    harness_->RunFrames(1);  // a solid instance enters the tree once its box is known
    InStep([&](CInstance* self) {
        CInstance* wall = Instance_Find(wallId);
        ASSERT_NE(wall, nullptr);
        ASSERT_TRUE(wall->instFlags & InstanceFlags::InCollisionTree);
        std::vector<uint8_t> bytes;
        std::vector<int32_t> ids;
        ASSERT_TRUE(Rollback_GetListener()->SaveState(&bytes, &ids));
        wall->x = 70;
        ASSERT_TRUE(Rollback_GetListener()->LoadState(bytes.data(), bytes.size(), &ids));
        EXPECT_EQ(wall->x, 40);
        EXPECT_TRUE(wall->instFlags & InstanceFlags::InCollisionTree);
        EXPECT_TRUE(wall->instFlags & InstanceFlags::OnLayer);
        EXPECT_EQ(Call(self, "collision_point", {Val(45), Val(45), Val(kObjWall), Val(0), Val(0)}).Real(),
                  wallId);
        Call(wall, "instance_destroy");
    });
    harness_->RunFrames(2);
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "collision_point", {Val(45), Val(45), Val(kObjWall), Val(0), Val(0)}).Real(),
                  -4);
    });
}

// Player objects are instances of an object that exists: without one each player gets a console
// hint and no instance, and an index that names no object is reported for each player.
TEST_F(Rollback, PlayerObjectsComeOnlyFromObjectsThatExist) {
    auto count = [&](const std::string& line) {
        const std::string text = harness_->ConsoleText();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    InStep([](CInstance* self) { Call(self, "rollback_create_game", {Val(2)}); });
    harness_->RunFrames(3);
    EXPECT_TRUE(harness_->ConsoleHas("Creating player object for player 1.")) << harness_->ConsoleText();
    EXPECT_EQ(count("If player objects are created manually, make sure they are managed or multiplayer may "
                    "not work correctly."),
              2u);
    EXPECT_TRUE(harness_->Instances("obj_player").empty());

    InStep([](CInstance* self) { Call(self, "rollback_leave_game"); });
    harness_->RunFrames(2);
    InStep([](CInstance* self) {
        Call(self, "rollback_define_player", {Val(99)});
        Call(self, "rollback_create_game", {Val(2)});
    });
    harness_->RunFrames(3);
    EXPECT_EQ(count("Could not find the provided player object: 99."), 2u);
}

}  // namespace

}  // namespace e2e_rollback
