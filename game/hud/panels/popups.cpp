// The floating values of a change of score, money, lives or deleters, rising and fading on the GUI
// layer over the spot where they happened; and the lives counter of the arena's still copy.
#include "game/hud/panels/panels.h"
#include "runner/objects/event/dispatch.h"

using namespace zv;
using namespace panels;
using zv::textlib::Invoke;

namespace {

void PopupPreCreate(CInstance* inSelf, CInstance* inOther) {
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // scoreval = 0; opa = 1; ypos = 0;
    self[g_VAR_scoreval] = 0;
    self[g_VAR_opa] = 1;
    self[g_VAR_ypos] = 0;
}

// Draws the popup's text (rise: extra GUI pixels up), then steps its fade and rise, the same motion in
// time at either frame rate, and goes once faded.
void PopupDraw(const Value& text, double rise) {
    Line(2);  // var e = vevizuri(text); e.blend(c_white, opa); e.align(1, 1);
    const Value e = Call(zvl_Script_vevizuri, text);
    Invoke(e, textlib::v_blend, c_white, self[g_VAR_opa]);
    Invoke(e, textlib::v_align, 1, 1);
    Line(3);  // e.draw(x, y + ypos - rise - global.correctheightUI);
    Invoke(e, textlib::v_draw, self.x(), self.y() + self[g_VAR_ypos] - rise - global[g_VAR_correctheightUI]);
    Line(4);  // if (global.fpsnum == 60) { opa -= 0.015; ypos -= 1.5; } else { opa -= 0.0075; ypos -= 0.75; }
    if (global[g_VAR_fpsnum] == 60) {
        self[g_VAR_opa] -= 0.015;
        self[g_VAR_ypos] -= 1.5;
    } else {
        self[g_VAR_opa] -= 0.0075;
        self[g_VAR_ypos] -= 0.75;
    }
    Line(5);  // if (opa <= 0) instance_destroy();
    if (self[g_VAR_opa] <= 0) Call(f_instance_destroy);
}

Value Shown() {
    return Call(f_string, self[g_VAR_scoreval]);
}

}  // namespace

#define ZV_POPUP_PRECREATE(object)                                                                   \
    void zvl_Object_##object##_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                    \
        PopupPreCreate(inSelf, inOther);                                                             \
    }
ZV_POPUP_PRECREATE(ScoreTextDraw)
ZV_POPUP_PRECREATE(GoldTextDraw)
ZV_POPUP_PRECREATE(HeartTextDraw)
ZV_POPUP_PRECREATE(DeleterTextDraw)
#undef ZV_POPUP_PRECREATE

void zvl_Object_ScoreTextDraw_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the look by the size of the value
    Value text;
    if (self[g_VAR_scoreval] <= 0)
        text = "[BigFont][c_red][wobble][shake]"_k + Shown();
    else if (self[g_VAR_scoreval] <= 10)
        text = "[MidFont]+[wobble][wave]"_k + Shown();
    else if (self[g_VAR_scoreval] <= 50)
        text = "[BigFont]+[wobble][wave]"_k + Shown();
    else
        text = "[Font2][rainbow]+[wobble][wave]"_k + Shown();
    PopupDraw(text, 0);
}

void zvl_Object_GoldTextDraw_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PopupDraw("[MidFont][c_gold]+[wobble][wave]"_k + Shown() + "[c_white][coinsprite]"_k, 0);
}

void zvl_Object_DeleterTextDraw_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PopupDraw("[MidFont][#f9b4f6]+[wobble][wave]"_k + Shown() + "[deletersprite]"_k, 0);
}

void zvl_Object_HeartTextDraw_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // a life lost shows 50 pixels higher
    if (self[g_VAR_scoreval] > 0)
        PopupDraw("[MidFont][#f9b4f6]+[wobble][wave]"_k + Shown() + "[HeartIcon]"_k, 0);
    else
        PopupDraw("[MidFont][c_red][wobble][shake]"_k + Shown() + "[HeartIcon]"_k, 50);
}

void zvl_Object_HeartDrawArenaCopy_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var s;
    Value s;
    Line(2);  // if (global.Lives < 9) { s = "[MidFont][c_white]"; for (var i = 0; i < global.Lives; i++) s +=
              // "[BigHeart]"; }
    if (global[g_VAR_Lives] < 9) {
        s = "[MidFont][c_white]"_k;
        for (Value i = 0; i < global[g_VAR_Lives]; i += 1) s += "[BigHeart]"_k;
    } else {
        Line(3);  // else s = "[MidFont][c_pink]" + string(global.Lives) + " [c_white][BigHeart]";
        s = "[MidFont][c_pink]"_k + Call(f_string, global[g_VAR_Lives]) + " [c_white][BigHeart]"_k;
    }
    Line(4);  // vevizuri(s).draw(x, y);
    Invoke(Call(zvl_Script_vevizuri, s), textlib::v_draw, self.x(), self.y());
}
