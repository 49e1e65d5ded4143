#include "runner/shell/datafile/compiled_table.h"
#include "tools/zvpack/lib/chunks.h"

std::vector<size_t> Zvpack_WriteCODE(DataFileWriter& writer, bool newLayouts,
                                     const std::vector<CodeEntryInfo>& entries) {
    ChunkBuilder& c = writer.Chunk("CODE");
    c.U32(static_cast<uint32_t>(entries.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < entries.size(); ++i) slots.push_back(c.Reserve());
    std::vector<size_t> bytecodeAt(entries.size(), 0);
    if (!newLayouts) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const CodeEntryInfo& e = entries[i];
            const size_t record = c.Text(e.name);
            c.U32(static_cast<uint32_t>(e.bytecode.size()));
            bytecodeAt[i] = c.Bytes(e.bytecode.data(), e.bytecode.size());
            c.Align4();
            c.SetLocal(slots[i], record);
        }
        return bytecodeAt;
    }
    // Entries first, then the bytecode blocks they point at; a shared entry points at the block of
    // the entry it names.
    std::vector<size_t> relative(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const CodeEntryInfo& e = entries[i];
        const size_t record = c.Text(e.name);
        const size_t length = e.sharesEntry >= 0 ? entries[e.sharesEntry].bytecode.size() : e.bytecode.size();
        c.U32(static_cast<uint32_t>(length));
        c.U16(e.localsCount);
        c.U16(e.argumentWord);
        relative[i] = c.I32(0);
        c.U32(e.start);
        c.SetLocal(slots[i], record);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].sharesEntry >= 0) continue;
        bytecodeAt[i] = c.Bytes(entries[i].bytecode.data(), entries[i].bytecode.size());
        c.Align4();
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t shared = entries[i].sharesEntry;
        if (shared >= 0) bytecodeAt[i] = bytecodeAt[static_cast<size_t>(shared)];
        c.SetSelfRelative(relative[i], bytecodeAt[i]);
    }
    return bytecodeAt;
}

void Zvpack_WriteCompiledCODE(DataFileWriter& writer, const CompiledFunctionTable& table) {
    std::vector<CodeEntryInfo> entries;
    for (size_t i = 0; i < table.count; ++i) {
        CodeEntryInfo e;
        e.name = table.entries[i].name;
        entries.push_back(std::move(e));
    }
    Zvpack_WriteCODE(writer, true, entries);
}
