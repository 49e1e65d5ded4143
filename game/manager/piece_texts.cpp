// TextDataGive: the description of a run's piece, item, passive or the luck medal, from a table of
// keys and the numbers filled into the key's placeholders.
#include <cstring>
#include <string>

#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/objects/object/object_table.h"
#include "textlib/support/library_script.h"

using namespace zv;

namespace {

struct PieceText {
    const char* object;
    const char* key;
    int32_t combine;   // {a}
    int32_t eat;       // {b}
    int32_t generate;  // {c}
};

// In the order the objects are compared; the passive items Triangle1 to Triangle43 follow the Dart.
constexpr PieceText kPieces[] = {
    {"Cherry", "tr_cherry", 2, 3, 0},
    {"Strawberry", "tr_strawberry", 5, 7, 0},
    {"Raisin", "tr_raisin", 2, 0, 0},
    {"Apple", "tr_apple", 20, 25, 0},
    {"Ananas", "tr_pineapple", 40, 0, 0},
    {"Melon", "tr_melon", 100, 70, 0},
    {"Watermelon", "tr_watermelon", 0, 150, 0},
    {"Ladybugs", "tr_ladybugs", 1, 1, 0},
    {"Mouse", "tr_mouse", 3, 3, 0},
    {"Cat", "tr_cat", 7, 7, 0},
    {"Dog", "tr_dog", 15, 25, 0},
    {"Bear", "tr_bear", 35, 70, 0},
    {"Elephant", "tr_elephant", 70, 150, 0},
    {"Whale", "tr_whale", 0, 0, 0},
    {"FloppyDisk", "tr_floppydisk", 15, 0, 4},
    {"Cassette", "tr_tape", 11, 0, 3},
    {"VHS", "tr_vhs", 27, 0, 3},
    {"Vinyl", "tr_vinyl", 59, 0, 3},
    {"DVD", "tr_dvd", 111, 0, 3},
    {"USB", "tr_usb", 0, 0, 0},
    {"Pluton", "tr_pluton", 3, 0, 0},
    {"Moon", "tr_moon", 7, 0, 0},
    {"Earth", "tr_earth", 15, 0, 0},
    {"Saturn", "tr_saturn", 30, 0, 0},
    {"Jupiter", "tr_jupiter", 70, 0, 0},
    {"Sun", "tr_sun", 150, 0, 0},
    {"BlackHole", "tr_blackhole", 0, 0, 0},
    {"Meteorites", "tr_asteroids", 0, 0, 0},
    {"GolfBall", "tr_golfball", 3, 0, 0},
    {"BillardBall", "tr_billardball", 7, 0, 0},
    {"TennisBall", "tr_tennisball", 15, 0, 0},
    {"BasketBall", "tr_basketball", 30, 0, 0},
    {"RugbyBall", "tr_rugbyball", 70, 0, 0},
    {"YogaBall", "tr_yogaball", 150, 0, 0},
    {"BowlingBall", "tr_bowlingball", 0, 0, 0},
    {"Bus", "tr_bus", 10, 0, 8},
    {"Car", "tr_car", 5, 0, 4},
    {"Tram", "tr_tram", 20, 0, 16},
    {"Metro", "tr_metro", 40, 0, 32},
    {"Bike", "tr_bike", 100, 0, 64},
    {"Train", "tr_train", 0, 0, 0},
    {"WhiteDiscoball", "tr_whitediscoball", 1, 0, 0},
    {"BlueDiscoball", "tr_bluediscoball", 2, 0, 0},
    {"PinkDiscoball", "tr_pinkdisco", 3, 0, 0},
    {"GoldDiscoball", "tr_golddisco", 5, 0, 0},
    {"RainbowDiscoball", "tr_rainbowdisco", 10, 0, 0},
    {"JLetter", "tr_letterJ", 2, 0, 0},
    {"ZLetter", "tr_letterZ", 5, 0, 0},
    {"SLetter", "tr_letterS", 10, 0, 0},
    {"LLetter", "tr_letterL", 20, 0, 0},
    {"OLetter", "tr_letterO", 40, 0, 0},
    {"TLetter", "tr_letterT", 100, 0, 0},
    {"ILetter", "tr_letterI", 0, 0, 0},
    {"Bomb", "tr_bomb", 0, 0, 0},
    {"BowlingPin", "tr_bowlingpin", 0, 0, 0},
    {"Brick", "tr_brick", 0, 0, 0},
    {"ChristmasBall", "tr_chrismasball", 0, 0, 0},
    {"Coins", "tr_coin", 0, 0, 0},
    {"Donut", "tr_donut", 0, 0, 0},
    {"Eyeball", "tr_eyeball", 0, 0, 0},
    {"Heart", "tr_heart", 0, 0, 0},
    {"MoneyBill", "tr_bill", 0, 0, 0},
    {"RedWheel", "tr_redwheel", 0, 0, 0},
    {"TNT", "tr_tnt", 0, 0, 0},
    {"Bullet", "tr_xobject", 0, 0, 0},
    {"GoldenEyeball", "tr_goldeneyeball", 0, 0, 0},
    {"EvilWheel", "tr_nail", 0, 0, 0},
    {"Wheel", "tr_wheel", 0, 0, 0},
    {"BabyWheel", "tr_babywheel", 0, 0, 0},
    {"BikeWheel", "tr_bikewheel", 20, 0, 0},
    {"Dart", "tr_dart", 0, 0, 0},
};

constexpr int32_t kPassiveItems = 43;
constexpr int32_t kBannedFamilyPassive = 38;

// The object a value names, or null: the table is compared by object, so only an object reference
// (or the number of an object) can select a row.
const char* ObjectNameOf(const Value& v) {
    int32_t index = -1;
    if (v.Kind() == VALUE_REF) {
        const uint64_t bits = v.raw()->bits;
        if (static_cast<int32_t>(bits >> 32) != REFTYPE_OBJECT) return nullptr;
        index = static_cast<int32_t>(static_cast<uint32_t>(bits));
    } else if (v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64) {
        index = v.Int();
    } else {
        return nullptr;
    }
    return Object_Exists(index) ? Object_GetName(index) : nullptr;
}

}  // namespace

