// The data file's chunks from the read game.
#include "tools/zvpack/lib/content/content_internal.h"

#include "runner/shell/datafile/compiled_table.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/path.h"
#include "tools/zvpack/lib/shdr.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/lib/tags.h"
#include "tools/zvpack/lib/textlib_shaders.h"

namespace zvpack_content {

std::vector<uint8_t> Write(const Game& game, const ContentNames& functions) {
    std::vector<CompiledFunctionDef> defs;
    for (size_t i = 0; i < functions.count; ++i) defs.push_back({functions.names[i], nullptr});
    const CompiledFunctionTable table{defs.data(), defs.size()};

    DataFileWriter writer;
    Zvpack_WriteGEN8(writer, game.general);
    Zvpack_WriteOPTN(writer, game.options);
    Zvpack_WriteCompiledCODE(writer, table);
    Zvpack_WriteSCPT(writer, game.scripts);
    Zvpack_WriteGLOB(writer, game.globalScripts);
    Zvpack_WriteOBJT(writer, game.general.version, game.objects);
    Zvpack_WriteROOM(writer, game.rooms);
    if (!game.paths.empty()) Zvpack_WritePATH(writer, game.paths);
    // The text library's shaders lead the shader table: its scripts address them by index.
    std::vector<ShaderInfo> shaders;
    std::string why;
    if (!Zvpack_TextlibShaders(&shaders, &why)) Fail("the text library's shaders: %s", why.c_str());
    // Fonts follow the art: a page and an entry each, after the described ones.
    std::vector<TexturePageInfo> pages = game.pages;
    std::vector<std::array<int16_t, 11>> entries = game.entries;
    for (const RasterisedFont& font : game.fonts) {
        entries.push_back(Zvpack_FontPageEntry(font, static_cast<int16_t>(pages.size())));
        pages.push_back(Zvpack_FontPage(font));
    }
    if (!pages.empty()) {
        Zvpack_WriteTXTR(writer, pages);
        const std::vector<size_t> at = Zvpack_WriteTPAG(writer, entries);
        std::vector<std::optional<SpriteInfo>> sprites = game.sprites;
        for (size_t i = 0; i < sprites.size(); ++i)
            for (size_t entry : game.spriteEntries[i]) sprites[i]->frames.push_back({"TPAG", at[entry]});
        if (!sprites.empty()) Zvpack_WriteSPRT(writer, sprites);
        std::vector<std::optional<BackgroundInfo>> tilesets = game.tilesets;
        for (size_t i = 0; i < tilesets.size(); ++i)
            tilesets[i]->entry = {"TPAG", at[game.tilesetEntries[i]]};
        if (!tilesets.empty()) Zvpack_WriteBGND(writer, tilesets);
        std::vector<std::optional<FontInfo>> fonts;
        bool distanceFields = false;
        for (size_t i = 0; i < game.fonts.size(); ++i) {
            FontInfo info = game.fonts[i].info;
            info.entry = {"TPAG", at[game.entries.size() + i]};
            distanceFields = distanceFields || info.sdfSpread > 0;
            fonts.push_back(std::move(info));
        }
        if (!fonts.empty()) Zvpack_WriteFONT(writer, game.general.version, fonts);
        if (distanceFields && !Zvpack_SdfShaders(&shaders, &why))
            Fail("the distance-field text shaders: %s", why.c_str());
    }
    // Effects: the project's filters with their shaders, then the content's own definitions.
    bool layerEffects = false;
    for (const std::optional<RoomInfo>& room : game.rooms)
        for (const LayerInfo& layer : room->layers)
            layerEffects = layerEffects || layer.effectType.has_value();
    if (layerEffects || !game.effects.empty()) {
        std::vector<EffectDefinitionInfo> effects = Zvpack_FilterDefinitions();
        effects.insert(effects.end(), game.effects.begin(), game.effects.end());
        Zvpack_WriteFEDS(writer, effects);
        if (!Zvpack_FilterShaders(&shaders, &why)) Fail("the project's filter shaders: %s", why.c_str());
    }
    Zvpack_WriteSHDR(writer, shaders);
    if (!game.particleSystems.empty()) {
        Zvpack_WritePSEM(writer, game.emitters);
        Zvpack_WritePSYS(writer, game.particleSystems);
    }
    if (!game.curves.empty()) Zvpack_WriteACRV(writer, game.curves);
    if (!game.timelines.empty()) Zvpack_WriteTMLN(writer, game.timelines);
    if (!game.sequences.empty()) Zvpack_WriteSEQN(writer, game.sequences);
    if (!game.tags.empty()) Zvpack_WriteTAGS(writer, game.tags);
    if (!game.sounds.empty() || game.groupData.size() > 1) {
        Zvpack_WriteSOND(writer, game.sounds);
        Zvpack_WriteAUDO(writer, game.groupData[0]);
        std::vector<std::optional<std::string>> groups(game.groupData.size());
        for (const Listed* listed : game.catalogue.Entries(kKindAudioGroup))
            groups[static_cast<size_t>(listed->index)] = listed->name;
        Zvpack_WriteAGRP(writer, groups);
    }
    Zvpack_WriteEmptyChunks(writer);
    return writer.Build();
}

}  // namespace zvpack_content
