#include "tools/zvpack/lib/chunks.h"

namespace {

// A list: a count, then one offset per item, each item written by write(i) after the offsets.
template <typename Write>
size_t WriteList(ChunkBuilder& c, size_t count, Write&& write) {
    const size_t list = c.U32(static_cast<uint32_t>(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < count; ++i) {
        c.SetLocal(slots[i], c.Size());
        write(i);
    }
    return list;
}

size_t EmptyList(ChunkBuilder& c) {
    return c.U32(0);
}

// Sprite and sequence elements share their placement fields, in this order.
template <typename T>
void WritePlacement(ChunkBuilder& c, const T& e) {
    c.I32(e.x);
    c.I32(e.y);
    c.F32(e.xscale);
    c.F32(e.yscale);
    c.U32(e.colour);
    c.F32(e.animationSpeed);
    c.I32(e.speedType);
}

void WriteLayer(ChunkBuilder& c, const LayerInfo& l) {
    c.Text(l.name);
    c.I32(l.id);
    c.I32(l.type);
    c.I32(l.depth);
    c.F32(l.xoffset);
    c.F32(l.yoffset);
    c.F32(l.hspeed);
    c.F32(l.vspeed);
    c.I32(l.visible);
    c.I32(l.effectEnabled);
    c.SetText(c.U32(0), l.effectType ? l.effectType->c_str() : nullptr);
    c.I32(static_cast<int32_t>(l.effectParams.size()));
    for (const LayerEffectParam& p : l.effectParams) {
        c.I32(p.type);
        c.Text(p.name);
        c.Text(p.value);
    }
    switch (l.type) {
        case 1:
            c.I32(l.bgVisible);
            c.I32(l.bgForeground);
            c.I32(l.bgSprite);
            c.I32(l.bgHTiled);
            c.I32(l.bgVTiled);
            c.I32(l.bgStretch);
            c.U32(l.bgColour);
            c.F32(l.bgFirstFrame);
            c.F32(l.bgAnimationSpeed);
            c.I32(l.bgSpeedType);
            break;
        case 2:
            c.U32(static_cast<uint32_t>(l.instanceIds.size()));
            for (int32_t id : l.instanceIds) c.I32(id);
            break;
        case 3: {
            size_t slots[5];
            for (size_t& s : slots) s = c.Reserve();
            c.SetLocal(slots[0], EmptyList(c));
            c.SetLocal(slots[1], WriteList(c, l.sprites.size(), [&](size_t i) {
                           const LayerSpriteInfo& s = l.sprites[i];
                           c.Text(s.name);
                           c.I32(s.sprite);
                           WritePlacement(c, s);
                           c.F32(s.frame);
                           c.F32(s.rotation);
                       }));
            c.SetLocal(slots[2], WriteList(c, l.sequences.size(), [&](size_t i) {
                           const LayerSequenceInfo& s = l.sequences[i];
                           c.Text(s.name);
                           c.I32(s.sequence);
                           WritePlacement(c, s);
                           c.F32(s.headPosition);
                           c.F32(s.rotation);
                       }));
            c.SetLocal(slots[3], WriteList(c, l.particleSystems.size(), [&](size_t i) {
                           const LayerParticleInfo& p = l.particleSystems[i];
                           c.Text(p.name);
                           c.I32(p.asset);
                           c.I32(p.x);
                           c.I32(p.y);
                           c.F32(p.xscale);
                           c.F32(p.yscale);
                           c.U32(p.colour);
                           c.F32(p.rotation);
                       }));
            c.SetLocal(slots[4], WriteList(c, l.texts.size(), [&](size_t i) {
                           const LayerTextInfo& t = l.texts[i];
                           c.Text(t.name);
                           c.I32(t.x);
                           c.I32(t.y);
                           c.I32(t.font);
                           c.F32(t.xscale);
                           c.F32(t.yscale);
                           c.F32(t.angle);
                           c.U32(t.colour);
                           c.F32(t.xorigin);
                           c.F32(t.yorigin);
                           c.Text(t.text);
                           c.I32(t.alignment);
                           c.F32(t.characterSpacing);
                           c.F32(t.lineSpacing);
                           c.F32(t.frameWidth);
                           c.F32(t.frameHeight);
                           c.I32(t.wrap);
                       }));
            break;
        }
        case 4: {
            c.I32(l.tileset);
            c.I32(l.tilemapWidth);
            c.I32(l.tilemapHeight);
            const std::vector<uint8_t> packed = Zvpack_PackTilemapCells(l.cells);
            c.Bytes(packed.data(), packed.size());
            c.Align4();
            break;
        }
        default:
            break;
    }
}

void WriteRoom(ChunkBuilder& c, const RoomInfo& r) {
    c.Text(r.name);
    c.SetText(c.U32(0), r.caption ? r.caption->c_str() : nullptr);
    c.I32(r.width);
    c.I32(r.height);
    c.I32(r.speed);
    c.I32(r.persistent);
    c.U32(r.colour);
    c.I32(r.showColour);
    c.I32(r.creationCode);
    c.U16(r.flags);
    c.I16(r.roomVersion);
    const size_t backgrounds = c.Reserve();
    const size_t views = c.Reserve();
    const size_t instances = c.Reserve();
    const size_t tiles = c.Reserve();
    c.I32(r.physicsWorld);
    c.Zeros(16);
    c.F32(r.gravityX);
    c.F32(r.gravityY);
    c.F32(r.pixelsToMetres);
    const size_t layers = r.roomVersion >= 2 ? c.Reserve() : 0;
    const size_t sequences = r.roomVersion >= 3 ? c.Reserve() : 0;

    c.SetLocal(backgrounds, EmptyList(c));
    c.SetLocal(views, WriteList(c, r.views.size(), [&](size_t i) {
                   for (int32_t v : r.views[i].fields) c.I32(v);
               }));
    c.SetLocal(instances, WriteList(c, r.instances.size(), [&](size_t i) {
                   const RoomInstanceInfo& n = r.instances[i];
                   c.I32(n.x);
                   c.I32(n.y);
                   c.I32(n.object);
                   c.I32(n.id);
                   c.I32(n.creationCode);
                   c.F32(n.xscale);
                   c.F32(n.yscale);
                   c.F32(n.imageSpeed);
                   c.I32(n.imageIndex);
                   c.U32(n.colour);
                   c.F32(n.angle);
                   c.I32(n.preCreationCode);
               }));
    c.SetLocal(tiles, EmptyList(c));
    if (r.roomVersion >= 2)
        c.SetLocal(layers, WriteList(c, r.layers.size(), [&](size_t i) { WriteLayer(c, r.layers[i]); }));
    if (r.roomVersion >= 3) c.SetLocal(sequences, EmptyList(c));
}

}  // namespace

std::vector<uint8_t> Zvpack_PackTilemapCells(const std::vector<uint32_t>& cells) {
    std::vector<uint8_t> out;
    auto word = [&out](uint32_t w) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    };
    size_t i = 0;
    while (i < cells.size()) {
        size_t run = 1;
        while (i + run < cells.size() && cells[i + run] == cells[i] && run < 128) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            word(cells[i]);
            i += run;
            continue;
        }
        // Literal words up to the next run of two.
        size_t n = 1;
        while (i + n < cells.size() && n < 127 &&
               !(i + n + 1 < cells.size() && cells[i + n] == cells[i + n + 1]))
            ++n;
        out.push_back(static_cast<uint8_t>(n));
        for (size_t k = 0; k < n; ++k) word(cells[i + k]);
        i += n;
    }
    return out;
}

void Zvpack_WriteROOM(DataFileWriter& writer, const std::vector<std::optional<RoomInfo>>& rooms) {
    ChunkBuilder& c = writer.Chunk("ROOM");
    c.U32(static_cast<uint32_t>(rooms.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < rooms.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i]) continue;  // offset 0: no room has this index
        c.SetLocal(slots[i], c.Size());
        WriteRoom(c, *rooms[i]);
    }
}
