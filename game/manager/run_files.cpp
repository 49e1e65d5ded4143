// The run in progress: the pieces file (one record per piece in the arena) and the run state file
// (the run's globals and the random seed), both per save slot, written and read back through the
// shared save writer and checked reader.
#include <iterator>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/save_file.h"
#include "game/menus/navigation/navigation.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/shell/files/save_area.h"
#include "textlib/support/library_script.h"

using namespace zv;
using namespace std::literals;
using manager::SaveKey;

namespace {

// The seed first, then the globals in the order the loader restores them.
const manager::SaveTable kRunKeys = manager::SaveFile_RunKeys();

const manager::SaveFamily kStateFamily{kRunKeys.keys, kRunKeys.count, false, true};
const manager::SaveFamily kPiecesFamily{nullptr, 0, true, true, manager::kSavedPiecesMax};

// The most Triangle36 a run holds: the whale makes one of every nine passives it eats, and a run has
// fewer than fifty passives. Each makes pieces for as long as it lives.
constexpr int32_t kGeneratorsMax = 8;
// The rounds up to the last fight have their thirteen objectives (the list's minimum); each endless
// round past it reads the objective five rounds ahead.
constexpr int32_t kLastFight = 13;
constexpr int32_t kEndlessAhead = 5;

// Where the arena room's death line lies: the room places it at 1100 less the screen shape's height
// correction (1100, 1140 or 1220); its body spans 20000 pixels each way.
constexpr double kDeathLineY = 1100;
constexpr double kDeathLineCentre = 960;
constexpr double kDeathLineHalfWidth = 20000;

// The challenge number of a daily run, and the numbers a daily run draws.
constexpr int32_t kDailyChallenge = 10;
constexpr int32_t kDailyNumbers = 20;
constexpr int32_t kDailyMaps = 6;

// The run state's fingerprint of the pieces file written with it: a pair whose stamps differ was
// cut apart by an interrupted save.
constexpr ConstantText kPiecesStamp = "_piecesstamp"_kt;

Value Object(int32_t index) {
    return AssetRef(REFTYPE_OBJECT, index);
}

// One piece's record: its object's name, place, rotation, kept velocity and its kind's one extra.
Value PieceRecord() {
    Value record = Value::Struct();
    const Value object = self.object_index();
    Call(f_variable_struct_set, record, "obj"_k, Call(f_object_get_name, object));
    Call(f_variable_struct_set, record, "y"_k, self.y());
    Call(f_variable_struct_set, record, "x"_k, self.x());
    Call(f_variable_struct_set, record, "rot"_k, self.phy_rotation());
    if (object == Object(game::Triangle36))
        Call(f_variable_struct_set, record, "genreq"_k, self[g_VAR_generaterequirement]);
    else if (Call(f_object_get_parent, object) == Object(game::SportBalls))
        Call(f_variable_struct_set, record, "firstwall"_k, self[g_VAR_firstwallhit]);
    else if (object == Object(game::USB))
        Call(f_variable_struct_set, record, "usbtrig"_k, self[g_VAR_usbtrigger]);
    Call(f_variable_struct_set, record, "_speedx"_k, self[g_VAR_speedx]);
    Call(f_variable_struct_set, record, "_speedy"_k, self[g_VAR_speedy]);
    return record;
}

bool Has(const Value& record, const Value& key) {
    return static_cast<bool>(Call(f_variable_struct_exists, record, key));
}

// A saved piece made again; records that are no struct, or name no piece (the piece base and the
// families' parents are none) or no place, are reported and skipped. A member out of its shape is reported
// and leaves the piece's own value.
void RestorePiece(const Value& record, const std::string& file, int32_t* generators) {
    const bool isStruct = static_cast<bool>(Call(f_is_struct, record));
    const Value object = isStruct && Has(record, "obj"_k)
                             ? Call(f_asset_get_index, Call(f_variable_struct_get, record, "obj"_k))
                             : Value(-1);
    // A medal is no piece of the arena: made there, it would pass for one.
    const int32_t objectIndex = object.Kind() == VALUE_REF ? manager::SaveFile_ObjectNamed(object) : -1;
    const bool isPiece = objectIndex >= 0 && manager::SaveFile_IsPieceOrMedal(objectIndex) &&
                         !manager::SaveFile_IsMedal(objectIndex);
    const Value x = isStruct && Has(record, "x"_k) ? Call(f_variable_struct_get, record, "x"_k) : Value();
    const Value y = isStruct && Has(record, "y"_k) ? Call(f_variable_struct_get, record, "y"_k) : Value();
    if (!isPiece || !Call(f_is_numeric, x) || !Call(f_is_numeric, y) || Call(f_is_bool, x) ||
        Call(f_is_bool, y)) {
        Call(f_show_debug_message, "Save error: "_k + file +
                                       ": a record that is no piece at a place was skipped: "_k +
                                       manager::SaveFile_Quote(Call(f_json_stringify, record).Text()));
        return;
    }
    // A piece under the death line, or beyond its ends, had left the arena (saves of older versions
    // hold such pieces): made again, it would fall for ever. A piece above the line comes back and
    // falls onto it as it would have.
    if (y > kDeathLineY - global[g_VAR_correctheightUI] || x < kDeathLineCentre - kDeathLineHalfWidth ||
        x > kDeathLineCentre + kDeathLineHalfWidth) {
        Call(f_show_debug_message, "Save error: "_k + file +
                                       ": a piece that had fallen out of the arena was left out: "_k +
                                       manager::SaveFile_Quote(Call(f_json_stringify, record).Text()));
        return;
    }
    if (object == Object(game::Triangle36) && ++*generators > kGeneratorsMax) {
        Call(f_show_debug_message, "Save error: "_k + file + ": a Triangle36 beyond the "_k +
                                       std::to_string(kGeneratorsMax) + " a run can hold was left out: "_k +
                                       manager::SaveFile_Quote(Call(f_json_stringify, record).Text()));
        return;
    }
    const Value made = Call(f_instance_create_layer, x, y, "Instances"_k, object);
    // Each member only where the piece is of the kind that keeps it.
    const bool sportBall = Call(f_object_get_parent, object) == Object(game::SportBalls);
    With(made, [&] {
        for (const SaveKey& k : manager::SaveFile_PieceKeys()) {
            if (!Has(record, k.key.value())) continue;
            if (k.global == &g_VAR_generaterequirement && object != Object(game::Triangle36)) continue;
            if (k.global == &g_VAR_usbtrigger && object != Object(game::USB)) continue;
            if (k.global == &g_VAR_firstwallhit && !sportBall) continue;
            const Value loaded = Call(f_variable_struct_get, record, k.key.value());
            // A piece saved without a physics body wrote its rotation as null: nothing to give back.
            if (!k.global && loaded.IsUndefined()) continue;
            const Value now = k.global ? Value(self[*k.global]) : Value(self.phy_rotation());
            Value use;
            std::string note;
            if (!manager::SaveFile_Shaped(k, loaded, now, &use, &note)) {
                Call(f_show_debug_message, "Save error: "_k + file + ": a "_k +
                                               Call(f_object_get_name, object) + "'s "_k + k.key.value() +
                                               " holds "_k +
                                               manager::SaveFile_Quote(Call(f_string, loaded).Text()) +
                                               ", which is not a value it may hold; it keeps "_k +
                                               manager::SaveFile_Quote(Call(f_string, now).Text()));
                continue;
            }
            if (k.global)
                self[*k.global] = use;
            else
                self.phy_rotation() = use;
        }
    });
}

}  // namespace

