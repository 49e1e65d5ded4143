// Registers the drawing built-ins once per test program (the table keeps every registration).
#pragma once

#include "runner/graphics/maths/matrix_builtins.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/library/ds/ds_services.h"
#include "runner/shell/json/json_text.h"

inline void PrimsBuiltins_RegisterOnce() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    Prim_RegisterBuiltins();
    MatrixLights_RegisterBuiltins();
    JsonHooks hooks = Json_Hooks();
    Ds_FillJsonHooks(&hooks);
    Json_SetHooks(hooks);
}
