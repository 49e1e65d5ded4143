#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteOPTN(DataFileWriter& writer, const OptionsInfo& info) {
    ChunkBuilder& c = writer.Chunk("OPTN");
    if (info.classic) {
        for (uint32_t word : info.classicWords) c.U32(word);
        c.U32(static_cast<uint32_t>(info.constants.size()));  // word 35
        c.Zeros(144 - c.Size());
        if (info.text) c.SetText(26 * 4, info.text->c_str());
    } else {
        c.I32(-1);
        c.I32(info.layoutVersion);
        c.U32(info.flags);
        c.Zeros(4);
        c.I32(info.numberA);
        c.U32(info.windowColour);
        c.Zeros(12);
        c.I32(info.numberB);
        c.I32(info.numberC);
        c.Zeros(8);
        const size_t text = c.U32(0);
        if (info.text) c.SetText(text, info.text->c_str());
        c.U32(info.flag18);
        c.U32(static_cast<uint32_t>(info.constants.size()));
    }
    for (const auto& [name, value] : info.constants) {
        c.Text(name);
        c.Text(value);
    }
}
