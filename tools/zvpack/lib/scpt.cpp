#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteSCPT(DataFileWriter& writer, const std::vector<std::optional<ScriptInfo>>& scripts) {
    ChunkBuilder& c = writer.Chunk("SCPT");
    c.U32(static_cast<uint32_t>(scripts.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < scripts.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (!scripts[i]) continue;
        const size_t record = c.Text(scripts[i]->name);
        uint32_t index = static_cast<uint32_t>(scripts[i]->codeIndex);
        if (scripts[i]->constructor) index |= 0x80000000u;
        c.U32(index);
        c.SetLocal(slots[i], record);
    }
}
