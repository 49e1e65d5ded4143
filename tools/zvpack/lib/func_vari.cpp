// The reference tables: FUNC (function names) and VARI (variable names).
#include "tools/zvpack/lib/chunks.h"

namespace {

void Place(ChunkBuilder& c, size_t at, const ChunkPlace& place) {
    if (!place.chunk.empty()) c.SetCross(at, place.chunk, place.offset);
}

}  // namespace

void Zvpack_WriteFUNC(DataFileWriter& writer, bool newLayouts, const std::vector<FunctionRefInfo>& refs) {
    ChunkBuilder& c = writer.Chunk("FUNC");
    if (newLayouts) c.U32(static_cast<uint32_t>(refs.size()));
    for (const FunctionRefInfo& r : refs) {
        c.Text(r.name);
        c.U32(r.referenceCount);
        Place(c, c.U32(0), r.firstReference);
    }
}

void Zvpack_WriteVARI(DataFileWriter& writer, bool newLayouts, const VariableHead& head,
                      const std::vector<VariableRefInfo>& refs) {
    ChunkBuilder& c = writer.Chunk("VARI");
    if (newLayouts) {
        c.U32(head.globalCount);
        c.U32(head.instanceCount);
        c.U32(head.flags);
    }
    for (const VariableRefInfo& r : refs) {
        c.Text(r.name);
        if (newLayouts) {
            c.I32(r.instanceKind);
            c.I32(r.variableId);
        }
        c.U32(r.referenceCount);
        Place(c, c.U32(0), r.firstReference);
    }
}
