#include "tools/zvpack/lib/seqn.h"

void Zvpack_WriteSEQN(DataFileWriter& writer, const std::vector<std::optional<SequenceInfo>>& sequences) {
    ChunkBuilder& c = writer.Chunk("SEQN");
    c.U32(static_cast<uint32_t>(sequences.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < sequences.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (!sequences[i]) continue;
        const SequenceInfo& s = *sequences[i];
        c.SetLocal(slots[i], c.Text(s.name));
        c.I32(s.playback);
        c.F32(s.playbackSpeed);
        c.I32(s.playbackSpeedType);
        c.F32(s.length);
    }
}
