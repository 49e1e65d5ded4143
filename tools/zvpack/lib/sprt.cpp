// Sprites (SPRT): one record per sprite with its frames' page entries, masks, nine-slice settings,
// vector payload, skeleton block and own frame sequence; all offsets are file offsets.
#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteSPRT(DataFileWriter& writer, const std::vector<std::optional<SpriteInfo>>& sprites) {
    ChunkBuilder& c = writer.Chunk("SPRT");
    c.U32(static_cast<uint32_t>(sprites.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < sprites.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (!sprites[i]) continue;
        const SpriteInfo& s = *sprites[i];
        c.SetLocal(slots[i], c.Size());
        c.Text(s.name);
        for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop}) c.I32(v);
        for (bool b : {s.transparent, s.smooth, s.preload}) c.U32(b ? 1 : 0);
        for (int32_t v : {s.bboxMode, s.collisionKind, s.originX, s.originY}) c.I32(v);
        size_t nineSlot = 0, sequenceSlot = 0;
        const auto frameCount = static_cast<int32_t>(s.frames.size());
        if (s.oldLayout) {
            if (s.oldCountFollows || frameCount == 0) {
                c.I32(0);
                c.I32(frameCount);
            } else {
                c.I32(frameCount);
            }
        } else {
            c.I32(-1);
            c.I32(s.recordVersion);
            c.I32(s.kind);
            c.F32(s.playbackSpeed);
            c.I32(s.playbackSpeedType);
            if (s.recordVersion >= 2) sequenceSlot = c.Reserve();
            if (s.recordVersion >= 3) nineSlot = c.Reserve();
            if (s.kind == 1) c.I32(s.vectorVersion);
            if (s.kind != 1 || s.vectorVersion >= 8) c.I32(frameCount);
        }
        for (const ChunkPlace& f : s.frames) {
            size_t at = c.Reserve();
            if (!f.chunk.empty()) c.SetCross(at, f.chunk, f.offset);
        }
        if (s.kind == 0 || s.oldLayout) {
            c.I32(static_cast<int32_t>(s.masks.size()));
            for (const auto& m : s.masks) c.Bytes(m.data(), m.size());
            c.Align4();
        } else if (s.kind == 1) {
            c.Bytes(s.vectorPayload.data(), s.vectorPayload.size());
            c.Align4();
        } else if (s.kind == 2) {
            c.Bytes(s.skeletonBlock.data(), s.skeletonBlock.size());
            c.Align4();
        }
        if (sequenceSlot != 0 && s.sequence) {
            // The sequence block: a version word, then the record.
            c.SetLocal(sequenceSlot, c.U32(1));
            Zvpack_WriteSequenceRecord(c, *s.sequence);
        }
        if (nineSlot != 0 && s.nineSlice) {
            const SpriteNineSliceInfo& n = *s.nineSlice;
            c.SetLocal(nineSlot, c.Size());
            for (int32_t v : {n.left, n.top, n.right, n.bottom}) c.I32(v);
            c.U32(n.enabled ? 1 : 0);
            for (int32_t m : n.tileModes) c.I32(m);
        }
    }
}

std::vector<uint8_t> Zvpack_PackSpriteMask(const uint8_t* rgba, int32_t width, int32_t height, int32_t left,
                                           int32_t top, int32_t right, int32_t bottom, uint8_t tolerance) {
    if (right < left || bottom < top) return {};
    const auto stride = static_cast<size_t>((right - left + 8) / 8);
    std::vector<uint8_t> mask(stride * static_cast<size_t>(bottom - top + 1), 0);
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            if (rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 +
                     3] <= tolerance)
                continue;
            mask[static_cast<size_t>(y - top) * stride + static_cast<size_t>((x - left) >> 3)] |=
                static_cast<uint8_t>(0x80u >> ((x - left) & 7));
        }
    return mask;
}
