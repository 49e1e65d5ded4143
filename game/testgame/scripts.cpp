// The game's scripts: what is set once at game start, and the progress file.
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_access.h"
#include "game/testgame/testgame.h"
#include "runner/core/compiled/toolkit.h"

RValue* zvl_GlobalScript_init_counters(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ScriptFrame frame("zvl_GlobalScript_init_counters");
    frame.Line(1);  // global.title = "Zorvant test game";
    LocalValue title;
    RValue_InitConstString(&title, testgame::kTitle);
    Global_SetVariable(g_VAR_title, &title);
    return result;
}

// save_progress(name, text): writes text as the file's one line; true when the file opened.
RValue* zvl_Script_save_progress(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    ScriptFrame frame("zvl_Script_save_progress");
    ScriptArguments arguments(argc, args, 2);
    frame.Line(1);
    LocalValue file;
    Script_CallBuiltin(f_file_text_open_write, self, other, &file, {arguments[0]});
    frame.Line(2);
    if (ValueLessInt(&file, 0)) {
        FreeValueIfCounted(result);
        ConstructValueBool(result, 0);
        return result;
    }
    frame.Line(3);
    LocalValue ignored;
    Script_CallBuiltin(f_file_text_write_string, self, other, &ignored, {&file, arguments[1]});
    frame.Line(4);
    Script_CallBuiltin(f_file_text_writeln, self, other, &ignored, {&file});
    frame.Line(5);
    Script_CallBuiltin(f_file_text_close, self, other, &ignored, {&file});
    FreeValueIfCounted(result);
    ConstructValueBool(result, 1);
    return result;
}