RValue* zvl_Script_TextDataGive(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    const Value piece = Value::Copy(arguments[0]);
    Line(1);  // _tex = "tr_none"; _con = 0; _gen = 0; _eat = 0;
    self[g_VAR__tex] = "tr_none"_k;
    self[g_VAR__con] = 0;
    self[g_VAR__gen] = 0;
    self[g_VAR__eat] = 0;
    Line(2);  // the first row whose object equals the argument
    const char* name = ObjectNameOf(piece);
    bool found = false;
    if (name) {
        for (const PieceText& row : kPieces) {
            if (std::strcmp(row.object, name) != 0) continue;
            found = true;
            Line(3);  // the row's key and numbers; the whale's key names the run's effect
            self[g_VAR__tex] = std::strcmp(row.object, "Whale") == 0
                                   ? "tr_whale"_k + Call(f_string, global[g_VAR_WhaleEffect])
                                   : Value(row.key);
            self[g_VAR__con] = row.combine;
            self[g_VAR__eat] = row.eat;
            self[g_VAR__gen] = row.generate;
            break;
        }
        Line(4);  // Triangle1 .. Triangle43: "tr_tri" + number; Triangle38 names the banned family
        for (int32_t n = 1; !found && n <= kPassiveItems; ++n) {
            if ("Triangle"_k + std::to_string(n) != name) continue;
            found = true;
            self[g_VAR__tex] = n == kBannedFamilyPassive
                                   ? "tr_tri38_"_k + Call(f_string, global[g_VAR_bannedfamily])
                                   : Value("tr_tri"_k + std::to_string(n));
        }
        Line(5);
        if (!found && std::strcmp(name, "LuckMedal") == 0) {
            found = true;
            self[g_VAR__tex] = "tr_medalluck"_k;
        }
    }
    Line(6);  // no row: "tr_none"
    if (!found) self[g_VAR__tex] = "tr_none"_k;
    Line(7);  // return Text(_tex, _con, _eat, _gen);
    return Return(result, Call(zvl_Script_Text, self[g_VAR__tex], self[g_VAR__con], self[g_VAR__eat],
                               self[g_VAR__gen]));
}

RValue* zvl_GlobalScript_TextDataGive(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    textlib::BindGlobals({{"TextDataGive", zvl_Script_TextDataGive}});
    return Return(result, Value());
}
