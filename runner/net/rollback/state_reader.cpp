// Reading the rollback state stream back into live values: structs, methods, arrays and curves are
// rebuilt, back-references come back as the very same object, instance references are remapped
// through the saved instance list, and instance records are applied to instances. Every field read
// is bounds-checked; a damaged stream stops the read with false and builds nothing further.
#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/variable/varnames.h"
#include "runner/library/maths/method_builtins.h"
#include "runner/net/rollback/curve_fields.h"
#include "runner/net/rollback/instance_record.h"
#include "runner/net/rollback/state_stream.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object_table.h"
#include "runner/sequences/animcurve.h"
#include "runner/sequences/sequence_objects.h"

namespace {

// Deeper nesting than any saved game holds is taken as damage rather than risking the stack.
constexpr int32_t kMaxDepth = 4096;
thread_local int32_t g_depth = 0;

struct DepthGuard {
    DepthGuard() { ++g_depth; }
    ~DepthGuard() { --g_depth; }
    bool TooDeep() const { return g_depth > kMaxDepth; }
};

void SetUndefinedValue(RValue* v) {
    FreeValueIfCounted(v);
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

bool CountFits(RollbackByteReader& buffer, int32_t count, size_t leastBytesEach) {
    if (count < 0 || count > kRollbackMaxCount || !buffer.Has(static_cast<size_t>(count) * leastBytesEach)) {
        buffer.Fail();
        return false;
    }
    return true;
}

}  // namespace

// ---- instance record fields ----------------------------------------------------------------------

bool RollbackInstance_ReadFields(RollbackByteReader& b, RollbackInstanceFields* f) {
    f->flags = b.U32();
    f->objectIndex = b.I32();
    f->spriteIndex = b.I32();
    f->sequencePos = b.F32();
    f->lastSequencePos = b.F32();
    f->sequenceDir = b.F32();
    f->imageIndex = b.F32();
    f->imageSpeed = b.F32();
    f->imageXScale = b.F32();
    f->imageYScale = b.F32();
    f->imageAngle = b.F32();
    f->imageAlpha = b.F32();
    f->imageBlend = b.U32();
    f->maskIndex = b.I32();
    f->depth = b.F32();
    for (float* p : {&f->x, &f->y, &f->xstart, &f->ystart, &f->xprevious, &f->yprevious, &f->direction,
                     &f->speed, &f->friction, &f->gravityDirection, &f->gravity, &f->hspeed, &f->vspeed,
                     &f->bboxLeft, &f->bboxRight, &f->bboxTop, &f->bboxBottom})
        *p = b.F32();
    f->persistent = b.I32();
    for (int32_t& a : f->alarms) a = b.I32();
    f->hasPath = b.I32() > 0;
    if (f->hasPath) {
        InstancePathState& p = f->path;
        p.pathIndex = b.I32();
        p.pathPosition = b.F32();
        p.pathPositionPrevious = b.F32();
        p.pathSpeed = b.F32();
        p.pathScale = b.F32();
        p.pathOrientation = b.F32();
        p.pathEndAction = b.I32();
        p.pathOriginX = b.F32();
        p.pathOriginY = b.F32();
        p.timelineIndex = b.I32();
        p.timelinePreviousPosition = b.F32();
        p.timelinePosition = b.F32();
        p.timelineSpeed = b.F32();
    }
    f->mouseOver = b.I16();
    f->lastImageNumber = b.F32();
    return b.Ok();
}

// ---- reader --------------------------------------------------------------------------------------

RollbackRefMap::RollbackRefMap(const std::vector<int32_t>& instanceIds) : instanceIds_(instanceIds) {}

RollbackRefMap::~RollbackRefMap() = default;

bool RollbackRefMap::ReadValue(RollbackByteReader& buffer, CInstance* owner, KKObjectBase* container,
                               RValue* value) {
    DepthGuard depth;
    SetUndefinedValue(value);
    const Destination destination = destination_;
    destination_ = Destination{};
    if (depth.TooDeep()) {
        buffer.Fail();
        return false;
    }
    const uint32_t kindWord = buffer.U32();
    if (!buffer.Ok()) return false;
    switch (kindWord & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            value->real = buffer.F64();
            value->kind = kindWord;
            break;
        case VALUE_STRING: {
            const std::string text = buffer.Text();
            if (buffer.Ok()) RValue_AssignString(value, text.c_str());
            break;
        }
        case VALUE_ARRAY:
            value->kind = VALUE_ARRAY;
            value->arr = nullptr;
            if (!ReadArray(buffer, owner, value)) {
                if (!buffer.Ok()) SetUndefinedValue(value);
                return false;
            }
            break;
        case VALUE_PTR:
        case VALUE_INT64:
            value->bits = buffer.U64();
            value->kind = kindWord;
            break;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            value->kind = kindWord;
            break;
        case VALUE_OBJECT:
            value->kind = VALUE_OBJECT;
            value->obj = nullptr;
            destination_ = destination;
            ReadObject(buffer, owner, container, value);
            break;
        case VALUE_INT32:
            value->i32 = buffer.I32();
            value->kind = kindWord;
            break;
        case VALUE_REF: {
            int32_t n = buffer.I32();
            const int32_t type = buffer.I32();
            if (!buffer.Ok()) break;
            if (type == REFTYPE_INSTANCE && !instanceIds_.empty()) {
                if (n >= 0 && n < static_cast<int32_t>(instanceIds_.size())) {
                    n = instanceIds_[static_cast<size_t>(n)];
                } else {
                    Error_Raise(
                        "Instance mapping is enabled but we tried to deserialise an out of range index. %d "
                        "is "
                        "not in [0, %d].",
                        n, static_cast<int32_t>(instanceIds_.size()));
                    buffer.Fail();
                    break;
                }
            }
            *value = MakeRef(type, n);
            break;
        }
        default:
            Error_Raise("Invalid RValue in deserialisation.");
            buffer.Fail();
            break;
    }
    if (!buffer.Ok()) {
        SetUndefinedValue(value);
        return false;
    }
    return true;
}

bool RollbackRefMap::ReadArray(RollbackByteReader& buffer, CInstance* owner, RValue* value) {
    if (ReadReference(buffer, owner, nullptr, value, OBJECT_KIND_ARRAY_HOLDER)) return buffer.Ok();
    ScriptArray* arr = value->arr;
    const int32_t length = buffer.I32();
    if (!arr || !CountFits(buffer, length, 4)) return false;
    if (length > 0) {
        void* items = arr->items;
        MemoryManager_SetLength(&items, static_cast<uint64_t>(length) * sizeof(RValue), __FILE__, __LINE__);
        arr->items = static_cast<RValue*>(items);
        for (int32_t i = arr->length; i < length; ++i) {
            arr->items[i].bits = 0;
            arr->items[i].flags = 0;
            arr->items[i].kind = VALUE_UNDEFINED;
        }
        arr->length = length;
    }
    for (int32_t i = 0; i < length; ++i) {
        destination_ = Destination{arr->holder, i, true, true};
        WriteOwnerScope writeOwner(arr->holder);
        if (!ReadValue(buffer, owner, arr->holder, &arr->items[i])) return false;
    }
    return true;
}

bool RollbackRefMap::ReadReference(RollbackByteReader& buffer, CInstance* owner, KKObjectBase* container,
                                   RValue* value, int32_t objectKind) {
    const uint8_t kind = buffer.U8();
    if (!buffer.Ok()) return true;
    switch (static_cast<ReferenceKind>(kind)) {
        case ReferenceKind::New: {
            const int32_t refId = buffer.I32();
            if (!buffer.Ok()) return true;
            if (objectKind == OBJECT_KIND_METHOD) {
                const int32_t functionIndex = buffer.I32();
                if (!buffer.Ok()) return true;
                RValue args[2];
                args[0].flags = 0;
                args[0].kind = VALUE_OBJECT;
                args[0].obj = container;
                args[1] = MakeReal(functionIndex);
                RValue made;
                made.flags = 0;
                made.kind = VALUE_UNDEFINED;
                made.bits = 0;
                ValueReleaseGuard guard{&made};
                F_Method(made, owner, owner, 2, args);
                KKObjectBase* method = ValueAsObject(&made);
                if (!Object_IsMethod(method)) {
                    buffer.Fail();
                    return true;
                }
                AssignValue(value, &made);
                if (container) GC_WriteBarrier(container, method);
                refIds_[refId] = method;
                auto* ref = static_cast<CScriptRef*>(method);
                const int32_t bound = buffer.I32();
                if (bound > 0) {
                    destination_ = Destination{method, -1, false, true};
                    WriteOwnerScope writeOwner(method);
                    ReadValue(buffer, owner, method, &ref->boundSelf);
                } else {
                    FreeValueIfCounted(&ref->boundSelf);
                    ConstructValueUnset(&ref->boundSelf);
                }
                return false;
            }
            KKObjectBase* obj = CreateObject(value, objectKind, container);
            if (!obj) {
                buffer.Fail();
                return true;
            }
            refIds_[refId] = obj;
            return false;
        }
        case ReferenceKind::BackReference: {
            const int32_t refId = buffer.I32();
            if (!buffer.Ok()) return true;
            auto it = refIds_.find(refId);
            // A back-reference must name an object of the kind expected here, or the value would be
            // read as something it is not.
            if (it == refIds_.end() || it->second->objectKind != objectKind) {
                Error_Raise("RefID %d has no object (malformed input?).", refId);
                buffer.Fail();
                return true;
            }
            RValue shared;
            shared.flags = 0;
            if (objectKind == OBJECT_KIND_ARRAY_HOLDER) {
                shared.kind = VALUE_ARRAY;
                shared.arr = static_cast<GCArrayThing*>(it->second)->array;
            } else {
                shared.kind = VALUE_OBJECT;
                shared.obj = it->second;
            }
            FreeValueIfCounted(value);
            ConstructValueCopy(value, &shared);
            return true;
        }
        case ReferenceKind::Owner:
            if (objectKind == OBJECT_KIND_ARRAY_HOLDER || !owner) {
                buffer.Fail();
                return true;
            }
            value->kind = VALUE_OBJECT;
            value->obj = owner;
            return true;
        case ReferenceKind::NewWithoutId:
            if (!CreateObject(value, objectKind, container)) {
                buffer.Fail();
                return true;
            }
            return false;
        default:
            Error_Raise("Invalid ReferenceKind %d (malformed input?).", kind);
            buffer.Fail();
            return true;
    }
}

KKObjectBase* RollbackRefMap::CreateObject(RValue* value, int32_t objectKind, KKObjectBase* container) {
    KKObjectBase* obj = nullptr;
    FreeValueIfCounted(value);
    value->flags = 0;
    switch (objectKind) {
        case OBJECT_KIND_STRUCT:
            obj = Struct_CreateInValue(value);
            Struct_SetupGenericObjectOn(obj);
            break;
        case OBJECT_KIND_ARRAY_HOLDER: {
            ScriptArray* arr = Array_Create();
            value->kind = VALUE_ARRAY;
            value->arr = arr;
            obj = arr->holder;
            break;
        }
        case OBJECT_KIND_ANIMCURVE:
            obj = AnimCurveManager::CreateCurve();
            SetValueToObject(value, obj);
            break;
        case OBJECT_KIND_ANIMCURVE_CHANNEL:
            obj = AnimCurveChannel_New();
            SetValueToObject(value, obj);
            break;
        case OBJECT_KIND_CURVE_POINT:
            obj = CurvePoint_New(0, 0);
            SetValueToObject(value, obj);
            break;
        default:
            Error_Raise("No idea how to create OBJECT_KIND=%d.", objectKind);
            value->kind = VALUE_UNDEFINED;
            value->bits = 0;
            return nullptr;
    }
    if (container) GC_WriteBarrier(container, obj);
    return obj;
}

bool RollbackRefMap::ReadObject(RollbackByteReader& buffer, CInstance* owner, KKObjectBase* container,
                                RValue* value) {
    const Destination destination = destination_;
    destination_ = Destination{};
    const int32_t isNull = buffer.I32();
    if (!buffer.Ok()) return false;
    if (isNull > 0) return true;
    const int32_t objectKind = buffer.I32();
    if (!buffer.Ok()) return false;
    if (objectKind == OBJECT_KIND_INSTANCE) {
        const int32_t id = buffer.I32();
        const int32_t objectIndex = buffer.I32();
        if (!buffer.Ok()) return false;
        if (id == -1) {
            value->obj = owner;
            return true;
        }
        if (CInstance* inst = Instance_Find(id)) {
            value->obj = inst;
        } else if (destination.known) {
            pending_.push_back(
                {destination.container, destination.slot, id, objectIndex, destination.inArray});
        }
        return true;
    }
    if (ReadReference(buffer, owner, container, value, objectKind)) return buffer.Ok();
    KKObjectBase* obj = ValueAsObject(value);
    if (!obj) return false;
    switch (objectKind) {
        case OBJECT_KIND_ANIMCURVE:
            ReadCurve(buffer, obj);
            break;
        case OBJECT_KIND_ANIMCURVE_CHANNEL:
            ReadCurveChannel(buffer, obj);
            break;
        case OBJECT_KIND_CURVE_POINT:
            ReadCurvePoint(buffer, obj);
            break;
        default:
            break;
    }
    const int32_t count = buffer.I32();
    if (!CountFits(buffer, count, 5)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadMember(buffer, owner, obj)) return false;
    return buffer.Ok();
}

bool RollbackRefMap::ReadMember(RollbackByteReader& buffer, CInstance* owner, KKObjectBase* container) {
    const std::string name = buffer.Text();
    if (!buffer.Ok()) return false;
    const int32_t id = Variable_FindOrAddInstanceVar(name.c_str());
    RValue fresh;
    fresh.flags = 0;
    fresh.bits = 0;
    fresh.kind = VALUE_UNDEFINED;
    ValueReleaseGuard guard{&fresh};
    destination_ = Destination{container, id, false, true};
    const bool ok = ReadValue(buffer, owner, container, &fresh);
    if (ok && id >= 0) {
        WriteOwnerScope writeOwner(container);
        RValue* cell = container->FindOrAddOwnMember(id);
        if (cell) {
            AssignValue(cell, &fresh);
            cell->flags = 0;
        }
    }
    return ok;
}

void RollbackRefMap::ReadCurve(RollbackByteReader& buffer, KKObjectBase* curve) {
    RollbackCurve_SetName(curve, buffer.Text());
    const int32_t channels = buffer.I32();
    if (buffer.I32() > 0) static_cast<CAnimCurve*>(curve)->fromGameData = true;
    if (!CountFits(buffer, channels, 16)) return;
    std::vector<KKObjectBase*> list;
    for (int32_t i = 0; i < channels && buffer.Ok(); ++i) {
        KKObjectBase* channel = AnimCurveChannel_New();
        ReadCurveChannel(buffer, channel);
        GC_WriteBarrier(curve, channel);
        list.push_back(channel);
    }
    SequenceObject_SetList(curve, "channels", list);
}

void RollbackRefMap::ReadCurveChannel(RollbackByteReader& buffer, KKObjectBase* channel) {
    RollbackCurve_SetName(channel, buffer.Text());
    const int32_t type = buffer.I32();
    const int32_t iterations = buffer.I32();
    const int32_t count = buffer.I32();
    if (!CountFits(buffer, count, 24)) return;
    std::vector<KKObjectBase*> points;
    for (int32_t i = 0; i < count && buffer.Ok(); ++i) {
        KKObjectBase* point = CurvePoint_New(0, 0);
        ReadCurvePoint(buffer, point);
        GC_WriteBarrier(channel, point);
        points.push_back(point);
    }
    RollbackCurve_SetChannel(channel, type, iterations, points);
}

void RollbackRefMap::ReadCurvePoint(RollbackByteReader& buffer, KKObjectBase* point) {
    RollbackCurvePointFields fields;
    for (float& v : fields.values) v = buffer.F32();
    RollbackCurve_SetPoint(point, fields);
}

bool RollbackRefMap::ReadInstance(RollbackByteReader& buffer, CInstance* inst, bool applyObjectIndex,
                                  bool joinObjectLists) {
    RollbackInstanceFields f;
    if (!RollbackInstance_ReadFields(buffer, &f)) return false;
    // Bits that describe the live instance's place in the runner's lists stay as they are.
    constexpr uint32_t kLive = InstanceFlags::OnLayer | InstanceFlags::InCollisionTree |
                               InstanceFlags::InDeactivatedList | InstanceFlags::ObjectChanged |
                               InstanceFlags::Constructed | InstanceFlags::InSequence;
    const uint32_t flags = (f.flags & ~kLive) | (inst->instFlags & kLive);
    // The record's flags are set after the object: an instance made again in place of a saved one
    // keeps the saved visible, solid and managed state, not its object's defaults, so a rollback
    // never shows an instance its script had hidden.
    if (applyObjectIndex)
        inst->SetObject(f.objectIndex, joinObjectLists && !(flags & InstanceFlags::Deactivated));
    inst->instFlags = flags;
    inst->spriteIndex = f.spriteIndex;
    inst->sequenceHead = f.sequencePos;
    inst->wrapCarry = f.lastSequencePos;
    inst->sequenceSpeed = f.sequenceDir;
    inst->imageIndex = f.imageIndex;
    inst->imageSpeed = f.imageSpeed;
    inst->imageXScale = f.imageXScale;
    inst->imageYScale = f.imageYScale;
    inst->imageAngle = f.imageAngle;
    inst->imageAlpha = f.imageAlpha;
    inst->imageBlend = f.imageBlend;
    inst->maskIndex = f.maskIndex;
    inst->depth = f.depth;
    inst->x = f.x;
    inst->y = f.y;
    inst->xstart = f.xstart;
    inst->ystart = f.ystart;
    inst->xprevious = f.xprevious;
    inst->yprevious = f.yprevious;
    inst->direction = f.direction;
    inst->speed = f.speed;
    inst->friction = f.friction;
    inst->gravityDirection = f.gravityDirection;
    inst->gravity = f.gravity;
    inst->hspeed = f.hspeed;
    inst->vspeed = f.vspeed;
    inst->bboxLeft = f.bboxLeft;
    inst->bboxRight = f.bboxRight;
    inst->bboxTop = f.bboxTop;
    inst->bboxBottom = f.bboxBottom;
    if (f.persistent > 0)
        inst->instFlags |= InstanceFlags::Persistent;
    else
        inst->instFlags &= ~InstanceFlags::Persistent;
    for (int32_t i = 0; i < 12; ++i) inst->alarms[i] = f.alarms[i];
    if (f.hasPath) {
        if (!inst->pathState) inst->pathState = new InstancePathState();
        InstancePathState& p = *inst->pathState;
        const InstancePathState& s = f.path;
        p.pathIndex = s.pathIndex;
        p.pathSpeed = s.pathSpeed;
        p.pathScale = s.pathScale;
        p.pathOrientation = s.pathOrientation;
        p.pathEndAction = s.pathEndAction;
        p.pathOriginX = s.pathOriginX;
        p.pathOriginY = s.pathOriginY;
        p.timelineIndex = s.timelineIndex;
        p.timelinePreviousPosition = s.timelinePreviousPosition;
        p.timelinePosition = s.timelinePosition;
        p.timelineSpeed = s.timelineSpeed;
        inst->SetPathPosition(s.pathPosition);
        inst->SetPathPositionPrevious(s.pathPositionPrevious);
    }
    inst->mouseOverState = static_cast<uint16_t>(f.mouseOver);
    inst->lastFrameCount = f.lastImageNumber;
    const int32_t count = buffer.I32();
    if (!CountFits(buffer, count, 5)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadMember(buffer, inst, inst)) break;
    return buffer.Ok();
}

void RollbackRefMap::ResolvePendingInstances() {
    std::vector<PendingInstanceRef> pending;
    pending.swap(pending_);
    for (const PendingInstanceRef& p : pending) {
        CInstance* inst = Instance_Find(p.id);
        if (!inst) {
            const char* name = Object_GetName(p.objectIndex);
            Error_Raise("Couldn't find instance %d of object %d (%s) referenced in rollback data.", p.id,
                        p.objectIndex, name ? name : "<undefined>");
            continue;
        }
        RValue* cell = nullptr;
        if (p.inArray) {
            ScriptArray* arr = static_cast<GCArrayThing*>(p.container)->array;
            if (arr && p.slot >= 0 && p.slot < arr->length) cell = &arr->items[p.slot];
        } else if (p.slot == -1) {
            cell = &static_cast<CScriptRef*>(p.container)->boundSelf;
        } else {
            cell = p.container->FindMapMember(p.slot);
        }
        // Only a value still holding the empty object it was read as is filled in.
        if (cell && RValue_Kind(cell) == VALUE_OBJECT && !cell->obj) {
            cell->obj = inst;
            GC_WriteBarrier(p.container, inst);
        }
    }
}
