// Shaders from GLSL sources: each stage is validated with glslang's validator (Debian package
// glslang-tools) and its reflection is read into the lists of a shader blob, following the device's
// conventions: uniforms live in std140 blocks bound at the stage's constant-buffer slots (vertex
// 0 to 13, pixel 16 to 29), samplers at their texture slot, vertex inputs named
// "in_" + semantic + index.
#pragma once

#include <string>

#include "tools/zvpack/lib/shdr.h"

enum class GlslStage { Vertex, Pixel };

// The validator program, found on PATH unless a path is given ("glslangValidator" at first).
void Zvpack_SetGlslValidator(const std::string& program);

// Validates one stage and fills *blob with its reflection and source. False with a message naming
// the shader and the stage, carrying the validator's own output, when it refuses the source, when
// the source breaks the conventions above, or when the validator cannot be run.
bool Zvpack_ReflectGlsl(const std::string& shaderName, GlslStage stage, const std::string& source,
                        ShaderBlobInfo* blob, std::string* error);

// A SHDR entry from the two stages' sources: kind 1, both blobs, and the vertex inputs' names as its
// attributes. False (and *out untouched) when either stage is refused.
bool Zvpack_ShaderFromGlsl(const std::string& name, const std::string& vertexSource,
                           const std::string& pixelSource, ShaderInfo* out, std::string* error);
