// Writing the rollback state stream: value records, reference headers that write a shared object or
// array once, object bodies and members, and the instance record of a saved frame.
#include <algorithm>
#include <utility>

#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/slots.h"
#include "runner/core/variable/varnames.h"
#include "runner/library/maths/method_builtins.h"
#include "runner/net/rollback/curve_fields.h"
#include "runner/net/rollback/state_stream.h"
#include "runner/objects/instance/instance.h"
#include "runner/sequences/animcurve.h"

RollbackStateWriter::RollbackStateWriter(const std::vector<CInstance*>& instances) {
    for (size_t i = 0; i < instances.size(); ++i)
        instancePositions_.emplace(instances[i]->id, static_cast<int32_t>(i));
}

bool RollbackStateWriter::WriteValue(RollbackByteWriter& buffer, KKObjectBase* owner, const RValue* value) {
    const uint32_t k = RValue_Kind(value);
    if (k == VALUE_REF) {
        const auto index = static_cast<int32_t>(value->bits);
        const auto type = static_cast<int32_t>(value->bits >> 32);
        // Only instances are saved with the state; any other reference keeps its own number and type.
        if (type == REFTYPE_INSTANCE && !instancePositions_.empty()) {
            auto it = instancePositions_.find(index);
            if (it == instancePositions_.end()) {
                buffer.I32(VALUE_UNDEFINED);
                return true;
            }
            buffer.U32(value->kind);
            buffer.I32(it->second);
            buffer.I32(type);
            return true;
        }
        buffer.U32(value->kind);
        buffer.I32(index);
        buffer.I32(type);
        return true;
    }
    buffer.U32(value->kind);
    switch (k) {
        case VALUE_REAL:
        case VALUE_BOOL:
            buffer.F64(value->real);
            return true;
        case VALUE_STRING:
            buffer.Text(RValue_StringText(value));
            return true;
        case VALUE_ARRAY: {
            ScriptArray* arr = value->arr;
            if (!arr) {
                buffer.U8(static_cast<uint8_t>(ReferenceKind::NewWithoutId));
                buffer.I32(0);
                return true;
            }
            if (WriteReference(buffer, owner, arr->holder)) return true;
            const int32_t length = arr->items ? arr->length : 0;
            buffer.I32(length);
            for (int32_t i = 0; i < length; ++i)
                if (!WriteValue(buffer, owner, &arr->items[i])) return false;
            return true;
        }
        case VALUE_PTR:
        case VALUE_INT64:
            buffer.U64(value->bits);
            return true;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_OBJECT:
            return WriteObject(buffer, owner, value);
        case VALUE_INT32:
            buffer.I32(value->i32);
            return true;
        default:
            // A save that cannot hold the value fails as a whole rather than reading back as success.
            Error_Raise("Can't serialize RValue with kind=%d (%s).", static_cast<int32_t>(value->kind),
                        RValue_KindName(value));
            return false;
    }
}

bool RollbackStateWriter::WriteObject(RollbackByteWriter& buffer, KKObjectBase* owner, const RValue* value) {
    KKObjectBase* obj = value->obj;
    if (!obj) {
        buffer.I32(1);
        return true;
    }
    buffer.I32(0);
    buffer.I32(obj->objectKind);
    if (obj->objectKind == OBJECT_KIND_INSTANCE) {
        auto* inst = static_cast<CInstance*>(obj);
        buffer.I32(obj == owner ? -1 : inst->id);
        buffer.I32(inst->objectIndex);
        return true;
    }
    if (WriteReference(buffer, owner, obj)) return true;
    switch (obj->objectKind) {
        case OBJECT_KIND_METHOD: {
            auto* method = static_cast<CScriptRef*>(obj);
            buffer.I32(Method_GetFunctionIndex(method));
            const bool bound = method->boundSelf.kind != VALUE_UNSET;
            buffer.I32(bound ? 1 : 0);
            if (bound && !WriteValue(buffer, owner, &method->boundSelf)) return false;
            break;
        }
        case OBJECT_KIND_ANIMCURVE: {
            const int32_t channels = AnimCurve_ChannelCount(obj);
            buffer.Text(RollbackCurve_Name(obj));
            buffer.I32(channels);
            buffer.I32(static_cast<CAnimCurve*>(obj)->fromGameData ? 1 : 0);
            for (int32_t i = 0; i < channels; ++i)
                WriteCurveChannel(buffer, owner, AnimCurve_Channel(obj, i));
            break;
        }
        case OBJECT_KIND_ANIMCURVE_CHANNEL:
            WriteCurveChannel(buffer, owner, obj);
            break;
        case OBJECT_KIND_CURVE_POINT:
            WriteCurvePoint(buffer, owner, obj);
            break;
        default:
            break;
    }
    return WriteCountedMembers(buffer, owner, obj);
}

