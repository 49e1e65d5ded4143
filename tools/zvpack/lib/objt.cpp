#include "tools/zvpack/lib/chunks.h"

namespace {

// An action record is read only for its code index at 0x20.
constexpr size_t kActionRecordSize = 0x24;

void WriteObject(ChunkBuilder& c, uint8_t version, const ObjectInfo& o) {
    c.Text(o.name);
    c.I32(o.sprite);
    c.U32(o.visible);
    c.U32(o.managed);
    c.U32(o.solid);
    c.I32(o.depth);
    c.U32(o.persistent);
    c.I32(o.parent);
    c.I32(o.mask);
    if (version >= 6) {
        const ObjectPhysicsInfo& p = o.physics;
        c.U32(p.usesPhysics);
        c.U32(p.sensor);
        c.U32(p.shape);
        c.F32(p.density);
        c.F32(p.restitution);
        c.I32(p.group);
        c.F32(p.linearDamping);
        c.F32(p.angularDamping);
        c.I32(static_cast<int32_t>(p.points.size()));
        if (version >= 9) {
            c.F32(p.friction);
            c.U32(p.awake);
            c.U32(p.kinematic);
        }
        for (const auto& [x, y] : p.points) {
            c.F32(x);
            c.F32(y);
        }
    }
    c.U32(static_cast<uint32_t>(o.events.size()));
    std::vector<size_t> typeSlots;
    for (size_t t = 0; t < o.events.size(); ++t) typeSlots.push_back(c.Reserve());
    for (size_t t = 0; t < o.events.size(); ++t) {
        c.SetLocal(typeSlots[t], c.U32(static_cast<uint32_t>(o.events[t].size())));
        std::vector<size_t> handlerSlots;
        for (size_t h = 0; h < o.events[t].size(); ++h) handlerSlots.push_back(c.Reserve());
        for (size_t h = 0; h < o.events[t].size(); ++h) {
            c.SetLocal(handlerSlots[h], c.I32(o.events[t][h].subtype));
            c.U32(1);
            const size_t actionSlot = c.Reserve();
            const size_t action = c.Zeros(kActionRecordSize);
            c.PatchU32(action + 0x20, static_cast<uint32_t>(o.events[t][h].codeIndex));
            c.SetLocal(actionSlot, action);
        }
    }
}

}  // namespace

void Zvpack_WriteOBJT(DataFileWriter& writer, uint8_t version,
                      const std::vector<std::optional<ObjectInfo>>& objects) {
    ChunkBuilder& c = writer.Chunk("OBJT");
    c.U32(static_cast<uint32_t>(objects.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < objects.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]) continue;
        c.SetLocal(slots[i], c.Size());
        WriteObject(c, version, *objects[i]);
    }
}
