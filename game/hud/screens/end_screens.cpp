// The end screens: UI_GameOver when the run has no lives left, UI_Victory when the final round is
// won (recorded once). Both darken the view, fade and grow their title in, and swap the in-run
// buttons and the HUD for the end-of-run buttons.
#include "game/hud/screens/screens.h"
#include "game/manager/gui_frame.h"
#include "game/manager/platform_calls.h"

using namespace zv;
using namespace screens;
using zv::textlib::Invoke;

namespace {

constexpr double kFadeStep = 0.005;
constexpr double kFadeTop = 0.8;
// The darkening follows the fade at two thirds of its value: 0.53 black at its end.
constexpr double kOverlayShare = 1 / 1.5;
constexpr int32_t kGameOverGradient = 4999167;  // red 255, green 71, blue 76
constexpr int32_t kVictoryGradient = 65535;     // yellow

bool DropperExists() {
    return static_cast<bool>(Call(f_instance_exists, ObjectRef(game::Cloud)));
}

// The end-of-run buttons in, the in-run buttons out, the HUD hidden but still stepping.
void SwapToEndButtons() {
    Call(f_layer_set_visible, "Buttons_1"_k, true);
    Call(f_instance_activate_layer, "Buttons_1"_k);
    Call(f_layer_set_visible, "Buttons"_k, false);
    Call(f_instance_deactivate_layer, "Buttons"_k);
    Call(f_layer_set_visible, "UI_Managers"_k, false);
}

// The state the dropper's Room Start sets: the run's buttons and HUD back.
void SwapToRunButtons() {
    Call(f_layer_set_visible, "UI_Managers"_k, true);
    manager::ActivateRunButtons();
    Call(f_layer_set_visible, "Buttons_1"_k, false);
    Call(f_instance_deactivate_layer, "Buttons_1"_k);
}

// No lives left (lives as given), in a run not won within its regular rounds.
bool GameOver(const Value& lives) {
    return lives <= 0 && (global[g_VAR_victory] == false || global[g_VAR_scoreobjectiveid] > kFinalRound);
}

// The draw pile is spent: an empty array or no array.
bool PileSpent() {
    const Value pile = global[g_VAR_deckTemporary];
    return !Call(f_is_array, pile) || Call(f_array_length, pile) == 0;
}

// The dropper still has lives; a room without a dropper has none.
bool DropperAlive() {
    return DropperExists() && Of(game::Cloud)[g_VAR_livenb] > 0;
}

// The final round is won: its pile spent, the countdown over with lives left, or already won.
bool Won() {
    if (!PileSpent() || global[g_VAR_scoreobjectiveid] != kFinalRound) return false;
    if (global[g_VAR_victory] == true) return true;
    return DropperAlive() &&
           static_cast<bool>(Call(f_layer_sequence_is_finished, Of(game::Cloud)[g_VAR_finalcountdown]));
}

// The platform's achievement, unlocked when the platform reports it locked.
void Achieve(const Value& name) {
    if (!static_cast<bool>(manager::PlatformCall("steam_get_achievement", Value(true), name)))
        manager::PlatformCall("steam_set_achievement", Value(), name);
}

// The victory's one recording: unlock, counter, run time, best time, achievements.
void RecordVictory() {
    Line(2);  // if (global.difficultyunlocked == global.difficulty && global.difficultyunlocked < 6)
    if (global[g_VAR_difficultyunlocked] == global[g_VAR_difficulty] && global[g_VAR_difficultyunlocked] < 6)
        global[g_VAR_difficultyunlocked] += 1;
    Line(3);  // if (global.difficultyunlocked == global.difficulty && global.difficulty == 6) ...
    if (global[g_VAR_difficultyunlocked] == global[g_VAR_difficulty] && global[g_VAR_difficulty] == 6)
        global[g_VAR_alllevelscleared] = true;
    Line(4);  // if (room == Arena)
    if (RoomIs({game::Arena})) {
        Line(5);  // var name = id_challenge == 0 ? "victory" + string(difficulty) : "victory_chal" +
                  // string(id_challenge);
        const bool challenge = global[g_VAR_id_challenge] != 0;
        const Value name = challenge ? Value("victory_chal"_k) + Call(f_string, global[g_VAR_id_challenge])
                                     : Value("victory"_k) + Call(f_string, global[g_VAR_difficulty]);
        Line(6);  // counted on, or created at 1
        const Value record = global[g_VAR_DatasRecord];
        if (Call(f_struct_exists, record, name))
            Call(f_variable_struct_set, record, name, Call(f_variable_struct_get, record, name) + 1);
        else
            Call(f_variable_struct_set, record, name, 1);
        Line(7);
        if (challenge) Achieve("ACHIEVEMENT_10"_k);
    }
    Line(8);  // global.Datas.Timerfinal = get_timer() - global.timestart + global.timertotal;
    const Value time = Call(f_get_timer) - global[g_VAR_timestart] + global[g_VAR_timertotal];
    Of(global[g_VAR_Datas])[g_VAR_Timerfinal] = time;
    Line(9);  // best time by difficulty; a stored 0 is no record
    const Value best = global[g_VAR_TimerRecord];
    const Value member = Value("arena"_k) + Call(f_string, global[g_VAR_difficulty]);
    if (Call(f_variable_struct_exists, best, member)) {
        const Value stored = Call(f_variable_struct_get, best, member);
        Call(f_variable_struct_set, best, member, stored == 0 ? time : Call(f_min, time, stored));
    } else {
        Call(f_variable_struct_set, best, member, time);
    }
    Line(10);
    Achieve("ACHIEVEMENT_08"_k);
}

}  // namespace

