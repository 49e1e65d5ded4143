#include "tools/zvpack/lib/path.h"

void Zvpack_WritePATH(DataFileWriter& writer, const std::vector<std::optional<PathInfo>>& paths) {
    ChunkBuilder& c = writer.Chunk("PATH");
    c.U32(static_cast<uint32_t>(paths.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < paths.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i]) continue;
        const PathInfo& p = *paths[i];
        c.SetLocal(slots[i], c.Text(p.name));
        c.U32(p.kind);
        c.U32(p.closed ? 1 : 0);
        c.U32(p.precision);
        c.U32(static_cast<uint32_t>(p.points.size()));
        for (const PathPointInfo& q : p.points) {
            c.F32(q.x);
            c.F32(q.y);
            c.F32(q.speed);
        }
    }
}
