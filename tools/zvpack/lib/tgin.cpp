// Texture groups (TGIN): each group's name, page-file folder and extension, load type and the lists
// of its pages, sprites, fonts and tilesets.
#include "tools/zvpack/lib/chunks.h"

namespace {

void List(ChunkBuilder& c, size_t slot, const std::vector<int32_t>& values) {
    c.SetLocal(slot, c.Size());
    c.U32(static_cast<uint32_t>(values.size()));
    for (int32_t v : values) c.I32(v);
}

}  // namespace

void Zvpack_WriteTGIN(DataFileWriter& writer, const std::vector<TextureGroupInfo>& groups, uint32_t version) {
    ChunkBuilder& c = writer.Chunk("TGIN");
    c.U32(version);
    if (version > 1) return;
    c.U32(static_cast<uint32_t>(groups.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < groups.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupInfo& g = groups[i];
        c.SetLocal(slots[i], c.Size());
        c.Text(g.name);
        c.Text(g.directory.empty() ? nullptr : g.directory.c_str());
        c.Text(g.extension);
        c.U32(g.loadType);
        size_t lists[4];
        for (size_t& l : lists) l = c.Reserve();
        List(c, lists[0], g.textures);
        List(c, lists[1], g.sprites);
        List(c, lists[2], g.fonts);
        List(c, lists[3], g.tilesets);
    }
}