namespace screens {

void RefreshDropperLives() {
    With(Value(game::Cloud), [&] {
        if (!Call(f_variable_instance_exists, self.id(), "__dnd_lives"_k)) self[g_VAR___dnd_lives] = 0;
        self[g_VAR_livenb] = self[g_VAR___dnd_lives];
    });
}

void EndScreenTitle(const zv::Value& key, int32_t gradient) {
    const Value e = Element(Value("[FontMax]"_k) + Call(zvl_Script_Text, key));
    Invoke(e, textlib::v_gradient, gradient, self[g_VAR_opa].Get() * 1);
    Invoke(e, textlib::v_align, 1, 1);
    Invoke(e, textlib::v_blend, c_white, self[g_VAR_opa].Get());
    Invoke(e, textlib::v_scale, self[g_VAR_opa].Get());
    Invoke(e, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
    if (self[g_VAR_opa] < kFadeTop) self[g_VAR_opa] += kFadeStep;
    SwapToEndButtons();
}

void EndScreenOverlay() {
    Call(f_draw_set_colour, c_black);
    Call(f_draw_set_alpha, self[g_VAR_opa].Get() * kOverlayShare);
    Call(f_draw_rectangle, 0, global[g_VAR_correctheightUI], global[g_VAR_res_width],
         global[g_VAR_res_height], false);
}

}  // namespace screens

void zvl_Object_UI_GameOver_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // opa = 0;
    self[g_VAR_opa] = 0;
}

void zvl_Object_UI_GameOver_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_exists(Cloud) && game over with global.Lives)
    if (DropperExists() && GameOver(global[g_VAR_Lives])) {
        Line(2);
        EndScreenOverlay();
    }
}

void zvl_Object_UI_GameOver_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_exists(Cloud))
    if (!DropperExists()) return;
    Line(2);  // with (Cloud) { if (!variable_instance_exists(id, "__dnd_lives")) __dnd_lives = 0; livenb =
              // __dnd_lives; }
    RefreshDropperLives();
    Line(3);  // if (game over with Cloud.livenb)
    if (GameOver(Of(game::Cloud)[g_VAR_livenb])) {
        Line(4);
        EndScreenTitle("tr_ui_gameover"_k, kGameOverGradient);
    } else if (self[g_VAR_opa] > 0) {
        // Lives given back after the swap: the run gets its buttons back, once.
        Line(5);  // opa = 0; layers back
        self[g_VAR_opa] = 0;
        SwapToRunButtons();
    }
}

void zvl_Object_UI_Victory_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // opa = 0;
    self[g_VAR_opa] = 0;
}

void zvl_Object_UI_Victory_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // alarm[0] = 1;
    self.alarm[0] = 1;
}

void zvl_Object_UI_Victory_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // instance_activate_layer("Buttons"); layer_set_visible("Buttons", true);
    manager::ActivateRunButtons();
}

void zvl_Object_UI_Victory_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (victory condition)
    if (Won()) {
        Line(2);
        EndScreenOverlay();
    }
}

void zvl_Object_UI_Victory_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (victory condition)
    if (!Won()) return;
    // Recorded once: victory is true from here on.
    if (global[g_VAR_victory] == false && DropperAlive()) RecordVictory();
    Line(11);  // global.victory = true;
    global[g_VAR_victory] = true;
    Line(12);
    EndScreenTitle("tr_ui_victory"_k, kVictoryGradient);
}