RValue* zvl_Script_SaveGameStatus(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    const std::string p = manager::SaveFile_Prefix();
    const std::string pieces = manager::SaveFile_SlotName("savedgame", ".save", false);
    const std::string state = manager::SaveFile_SlotName("saveddatagame", ".save", false);
    Line(2);  // var records = array_create(0);
    Value records = Call(f_array_create, 0);
    Line(3);  // with (CirclesBehavior) array_push(records, the piece's record);
    With(Object(game::CirclesBehavior), [&] { Call(f_array_push, records, PieceRecord()); });
    Line(4);  // the run state, the seed first
    Value run = Value::Struct();
    Call(f_variable_struct_set, run, "_seed"_k, Call(f_random_get_seed));
    for (const SaveKey& k : kRunKeys)
        if (k.global) Call(f_variable_struct_set, run, k.key.value(), manager::SaveFile_Member(k));
    Line(5);  // no slot, no file
    if (pieces.empty()) {
        Call(f_show_debug_message,
             "Game not saved: "_k + Call(f_string, global[g_VAR_active_save]) + " is no save slot"_k);
        return Return(result, Value());
    }
    Line(6);  // the pieces first; the run state names them, so a pair cut apart is seen on loading
    std::string json;
    if (!manager::SaveFile_Write(p + pieces, p + manager::SaveFile_SlotName("savedgame", ".save", true),
                                 records, kPiecesFamily, &json)) {
        Call(f_show_debug_message, "Game not saved: the run state stays with the pieces saved before"_k);
        return Return(result, Value());
    }
    Call(f_show_debug_message, "Game saved! "_k + manager::SaveFile_Quote(json));
    Call(f_variable_struct_set, run, kPiecesStamp.value(), manager::SaveFile_Stamp(json));
    Line(7);
    if (manager::SaveFile_Write(p + state, p + manager::SaveFile_SlotName("saveddatagame", ".save", true),
                                run, kStateFamily, &json))
        Call(f_show_debug_message, "Test data: "_k + manager::SaveFile_Quote(json));
    return Return(result, Value());
}

