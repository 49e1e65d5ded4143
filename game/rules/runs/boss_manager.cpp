// BossManager: the boss rounds' rules (forced drops, rarity spawns, wind, sway, fading, the final
// countdown) and the challenge and daily rules that act on every round.
#include "game/rules/runs/runs.h"

using namespace zv;
using namespace runs;

namespace {

constexpr int32_t kBossRound = 13;

// The wind layer effect over the arena; crosswind adds the difficulty-0 boss's fixed crosswind.
void WindSetUp(bool crosswind) {
    self[g_VAR__fx_wind] = Call(f_fx_create, "_effect_windblown_particles"_k);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_num_particles"_k, 150);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_trails_only"_k, true);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_num_blowers"_k, 0);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_wind_vector_y"_k, 8);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_trail_chance"_k, 100);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_trail_lifetime_min"_k, 0.2);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_trail_lifetime_max"_k, 0.8);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_trail_thickness_min"_k, 0.02);
    Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_trail_thickness_max"_k, 0.1);
    if (crosswind) Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_wind_vector_x"_k, 10);
    Call(f_layer_set_fx, "WindEffect"_k, self[g_VAR__fx_wind]);
}

// The rarity spawns start when the draw pile holds a piece and the timer is not running.
void StartRaritySpawns() {
    if (Call(f_is_array, global[g_VAR_deckTemporary]) &&
        Call(f_array_length, global[g_VAR_deckTemporary]) >= 1 && self.alarm[2] == -1)
        self.alarm[2] = Call(f_game_get_speed, 0) * 3;
}

void CrosswindOscillation() {
    if (Call(f_variable_instance_exists, self.id(), "_fx_wind"_k))
        Call(f_fx_set_parameter, self[g_VAR__fx_wind], "param_wind_vector_x"_k,
             Call(zvl_Script_Wave, -10, 10, 15, 3));
}

// The arena rocks about its centre on the sway counter; the daily rule's counter wraps at 1000.
void ArenaSway(double bound, double period, bool wrapping) {
    With(game::ArenaParent, [&] {
        self[g_VAR__argument0] = -bound;
        self[g_VAR__argument1] = bound;
        self[g_VAR__argument2] = period * (global[g_VAR_fpsnum] / 60);
        self[g_VAR__argument3] = 0;
        self[g_VAR_a4] = (self[g_VAR__argument1] - self[g_VAR__argument0]) * 0.5;
        self.phy_rotation() =
            self[g_VAR__argument0] + self[g_VAR_a4] +
            Call(f_sin, ((global[g_VAR__vartime] * 0.001 + self[g_VAR__argument2] * self[g_VAR__argument3]) /
                         self[g_VAR__argument2]) *
                            kTwoPi) *
                self[g_VAR_a4];
        if (!wrapping)
            global[g_VAR__vartime] += 1;
        else if (global[g_VAR__vartime] < 1000)
            global[g_VAR__vartime] += 1;
        else
            global[g_VAR__vartime] = 0;
    });
}

// The arena (arena true) or the pieces fade in and out.
void Fading(bool arena) {
    Value v = Call(zvl_Script_Wave, -0.5, 0.5, 10, 0);
    if (v < 0) v = 0;
    With(arena ? game::ArenaParent : game::CirclesBehavior, [&] { self.image_alpha() = v; });
}

// The shop's pools by rarity, with the variables a rarity draw leaves on the manager.
struct Rarity {
    const CompiledNameEntry* pool;
    const CompiledNameEntry* index;
    const CompiledNameEntry* item;
};
const Rarity kRarities[] = {
    {&g_VAR_Circle_Common, &g_VAR_commonvar, &g_VAR_commonitem},
    {&g_VAR_Circle_Rare, &g_VAR_rarevar, &g_VAR_rareitem},
    {&g_VAR_Circle_Epic, &g_VAR_epicvar, &g_VAR_epicitem},
    {&g_VAR_Circle_Legendary, &g_VAR_legvar, &g_VAR_legitem},
};

void FixArenaRotation() {
    With(game::ArenaParent, [&] { self.phy_fixed_rotation() = true; });
}

}  // namespace

void zvl_Object_BossManager_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // global._vartime = 0;
    global[g_VAR__vartime] = 0;
}

