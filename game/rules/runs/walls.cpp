// WallManagement: puts in the one arena the run's difficulty, daily map and large-arena unlock call
// for, and fits the dropper's range to it.
#include "game/rules/runs/runs.h"

using namespace zv;
using namespace runs;

namespace {

struct ArenaRow {
    int32_t normal, large;        // the arena objects for whale false and whale true
    double normalMin, normalMax;  // the dropper's range with each
    double largeMin, largeMax;
};

// Normal runs by difficulty, below 1 first.
const ArenaRow kNormal[] = {
    {game::Arena_1, game::Arena_1_Large, 605, 1310, 495, 1420},
    {game::Arena_2, game::Arena_2_Large, 590, 1310, 490, 1410},
    {game::Arena_3, game::Arena_3_Large, 590, 1320, 500, 1410},
    {game::Arena_4, game::Arena_4_Large, 590, 1315, 490, 1415},
    {game::Arena_5, game::Arena_5_Large, 590, 1310, 490, 1415},
    {game::Arena_6, game::Arena_6_Large, 50, 1870, 50, 1870},
    // Arena 7 has arena 3's outlines, whose walls stand inside 490-1410 and 390-1510: each end stops
    // where the game's pieces dropped there still fall inside, an apple clear of the wall's outer side
    // and a brick (which never turns, so never rolls off) clear of the wall's top.
    {game::Arena_7, game::Arena_7_Large, 575, 1345, 470, 1450},
};

// The daily rules 1 to 3, then the daily maps 1 to 6.
const ArenaRow kDailyRule[] = {
    {game::Arena_DC_8, game::Arena_DC_8_L, 590, 1315, 520, 1390},
    {game::Arena_DC_7, game::Arena_DC_7_L, 590, 1315, 500, 1410},
    // The auxiliary arena has arena 7's outlines, and so its ranges.
    {game::Arena_Aux, game::Arena_Aux_Large, 575, 1345, 470, 1450},
};
const ArenaRow kDailyMap[] = {
    {game::Arena_DC_1, game::Arena_DC_1_L, 590, 1315, 500, 1410},
    {game::Arena_DC_2, game::Arena_DC_2_L, 590, 1315, 530, 1380},
    // Map 3's large outline drops a light piece over either wall from the last 5 pixels of its range.
    {game::Arena_DC_3, game::Arena_DC_3_L, 600, 1280, 535, 1305},
    {game::Arena_DC_4, game::Arena_DC_4_L, 640, 1280, 575, 1335},
    {game::Arena_DC_5, game::Arena_DC_5_L, 540, 1370, 500, 1410},
    {game::Arena_DC_6, game::Arena_DC_6_L, 590, 1320, 580, 1330},
};

void SetRange(double low, double high) {
    Of(game::Cloud)[g_VAR__min_ship_pos] = low;
    Of(game::Cloud)[g_VAR__max_ship_pos] = high;
}

void CreateArena(int32_t arena) {
    Call(f_instance_create_layer, BuiltinVariable("room_width") / 2, BuiltinVariable("room_height") / 2,
         "Wall0"_k, arena);
}

// The row's arena for the run's WhaleCreate, and its range when set is true; a WhaleCreate neither
// true nor false matches neither.
void ApplyRow(const ArenaRow& row, bool create, bool range) {
    if (global[g_VAR_WhaleCreate] == true) {
        if (range) SetRange(row.largeMin, row.largeMax);
        if (create) CreateArena(row.large);
    } else if (global[g_VAR_WhaleCreate] == false) {
        if (range) SetRange(row.normalMin, row.normalMax);
        if (create) CreateArena(row.normal);
    }
}

// The normal-run row of the difficulty; null above 6.
const ArenaRow* NormalRow() {
    if (global[g_VAR_difficulty] < 1) return &kNormal[0];
    for (int32_t d = 1; d <= 6; ++d)
        if (global[g_VAR_difficulty] == d) return &kNormal[d];
    return nullptr;
}

// The daily row of the rule, or of the map for rules above 3; null when none fits.
const ArenaRow* DailyRow() {
    for (int32_t rule = 1; rule <= 3; ++rule)
        if (global[g_VAR_dailychallengeid] == rule) return &kDailyRule[rule - 1];
    if (!(global[g_VAR_dailychallengeid] > 3)) return nullptr;
    for (int32_t map = 1; map <= 6; ++map)
        if (global[g_VAR_mapdaily] == map) return &kDailyMap[map - 1];
    return nullptr;
}

}  // namespace

RValue* zvl_Script_WallManagement(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // instance_destroy(ArenaParent);
    Call(f_instance_destroy, game::ArenaParent);
    Line(2);  // if (room == Arena)
    if (BuiltinVariable("room") == RoomRef(game::Arena)) {
        Line(3);  // Cloud._min_ship_pos = 590; Cloud._max_ship_pos = 1310;
        SetRange(590, 1310);
        Line(4);  // if (global.difficulty < 1 && global.WhaleCreate == true) { ... } (one test a row)
        if (const ArenaRow* row = NormalRow()) ApplyRow(*row, false, true);
        Line(5);  // if (global.difficulty == 5) { Cloud._min_ship_pos = 50; Cloud._max_ship_pos = 1870; }
        if (global[g_VAR_difficulty] == 5) SetRange(50, 1870);
    }
    Line(6);  // if (global.id_challenge != 10)
    if (global[g_VAR_id_challenge] != 10) {
        Line(7);  // if (global.difficulty < 1 && global.WhaleCreate == true) instance_create_layer(...); ...
        if (const ArenaRow* row = NormalRow()) ApplyRow(*row, true, false);
    }
    Line(8);  // if (global.id_challenge == 10)
    if (global[g_VAR_id_challenge] == 10) {
        Line(9);  // if (global.dailychallengeid == 1 && global.WhaleCreate == false) { ... } (one test a row)
        if (const ArenaRow* row = DailyRow()) ApplyRow(*row, true, true);
    }
    Line(10);  // if (global.id_challenge == 8) instance_create_layer(room_width / 2, room_height / 2,
               // "Wall0", Arena_Aux);
    Line(11);
    if (global[g_VAR_id_challenge] == 8) CreateArena(game::Arena_Aux);
    return Return(result, Value());
}

RValue* zvl_GlobalScript_WallManagement(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                        RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    BindGlobals({{"WallManagement", zvl_Script_WallManagement}});
    return Return(result, Value());
}
