// TextDataGive: the description of a run's piece, item, passive or the luck medal, from a table of
// keys and the numbers filled into the key's placeholders.
#include <cstring>
#include <string>
#include <string_view>

#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/objects/object/object_table.h"
#include "textlib/support/library_script.h"

using namespace zv;
using namespace std::string_view_literals;

namespace {

struct PieceText {
    std::string_view object;  // compared with the object's name on the C++ side
    ConstantText key;
    int32_t combine;   // {a}
    int32_t eat;       // {b}
    int32_t generate;  // {c}
};

// In the order the objects are compared; the passive items Triangle1 to Triangle43 follow the Dart.
constexpr PieceText kPieces[] = {
    {"Cherry"sv, "tr_cherry"_kt, 2, 3, 0},
    {"Strawberry"sv, "tr_strawberry"_kt, 5, 7, 0},
    {"Raisin"sv, "tr_raisin"_kt, 2, 0, 0},
    {"Apple"sv, "tr_apple"_kt, 20, 25, 0},
    {"Ananas"sv, "tr_pineapple"_kt, 40, 0, 0},
    {"Melon"sv, "tr_melon"_kt, 100, 70, 0},
    {"Watermelon"sv, "tr_watermelon"_kt, 0, 150, 0},
    {"Ladybugs"sv, "tr_ladybugs"_kt, 1, 1, 0},
    {"Mouse"sv, "tr_mouse"_kt, 3, 3, 0},
    {"Cat"sv, "tr_cat"_kt, 7, 7, 0},
    {"Dog"sv, "tr_dog"_kt, 15, 25, 0},
    {"Bear"sv, "tr_bear"_kt, 35, 70, 0},
    {"Elephant"sv, "tr_elephant"_kt, 70, 150, 0},
    {"Whale"sv, "tr_whale"_kt, 0, 0, 0},
    {"FloppyDisk"sv, "tr_floppydisk"_kt, 15, 0, 4},
    {"Cassette"sv, "tr_tape"_kt, 11, 0, 3},
    {"VHS"sv, "tr_vhs"_kt, 27, 0, 3},
    {"Vinyl"sv, "tr_vinyl"_kt, 59, 0, 3},
    {"DVD"sv, "tr_dvd"_kt, 111, 0, 3},
    {"USB"sv, "tr_usb"_kt, 0, 0, 0},
    {"Pluton"sv, "tr_pluton"_kt, 3, 0, 0},
    {"Moon"sv, "tr_moon"_kt, 7, 0, 0},
    {"Earth"sv, "tr_earth"_kt, 15, 0, 0},
    {"Saturn"sv, "tr_saturn"_kt, 30, 0, 0},
    {"Jupiter"sv, "tr_jupiter"_kt, 70, 0, 0},
    {"Sun"sv, "tr_sun"_kt, 150, 0, 0},
    {"BlackHole"sv, "tr_blackhole"_kt, 0, 0, 0},
    {"Meteorites"sv, "tr_asteroids"_kt, 0, 0, 0},
    {"GolfBall"sv, "tr_golfball"_kt, 3, 0, 0},
    {"BillardBall"sv, "tr_billardball"_kt, 7, 0, 0},
    {"TennisBall"sv, "tr_tennisball"_kt, 15, 0, 0},
    {"BasketBall"sv, "tr_basketball"_kt, 30, 0, 0},
    {"RugbyBall"sv, "tr_rugbyball"_kt, 70, 0, 0},
    {"YogaBall"sv, "tr_yogaball"_kt, 150, 0, 0},
    {"BowlingBall"sv, "tr_bowlingball"_kt, 0, 0, 0},
    {"Bus"sv, "tr_bus"_kt, 10, 0, 8},
    {"Car"sv, "tr_car"_kt, 5, 0, 4},
    {"Tram"sv, "tr_tram"_kt, 20, 0, 16},
    {"Metro"sv, "tr_metro"_kt, 40, 0, 32},
    {"Bike"sv, "tr_bike"_kt, 100, 0, 64},
    {"Train"sv, "tr_train"_kt, 0, 0, 0},
    {"WhiteDiscoball"sv, "tr_whitediscoball"_kt, 1, 0, 0},
    {"BlueDiscoball"sv, "tr_bluediscoball"_kt, 2, 0, 0},
    {"PinkDiscoball"sv, "tr_pinkdisco"_kt, 3, 0, 0},
    {"GoldDiscoball"sv, "tr_golddisco"_kt, 5, 0, 0},
    {"RainbowDiscoball"sv, "tr_rainbowdisco"_kt, 10, 0, 0},
    {"JLetter"sv, "tr_letterJ"_kt, 2, 0, 0},
    {"ZLetter"sv, "tr_letterZ"_kt, 5, 0, 0},
    {"SLetter"sv, "tr_letterS"_kt, 10, 0, 0},
    {"LLetter"sv, "tr_letterL"_kt, 20, 0, 0},
    {"OLetter"sv, "tr_letterO"_kt, 40, 0, 0},
    {"TLetter"sv, "tr_letterT"_kt, 100, 0, 0},
    {"ILetter"sv, "tr_letterI"_kt, 0, 0, 0},
    {"Bomb"sv, "tr_bomb"_kt, 0, 0, 0},
    {"BowlingPin"sv, "tr_bowlingpin"_kt, 0, 0, 0},
    {"Brick"sv, "tr_brick"_kt, 0, 0, 0},
    {"ChristmasBall"sv, "tr_chrismasball"_kt, 0, 0, 0},
    {"Coins"sv, "tr_coin"_kt, 0, 0, 0},
    {"Donut"sv, "tr_donut"_kt, 0, 0, 0},
    {"Eyeball"sv, "tr_eyeball"_kt, 0, 0, 0},
    {"Heart"sv, "tr_heart"_kt, 0, 0, 0},
    {"MoneyBill"sv, "tr_bill"_kt, 0, 0, 0},
    {"RedWheel"sv, "tr_redwheel"_kt, 0, 0, 0},
    {"TNT"sv, "tr_tnt"_kt, 0, 0, 0},
    {"Bullet"sv, "tr_xobject"_kt, 0, 0, 0},
    {"GoldenEyeball"sv, "tr_goldeneyeball"_kt, 0, 0, 0},
    {"EvilWheel"sv, "tr_nail"_kt, 0, 0, 0},
    {"Wheel"sv, "tr_wheel"_kt, 0, 0, 0},
    {"BabyWheel"sv, "tr_babywheel"_kt, 0, 0, 0},
    {"BikeWheel"sv, "tr_bikewheel"_kt, 20, 0, 0},
    {"Dart"sv, "tr_dart"_kt, 0, 0, 0},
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
            if (row.object != name) continue;
            found = true;
            Line(3);  // the row's key and numbers; the whale's key names the run's effect
            self[g_VAR__tex] = row.object == "Whale"sv
                                   ? "tr_whale"_k + Call(f_string, global[g_VAR_WhaleEffect])
                                   : row.key.value();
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