void zvl_Object_BossManager_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.scoreobjectiveid == 13 && global.id_challenge != 10)
    if (global[g_VAR_scoreobjectiveid] == kBossRound && global[g_VAR_id_challenge] != 10) {
        Line(2);  // switch (global.difficulty)
        const Value difficulty = global[g_VAR_difficulty];
        if (difficulty == -1 || difficulty == 2) {
            Line(3);  // with (ArenaParent) phy_fixed_rotation = true;
            FixArenaRotation();
        } else if (difficulty == 0) {
            Line(4);
            WindSetUp(true);
        } else if (difficulty == 3) {
            Line(5);
            StartRaritySpawns();
        } else if (difficulty == 5) {
            Line(6);
            WindSetUp(false);
        } else if (difficulty == 6) {
            Line(7);
            WindSetUp(false);
            Line(8);
            StartRaritySpawns();
        }
    }
    Line(9);  // if (global.scoreobjectiveid != 13 && global.dailychallengeid != 12)
    if (global[g_VAR_scoreobjectiveid] != kBossRound && global[g_VAR_dailychallengeid] != 12) {
        Line(10);  // layer_clear_fx("WindEffect"); alarm[1] = -1; alarm[2] = -1;
        Call(f_layer_clear_fx, "WindEffect"_k);
        Line(11);
        self.alarm[1] = -1;
        Line(12);
        self.alarm[2] = -1;
    }
    Line(13);  // if (global.id_challenge == 6) wind set-up
    if (global[g_VAR_id_challenge] == 6) WindSetUp(false);
    Line(14);  // if (global.dailychallengeid == 13) with (ArenaParent) phy_fixed_rotation = true;
    if (global[g_VAR_dailychallengeid] == 13) FixArenaRotation();
}

void zvl_Object_BossManager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.scoreobjectiveid == 13)
    if (global[g_VAR_scoreobjectiveid] == kBossRound) {
        Line(2);  // if (global.id_challenge != 10) switch (global.difficulty)
        if (global[g_VAR_id_challenge] != 10) {
            Line(3);
            const Value difficulty = global[g_VAR_difficulty];
            Line(4);
            if (difficulty == -1) ArenaSway(5, 0.3, false);
            Line(5);
            if (difficulty == 2) ArenaSway(12, 0.35, false);
            Line(6);
            if (difficulty == 5 || difficulty == 6) CrosswindOscillation();
        }
        Line(7);  // if (global.id_challenge == 10) switch (global.bossdailyid)
        if (global[g_VAR_id_challenge] == 10) {
            Line(8);
            if (global[g_VAR_bossdailyid] == 3) Fading(true);
            Line(9);
            if (global[g_VAR_bossdailyid] == 4) Fading(false);
        }
    } else {
        Line(10);  // with (ArenaParent) image_alpha = 1; with (CirclesBehavior) image_alpha = 1;
        With(game::ArenaParent, [&] { self.image_alpha() = 1; });
        Line(11);
        With(game::CirclesBehavior, [&] { self.image_alpha() = 1; });
    }
    Line(12);  // if (global.id_challenge == 6) crosswind oscillation
    if (global[g_VAR_id_challenge] == 6) CrosswindOscillation();
    Line(13);  // if (global.dailychallengeid == 13) arena sway
    if (global[g_VAR_dailychallengeid] == 13) ArenaSway(20, 1, true);
}

