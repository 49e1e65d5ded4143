// The instance's record in saved games. Reading checks every field: a short or damaged record
// leaves the instance as it was and answers false instead of reading past the data.
#include <cstring>
#include <vector>

#include "runner/core/value/convert.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/save_fields.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"

namespace {

// Everything of the record before the members, read before any of it is applied.
struct InstanceRecord {
    int32_t id;
    uint32_t flags;
    int32_t objectIndex, spriteIndex;
    float imageIndex, imageSpeed, xscale, yscale, angle, alpha;
    uint32_t blend;
    int32_t maskIndex;
    float depth;
    float x, y, xstart, ystart, xprevious, yprevious;
    float direction, speed, friction, gravityDirection, gravity, hspeed, vspeed;
    float left, right, top, bottom;
    int32_t persistent;
    int32_t alarms[12];
    int32_t hasPath;
    InstancePathState path;
    int32_t layerId;
    int32_t memberCount;
};

bool ReadRecord(RecordReader& r, InstanceRecord& rec) {
    rec.id = r.S32();
    rec.flags = r.U32();
    rec.objectIndex = r.S32();
    rec.spriteIndex = r.S32();
    rec.imageIndex = r.F32();
    rec.imageSpeed = r.F32();
    rec.xscale = r.F32();
    rec.yscale = r.F32();
    rec.angle = r.F32();
    rec.alpha = r.F32();
    rec.blend = r.U32();
    rec.maskIndex = r.S32();
    rec.depth = r.F32();
    for (float* f : {&rec.x, &rec.y, &rec.xstart, &rec.ystart, &rec.xprevious, &rec.yprevious, &rec.direction,
                     &rec.speed, &rec.friction, &rec.gravityDirection, &rec.gravity, &rec.hspeed, &rec.vspeed,
                     &rec.left, &rec.right, &rec.top, &rec.bottom})
        *f = r.F32();
    rec.persistent = r.S32();
    for (int32_t& a : rec.alarms) a = r.S32();
    rec.hasPath = r.S32();
    if (rec.hasPath == 1) {
        InstancePathState& p = rec.path;
        p.pathIndex = r.S32();
        p.pathPosition = r.F32();
        p.pathPositionPrevious = r.F32();
        p.pathSpeed = r.F32();
        p.pathScale = r.F32();
        p.pathOrientation = r.F32();
        p.pathEndAction = r.S32();
        p.pathOriginX = r.F32();
        p.pathOriginY = r.F32();
        p.timelineIndex = r.S32();
        p.timelinePreviousPosition = r.F32();
        p.timelinePosition = r.F32();
        p.timelineSpeed = r.F32();
    } else if (rec.hasPath != 0) {
        r.ok = false;
    }
    rec.layerId = r.S32();
    rec.memberCount = r.S32();
    if (rec.memberCount < 0) r.ok = false;
    return r.ok;
}

}  // namespace

InstanceBoxHooks g_InstanceBoxHooks;

void CInstance::Serialise(IBuffer* b) {
    if (HasFlag(InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox) g_InstanceBoxHooks.computeBBox(this);
    WriteS32(b, id);
    WriteU32(b, instFlags);
    WriteS32(b, objectIndex);
    WriteS32(b, spriteIndex);
    WriteF32(b, imageIndex);
    WriteF32(b, imageSpeed);
    for (float f : {imageXScale, imageYScale, imageAngle, imageAlpha}) WriteF32(b, f);
    WriteU32(b, imageBlend);
    WriteS32(b, maskIndex);
    WriteF32(b, depth);
    for (float f : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravityDirection,
                    gravity, hspeed, vspeed, bboxLeft, bboxRight, bboxTop, bboxBottom})
        WriteF32(b, f);
    WriteS32(b, HasFlag(InstanceFlags::Persistent) ? 1 : 0);
    for (int32_t a : alarms) WriteS32(b, a);
    WriteS32(b, pathState ? 1 : 0);
    if (pathState) {
        const InstancePathState& p = *pathState;
        WriteS32(b, p.pathIndex);
        for (float f : {p.pathPosition, p.pathPositionPrevious, p.pathSpeed, p.pathScale, p.pathOrientation})
            WriteF32(b, f);
        WriteS32(b, p.pathEndAction);
        WriteF32(b, p.pathOriginX);
        WriteF32(b, p.pathOriginY);
        WriteS32(b, p.timelineIndex);
        WriteF32(b, p.timelinePreviousPosition);
        WriteF32(b, p.timelinePosition);
        WriteF32(b, p.timelineSpeed);
    }
    WriteS32(b, layerId);
    int32_t count = 0;
    if (members) members->ForEach([&](int32_t, RValue*) { ++count; });
    WriteS32(b, count);
    if (members) {
        members->ForEach([&](int32_t slot, RValue* cell) {
            WriteS32(b, slot);
            RValue_WriteToBuffer(cell, b);
        });
    }
}

