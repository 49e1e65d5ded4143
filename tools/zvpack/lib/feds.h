// The FEDS chunk writer: the effect definitions, each a name and its definition text (a JSON
// object with "name", "type", "parameters"...), and the project's own filters: their definitions
// and their shaders from content/shaders/.
#pragma once

#include <string>
#include <vector>

#include "tools/zvpack/lib/shdr.h"
#include "tools/zvpack/lib/writer.h"

struct EffectDefinitionInfo {
    std::string name;
    std::string definition;  // the JSON text as written
};
void Zvpack_WriteFEDS(DataFileWriter& writer, const std::vector<EffectDefinitionInfo>& effects);

// The project's filters: "_filter_tint" (parameter g_TintCol, a colour of four floats) and
// "_filter_greyscale" (parameter g_Intensity, one float), with their shaders "<name>_shader".
std::vector<EffectDefinitionInfo> Zvpack_FilterDefinitions();
// False with the validator's message when a shader is refused.
bool Zvpack_FilterShaders(std::vector<ShaderInfo>* out, std::string* error);

// A content filter's shader "<name>_shader": the project's filter vertex stage with the given pixel
// stage. False with the validator's message when it is refused.
bool Zvpack_FilterShaderFromSource(const std::string& name, const std::string& pixelSource, ShaderInfo* out,
                                   std::string* error);
