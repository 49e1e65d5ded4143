// LoadingGame: makes the texture pages of the game's groups resident, one page a step, with a
// progress bar, then goes to the home menu. Also the home menu's loose logo piece and invisible floor.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;

namespace {
constexpr int32_t c_silver = 12632256;
constexpr int32_t c_aqua = 16776960;
constexpr int32_t c_purple = 8388736;
constexpr int32_t c_teal = 8421376;
constexpr int32_t c_fuchsia = 16711935;
// A page still not loaded after this many steps of asking is skipped, so the game always starts.
constexpr int32_t kPageStepLimit = 600;
}  // namespace

void zvl_Object_LoadingGame_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _tex_array = array_concat(texturegroup_get_textures("Default"), ... "Arena");
    self[g_VAR__tex_array] = Call(
        f_array_concat, Call(f_texturegroup_get_textures, "Default"_k),
        Call(f_texturegroup_get_textures, "TextGroup"_k), Call(f_texturegroup_get_textures, "ChineseText"_k),
        Call(f_texturegroup_get_textures, "JapaneseFont"_k), Call(f_texturegroup_get_textures, "Objects"_k),
        Call(f_texturegroup_get_textures, "Controller"_k), Call(f_texturegroup_get_textures, "UI"_k),
        Call(f_texturegroup_get_textures, "logophy"_k), Call(f_texturegroup_get_textures, "Arena"_k));
    Line(2);  // _length_array = array_length(_tex_array);
    self[g_VAR__length_array] = Call(f_array_length, self[g_VAR__tex_array]);
    Line(3);  // a = 0; i = 0; loadnb = 0;
    self[g_VAR_a] = 0;
    self[g_VAR_i] = 0;
    self[g_VAR_loadnb] = 0;
    self[g_VAR_waited] = 0;
}

void zvl_Object_LoadingGame_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // nothing to load: the menu at once
    if (self[g_VAR__length_array] == 0) {
        Call(f_room_goto, AssetRef(REFTYPE_ROOM, game::Home));
        return;
    }
    Line(2);  // if (i < _length_array)
    if (self[g_VAR_i] < self[g_VAR__length_array]) {
        const Value page = Value(self[g_VAR__tex_array])[self[g_VAR_i].Get().Int()];
        Line(3);  // if (texture_is_ready(_tex_array[i])) texture_prefetch(_tex_array[i]);
        if (Call(f_texture_is_ready, page)) Call(f_texture_prefetch, page);
        Line(4);  // i++;
        self[g_VAR_i] += 1;
    } else {
        const Value page = Value(self[g_VAR__tex_array])[self[g_VAR_a].Get().Int()];
        Line(5);  // if (texture_is_ready(_tex_array[a])) { loadnb++; a++; }
        if (Call(f_texture_is_ready, page)) {
            self[g_VAR_loadnb] += 1;
            self[g_VAR_a] += 1;
            self[g_VAR_waited] = 0;
        } else {
            Line(6);  // else texture_prefetch(_tex_array[a]);
            Call(f_texture_prefetch, page);
            self[g_VAR_waited] += 1;
            if (self[g_VAR_waited] >= kPageStepLimit) {
                Call(f_show_debug_message, "Loading: texture page "_k + Call(f_string, page) +
                                               " is not ready after "_k + Call(f_string, kPageStepLimit) +
                                               " steps; going on without it"_k);
                self[g_VAR_loadnb] += 1;
                self[g_VAR_a] += 1;
                self[g_VAR_waited] = 0;
            }
        }
        Line(7);  // if (loadnb == _length_array) room_goto(Home);
        if (self[g_VAR_loadnb] == self[g_VAR__length_array])
            Call(f_room_goto, AssetRef(REFTYPE_ROOM, game::Home));
    }
}

void zvl_Object_LoadingGame_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const Value w = builtin.room_width() / 2;
    const Value h = builtin.room_height() / 2;
    Line(1);  // draw_set_colour(c_silver);
    Call(f_draw_set_colour, c_silver);
    Line(2);  // draw_rectangle(W - 105, H + 20, W + 105, H + 50, false);
    Call(f_draw_rectangle, w - 105, h + 20, w + 105, h + 50, false);
    Line(3);  // the filling, one page's share for each page confirmed
    const Value share =
        self[g_VAR__length_array] > 0 ? 200 * self[g_VAR_a] / self[g_VAR__length_array] : Value(0);
    Call(f_draw_rectangle_colour, w - 100, h + 25, w - 100 + share, h + 45, c_aqua, c_purple, c_teal,
         c_fuchsia, false);
}

// The logo's loose piece sits a few pixels off its place on every visit.
void zvl_Object_Logo_Storvik_SecondE_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // x += random_range(-5, 5);
    self.x() += Call(f_random_range, -5, 5);
    Line(2);  // y += random_range(-5, 5);
    self.y() += Call(f_random_range, -5, 5);
}

// The menu's invisible floor is missing on about one visit in twenty.
void zvl_Object_WallInvisibleMenu_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (random(1) < 0.05) instance_destroy();
    if (Call(f_random, 1) < 0.05) Call(f_instance_destroy);
}

// The menu's burst of pieces comes to rest on the floor: the event's presence is what makes the
// pieces and the floor collide.
void zvl_Object_WallInvisibleMenu_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*,
                                                            RValue*) {
    Script script(__func__, inSelf, inOther);
}
