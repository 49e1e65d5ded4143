#include "runner/shell/datafile/texture_chunk.h"

#include <algorithm>
#include <vector>

#include "runner/core/error/console.h"

namespace {

TexturePageHooks g_hooks;
size_t g_tpagOffset = 0;  // payload offset of the kept TPAG chunk, 0 when none
uint32_t g_tpagLength = 0;
std::vector<uint32_t> g_entryOffsets;  // the kept chunk's entry offsets, sorted

}  // namespace

void Texture_SetPageHooks(const TexturePageHooks& hooks) {
    g_hooks = hooks;
}

const TexturePageHooks& Texture_PageHooks() {
    return g_hooks;
}

void Texture_ForgetPageEntries() {
    g_tpagOffset = 0;
    g_tpagLength = 0;
    g_entryOffsets.clear();
}

bool TexturePages_KeepChunk(const GameDataChunk& chunk) {
    g_tpagOffset = chunk.payloadOffset;
    g_tpagLength = chunk.length;
    g_entryOffsets.clear();
    ByteView entries(chunk.file.Image(), chunk.payloadOffset + chunk.length);
    uint32_t n = 0;
    if (entries.List(chunk.payloadOffset, &n)) {
        g_entryOffsets.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            entries.U32(chunk.payloadOffset + 4 + size_t{i} * 4, &g_entryOffsets[i]);
        std::sort(g_entryOffsets.begin(), g_entryOffsets.end());
    }
    return true;
}

bool Texture_IsPageEntry(uint32_t at) {
    return g_tpagOffset == 0 || std::binary_search(g_entryOffsets.begin(), g_entryOffsets.end(), at);
}

bool Texture_LoadChunk(const GameDataChunk& chunk) {
    const ByteView& file = chunk.file;
    ByteView payload(file.Image(), chunk.payloadOffset + chunk.length);
    uint32_t count = 0;
    if (!payload.List(chunk.payloadOffset, &count))
        return GameData_Fail("Damaged TXTR chunk: its page list does not fit");
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        payload.U32(chunk.payloadOffset + 4 + size_t{i} * 4, &at);
        uint32_t w[7];
        for (uint32_t k = 0; k < 7; ++k)
            if (!file.U32(size_t{at} + 4 * k, &w[k]))
                return GameData_Fail("Damaged TXTR chunk: page %u lies outside the file", i);
        TexturePageRecord r{static_cast<int32_t>(i),
                            w[0],
                            w[1],
                            w[2],
                            static_cast<int16_t>(w[3] & 0xFFFF),
                            static_cast<int16_t>(w[4] & 0xFFFF),
                            w[5],
                            nullptr};
        if (w[6] != 0) {
            if (!file.Has(w[6], w[2]))
                return GameData_Fail("Damaged TXTR chunk: the data of page %u lies outside the file", i);
            r.data = file.Image() + w[6];
        }
        ids.push_back(g_hooks.createPage ? g_hooks.createPage(r) : r.index);
    }
    if (g_tpagOffset != 0) {
        ByteView entries(file.Image(), g_tpagOffset + g_tpagLength);
        uint32_t n = 0;
        if (!entries.List(g_tpagOffset, &n))
            return GameData_Fail("Damaged TPAG chunk: its entry list does not fit");
        uint8_t* image = const_cast<uint8_t*>(file.Image());
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t at = 0;
            entries.U32(g_tpagOffset + 4 + size_t{i} * 4, &at);
            int16_t b = 0;
            if (!file.Has(at, kTexturePageEntrySize))
                return GameData_Fail("Damaged TPAG chunk: entry %u lies outside the file", i);
            std::memcpy(&b, image + at + 20, 2);
            if (b < 0 || static_cast<size_t>(b) >= ids.size()) {
                if (DebugConsole) DebugConsole->Output("what!!!!\n");
                continue;
            }
            const int16_t id = static_cast<int16_t>(ids[static_cast<size_t>(b)]);
            std::memcpy(image + at + 20, &id, 2);
        }
    }
    if (g_hooks.rebuildGroups) g_hooks.rebuildGroups();
    return true;
}
