#include "tools/zvpack/lib/tmln.h"

namespace {

// An action record is read only for its code index at 0x20.
constexpr size_t kActionRecordSize = 0x24;

void WriteTimeLine(ChunkBuilder& c, const TimeLineInfo& t) {
    c.Text(t.name);
    c.U32(static_cast<uint32_t>(t.moments.size()));
    std::vector<size_t> listSlots;
    for (const TimeLineMomentInfo& m : t.moments) {
        c.I32(m.time);
        listSlots.push_back(c.Reserve());
    }
    for (size_t i = 0; i < t.moments.size(); ++i) {
        const TimeLineMomentInfo& m = t.moments[i];
        c.SetLocal(listSlots[i], c.U32(m.codeIndex < 0 ? 0 : 1));
        if (m.codeIndex < 0) continue;
        const size_t actionSlot = c.Reserve();
        const size_t action = c.Zeros(kActionRecordSize);
        c.PatchU32(action + 0x20, static_cast<uint32_t>(m.codeIndex));
        c.SetLocal(actionSlot, action);
    }
}

}  // namespace

void Zvpack_WriteTMLN(DataFileWriter& writer, const std::vector<std::optional<TimeLineInfo>>& timelines) {
    ChunkBuilder& c = writer.Chunk("TMLN");
    c.U32(static_cast<uint32_t>(timelines.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < timelines.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i]) continue;
        c.SetLocal(slots[i], c.Size());
        WriteTimeLine(c, *timelines[i]);
    }
}