bool RollbackStateWriter::WriteReference(RollbackByteWriter& buffer, KKObjectBase* owner,
                                         const void* identity) {
    if (identity == owner) {
        buffer.U8(static_cast<uint8_t>(ReferenceKind::Owner));
        return true;
    }
    auto it = identities_.find(identity);
    if (it != identities_.end()) {
        buffer.U8(static_cast<uint8_t>(ReferenceKind::BackReference));
        buffer.I32(it->second);
        return true;
    }
    buffer.U8(static_cast<uint8_t>(ReferenceKind::New));
    const int32_t id = nextRefId_++;
    buffer.I32(id);
    // Entered before the body, so a path from the body back to the object becomes a back-reference.
    identities_.emplace(identity, id);
    return false;
}

bool RollbackStateWriter::WriteCountedMembers(RollbackByteWriter& buffer, KKObjectBase* owner,
                                              KKObjectBase* object) {
    const size_t at = buffer.Position();
    buffer.I32(0);
    int32_t count = 0;
    if (!WriteMembers(buffer, owner, object, &count)) return false;
    buffer.PatchI32(at, count);
    return true;
}

bool RollbackStateWriter::WriteMembers(RollbackByteWriter& buffer, KKObjectBase* owner, KKObjectBase* object,
                                       int32_t* count) {
    if (!object->members) return true;
    std::vector<std::pair<int32_t, const RValue*>> set;
    set.reserve(static_cast<size_t>(object->members->used));
    // What an object keeps in its slots (a built-in function's code addresses among them) is not
    // its state, and an address means nothing to another process.
    object->members->ForEach([&](int32_t id, RValue* cell) {
        if (cell && cell->kind != VALUE_UNSET && !JS_IsSlotName(Variable_GetName(id)))
            set.emplace_back(id, cell);
    });
    std::stable_sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    *count += static_cast<int32_t>(set.size());
    for (const auto& [id, cell] : set) {
        buffer.Text(Variable_GetName(id));
        if (!WriteValue(buffer, owner, cell)) return false;
    }
    return true;
}

bool RollbackStateWriter::WriteCurveChannel(RollbackByteWriter& buffer, KKObjectBase* owner,
                                            KKObjectBase* channel) {
    const RollbackCurveChannelFields f = RollbackCurve_ChannelFields(channel);
    buffer.Text(f.name);
    buffer.I32(f.type);
    buffer.I32(f.iterations);
    buffer.I32(static_cast<int32_t>(f.points.size()));
    for (KKObjectBase* point : f.points) WriteCurvePoint(buffer, owner, point);
    return true;
}

bool RollbackStateWriter::WriteCurvePoint(RollbackByteWriter& buffer, KKObjectBase*, KKObjectBase* point) {
    const RollbackCurvePointFields p = RollbackCurve_PointFields(point);
    for (float v : p.values) buffer.F32(v);
    return true;
}

bool RollbackStateWriter::WriteInstance(RollbackByteWriter& buffer, CInstance* inst) {
    if ((inst->instFlags & InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox)
        g_InstanceBoxHooks.computeBBox(inst);
    const uint32_t flags = inst->instFlags;
    buffer.U32(flags & ~(InstanceFlags::OnLayer | InstanceFlags::InCollisionTree));
    buffer.I32(inst->objectIndex);
    buffer.I32(inst->spriteIndex);
    buffer.F32(inst->sequenceHead);
    buffer.F32(inst->wrapCarry);
    buffer.F32(inst->sequenceSpeed);
    buffer.F32(inst->imageIndex);
    buffer.F32(inst->imageSpeed);
    buffer.F32(inst->imageXScale);
    buffer.F32(inst->imageYScale);
    buffer.F32(inst->imageAngle);
    buffer.F32(inst->imageAlpha);
    buffer.U32(inst->imageBlend);
    buffer.I32(inst->maskIndex);
    buffer.F32(inst->depth);
    for (float v :
         {inst->x, inst->y, inst->xstart, inst->ystart, inst->xprevious, inst->yprevious, inst->direction,
          inst->speed, inst->friction, inst->gravityDirection, inst->gravity, inst->hspeed, inst->vspeed,
          inst->bboxLeft, inst->bboxRight, inst->bboxTop, inst->bboxBottom})
        buffer.F32(v);
    buffer.I32((flags >> 6) & 1);
    for (int32_t alarm : inst->alarms) buffer.I32(alarm);
    const InstancePathState* p = inst->pathState;
    buffer.I32(p ? 1 : 0);
    if (p) {
        buffer.I32(p->pathIndex);
        buffer.F32(p->pathPosition);
        buffer.F32(p->pathPositionPrevious);
        buffer.F32(p->pathSpeed);
        buffer.F32(p->pathScale);
        buffer.F32(p->pathOrientation);
        buffer.I32(p->pathEndAction);
        buffer.F32(p->pathOriginX);
        buffer.F32(p->pathOriginY);
        buffer.I32(p->timelineIndex);
        buffer.F32(p->timelinePreviousPosition);
        buffer.F32(p->timelinePosition);
        buffer.F32(p->timelineSpeed);
    }
    buffer.I16(static_cast<int16_t>(inst->mouseOverState));
    buffer.F32(inst->lastFrameCount);
    return WriteCountedMembers(buffer, inst, inst);
}