bool CInstance::Deserialise(IBuffer* b, bool addToLists) {
    RecordReader r{b};
    InstanceRecord rec{};
    if (!ReadRecord(r, rec)) return false;
    // The members are read before anything is applied: they arrive one at a time, so a count beyond
    // the data stops at its end, and a short or damaged record leaves the instance as it was.
    struct LoadedMember {
        int32_t slot;
        RValue value;
    };
    std::vector<LoadedMember> loaded;
    bool ok = true;
    for (int32_t i = 0; ok && i < rec.memberCount; ++i) {
        LoadedMember m{r.S32(), {}};
        if (!r.ok) break;
        m.value = MakeUnset();
        ok = RValue_ReadFromBuffer(&m.value, b);
        loaded.push_back(m);
    }
    if (!ok || !r.ok) {
        for (LoadedMember& m : loaded) FreeValueIfCounted(&m.value);
        return false;
    }

    // The registry finds the instance by the id it takes from the record.
    const bool registered = Instance_Unregister(this);
    id = rec.id;
    if (registered) Instance_Register(this);
    instFlags = (rec.flags & ~InstanceFlags::OnLayer) | (instFlags & InstanceFlags::OnLayer);
    SetObject(rec.objectIndex, addToLists && (rec.flags & InstanceFlags::Deactivated) == 0);
    lastFrameCount = -1.0f;
    spriteIndex = rec.spriteIndex;
    imageIndex = rec.imageIndex;
    imageSpeed = rec.imageSpeed;
    imageXScale = rec.xscale;
    imageYScale = rec.yscale;
    imageAngle = rec.angle;
    imageAlpha = rec.alpha;
    imageBlend = rec.blend;
    maskIndex = rec.maskIndex;
    depth = rec.depth;
    x = rec.x;
    y = rec.y;
    xstart = rec.xstart;
    ystart = rec.ystart;
    xprevious = rec.xprevious;
    yprevious = rec.yprevious;
    direction = rec.direction;
    speed = rec.speed;
    friction = rec.friction;
    gravityDirection = rec.gravityDirection;
    gravity = rec.gravity;
    hspeed = rec.hspeed;
    vspeed = rec.vspeed;
    bboxLeft = rec.left;
    bboxRight = rec.right;
    bboxTop = rec.top;
    bboxBottom = rec.bottom;
    if (rec.persistent)
        instFlags |= InstanceFlags::Persistent;
    else
        instFlags &= ~InstanceFlags::Persistent;
    std::memcpy(alarms, rec.alarms, sizeof(alarms));
    if (rec.hasPath == 1) SetPathStateFrom(rec.path);
    layerId = rec.layerId;

    for (LoadedMember& m : loaded) {
        RValue* cell = FindOrAddOwnMember(m.slot);
        FreeValue(cell);
        // The cell takes the loaded value over, reference and all; its property flags stay.
        cell->bits = m.value.bits;
        cell->kind = m.value.kind;
    }
    return true;
}
