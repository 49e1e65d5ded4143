// obj_library_typist: a line of library text revealed by a typist, a click for every character. A
// game event in the text counts itself; Enter unpauses the typist and skips the rest; L switches the
// language (the working fonts are copied again and the cached texts laid out again).
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace testgame;
using namespace zv;
using zv::textlib::Invoke;

// typist_heard(element, data, position): the handler of the text's game event, run in the scope
// that drew the text.
RValue* zvl_Script_typist_heard(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 3);
    Line(1);  // heard += 1;
    self[g_VAR_heard] += 1;
    Line(2);  // show_debug_message("typist event at " + string(position));
    Call(f_show_debug_message, Value("typist event at "_k) + Call(f_string, arguments[2]));
    return result;
}

void zvl_Object_obj_library_typist_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // heard = 0;
    self[g_VAR_heard] = 0;
    Line(2);  // typist = vevizuri_typist().in(kTypistSpeed, 0).sound_per_char(snd_click, 1, 1);
    self[g_VAR_typist] = Invoke(Invoke(Call(zvl_Script_vevizuri_typist), textlib::v_in, kTypistSpeed, 0),
                                textlib::v_sound_per_char, snd_click, 1, 1);
    Line(3);  // vevizuri_typists_add_event("typist_hello", typist_heard);
    Call(zvl_Script_vevizuri_typists_add_event, kTypistEvent.value(),
         textlib::MethodOf(zvl_Script_typist_heard));
    Line(4);  // language_fonts();
    Call(zvl_Script_language_fonts);
}

void zvl_Object_obj_library_typist_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (keyboard_check_pressed(vk_enter)) typist.unpause().skip();
    if (Call(f_keyboard_check_pressed, kSkipKey)) {
        Line(2);
        Invoke(Invoke(self[g_VAR_typist].Get(), textlib::v_unpause), textlib::v_skip);
    }
    Line(3);  // if (keyboard_check_pressed(ord("L"))) { global.locale = ...; language_fonts(); }
    if (Call(f_keyboard_check_pressed, kLanguageKey)) {
        Line(4);
        global[g_VAR_locale] = global[g_VAR_locale] == kEnglish ? kChinese : kEnglish;
        Line(5);
        Call(zvl_Script_language_fonts);
    }
}

void zvl_Object_obj_library_typist_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // vevizuri(kTypistText).draw(x, y, typist);
    Invoke(Call(zvl_Script_vevizuri, kTypistText.value()), textlib::v_draw, self.x(), self.y(),
           self[g_VAR_typist].Get());
}
