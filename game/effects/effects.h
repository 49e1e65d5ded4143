// The game's two script-side layer effects: the blend effect (a layer drawn into a surface of its
// own and composited back with a blend mode) and the windblown particles of the boss rounds. The
// effects manager builds each with `new` of its constructor and calls the struct's hook methods.
//
// The methods are script functions without names of their own: their stack-trace names
// ("zvl_Script_anon@<offset>@<constructor>@<file>") are no C++ names, so the functions have C++
// names of their own and give the stack trace the script's.
#pragma once

#include <cstdint>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"

#define ZV_EFFECT_METHOD(name) \
    RValue* name(CInstance* inSelf, CInstance* inOther, RValue* result, int argc, RValue** args)

namespace effects {

// The windblown-particles methods the script file's other parts define.
ZV_EFFECT_METHOD(Windblown_update_colours);
ZV_EFFECT_METHOD(Windblown_reset);
ZV_EFFECT_METHOD(Windblown_cleanup);
ZV_EFFECT_METHOD(Windblown_spawn_blower);
ZV_EFFECT_METHOD(Windblown_spawn_trail);
ZV_EFFECT_METHOD(Windblown_add_trail_segment);
ZV_EFFECT_METHOD(Windblown_update_trails);
ZV_EFFECT_METHOD(Windblown_draw_trails);
ZV_EFFECT_METHOD(Windblown_setup_particle);
ZV_EFFECT_METHOD(Windblown_draw_particles);
ZV_EFFECT_METHOD(Windblown_step);

// Whether the step's arithmetic has a meaning: a grid larger than its margins, a views box of some
// area, a positive game speed.
bool Windblown_WithinLimits();

// Element i of an array value, read as a script's array[i] does.
inline zv::Value Item(const zv::Value& array, const zv::Value& i) {
    return array[i.Int()];
}

// A sprite's reference value from its index in the game's sprites.
zv::Value SpriteRef(int32_t sprite);

// The built-in variables the effects read.
extern zv::BuiltinVarName kEventType, kEventNumber, kViewEnabled, kViewVisible, kViewCamera, kRoomWidth,
    kRoomHeight;

}  // namespace effects

// The stack-trace name of a windblown-particles method at its character offset in the script file.
#define ZV_WINDBLOWN_ANON(offset) \
    "zvl_Script_anon@" #offset "@_effect_windblown_particles@_effect_windblown_particles_script"
