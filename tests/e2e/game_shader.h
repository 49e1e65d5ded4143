// A game shader as the data file holds it, from blob descriptions written by hand: the textured vertex
// stage (its matrices in VertexGlobals at binding 3) and a pixel stage of the test's own.
#pragma once

#include <string>

#include "tests/graphics/textured_glsl.h"
#include "tools/zvpack/lib/shdr.h"

inline ShaderInfo TexturedGameShader(const std::string& name, const ShaderBlobInfo& pixel) {
    ShaderBlobInfo vs;
    vs.buffers = {{"VertexGlobals", 3, 320}};
    vs.uniforms = {{"zv_Matrices", 0, 0, 320, 5, 4, 4, 5}};
    vs.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
    vs.source = kTexturedVertexGlsl;
    ShaderInfo s;
    s.name = name;
    s.vertex = Zvpack_MakeShaderBlob(vs);
    s.pixel = Zvpack_MakeShaderBlob(pixel);
    s.attributes = {"in_POSITION0", "in_COLOR0", "in_TEXCOORD0"};
    return s;
}

// A pixel stage that draws its texture times the vertex colour.
inline ShaderBlobInfo PlainTexturedPixelStage() {
    ShaderBlobInfo ps;
    ps.samplers = {{"zv_BaseTexture", 0}};
    ps.source = kTexturedPixelGlsl;
    return ps;
}
