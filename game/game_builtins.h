// The built-in functions the game's compiled code calls, each a ScriptBuiltin (f_<name>) whose name
// entry loading binds to the built-in's index. A name the runner does not register stops the load.
#pragma once

#include "game/support/script_access.h"

#define ZV_GAME_BUILTINS(X)   \
    X(draw_set_font)          \
    X(draw_text)              \
    X(file_exists)            \
    X(file_text_close)        \
    X(file_text_open_write)   \
    X(file_text_write_string) \
    X(file_text_writeln)      \
    X(instance_create_depth)  \
    X(instance_destroy)

#define ZV_GAME_BUILTIN_DECLARE(name) extern ScriptBuiltin f_##name;
ZV_GAME_BUILTINS(ZV_GAME_BUILTIN_DECLARE)
#undef ZV_GAME_BUILTIN_DECLARE
