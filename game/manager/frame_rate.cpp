// What the manager draws: nothing in the room, the frame rate in the GUI layer when the settings ask
// for it, and, after every other GUI drawing, the frame as a screenshot when the platform asks.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/platform_calls.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;

namespace {
// The frame rate stands in the top-left corner, in the face and alignment the GUI drawing before it
// left. It is white where black would vanish into the rooms' dark backgrounds.
constexpr int32_t kTextCorner = 32;
constexpr int32_t kNameNumbers = 1000;
}  // namespace

// The manager itself is never drawn.
void zvl_Object_GlobalManager_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
}

void zvl_Object_GlobalManager_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // draw_set_colour(c_white);
    Call(f_draw_set_colour, c_white);
    Line(2);  // if (global.fpsshown) draw_text(32, 32, "FPS = " + string(fps) + " (" + string(fps_real) +
              // ")");
    if (global[g_VAR_fpsshown])
        Call(
            f_draw_text, kTextCorner, kTextCorner,
            "FPS = "_k + Call(f_string, builtin.fps()) + " ("_k + Call(f_string, builtin.fps_real()) + ")"_k);
    Line(3);  // draw_set_colour(c_black); the colour the GUI drawing after it has always found
    Call(f_draw_set_colour, c_black);
}

void zvl_Object_GlobalManager_Draw_75(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (steam_is_screenshot_requested() == true)
    if (manager::PlatformCall("steam_is_screenshot_requested", false) == true) {
        Line(2);  // a name no earlier screenshot has: drawn again while the file exists
        Value name = "Brannic_memory"_k + Call(f_string, Call(f_random, kNameNumbers)) + ".png"_k;
        while (Call(f_file_exists, name))
            name = "Brannic_memory"_k + Call(f_string, Call(f_random, kNameNumbers)) + ".png"_k;
        Line(3);  // screen_save(name);
        Call(f_screen_save, name);
        Line(4);  // handed over only once it is written
        if (Call(f_file_exists, name))
            manager::PlatformCall("steam_send_screenshot", false, name, Call(f_window_get_width),
                                  Call(f_window_get_height));
        else
            Call(f_show_debug_message, "Screenshot: "_k + name + " could not be written"_k);
    }
}
