// ItemSpot: a shelf place of the piece shop; each roll draws a rarity and a piece of that rarity's
// pool and sets it on the spot. ObjectSpot: a place of the passive shop; the passives lay the
// run's passives out on them.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/shop/spots/spots_functions.h"
#include "game/support/script_toolkit.h"

using namespace zv;

namespace {

struct Band {
    const CompiledNameEntry& pool;
    const CompiledNameEntry& index;
    const CompiledNameEntry& item;
};

// An empty pool yields to the next lower band that has pieces; with every band below empty the spot
// offers nothing.
void RollFrom(int band) {
    static const Band kBands[] = {
        {g_VAR_Circle_Common, g_VAR_commonvar, g_VAR_commonitem},
        {g_VAR_Circle_Rare, g_VAR_rarevar, g_VAR_rareitem},
        {g_VAR_Circle_Epic, g_VAR_epicvar, g_VAR_epicitem},
        {g_VAR_Circle_Legendary, g_VAR_legvar, g_VAR_legitem},
    };
    for (; band >= 0; --band) {
        const Band& b = kBands[band];
        Line(7);  // if (array_length(pool) == 0) continue with the band below;
        if (!(Call(f_array_length, global[b.pool]) > 0)) continue;
        Line(8);  // var = floor(random_range(0, array_length(pool)));
        self[b.index] = Call(f_floor, Call(f_random_range, 0, Call(f_array_length, global[b.pool])));
        Line(9);  // item = pool[var];
        self[b.item] = Value(global[b.pool])[self[b.index].Int()];
        Line(10);  // instance_create_layer(x, y, "Instances", item);
        Call(f_instance_create_layer, self.x(), self.y(), "Instances"_k, self[b.item]);
        return;
    }
}

}  // namespace

void zvl_Object_ItemSpot_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
}

void zvl_Object_ItemSpot_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_user(0);
    Call(f_event_user, 0);
}

void zvl_Object_ItemSpot_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // variable = floor(random_range(1, 101));
    self[g_VAR_variable] = Call(f_floor, Call(f_random_range, 1, 101));
    Line(2);  // if (variable < global.commonluck) common
    if (self[g_VAR_variable] < global[g_VAR_commonluck]) return RollFrom(0);
    Line(3);  // else if (variable < global.rareluck) rare
    if (self[g_VAR_variable] < global[g_VAR_rareluck]) return RollFrom(1);
    Line(4);  // else if (variable < global.epicluck) epic
    if (self[g_VAR_variable] < global[g_VAR_epicluck]) return RollFrom(2);
    Line(5);  // else legendary
    RollFrom(3);
}

void zvl_Object_ObjectSpot_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
}
