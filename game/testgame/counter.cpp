// obj_base and its child obj_counter: the first room's step counter.
#include <cmath>
#include <cstdio>

#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/draw_support.h"
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"
#include "platform/window/codes.h"
#include "runner/objects/event/dispatch.h"
#include "runner/shell/input/io_state.h"
#include "runner/world/run/run.h"

using namespace testgame;
using namespace zv;

namespace {
constexpr int32_t vk_n = 'N';
}  // namespace

void zvl_Object_obj_base_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // kind = "base";
    self[g_VAR_kind] = "base"_k;
}

void zvl_Object_obj_counter_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);
    self[g_VAR_steps] = 0;
    Line(3);
    self[g_VAR_held_steps] = 0;
    Line(4);
    self[g_VAR_keys_seen] = 0;
    Line(5);
    self[g_VAR_sparks_made] = 0;
    Line(6);
    self[g_VAR_sparks_destroyed] = 0;
}

void zvl_Object_obj_counter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // steps += 1;
    self[g_VAR_steps] += 1;
    Line(3);  // if (keyboard_check(vk_space)) held_steps += 1;
    if (IO_KeyDown(VK_SPACE)) {
        Line(4);
        self[g_VAR_held_steps] += 1;
    }
    Line(5);  // var h = gamepad_axis_value(0, gp_axislh), v = gamepad_axis_value(0, gp_axislv);
    const Value h = Call(f_gamepad_axis_value, 0, kGpAxisLh), v = Call(f_gamepad_axis_value, 0, kGpAxisLv);
    Line(6);  // if (abs(h) > kPadDeadZone) x += h * kPadSpeed;
    if (std::fabs(h.Real()) > kPadDeadZone) self.x() += h * kPadSpeed;
    Line(7);  // if (abs(v) > kPadDeadZone) y += v * kPadSpeed;
    if (std::fabs(v.Real()) > kPadDeadZone) self.y() += v * kPadSpeed;
    Line(8);  // if (steps mod kSparkEvery == 0) { instance_create_depth(...); sparks_made += 1; }
    if (self[g_VAR_steps] % kSparkEvery == 0) {
        Line(9);
        Call(f_instance_create_depth, self.x() + kBoxWidth + self[g_VAR_steps], self.y(), -1, obj_spark);
        Line(10);
        self[g_VAR_sparks_made] += 1;
    }
    Line(11);  // if (steps >= kStepsInFirstRoom) { save_progress(...); room_goto_next(); }
    if (self[g_VAR_steps] >= kStepsInFirstRoom) {
        Line(12);
        char text[96];
        std::snprintf(text, sizeof text, "left rm_first after %d steps, %d sparks", self[g_VAR_steps].Int(),
                      self[g_VAR_sparks_made].Int());
        Call(zvl_Script_save_progress, kProgressFile.value(), text);
        Line(13);
        Room_GotoNext();
    }
}

void zvl_Object_obj_counter_KeyPress_32(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // keys_seen += 1;
    self[g_VAR_keys_seen] += 1;
    Line(2);  // audio_play_sound(snd_chime, 1, false);
    Call(f_audio_play_sound, snd_chime, 1, false);
}

void zvl_Object_obj_counter_KeyPress_78(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    static_assert(vk_n == 78, "the handler's number is the key code");
    Script script(__func__, inSelf, inOther);
    Line(1);  // room_goto_next();
    Room_GotoNext();
}

void zvl_Object_obj_counter_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const float x = static_cast<float>(self.x().Real()), y = static_cast<float>(self.y().Real());
    Line(1);  // the box
    Draw_FilledRectangle(x, y, x + kBoxWidth, y + kBoxHeight, kCounterColour, 1.0f);
    Line(2);  // a bar that grows with the steps
    const float length = static_cast<float>((self[g_VAR_steps] / kStepsInFirstRoom).Real()) * kBoxWidth;
    Draw_FilledRectangle(x, y + kBoxHeight + 4, x + length, y + kBoxHeight + 8, 0xFFFFFF, 1.0f);
    Line(3);  // draw_set_font(fnt_title); draw_text(x, y + 64, "Zorvant");
    Call(f_draw_set_font, fnt_title);
    Call(f_draw_text, x, y + 64, "Zorvant"_k);
    Line(4);  // draw_set_font(fnt_label); draw_text(x, y + 96, "steps");
    Call(f_draw_set_font, fnt_label);
    Call(f_draw_text, x, y + 96, "steps"_k);
}
