// The data file's chunks from the read game.
#include <algorithm>

#include "tools/zvpack/lib/content/content_internal.h"

#include "runner/shell/datafile/compiled_table.h"
#include "tools/zvpack/lib/atlas.h"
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
    std::vector<std::string> strings;
    BytecodeRefs refs;
    std::string why;
    if (game.bytecode.empty()) {
        Zvpack_WriteCompiledCODE(writer, table);
    } else {
        std::vector<std::string> scriptNames;
        for (const std::optional<ScriptInfo>& s : game.scripts) scriptNames.push_back(s ? s->name : "");
        if (!Zvpack_WriteBytecodeCODE(writer, &table, game.bytecode, scriptNames, &strings, &refs, &why))
            Fail("the bytecode scripts: %s", why.c_str());
    }
    Zvpack_WriteSCPT(writer, game.scripts);
    if (!game.bytecode.empty()) {
        Zvpack_WriteSTRG(writer, strings);
        Zvpack_WriteBytecodeRefs(writer, refs);
    }
    if (!game.extensions.empty()) Zvpack_WriteEXTN(writer, game.extensions);
    Zvpack_WriteGLOB(writer, game.globalScripts);
    Zvpack_WriteOBJT(writer, game.general.version, game.objects);
    Zvpack_WriteROOM(writer, game.rooms);
    if (!game.paths.empty()) Zvpack_WritePATH(writer, game.paths);
    // The text library's shaders lead the shader table: its scripts address them by index.
    std::vector<ShaderInfo> shaders;
    if (!Zvpack_TextlibShaders(&shaders, &why)) Fail("the text library's shaders: %s", why.c_str());
    // Fonts follow the art: an image and an entry each, after the described ones.
    std::vector<AtlasBlock> blocks;
    for (const ImageBlock& b : game.blocks) blocks.push_back({b.width, b.height, b.rgba.data(), 0, 2});
    std::vector<TexturePageEntry> entries = game.entries;
    for (const RasterisedFont& font : game.fonts) {
        entries.push_back(Zvpack_FontPageEntry(font, static_cast<int16_t>(blocks.size())));
        // A glyph sheet keeps clear texels around every glyph and at its edges: no border needed.
        blocks.push_back({font.width, font.height, font.rgba.data(), 0, 0});
    }
    // Texture groups, when the content names any: each image goes with the group of the first member
    // that names it (sprites, then tilesets, then fonts), an image no member names with the default
    // group, and each group's pages are the pages its images were packed onto.
    std::vector<TextureGroupInfo> groups;
    std::vector<int32_t> pageSizes;
    if (game.catalogue.Count(kKindTextureGroup) > 1) {
        groups.resize(game.catalogue.Count(kKindTextureGroup));
        pageSizes.resize(groups.size(), 0);
        for (const Listed* listed : game.catalogue.Entries(kKindTextureGroup)) {
            const std::optional<std::string> label =
                listed->entry ? OptionalText(listed->entry, "label", listed->where) : std::nullopt;
            groups[static_cast<size_t>(listed->index)].name = label ? *label : listed->name;
            if (listed->entry)
                pageSizes[static_cast<size_t>(listed->index)] =
                    Int(listed->entry, "page_size", 0, 256, 4096, listed->where);
        }
        const auto groupOf = [](const std::map<int32_t, int32_t>& named, size_t index) {
            auto it = named.find(static_cast<int32_t>(index));
            return it == named.end() ? 0 : it->second;
        };
        std::vector<bool> claimed(blocks.size(), false);
        const auto claim = [&](int32_t group, size_t block) {
            if (claimed[block]) return;
            claimed[block] = true;
            blocks[block].group = static_cast<uint32_t>(group);
        };
        for (size_t i = 0; i < game.sprites.size(); ++i) {
            const int32_t g = groupOf(game.spriteGroups, i);
            groups[static_cast<size_t>(g)].sprites.push_back(static_cast<int32_t>(i));
            for (size_t entry : game.spriteEntries[i])
                claim(g, static_cast<size_t>(game.entries[entry].page));
        }
        for (size_t i = 0; i < game.tilesets.size(); ++i) {
            const int32_t g = groupOf(game.tilesetGroups, i);
            groups[static_cast<size_t>(g)].tilesets.push_back(static_cast<int32_t>(i));
            claim(g, static_cast<size_t>(game.entries[game.tilesetEntries[i]].page));
        }
        for (size_t i = 0; i < game.fonts.size(); ++i) {
            const int32_t g = groupOf(game.fontGroups, i);
            groups[static_cast<size_t>(g)].fonts.push_back(static_cast<int32_t>(i));
            claim(g, game.blocks.size() + i);
        }
    }
    std::vector<TexturePageInfo> pages;
    if (!Zvpack_PackAtlases(blocks, game.texturePageSize, &entries, &pages, &why, pageSizes))
        Fail("the texture pages: %s", why.c_str());
    if (!groups.empty()) {
        for (size_t p = 0; p < pages.size(); ++p)
            groups[pages[p].group].textures.push_back(static_cast<int32_t>(p));
        Zvpack_WriteTGIN(writer, groups);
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
    // Vector sprites alone need no page.
    if (pages.empty() && !game.sprites.empty()) Zvpack_WriteSPRT(writer, game.sprites);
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
        shaders.insert(shaders.end(), game.effectShaders.begin(), game.effectShaders.end());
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
    if (!game.sounds.empty() || game.groupCount > 1) {
        Zvpack_WriteSOND(writer, game.sounds);
        Zvpack_WriteAUDO(writer, game.groupData.DataFileBlobs());
        std::vector<std::optional<std::string>> groups(game.groupCount);
        for (const Listed* listed : game.catalogue.Entries(kKindAudioGroup))
            groups[static_cast<size_t>(listed->index)] = listed->name;
        Zvpack_WriteAGRP(writer, groups);
    }
    Zvpack_WriteEmptyChunks(writer);
    return writer.Build();
}

}  // namespace zvpack_content
