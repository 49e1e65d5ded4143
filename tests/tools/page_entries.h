// What a texture-page entry of a built data file draws: its frame (origW x origH RGBA pixels), clear
// where the entry was trimmed, read from the page the entry lies on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/shell/datafile/game_data.h"

namespace test_page_entries {

struct EntryPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    TPageEntry entry{};
    uint32_t rgbaAt(int32_t x, int32_t y) const {  // red in the top byte
        const uint8_t* p =
            &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }
};

inline uint32_t FileWord(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    EXPECT_LE(at + 4, bytes.size());
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline size_t ChunkPayload(const std::vector<uint8_t>& bytes, const char* name) {
    size_t at = 0;
    GameData_ForEachChunk(const_cast<uint8_t*>(bytes.data()), bytes.size(), [&](const GameDataChunk& c) {
        if (GameData_ChunkName(c.id) == name) at = c.payloadOffset;
        return true;
    });
    return at;
}

// The decoded page `index` of TXTR (free with ReadPNG_FreeImage); null when unreadable.
inline uint8_t* DecodeFilePage(const std::vector<uint8_t>& bytes, uint32_t index, int32_t* w, int32_t* h) {
    const size_t txtr = ChunkPayload(bytes, "TXTR");
    if (txtr == 0 || index >= FileWord(bytes, txtr)) return nullptr;
    const size_t page = FileWord(bytes, txtr + 4 + 4 * size_t{index});
    const uint32_t length = FileWord(bytes, page + 8);
    const uint32_t data = FileWord(bytes, page + 24);
    if (size_t{data} + length > bytes.size()) return nullptr;
    return static_cast<uint8_t*>(QoifImage_Decode(bytes.data() + data, length, w, h));
}

inline uint32_t PageCount(const std::vector<uint8_t>& bytes) {
    const size_t txtr = ChunkPayload(bytes, "TXTR");
    return txtr == 0 ? 0 : FileWord(bytes, txtr);
}

// Entry `index` of TPAG as drawn (an empty picture when the file does not hold it).
inline EntryPicture ReadEntryPicture(const std::vector<uint8_t>& bytes, uint32_t index) {
    EntryPicture out;
    const size_t tpag = ChunkPayload(bytes, "TPAG");
    if (tpag == 0 || index >= FileWord(bytes, tpag)) return out;
    const size_t at = FileWord(bytes, tpag + 4 + 4 * size_t{index});
    std::memcpy(&out.entry, bytes.data() + at, sizeof out.entry);
    const auto& e = out.entry;
    int32_t pw = 0, ph = 0;
    uint8_t* page = DecodeFilePage(bytes, static_cast<uint32_t>(e.page), &pw, &ph);
    if (!page) return out;
    out.width = e.frameWidth;
    out.height = e.frameHeight;
    out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
    for (int32_t y = 0; y < e.height; ++y)
        for (int32_t x = 0; x < e.width; ++x) {
            const int32_t fx = e.xOffset + x, fy = e.yOffset + y, px = e.x + x, py = e.y + y;
            if (fx < 0 || fy < 0 || fx >= out.width || fy >= out.height || px >= pw || py >= ph) continue;
            std::memcpy(
                &out.rgba[(static_cast<size_t>(fy) * static_cast<size_t>(out.width) +
                           static_cast<size_t>(fx)) *
                          4],
                page + (static_cast<size_t>(py) * static_cast<size_t>(pw) + static_cast<size_t>(px)) * 4, 4);
        }
    ReadPNG_FreeImage(page);
    return out;
}

}  // namespace test_page_entries
