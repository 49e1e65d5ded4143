#include "tools/zvpack/lib/psys.h"

namespace {

constexpr uint32_t kChunkVersion = 1;

template <typename T, typename F>
void WriteList(ChunkBuilder& c, const std::vector<std::optional<T>>& items, F&& record) {
    c.U32(kChunkVersion);
    c.U32(static_cast<uint32_t>(items.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < items.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        c.Align4();
        c.SetLocal(slots[i], c.Size());
        record(*items[i]);
    }
}

}  // namespace

void Zvpack_WritePSEM(DataFileWriter& writer,
                      const std::vector<std::optional<ParticleEmitterInfo>>& emitters) {
    ChunkBuilder& c = writer.Chunk("PSEM");
    WriteList(c, emitters, [&](const ParticleEmitterInfo& e) {
        const size_t name = c.Reserve();
        c.U32(e.enabled);
        c.I32(e.mode);
        c.F32(e.number);
        c.U32(e.relative);
        c.F32(e.delayMin);
        c.F32(e.delayMax);
        c.I32(e.delayUnit);
        c.F32(e.intervalMin);
        c.F32(e.intervalMax);
        c.I32(e.intervalUnit);
        c.I32(e.distribution);
        c.I32(e.regionShape);
        for (float f : {e.centreX, e.centreY, e.width, e.height}) c.F32(f);
        c.U32(0);
        c.I32(e.sprite);
        c.I32(e.shape);
        c.F32(e.frame);
        c.U32(e.animate);
        c.U32(e.stretch);
        c.U32(e.random);
        for (uint32_t colour : e.colour) c.U32(colour);
        c.U32(e.additive);
        c.F32(e.lifeMin);
        c.F32(e.lifeMax);
        for (float f : {e.xScale,    e.yScale,      e.sizeXMin,    e.sizeXMax,    e.sizeYMin, e.sizeYMax,
                        e.sizeXIncr, e.sizeYIncr,   e.sizeXWiggle, e.sizeYWiggle, e.speedMin, e.speedMax,
                        e.speedIncr, e.speedWiggle, e.gravAmount,  e.gravDir,     e.dirMin,   e.dirMax,
                        e.dirIncr,   e.dirWiggle,   e.angMin,      e.angMax,      e.angIncr,  e.angWiggle})
            c.F32(f);
        c.U32(e.angRelative);
        for (int32_t v : {e.deathType, e.deathNumber, e.stepType, e.stepNumber}) c.I32(v);
        c.SetText(name, e.name.c_str());
    });
}

void Zvpack_WritePSYS(DataFileWriter& writer, const std::vector<std::optional<ParticleSystemInfo>>& systems) {
    ChunkBuilder& c = writer.Chunk("PSYS");
    WriteList(c, systems, [&](const ParticleSystemInfo& s) {
        const size_t name = c.Reserve();
        c.I32(s.xOrigin);
        c.I32(s.yOrigin);
        c.I32(s.drawOrder);
        c.U32(s.globalSpace);
        c.U32(static_cast<uint32_t>(s.emitters.size()));
        for (int32_t e : s.emitters) c.I32(e);
        c.SetText(name, s.name.c_str());
    });
}