namespace {

// A whole version of one run file: its value and text.
struct RunVersion {
    Value value;
    std::string json;
};

// One run file's whole versions worth reading, the main file's first. Its safeguard is read only
// when the main file exists (a copy without its main file is no run): at once when the main file is
// damaged (which is reported and kept aside), else when the main files do not pair up.
struct RunFile {
    std::string main, guard;
    const manager::SaveFamily* family;
    std::vector<RunVersion> versions;
    bool found = false, guardRead = false;

    RunFile(std::string m, std::string g, const manager::SaveFamily* f)
        : main(std::move(m)), guard(std::move(g)), family(f) {}
    void ReadGuard() {
        if (!found || guardRead) return;
        guardRead = true;
        RunVersion v;
        std::string why;
        if (manager::SaveFile_ReadOne(guard, *family, &v.value, &v.json, &why) == manager::SaveRead::Main)
            versions.push_back(v);
        else if (versions.empty())
            Call(f_show_debug_message, "Save error: "_k + guard + " is no whole copy either"_k);
    }
    // As the other families: a damaged main is kept aside and its whole safeguard takes its place at
    // once, so that a game ending before its next save still finds the run.
    void Read() {
        RunVersion v;
        switch (manager::SaveFile_Read(main, guard, *family, &v.value, &v.json)) {
            case manager::SaveRead::Missing:
                return;
            case manager::SaveRead::Main:
                found = true;
                versions.push_back(v);
                return;
            case manager::SaveRead::Safeguard:
                versions.push_back(v);
                [[fallthrough]];
            case manager::SaveRead::Damaged:
                found = true;
                guardRead = true;
                return;
        }
    }
};

// The newest run state and the pieces saved with it; false when no version of the one names a
// version of the other. A state without a stamp (an older save) goes with the newest pieces.
bool PickPair(const std::vector<RunVersion>& states, const std::vector<RunVersion>& pieces,
              const RunVersion** state, const RunVersion** piece) {
    *state = states.empty() ? nullptr : &states[0];
    *piece = pieces.empty() ? nullptr : &pieces[0];
    if (states.empty() || pieces.empty()) return true;
    for (const RunVersion& s : states) {
        if (!Has(s.value, kPiecesStamp)) {
            *state = &s;
            return true;
        }
        const std::string stamp = Call(f_variable_struct_get, s.value, kPiecesStamp.value()).Text();
        for (const RunVersion& p : pieces)
            if (manager::SaveFile_Stamp(p.json) == stamp) {
                *state = &s;
                *piece = &p;
                return true;
            }
    }
    return false;
}

// A daily run plays numbers a run draws: walls exist only for those, and without them the arena is
// empty and every piece falls. One that no run draws (0 among them) takes today's, the generator
// left as the run's seed set it.
void KeepDailyNumbersDrawn(const Value& run, const std::string& file, bool report) {
    if (global[g_VAR_id_challenge] != kDailyChallenge) return;
    const Value daily = global[g_VAR_dailychallengeid];
    const Value map = global[g_VAR_mapdaily];
    const bool dailyDrawn = daily >= 1 && daily <= kDailyNumbers;
    const bool mapDrawn = map >= 1 && map <= kDailyMaps;
    if (dailyDrawn && mapDrawn) return;
    Value todayDaily, todayMap;
    const Value seed = Call(f_random_get_seed);
    navigation::DailyNumbers(&todayDaily, &todayMap);
    Call(f_random_set_seed, seed);
    const auto replace = [&](const CompiledNameEntry& name, const ConstantText& key, const Value& now,
                             int32_t most, const Value& today) {
        // What the file held, when it held the key: a value the table refused was kept as it stood.
        const Value held = Has(run, key) ? Call(f_variable_struct_get, run, key.value()) : now;
        global[name] = today;
        if (report)
            Call(f_show_debug_message, "Save error: "_k + file + ": "_k + key.value() + " holds "_k +
                                           Call(f_string, held) +
                                           ", which no daily run draws (1 to "_k + std::to_string(most) +
                                           "); it takes today's "_k + Call(f_string, today));
    };
    if (!dailyDrawn) replace(g_VAR_dailychallengeid, "_daily"_kt, daily, kDailyNumbers, todayDaily);
    if (!mapDrawn) replace(g_VAR_mapdaily, "_mapdaily"_kt, map, kDailyMaps, todayMap);
}

// The seed and every global the run state holds in its shape; report says the values out of shape.
void RestoreState(const Value& run, const std::string& file, bool report) {
    const SaveKey& seed = kRunKeys.keys[0];
    if (Has(run, seed.key.value())) {
        const Value loaded = Call(f_variable_struct_get, run, seed.key.value());
        Value use;
        std::string note;
        if (manager::SaveFile_Shaped(seed, loaded, Value(), &use, &note))
            Call(f_random_set_seed, use);
        else if (report)
            Call(f_show_debug_message, "Save error: "_k + file + ": _seed holds "_k +
                                           manager::SaveFile_Quote(Call(f_string, loaded).Text()) +
                                           ", which is not a value it may hold; the seed stays as it is"_k);
    }
    const Value round = global[g_VAR_scoreobjectiveid];
    manager::SaveFile_Apply(run, kRunKeys.keys, kRunKeys.count, file, report);
    KeepDailyNumbersDrawn(run, file, report);
    // The round is read against its objectives: one the list does not reach is no round of this run.
    const Value id = global[g_VAR_scoreobjectiveid];
    const Value objectives = global[g_VAR_ScoreObjective];
    const Value length = Call(f_is_array, objectives) ? Call(f_array_length, objectives) : Value(0);
    if (id <= kLastFight || id + kEndlessAhead <= length) return;
    global[g_VAR_scoreobjectiveid] = round;
    if (report)
        Call(f_show_debug_message, "Save error: "_k + file + ": _objectiveid holds "_k + Call(f_string, id) +
                                       ", a round past what the "_k + Call(f_string, length) +
                                       " objectives of _objectivelist reach; it keeps "_k +
                                       Call(f_string, round));
}

}  // namespace

