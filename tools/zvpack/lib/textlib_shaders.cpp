#include "tools/zvpack/lib/textlib_shaders.h"

#include "textlib/model/shaders.h"
#include "tools/zvpack/lib/glsl.h"
#include "zvpack_shader_sources.h"

bool Zvpack_TextlibShaders(std::vector<ShaderInfo>* out, std::string* error) {
    struct Source {
        const char* name;
        const char* vertex;
        const char* pixel;
    };
#define ZV_TEXTLIB_SHADER_SOURCE(index, name, vertex, pixel) {#name, kGlsl_##vertex##_vert, kGlsl_##pixel##_frag},
    const Source sources[] = {ZV_TEXTLIB_SHADERS(ZV_TEXTLIB_SHADER_SOURCE)};
#undef ZV_TEXTLIB_SHADER_SOURCE
    std::vector<ShaderInfo> made;
    for (const Source& s : sources) {
        ShaderInfo info;
        if (!Zvpack_ShaderFromGlsl(s.name, s.vertex, s.pixel, &info, error)) return false;
        made.push_back(std::move(info));
    }
    out->insert(out->end(), made.begin(), made.end());
    return true;
}
