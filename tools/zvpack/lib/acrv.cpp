#include "tools/zvpack/lib/acrv.h"

void Zvpack_WriteACRV(DataFileWriter& writer, const std::vector<std::optional<AnimCurveInfo>>& curves) {
    ChunkBuilder& c = writer.Chunk("ACRV");
    c.U32(1);
    c.U32(static_cast<uint32_t>(curves.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < curves.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < curves.size(); ++i) {
        if (!curves[i]) continue;
        c.SetLocal(slots[i], c.Size());
        c.Text(curves[i]->name);
        c.U32(static_cast<uint32_t>(curves[i]->channels.size()));
        for (const CurveChannelInfo& ch : curves[i]->channels) {
            c.Text(ch.name);
            c.I32(ch.type);
            c.I32(ch.iterations);
            c.U32(static_cast<uint32_t>(ch.points.size()));
            for (const auto& [x, value] : ch.points) {
                c.F32(x);
                c.F32(value);
            }
        }
    }
}
