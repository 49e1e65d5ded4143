#include "tools/zvpack/lib/feds.h"

#include "tools/zvpack/lib/glsl.h"
#include "zvpack_shader_sources.h"

void Zvpack_WriteFEDS(DataFileWriter& writer, const std::vector<EffectDefinitionInfo>& effects) {
    ChunkBuilder& c = writer.Chunk("FEDS");
    c.U32(1);
    c.I32(static_cast<int32_t>(effects.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < effects.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < effects.size(); ++i) {
        c.SetLocal(slots[i], c.Size());
        c.Text(effects[i].name);
        c.Text(effects[i].definition);
    }
}

std::vector<EffectDefinitionInfo> Zvpack_FilterDefinitions() {
    return {
        {"_filter_tint",
         R"({"name": "_filter_tint", "displayname": "Tint", "type": "filter", "parameters": [)"
         R"({"name": "g_TintCol", "displayname": "Tint colour", "type": "float", "elements": 4,)"
         R"( "defaults": [1.0, 1.0, 1.0, 1.0], "min": [0, 0, 0, 0], "max": [1, 1, 1, 1]}]})"},
        {"_filter_greyscale",
         R"({"name": "_filter_greyscale", "displayname": "Greyscale", "type": "filter", "parameters": [)"
         R"({"name": "g_Intensity", "displayname": "Intensity", "type": "float", "elements": 1,)"
         R"( "default": 1.0, "min": 0.0, "max": 1.0}]})"},
    };
}

bool Zvpack_FilterShaders(std::vector<ShaderInfo>* out, std::string* error) {
    const std::pair<const char*, const char*> shaders[] = {
        {"_filter_tint_shader", kGlsl_filter_tint_frag},
        {"_filter_greyscale_shader", kGlsl_filter_greyscale_frag}};
    for (const auto& [name, pixel] : shaders) {
        ShaderInfo info;
        if (!Zvpack_ShaderFromGlsl(name, kGlsl_filter_vert, pixel, &info, error)) return false;
        out->push_back(std::move(info));
    }
    return true;
}

bool Zvpack_FilterShaderFromSource(const std::string& name, const std::string& pixelSource, ShaderInfo* out,
                                   std::string* error) {
    return Zvpack_ShaderFromGlsl(name + "_shader", kGlsl_filter_vert, pixelSource, out, error);
}
