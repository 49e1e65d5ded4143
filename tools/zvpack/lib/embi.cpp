// Embedded images (EMBI): pairs of a name and a texture-page entry, both as file offsets.
#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteEMBI(DataFileWriter& writer, const std::vector<EmbeddedImageInfo>& images,
                      uint32_t version) {
    ChunkBuilder& c = writer.Chunk("EMBI");
    c.U32(version);
    c.U32(static_cast<uint32_t>(images.size()));
    for (const EmbeddedImageInfo& image : images) {
        c.Text(image.name);
        size_t at = c.Reserve();
        if (!image.entry.chunk.empty()) c.SetCross(at, image.entry.chunk, image.entry.offset);
    }
}