// The forced drop: the next piece of the draw pile falls at the dropper, whatever the player does.
void zvl_Object_BossManager_Alarm_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.scoreobjectiveid == 13 || global.dailychallengeid == 12)
    if (!(global[g_VAR_scoreobjectiveid] == kBossRound || global[g_VAR_dailychallengeid] == 12)) return;
    Line(2);  // if (global.Lives > 0 && is_array(global.deckTemporary) && array_length(global.deckTemporary)
              // >= 1)
    if (global[g_VAR_Lives] > 0 && Call(f_is_array, global[g_VAR_deckTemporary]) &&
        Call(f_array_length, global[g_VAR_deckTemporary]) >= 1) {
        Line(3);  // alarm[1] = game_get_speed(gamespeed_fps) * 0.42;
        self.alarm[1] = Call(f_game_get_speed, 0) * 0.42;
        Line(4);  // var _piece = array_pop(global.deckTemporary);
        const Value piece = Call(f_array_pop, global[g_VAR_deckTemporary]);
        Line(5);  // audio_play_sound(snd_drop, 0, false, 1, undefined, 1);
        Call(f_audio_play_sound, game::snd_drop, 0, false, 1, Value(), 1);
        Line(6);  // instance_create_layer(Cloud.x, Cloud.y + 15, "Instances", _piece);
        Call(f_instance_create_layer, Of(game::Cloud).x(), Of(game::Cloud).y() + 15, "Instances"_k, piece);
        Line(7);  // if (instance_exists(Triangle24) && global.Datas.NbPlayed % 7 == 0)
        if (Call(f_instance_exists, game::Triangle24) &&
            Value(global[g_VAR_Datas])[g_VAR_NbPlayed] % 7 == 0) {
            Line(8);  // switch (irandom(3)) { case 0: Generate(WhiteDiscoball); ... }
            const Value pick = Call(f_irandom, 3);
            const int32_t balls[] = {game::WhiteDiscoball, game::BlueDiscoball, game::PinkDiscoball,
                                     game::GoldDiscoball};
            Line(9);
            Call(zvl_Script_Generate, balls[pick.Int()]);
        }
        Line(10);  // array_push(global.deckPlayed, _piece);
        Call(f_array_push, global[g_VAR_deckPlayed], piece);
        Line(11);  // global.Datas.NbPlayed += 1;
        Value(global[g_VAR_Datas])[g_VAR_NbPlayed] += 1;
    }
    Line(12);  // if (global.Lives > 0 && array_length(global.deckTemporary) == 1 && global.scoreobjectiveid
               // == 13)
    if (global[g_VAR_Lives] > 0 && Call(f_is_array, global[g_VAR_deckTemporary]) &&
        Call(f_array_length, global[g_VAR_deckTemporary]) == 1 &&
        global[g_VAR_scoreobjectiveid] == kBossRound) {
        Line(13);  // Cloud.finalcountdown = layer_sequence_create("Assets", room_width / 2, room_height / 2,
                   // Sequence3);
        Of(game::Cloud)[g_VAR_finalcountdown] =
            Call(f_layer_sequence_create, "Assets"_k, BuiltinVariable("room_width") / 2,
                 BuiltinVariable("room_height") / 2, game::Sequence3);
        Line(14);  // array_pop(global.deckTemporary);
        Call(f_array_pop, global[g_VAR_deckTemporary]);
    }
}

// The rarity spawn: a piece drawn by rarity from the shop's pools falls into the arena.
void zvl_Object_BossManager_Alarm_2(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.scoreobjectiveid == 13)
    if (global[g_VAR_scoreobjectiveid] != kBossRound) return;
    Line(2);  // variable = floor(random_range(1, 101));
    self[g_VAR_variable] = Call(f_floor, Call(f_random_range, 1, 101));
    Line(3);  // var _band = variable < global.commonluck ? 0 : variable < global.rareluck ? 1 : ...;
    int32_t band = self[g_VAR_variable] < global[g_VAR_commonluck] ? 0
                   : self[g_VAR_variable] < global[g_VAR_rareluck] ? 1
                   : self[g_VAR_variable] < global[g_VAR_epicluck] ? 2
                                                                   : 3;
    Line(4);  // while (_band > 0 && array_length(pool of _band) == 0) _band -= 1;
    while (band > 0 && Call(f_array_length, global[*kRarities[band].pool]) == 0) --band;
    Line(5);
    const Rarity& rarity = kRarities[band];
    Line(6);  // if (array_length(pool) > 0)
    if (Call(f_array_length, global[*rarity.pool]) > 0) {
        Line(7);  // commonvar = floor(random_range(0, array_length(global.Circle_Common)));
        self[*rarity.index] =
            Call(f_floor, Call(f_random_range, 0, Call(f_array_length, global[*rarity.pool])));
        Line(8);  // commonitem = global.Circle_Common[commonvar]; _object = commonitem;
        self[*rarity.item] = Value(global[*rarity.pool])[self[*rarity.index].Int()];
        Line(9);
        self[g_VAR__object] = self[*rarity.item];
        Line(10);  // Generate(_object);
        Call(zvl_Script_Generate, self[g_VAR__object]);
    }
    Line(11);  // alarm[2] = game_get_speed(gamespeed_fps) * 3;
    self.alarm[2] = Call(f_game_get_speed, 0) * 3;
}
