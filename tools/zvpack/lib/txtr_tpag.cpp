// Texture pages (TXTR) and the texture-page entries that place frames on them (TPAG).
#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteTXTR(DataFileWriter& writer, const std::vector<TexturePageInfo>& pages) {
    ChunkBuilder& c = writer.Chunk("TXTR");
    c.U32(static_cast<uint32_t>(pages.size()));
    std::vector<size_t> slots, dataSlots;
    for (size_t i = 0; i < pages.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < pages.size(); ++i) {
        const TexturePageInfo& p = pages[i];
        c.SetLocal(slots[i], c.U32(p.flags));
        c.U32(p.scale);
        c.U32(static_cast<uint32_t>(p.data.size()));
        c.U32(static_cast<uint16_t>(p.width));
        c.U32(static_cast<uint16_t>(p.height));
        c.U32(p.group);
        dataSlots.push_back(c.Reserve());
    }
    // Pages of the same bytes (the same glyph sheets in two languages' groups) keep one copy of
    // them: the runner then holds that image once, whichever group asks for it.
    std::vector<size_t> at(pages.size(), 0);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].data.empty()) continue;
        size_t same = 0;
        while (same < i && (pages[same].data.empty() || pages[same].data != pages[i].data)) ++same;
        if (same < i) {
            at[i] = at[same];
        } else {
            at[i] = c.Bytes(pages[i].data.data(), pages[i].data.size());
            c.Align4();
        }
        c.SetLocal(dataSlots[i], at[i]);
    }
}

std::vector<size_t> Zvpack_WriteTPAG(DataFileWriter& writer, const std::vector<TexturePageEntry>& entries) {
    ChunkBuilder& c = writer.Chunk("TPAG");
    c.U32(static_cast<uint32_t>(entries.size()));
    std::vector<size_t> slots, at;
    for (size_t i = 0; i < entries.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < entries.size(); ++i) {
        at.push_back(c.Size());
        c.SetLocal(slots[i], c.Size());
        const TexturePageEntry& e = entries[i];
        for (int16_t v : {e.x, e.y, e.width, e.height, e.xOffset, e.yOffset, e.cropWidth, e.cropHeight,
                          e.frameWidth, e.frameHeight, e.page})
            c.I16(v);
        c.Align4();
    }
    return at;
}
