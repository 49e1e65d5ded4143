#include "platform/gpu/gl/gl_functions.h"

#include <SDL2/SDL.h>

namespace zvgl {
#define ZV_GL_DEFINE(type, name) type name = nullptr;
ZV_GL_FUNCTIONS(ZV_GL_DEFINE)
#undef ZV_GL_DEFINE

bool Load(const char** missing) {
#define ZV_GL_LOAD(type, name)                                   \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
    if (!name) {                                                 \
        *missing = #name;                                        \
        return false;                                            \
    }
    ZV_GL_FUNCTIONS(ZV_GL_LOAD)
#undef ZV_GL_LOAD
    return true;
}
}  // namespace zvgl
