#include "tools/zvpack/lib/seqn.h"

namespace {

void WriteTracks(ChunkBuilder& c, const std::vector<SequenceTrackInfo>& tracks) {
    c.U32(static_cast<uint32_t>(tracks.size()));
    for (const SequenceTrackInfo& t : tracks) {
        c.I32(t.type);
        c.Text(t.name);
        c.U32(static_cast<uint32_t>(t.keys.size()));
        for (const SequenceKeyInfo& k : t.keys) {
            c.F32(k.frame);
            c.F32(k.length);
            if (t.type == 15 && k.noMessage)
                c.Text(nullptr);
            else if (t.type == 17 || t.type == 15)  // text and message keys
                c.Text(k.text);
            else if (t.type == 3)
                c.F32(k.value);
            else
                c.I32(k.objectIndex);                // an asset, or a moment's script
            if (t.type == 17) c.I32(k.objectIndex);  // a text key's font
        }
        WriteTracks(c, t.tracks);
    }
}

}  // namespace

size_t Zvpack_WriteSequenceRecord(ChunkBuilder& c, const SequenceInfo& s) {
    const size_t at = c.Text(s.name);
    c.I32(s.playback);
    c.F32(s.playbackSpeed);
    c.I32(s.playbackSpeedType);
    c.F32(s.length);
    c.F32(s.xorigin);
    c.F32(s.yorigin);
    WriteTracks(c, s.tracks);
    return at;
}

void Zvpack_WriteSEQN(DataFileWriter& writer, const std::vector<std::optional<SequenceInfo>>& sequences) {
    ChunkBuilder& c = writer.Chunk("SEQN");
    c.U32(static_cast<uint32_t>(sequences.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < sequences.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < sequences.size(); ++i)
        if (sequences[i]) c.SetLocal(slots[i], Zvpack_WriteSequenceRecord(c, *sequences[i]));
}
