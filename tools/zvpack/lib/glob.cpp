#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteGLOB(DataFileWriter& writer, const std::vector<int32_t>& codeIndices) {
    ChunkBuilder& c = writer.Chunk("GLOB");
    c.U32(static_cast<uint32_t>(codeIndices.size()));
    for (int32_t index : codeIndices) c.I32(index);
}
