#include "tools/zvpack/lib/tags.h"

#include <algorithm>

void Zvpack_WriteTAGS(DataFileWriter& writer, const std::vector<AssetTagsInfo>& assets, uint32_t version) {
    std::vector<std::string> known;
    for (const AssetTagsInfo& a : assets)
        for (const std::string& tag : a.tags)
            if (std::find(known.begin(), known.end(), tag) == known.end()) known.push_back(tag);
    ChunkBuilder& c = writer.Chunk("TAGS");
    c.U32(version);
    c.U32(static_cast<uint32_t>(known.size()));
    for (const std::string& tag : known) c.Text(tag);
    c.U32(static_cast<uint32_t>(assets.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < assets.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < assets.size(); ++i) {
        const AssetTagsInfo& a = assets[i];
        c.SetLocal(slots[i], c.Size());
        c.U32((static_cast<uint32_t>(a.assetType) << 24) | (static_cast<uint32_t>(a.index) & 0xFFFFFFu));
        c.U32(static_cast<uint32_t>(a.tags.size()));
        for (const std::string& tag : a.tags) c.Text(tag);
    }
}
