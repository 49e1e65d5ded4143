// Backgrounds and tilesets (BGND): one record per background with its image entry and, for
// tilesets, the tile grid and the animation frames of every tile.
#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteBGND(DataFileWriter& writer, const std::vector<std::optional<BackgroundInfo>>& backgrounds) {
    ChunkBuilder& c = writer.Chunk("BGND");
    c.U32(static_cast<uint32_t>(backgrounds.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < backgrounds.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i]) continue;
        const BackgroundInfo& b = *backgrounds[i];
        c.SetLocal(slots[i], c.Size());
        c.Text(b.name);
        for (bool flag : {b.transparent, b.smooth, b.preload}) c.U32(flag ? 1 : 0);
        const size_t entry = c.Reserve();
        if (!b.entry.chunk.empty()) c.SetCross(entry, b.entry.chunk, b.entry.offset);
        c.U32(b.tilesetVersion);
        if (b.tilesetVersion < 2) continue;
        for (int32_t v : {b.tileWidth, b.tileHeight, b.tileHSeparator, b.tileVSeparator, b.tileColumns,
                          b.framesPerTile, b.tileCount, b.collisionSprite})
            c.I32(v);
        c.U64(b.frameLengthMicroseconds);
        if (!b.frames.empty()) {
            for (uint32_t f : b.frames) c.U32(f);
            continue;
        }
        for (int32_t t = 0; t < b.tileCount; ++t)
            for (int32_t f = 0; f < b.framesPerTile; ++f) c.U32(static_cast<uint32_t>(t));
    }
}
