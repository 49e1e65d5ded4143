// The run in progress: the pieces file (one record per piece in the arena) and the run state file
// (the run's globals and the random seed), both per save slot, written and read back through the
// shared save writer and checked reader.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/save_file.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/shell/files/save_area.h"
#include "textlib/support/library_script.h"

using namespace zv;
using namespace std::literals;
using manager::SaveCheck;
using manager::SaveKey;

namespace {

// In the order the loader restores them (the seed first, then these).
const SaveKey kRunKeys[] = {
    {"_lives"_kt, &g_VAR_Lives, SaveCheck::Kind},
    {"_score"_kt, &g_VAR_Score, SaveCheck::Kind},
    {"_money"_kt, &g_VAR_Money, SaveCheck::Kind},
    {"_deleter"_kt, &g_VAR_deleter, SaveCheck::Kind},
    {"_objectiveid"_kt, &g_VAR_scoreobjectiveid, SaveCheck::Kind},
    {"_passivelist"_kt, &g_VAR_ObjectBought, SaveCheck::ObjectList},
    {"_deck"_kt, &g_VAR_deck, SaveCheck::ObjectList},
    {"_deckplayed"_kt, &g_VAR_deckPlayed, SaveCheck::ObjectList},
    {"_difficulty"_kt, &g_VAR_difficulty, SaveCheck::Kind},
    {"_whalecreate"_kt, &g_VAR_WhaleCreate, SaveCheck::Kind},
    {"_tempdeck"_kt, &g_VAR_deckTemporary, SaveCheck::ObjectList},
    {"_passivecost"_kt, &g_VAR_costpassive, SaveCheck::Kind},
    {"_rerollcost"_kt, &g_VAR_costreroll, SaveCheck::Kind},
    {"_deleterpoints"_kt, &g_VAR_deleterpoints, SaveCheck::Kind},
    {"_commonluck"_kt, &g_VAR_commonluck, SaveCheck::Kind},
    {"_rareluck"_kt, &g_VAR_rareluck, SaveCheck::Kind},
    {"_epicluck"_kt, &g_VAR_epicluck, SaveCheck::Kind},
    {"_tutostep"_kt, &g_VAR_tutorialstep, SaveCheck::Kind},
    {"_animaleaten"_kt, &g_VAR_animalseaten, SaveCheck::Kind},
    {"_whalestatus"_kt, &g_VAR_WhaleEffect, SaveCheck::Kind},
    {"_arenarot"_kt, &g_VAR_arenarot, SaveCheck::Kind},
    {"_arenax"_kt, &g_VAR_arenax, SaveCheck::Kind},
    {"_arenay"_kt, &g_VAR_arenay, SaveCheck::Kind},
    {"_unlockrecap"_kt, &g_VAR_UnlocksMedalsRecap, SaveCheck::ObjectList},
    {"_bowlingballdestroyed"_kt, &g_VAR_BowlingBallDestroy, SaveCheck::Kind},
    {"_whalePassiveEaten"_kt, &g_VAR_NbPassiveEaten, SaveCheck::Kind},
    {"_verticalship"_kt, &g_VAR_verticalship, SaveCheck::Kind},
    {"_chalid"_kt, &g_VAR_id_challenge, SaveCheck::Kind},
    {"_commonobj"_kt, &g_VAR_Circle_Common, SaveCheck::ObjectList},
    {"_rareobj"_kt, &g_VAR_Circle_Rare, SaveCheck::ObjectList},
    {"_epicobj"_kt, &g_VAR_Circle_Epic, SaveCheck::ObjectList},
    {"_legobj"_kt, &g_VAR_Circle_Legendary, SaveCheck::ObjectList},
    {"_passiveobj"_kt, &g_VAR_ObjectList, SaveCheck::ObjectList},
    {"_banfam"_kt, &g_VAR_bannedfamily, SaveCheck::Kind},
    {"_banremoved"_kt, &g_VAR_BanRemoved, SaveCheck::ObjectList},
    {"_firstwallpoints"_kt, &g_VAR_firstwallpoints, SaveCheck::Kind},
    {"_wheelnumber"_kt, &g_VAR_combinenumber, SaveCheck::Kind},
    {"_timertotal"_kt, &g_VAR_timertotal, SaveCheck::Kind},
    {"_objectivelist"_kt, &g_VAR_ScoreObjective, SaveCheck::Kind},
    {"_nailamount"_kt, &g_VAR_NbMalusInfinitemode, SaveCheck::Kind},
    {"_bossdaily"_kt, &g_VAR_bossdailyid, SaveCheck::Kind},
    {"_daily"_kt, &g_VAR_dailychallengeid, SaveCheck::Kind},
    {"_mapdaily"_kt, &g_VAR_mapdaily, SaveCheck::Kind},
    {"_datas"_kt, &g_VAR_Datas, SaveCheck::Kind},
    {"_spentgoldgame"_kt, &g_VAR_DataGoldSpentGame, SaveCheck::Kind},
};

const manager::SaveFamily kStateFamily{kRunKeys, std::size(kRunKeys), false, true};
const manager::SaveFamily kPiecesFamily{nullptr, 0, true, true};

// Where the arena room's death line lies (the room places it; its body spans 20000 pixels each way).
constexpr double kDeathLineY = 1100;
constexpr double kDeathLineCentre = 960;
constexpr double kDeathLineHalfWidth = 20000;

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

// A saved piece made again; records that are no struct, or name no piece or no place, are reported
// and skipped.
void RestorePiece(const Value& record, const std::string& file) {
    const bool isStruct = static_cast<bool>(Call(f_is_struct, record));
    const Value object = isStruct && Has(record, "obj"_k)
                             ? Call(f_asset_get_index, Call(f_variable_struct_get, record, "obj"_k))
                             : Value(-1);
    const bool isPiece = object.Kind() == VALUE_REF && Call(f_object_exists, object) &&
                         (object == Object(game::CirclesBehavior) ||
                          Call(f_object_is_ancestor, object, Object(game::CirclesBehavior)));
    const Value x = isStruct && Has(record, "x"_k) ? Call(f_variable_struct_get, record, "x"_k) : Value();
    const Value y = isStruct && Has(record, "y"_k) ? Call(f_variable_struct_get, record, "y"_k) : Value();
    if (!isPiece || !Call(f_is_numeric, x) || !Call(f_is_numeric, y)) {
        Call(f_show_debug_message, "Save error: "_k + file +
                                       ": a record that is no piece at a place was skipped: "_k +
                                       manager::SaveFile_Quote(Call(f_json_stringify, record).Text()));
        return;
    }
    // A piece under the death line, or beyond its ends, had left the arena (saves of older versions
    // hold such pieces): made again, it would fall for ever.
    if (y > kDeathLineY || x < kDeathLineCentre - kDeathLineHalfWidth ||
        x > kDeathLineCentre + kDeathLineHalfWidth) {
        Call(f_show_debug_message, "Save error: "_k + file +
                                       ": a piece that had fallen out of the arena was left out: "_k +
                                       manager::SaveFile_Quote(Call(f_json_stringify, record).Text()));
        return;
    }
    const Value made = Call(f_instance_create_layer, x, y, "Instances"_k, object);
    With(made, [&] {
        if (!Call(f_variable_struct_get, record, "rot"_k).IsUndefined())
            self.phy_rotation() = Call(f_variable_struct_get, record, "rot"_k);
        if (object == Object(game::USB))
            self[g_VAR_usbtrigger] = Call(f_variable_struct_get, record, "usbtrig"_k);
        if (object == Object(game::Triangle36) && Has(record, "genreq"_k))
            self[g_VAR_generaterequirement] = Call(f_variable_struct_get, record, "genreq"_k);
        if (Call(f_object_get_parent, object) == Object(game::SportBalls))
            self[g_VAR_firstwallhit] = Call(f_variable_struct_get, record, "firstwall"_k);
        if (Has(record, "_speedx"_k)) self[g_VAR_speedx] = Call(f_variable_struct_get, record, "_speedx"_k);
        if (Has(record, "_speedy"_k)) self[g_VAR_speedy] = Call(f_variable_struct_get, record, "_speedy"_k);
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
        Call(f_variable_struct_set, run, k.key.value(), manager::SaveFile_Member(k));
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
    void Read() {
        LoadSave_RemoveStaleTemps(main.c_str());
        LoadSave_RemoveStaleTemps(guard.c_str());
        RunVersion v;
        std::string why;
        const manager::SaveRead read = manager::SaveFile_ReadOne(main, *family, &v.value, &v.json, &why);
        found = read != manager::SaveRead::Missing;
        if (read == manager::SaveRead::Main) {
            versions.push_back(v);
        } else if (read == manager::SaveRead::Damaged) {
            Call(f_show_debug_message,
                 "Save error: "_k + main + " is damaged ("_k + why + "); reading "_k + guard);
            manager::SaveFile_SetAside(main);
            ReadGuard();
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
            Call(f_show_debug_message,
                 "Save error: the run's pieces and state were saved at different times; the pair is read from their safeguards"_k);
    }
    Line(5);  // the pieces, from the last saved to the first
    if (piecesRead) {
        Value records = piecesRead->value;
        global[g_VAR_createstate] = false;
        while (Call(f_array_length, records) > 0) RestorePiece(Call(f_array_pop, records), p + pieces);
        global[g_VAR_createstate] = true;
        Call(f_show_debug_message, "Game load! "_k + manager::SaveFile_Quote(piecesRead->json));
    }
    Line(6);  // the run state: the seed first, then every global the file holds
    if (stateRead) {
        const Value& run = stateRead->value;
        if (Has(run, "_seed"_k)) Call(f_random_set_seed, Call(f_variable_struct_get, run, "_seed"_k));
        manager::SaveFile_Apply(run, kRunKeys, std::size(kRunKeys), p + state);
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