RValue* zvl_Script_LoadGameStatus(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the slot's names; slot 0's for any other value
    const std::string p = manager::SaveFile_Prefix();
    std::string pieces = manager::SaveFile_SlotName("savedgame", ".save", false);
    std::string state = manager::SaveFile_SlotName("saveddatagame", ".save", false);
    if (pieces.empty()) {
        pieces = "savedgame.save"s;
        state = "saveddatagame.save"s;
    }
    auto guard = [](const std::string& name) { return name.substr(0, name.size() - 5) + "_safeguard.save"s; };
    Line(2);  // with (CirclesBehavior) instance_destroy();
    With(Object(game::CirclesBehavior), [&] { Call(f_instance_destroy); });
    Line(3);  // files of an older version move to their prefixed names
    if (Call(f_file_exists, pieces)) Call(f_file_rename, pieces, p + pieces);
    if (Call(f_file_exists, state)) Call(f_file_rename, state, p + state);
    Line(4);  // both files' whole versions, and the pair saved together; the safeguards only when the
              // main files do not pair up
    RunFile pieceFile{p + pieces, p + guard(pieces), &kPiecesFamily};
    RunFile stateFile{p + state, p + guard(state), &kStateFamily};
    pieceFile.Read();
    stateFile.Read();
    const RunVersion* piecesRead = nullptr;
    const RunVersion* stateRead = nullptr;
    if (!PickPair(stateFile.versions, pieceFile.versions, &stateRead, &piecesRead)) {
        pieceFile.ReadGuard();
        stateFile.ReadGuard();
        if (!PickPair(stateFile.versions, pieceFile.versions, &stateRead, &piecesRead))
            Call(
                f_show_debug_message,
                "Save error: the run's pieces and state were saved at different times; both are read as they stand"_k);
        else
            Call(
                f_show_debug_message,
                "Save error: the run's pieces and state were saved at different times; the pair is read from their safeguards"_k);
    }
    // The pair is one: a file that is there but has no whole version (damaged, its safeguard too)
    // leaves the other unread, so that no run continues with pieces under a fresh state, nor a state
    // over an empty arena.
    for (const auto& [lost, other, kept] :
         {std::tuple{&stateFile, &pieceFile, &piecesRead}, std::tuple{&pieceFile, &stateFile, &stateRead}}) {
        if (!lost->found || !lost->versions.empty() || !*kept) continue;
        Call(f_show_debug_message, "Save error: "_k + lost->main + " has no whole version; "_k + other->main +
                                       " is not read without it, and the run starts afresh"_k);
        piecesRead = nullptr;
        stateRead = nullptr;
    }
    Line(5);  // the run state first: each piece made again sees the run's globals (the whale its prey)
    if (stateRead) RestoreState(stateRead->value, p + state, true);
    Line(6);  // the pieces, from the last saved to the first
    if (piecesRead) {
        Value records = piecesRead->value;
        global[g_VAR_createstate] = false;
        int32_t generators = 0;
        while (Call(f_array_length, records) > 0)
            RestorePiece(Call(f_array_pop, records), p + pieces, &generators);
        global[g_VAR_createstate] = true;
        Call(f_show_debug_message, "Game load! "_k + manager::SaveFile_Quote(piecesRead->json));
    }
    // Then the state again, the seed first: what the pieces' own events changed is as it was saved.
    if (stateRead) {
        RestoreState(stateRead->value, p + state, false);
        Call(f_show_debug_message, "Game load! "_k + manager::SaveFile_Quote(stateRead->json));
    }
    Line(7);  // global.loadgame = false;
    global[g_VAR_loadgame] = false;
    return Return(result, Value());
}

RValue* zvl_GlobalScript_SaveGameStatus(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                        RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    textlib::BindGlobals({{"SaveGameStatus", zvl_Script_SaveGameStatus}});
    return Return(result, Value());
}

RValue* zvl_GlobalScript_LoadGameStatus(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                        RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    textlib::BindGlobals({{"LoadGameStatus", zvl_Script_LoadGameStatus}});
    return Return(result, Value());
}
