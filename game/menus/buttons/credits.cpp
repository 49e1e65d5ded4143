// The credits: B_Credits opens them from the menus; B_CreditsEndGame is their only way out after
// the first won run at the top level, and the flag that the credits were seen; B_Discord opens the
// community's invite page; UI_Title and UI_Credits draw the title and the credits' text.
#include "game/manager/platform_calls.h"
#include "game/menus/buttons/buttons.h"

using namespace zv;
using namespace buttons;
using zv::textlib::Invoke;

namespace {

// The achievement that marks the credits as seen.
constexpr ConstantText kCreditsSeen = "ACHIEVEMENT_09"_kt;
// The community's invite page (a placeholder address until the community has one).
constexpr ConstantText kCommunityInvite = "https://community.example.org/invite/merge-circles"_kt;
constexpr int32_t kCreditsButtonFinalY = 992;
constexpr int32_t kCreditsButtonSeconds = 10;
constexpr int32_t kTitleWrap = 575;

bool CreditsSeen() {
    return static_cast<bool>(manager::PlatformCall("steam_get_achievement", false, kCreditsSeen.value()));
}

}  // namespace

void zvl_Object_B_Credits_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_credits";
    self[g_VAR_desc] = "tr_b_credits"_k;
}

void zvl_Object_B_Credits_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // room_goto(Credits);
    Call(f_room_goto, game::Credits);
}

void zvl_Object_B_CreditsEndGame_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_continue";
    self[g_VAR_desc] = "tr_b_continue"_k;
}

void zvl_Object_B_CreditsEndGame_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (!variable_global_exists("victory")) { instance_destroy(); exit; }
    if (!Call(f_variable_global_exists, "victory"_k)) {
        Call(f_instance_destroy);
        return;
    }
    Line(3);  // if (global.victory != true) { instance_destroy(); exit; }
    if (!Is(global[g_VAR_victory], true)) {
        Call(f_instance_destroy);
        return;
    }
    Line(4);  // if (steam_get_achievement("ACHIEVEMENT_09")) { instance_destroy(); exit; }
    if (CreditsSeen()) {
        Call(f_instance_destroy);
        return;
    }
    Line(5);  // instance_destroy(Cross);
    Call(f_instance_destroy, game::Cross);
    Line(6);  // if (global.alllevelscleared == true && !steam_get_achievement("ACHIEVEMENT_09"))
              // steam_set_achievement("ACHIEVEMENT_09");
    if (Is(global[g_VAR_alllevelscleared], true) && !CreditsSeen())
        manager::PlatformCall("steam_set_achievement", false, kCreditsSeen.value());
    Line(7);  // alarm[0] = 10 * game_get_speed(gamespeed_fps);
    self.alarm[0] = kCreditsButtonSeconds * Call(f_game_get_speed, gamespeed_fps);
}

void zvl_Object_B_CreditsEndGame_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // y = 992;
    self.y() = kCreditsButtonFinalY;
}

void zvl_Object_B_CreditsEndGame_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // room_goto(Recap);
    Call(f_room_goto, game::Recap);
}

void zvl_Object_B_Discord_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    bool pad = false;
    if (!Buttons_PointerOnSelf(&pad)) {
        Line(3);  // image_alpha = 1;
        self.image_alpha() = 1;
        return;
    }
    Line(4);  // image_alpha = 0.5;
    self.image_alpha() = 0.5;
    Line(5);  // if (the pointer's click) event_user(0);
    if (Buttons_PointerClicked(pad)) Call(f_event_user, 0);
}

void zvl_Object_B_Discord_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // url_open_ext(the invite address, "_blank");
    Call(f_url_open_ext, kCommunityInvite.value(), "_blank"_k);
}

void zvl_Object_UI_Title_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var t = vevizuri(Text("tr_ui_titlegame"), undefined);
    const Value t = Call(zvl_Script_vevizuri, Call(zvl_Script_Text, "tr_ui_titlegame"_k), Value());
    Line(2);  // t.align(fa_center, fa_middle);
    Invoke(t, textlib::v_align, fa_center, fa_middle);
    Line(3);  // t.wrap(575);
    Invoke(t, textlib::v_wrap, kTitleWrap);
    Line(4);  // t.draw(x, y - global.correctheightUI);
    Invoke(t, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}

void zvl_Object_UI_Credits_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var t = vevizuri(Text("tr_credits"), undefined);
    const Value t = Call(zvl_Script_vevizuri, Call(zvl_Script_Text, "tr_credits"_k), Value());
    Line(2);  // t.align(fa_center, fa_top);
    Invoke(t, textlib::v_align, fa_center, fa_top);
    Line(3);  // t.draw(x, y - global.correctheightUI);
    Invoke(t, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}
