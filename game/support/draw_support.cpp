#include "game/support/draw_support.h"

#include <algorithm>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/shell/datafile/game_data.h"

void Draw_FilledRectangle(float x1, float y1, float x2, float y2, uint32_t colour, float alpha) {
    auto* v = static_cast<VertexColour*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 6));
    if (!v) return;
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    const uint32_t c = (a << 24) | (colour & 0xFFFFFF);
    const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
    for (int i = 0; i < 6; ++i) v[i] = VertexColour{corners[i][0], corners[i][1], 0.0f, c};
}

TPageEntry* Game_TexturePageEntry(int32_t index) {
    if (index < 0 || g_GameData.image.empty()) return nullptr;
    uint8_t* image = g_GameData.image.data();
    const size_t size = g_GameData.image.size();
    TPageEntry* found = nullptr;
    GameData_ForEachChunk(image, size, [&](const GameDataChunk& chunk) {
        if (chunk.id != GameData_ChunkId("TPAG")) return true;
        uint32_t count = 0, offset = 0;
        const size_t slot = chunk.payloadOffset + 4 + static_cast<size_t>(index) * 4;
        if (chunk.length >= 4 && chunk.file.U32(chunk.payloadOffset, &count) &&
            static_cast<uint32_t>(index) < count && slot + 4 <= chunk.payloadOffset + chunk.length &&
            chunk.file.U32(slot, &offset) && chunk.file.Has(offset, sizeof(TPageEntry)))
            found = reinterpret_cast<TPageEntry*>(image + offset);
        return false;
    });
    return found;
}
