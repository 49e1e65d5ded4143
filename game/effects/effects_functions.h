// The compiled functions of the game's effects code, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#define ZV_GAME_EFFECTS_FUNCTIONS(X)                           \
    X(zvl_GlobalScript__effect_blend_script)                  \
    X(zvl_Script__effect_blend)                               \
    X(zvl_GlobalScript__effect_windblown_particles_script)    \
    X(zvl_Script__effect_windblown_particles)

// The constructors among them: their script records carry the constructor flag, which `new`
// (the effects manager's, too) asks for.
#define ZV_GAME_EFFECTS_CONSTRUCTORS(X) \
    X(zvl_Script__effect_blend)         \
    X(zvl_Script__effect_windblown_particles)
