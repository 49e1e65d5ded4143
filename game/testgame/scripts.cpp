// The game's scripts: what is set once at game start, and the progress file.
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"

using namespace zv;

RValue* zvl_GlobalScript_init_counters(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // global.title = "Zorvant test game";
    global[g_VAR_title] = testgame::kTitle.value();
    Line(2);  // global.locale = 0; global.fontsize = 1;
    global[g_VAR_locale] = testgame::kEnglish;
    global[g_VAR_fontsize] = 1;
    return result;
}

// save_progress(name, text): writes text as the file's one line; true when the file opened.
RValue* zvl_Script_save_progress(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                 RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 2);
    Line(1);  // var file = file_text_open_write(name);
    const Value file = Call(f_file_text_open_write, arguments[0]);
    Line(2);  // if (file < 0) return false;
    if (file < 0) return Return(result, false);
    Line(3);
    Call(f_file_text_write_string, file, arguments[1]);
    Line(4);
    Call(f_file_text_writeln, file);
    Line(5);
    Call(f_file_text_close, file);
    return Return(result, true);
}
