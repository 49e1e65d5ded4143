#include "runner/core/function/function.h"
#include "runner/world/layer_builtin_table.h"
#include "runner/world/layer_builtins.h"

void Layer_RegisterBuiltins(void (*registerTilesetQueries)()) {
#define LAYER_BUILTIN_REGISTER(name, function, count) Function_Register(name, function, count, 1);
    LAYER_BUILTIN_ROWS_BEFORE_TILESETS(LAYER_BUILTIN_REGISTER)
    if (registerTilesetQueries) registerTilesetQueries();
    LAYER_BUILTIN_ROWS_AFTER_TILESETS(LAYER_BUILTIN_REGISTER)
#undef LAYER_BUILTIN_REGISTER
}
