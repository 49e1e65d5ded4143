// Registers the surface and shader built-ins (and the buffer built-ins the uniform setters read) once
// per test program: the table keeps every registration.
#pragma once

#include "runner/graphics/shader/shader_builtins.h"
#include "runner/graphics/surface/surface_builtins.h"
#include "runner/library/buffer/buffer_manager.h"

inline void SurfaceShaderBuiltins_RegisterOnce() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    Surface_RegisterBuiltins();
    Shader_RegisterBuiltins();
    Shader_RegisterCornerIdBuiltin();
    BufferManager_Register();
}
