// A script file's initialiser: binds the file's scripts as global functions under their own names.
//
//   ZV_TEXTLIB_FILE_INITIALISER(vevizuri_font_scale, ZV_TEXTLIB_BINDING(vevizuri_font_scale))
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
