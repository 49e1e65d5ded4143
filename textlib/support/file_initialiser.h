// A script file's initialiser: binds the file's scripts as global functions (method values) when
// the game starts.
//
//   ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_tick, ZV_TEXTLIB_BINDING(__vevizuri_tick))
#pragma once

#include "textlib/support/library_script.h"

#define ZV_TEXTLIB_BINDING(script)   \
    zv::textlib::GlobalBinding {     \
#script, zvl_Script_##script \
    }
#define ZV_TEXTLIB_FILE_INITIALISER(file, ...)                                                   \
    RValue* zvl_GlobalScript_##file(CInstance* s, CInstance* o, RValue* result, int, RValue**) { \
        zv::Script script(__func__, s, o);                                                       \
        zv::Line(1);                                                                             \
        zv::textlib::BindGlobals({__VA_ARGS__});                                                 \
        return zv::Return(result, zv::Value());                                                  \
    }
