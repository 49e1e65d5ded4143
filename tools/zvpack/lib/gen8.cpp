#include <cstring>

#include "runner/shell/datafile/game_data.h"
#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteGEN8(DataFileWriter& writer, const GeneralInfo& info) {
    ChunkBuilder& c = writer.Chunk("GEN8");
    const uint8_t v = info.version;
    const uint32_t orderAt = General_RoomOrderOffset(v);
    const uint32_t count = static_cast<uint32_t>(info.roomOrder.size());
    const size_t size = orderAt + 4 + 4 * size_t{count} + (v >= 14 ? 44 : 0);
    c.Zeros(size);
    auto put = [&c](size_t at, const void* data, size_t n) {
        uint32_t word = 0;
        for (size_t i = 0; i < n; i += 4) {
            std::memcpy(&word, static_cast<const uint8_t*>(data) + i, 4);
            c.PatchU32(at + i, word);
        }
    };
    auto u32 = [&](size_t at, uint32_t value) { c.PatchU32(at, value); };
    u32(0, uint32_t{info.releaseFlag} | uint32_t{v} << 8);
    if (info.configName) c.SetText(8, info.configName->c_str());
    u32(12, info.firstInstanceId);
    u32(16, info.secondIdCounter);
    u32(20, info.gameId);
    for (size_t i = 0; i < 4; ++i) u32(24 + 4 * i, info.keptWords[i]);
    c.SetText(40, info.projectName.c_str());
    if (v >= 8) {
        u32(60, static_cast<uint32_t>(info.windowWidth));
        u32(64, static_cast<uint32_t>(info.windowHeight));
        u32(68, info.windowFlags);
        put(76, info.guid.data(), 16);
    }
    if (v >= 10 && info.displayName) c.SetText(100, info.displayName->c_str());
    if (v >= 12) put(112, &info.featureMask, 8);
    u32(orderAt, count);
    for (uint32_t i = 0; i < count; ++i) u32(orderAt + 4 + 4 * i, static_cast<uint32_t>(info.roomOrder[i]));
    if (v >= 14) {
        uint32_t speed;
        std::memcpy(&speed, &info.gameSpeed, 4);
        u32(orderAt + 4 + 4 * count + 40, speed);
    }
}
