// What the font kit's script files share: each file's initialiser binds its scripts as global
// functions at game start.
#pragma once

#include <initializer_list>

#include "textlib/support/library_script.h"

namespace zv::textlib {

RValue* Fontkit_BindFile(const char* initialiser, CInstance* self, CInstance* other, RValue* result,
                         std::initializer_list<GlobalBinding> bindings);

}  // namespace zv::textlib

#define ZV_FONTKIT_BINDING(script)   \
    zv::textlib::GlobalBinding {     \
#script, zvl_Script_##script \
    }
#define ZV_FONTKIT_FILE(file, ...)                                                               \
    RValue* zvl_GlobalScript_##file(CInstance* s, CInstance* o, RValue* result, int, RValue**) { \
        return zv::textlib::Fontkit_BindFile(__func__, s, o, result, {__VA_ARGS__});             \
    }
