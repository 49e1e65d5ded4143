// Content built by this program keeps its shaders' checks in the build folder (the builder's own
// cache), so only the first run after a shader changes runs the GLSL validator.
#include "tools/zvpack/lib/cache/content_cache.h"

namespace {

const bool kContentCacheSet = (Zvpack_UseDefaultContentCache(), true);

}  // namespace
