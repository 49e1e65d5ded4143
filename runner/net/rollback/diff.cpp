#include "runner/net/rollback/diff.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/varnames.h"
#include "runner/library/maths/method_builtins.h"
#include "runner/net/rollback/byte_stream.h"
#include "runner/net/rollback/curve_fields.h"
#include "runner/net/rollback/instances.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/sequences/animcurve.h"

namespace {

// A method's self as a new value, as method_get_self gives it.
RValue MethodSelf(KKObjectBase* method) {
    RValue argument;
    argument.flags = 0;
    SetValueToObject(&argument, method);
    RValue self = MakeUndefined();
    F_MethodGetSelf(self, nullptr, nullptr, 1, &argument);
    return self;
}

void Out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Out(const char* format, ...) {
    if (!MainConsole) return;
    // As long as a console line may be: texts compared in a line are shown as far as it holds them.
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MainConsole->Output("%s", line);
}

uint32_t Low32(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

std::vector<std::pair<int32_t, RValue*>> UsedSlots(KKObjectBase* object) {
    std::vector<std::pair<int32_t, RValue*>> slots;
    object->members->ForEach([&](int32_t id, RValue* cell) { slots.emplace_back(id, cell); });
    return slots;
}

const char* Name(int32_t id) {
    const char* n = Variable_GetName(id);
    return n ? n : "<unknown variable>";
}

}  // namespace

void RollbackStateDiff::Run(const uint8_t* base, size_t baseLength, const uint8_t* again,
                            size_t againLength) {
    Out("============= Diff =============\n");
    const size_t shorter = baseLength < againLength ? baseLength : againLength;
    size_t first = 0;
    while (first < shorter && base[first] == again[first]) ++first;
    Out("Diff at byte position %d\n", static_cast<int32_t>(first));
    // Copies: the diff never reads the states in place.
    const std::vector<uint8_t> a(base, base + baseLength), b(again, again + againLength);
    RollbackByteReader ra(a.data(), a.size()), rb(b.data(), b.size());
    const uint64_t frameA = ra.U64(), frameB = rb.U64();
    ra.I32();
    rb.I32();
    if (frameA != frameB)
        Out("Diff in current frame: base: %llu rollback: %llu\n", static_cast<unsigned long long>(frameA),
            static_cast<unsigned long long>(frameB));
    if (baseLength != againLength)
        Out("Diff in state len: base: %d rollback: %d\n", static_cast<int32_t>(baseLength),
            static_cast<int32_t>(againLength));
    std::vector<CInstance*> ia, ib;
    if (!ra.Ok() || !RollbackInstances::ReadDetached(ra, &ia)) Out("Couldn't deserialize orig instances\n");
    if (!rb.Ok() || !RollbackInstances::ReadDetached(rb, &ib))
        Out("Couldn't deserialize rollback instances\n");
    try {
        if (ia.size() != ib.size()) {
            Out("Diff in number of instances: %d != %d\n", static_cast<int32_t>(ia.size()),
                static_cast<int32_t>(ib.size()));
        } else {
            for (size_t i = 0; i < ia.size(); ++i) {
                CInstance* x = ia[i];
                CInstance* y = ib[i];
                const auto n = static_cast<int32_t>(i);
                const char* nm = Object_GetName(x->objectIndex);
                if (!nm) nm = "<undefined>";
                CompareUnsigned(n, nm, "m_Instflags", x->instFlags, y->instFlags);
                CompareInts(n, nm, "i_objectindex", x->objectIndex, y->objectIndex);
                CompareInts(n, nm, "i_spriteindex", x->spriteIndex, y->spriteIndex);
                const std::pair<const char*, float CInstance::*> floats[] = {
                    {"i_sequencePos", &CInstance::sequenceHead},
                    {"i_lastSequencePos", &CInstance::wrapCarry},
                    {"i_sequenceDir", &CInstance::sequenceSpeed},
                    {"i_imageindex", &CInstance::imageIndex},
                    {"i_imagespeed", &CInstance::imageSpeed},
                    {"i_imagescalex", &CInstance::imageXScale},
                    {"i_imagescaley", &CInstance::imageYScale},
                    {"i_imageangle", &CInstance::imageAngle},
                    {"i_imagealpha", &CInstance::imageAlpha}};
                for (const auto& [label, field] : floats) CompareFloats(n, nm, label, x->*field, y->*field);
                CompareUnsigned(n, nm, "i_imageblend", x->imageBlend, y->imageBlend);
                CompareInts(n, nm, "i_maskindex", x->maskIndex, y->maskIndex);
                CompareFloats(n, nm, "i_depth", x->depth, y->depth);
                const std::pair<const char*, float CInstance::*> motion[] = {
                    {"i_x", &CInstance::x},
                    {"i_y", &CInstance::y},
                    {"i_xstart", &CInstance::xstart},
                    {"i_ystart", &CInstance::ystart},
                    {"i_xprevious", &CInstance::xprevious},
                    {"i_yprevious", &CInstance::yprevious},
                    {"i_direction", &CInstance::direction},
                    {"i_speed", &CInstance::speed},
                    {"i_friction", &CInstance::friction},
                    {"i_gravitydir", &CInstance::gravityDirection},
                    {"i_gravity", &CInstance::gravity},
                    {"i_hspeed", &CInstance::hspeed},
                    {"i_vspeed", &CInstance::vspeed},
                    {"i_bbox.left", &CInstance::bboxLeft},
                    {"i_bbox.right", &CInstance::bboxRight},
                    {"i_bbox.top", &CInstance::bboxTop},
                    {"i_bbox.bottom", &CInstance::bboxBottom}};
                for (const auto& [label, field] : motion) CompareFloats(n, nm, label, x->*field, y->*field);
                CompareInts(n, nm, "persistent", (x->instFlags >> 6) & 1, (y->instFlags >> 6) & 1);
                for (int32_t t = 0; t < 12; ++t) CompareInts(n, nm, "timer[]", x->alarms[t], y->alarms[t]);
                if (x->pathState && y->pathState) {
                    const InstancePathState& p = *x->pathState;
                    const InstancePathState& q = *y->pathState;
                    CompareInts(n, nm, "pPath->i_pathindex", p.pathIndex, q.pathIndex);
                    CompareFloats(n, nm, "pPath->i_pathposition", p.pathPosition, q.pathPosition);
                    CompareFloats(n, nm, "pPath->i_pathpositionprevious", p.pathPositionPrevious,
                                  q.pathPositionPrevious);
                    CompareFloats(n, nm, "pPath->i_pathspeed", p.pathSpeed, q.pathSpeed);
                    CompareFloats(n, nm, "pPath->i_pathscale", p.pathScale, q.pathScale);
                    CompareFloats(n, nm, "pPath->i_pathorientation", p.pathOrientation, q.pathOrientation);
                    CompareInts(n, nm, "pPath->i_pathend", p.pathEndAction, q.pathEndAction);
                    CompareFloats(n, nm, "pPath->i_pathxstart", p.pathOriginX, q.pathOriginX);
                    CompareFloats(n, nm, "pPath->i_pathystart", p.pathOriginY, q.pathOriginY);
                    CompareInts(n, nm, "pPath->i_timelineindex", p.timelineIndex, q.timelineIndex);
                    CompareFloats(n, nm, "pPath->i_timelineprevposition", p.timelinePreviousPosition,
                                  q.timelinePreviousPosition);
                    CompareFloats(n, nm, "pPath->i_timelineposition", p.timelinePosition, q.timelinePosition);
                    CompareFloats(n, nm, "pPath->i_timelinespeed", p.timelineSpeed, q.timelineSpeed);
                } else if (!x->pathState != !y->pathState) {
                    Out("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", n,
                        x->pathState ? 1 : 0, y->pathState ? 1 : 0);
                }
                CompareInts(n, nm, "m_nMouseOver", static_cast<int16_t>(x->mouseOverState),
                            static_cast<int16_t>(y->mouseOverState));
                CompareFloats(n, nm, "i_lastImageNumber", x->lastFrameCount, y->lastFrameCount);
                if (x->members && y->members)
                    CompareMemberMaps(n, nm, "varMap", x, y);
                else if (!x->members != !y->members)
                    Out("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", n,
                        x->members ? 1u : 0u, y->members ? 1u : 0u);
            }
        }
    } catch (...) {
        RollbackInstances::FreeDetached(&ia);
        RollbackInstances::FreeDetached(&ib);
        throw;
    }
    RollbackInstances::FreeDetached(&ia);
    RollbackInstances::FreeDetached(&ib);
    Out("=========== End Diff ===========\n");
}

void RollbackStateDiff::CompareMemberMaps(int32_t i, const char* name, const std::string& path,
                                          KKObjectBase* a, KKObjectBase* b) {
    if (!a->members || !b->members) return;
    const auto sa = UsedSlots(a);
    const auto sb = UsedSlots(b);
    size_t k = 0;
    for (; k < sa.size(); ++k) {
        if (k >= sb.size()) {
            Out("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", i,
                Low32(sa[k].second), 0u);
            return;
        }
        const std::string memberPath = path + "." + Name(sa[k].first);
        if (sa[k].first == sb[k].first)
            CompareValue(i, name, memberPath, sa[k].second, sb[k].second);
        else
            Out("Instance %d (%s) diff in variable ids %s: %d %d\n", i, name, memberPath.c_str(), sa[k].first,
                sb[k].first);
    }
    if (k > 0 && k < sb.size())
        Out("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", i, 0u,
            Low32(sb[k].second));
}

void RollbackStateDiff::CompareValue(int32_t i, const char* name, const std::string& path, const RValue* a,
                                     const RValue* b) {
    if (a->kind != b->kind) {
        Out("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", i, name, path.c_str(),
            static_cast<int32_t>(a->kind), static_cast<int32_t>(b->kind));
        // Only what both kinds allow is compared: a payload is never read as a kind it is not.
        if (RValue_Kind(a) != RValue_Kind(b)) return;
    }
    const bool seenA = !seen_.insert(a).second;
    const bool seenB = !seen_.insert(b).second;
    if (seenA && seenB) return;
    if (seenA != seenB) {
        Out("Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n",
            i, name, seenA ? 1u : 0u, seenB ? 1u : 0u);
        return;
    }
    switch (RValue_Kind(a)) {
        case VALUE_REAL:
            CompareFloats(i, name, path, static_cast<float>(a->real), static_cast<float>(b->real));
            return;
        case VALUE_STRING:
            CompareStrings(i, name, path, RValue_StringText(a), RValue_StringText(b));
            return;
        case VALUE_ARRAY:
            CompareArrays(i, name, path, a->arr, b->arr);
            return;
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            ComparePointers(i, name, path, a->bits, b->bits);
            return;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return;
        case VALUE_OBJECT:
            CompareObject(i, name, path, a->obj, b->obj);
            return;
        case VALUE_INT32:
            CompareInts(i, name, path, a->i32, b->i32);
            return;
        case VALUE_BOOL:
            CompareInts(i, name, path, static_cast<int32_t>(a->real), static_cast<int32_t>(b->real));
            return;
        default:
            Error_Raise("Type unknown\n");
            return;
    }
}

void RollbackStateDiff::CompareArrays(int32_t i, const char* name, const std::string& path, ScriptArray* a,
                                      ScriptArray* b) {
    if (!a && !b) return;
    if (!a || !b) {
        Out("Instance %d (%s) diff in %s arrays: %d %d\n", i, name, path.c_str(),
            static_cast<int32_t>(Low32(a)), static_cast<int32_t>(Low32(b)));
        return;
    }
    if (a->length != b->length) {
        Out("Instance %d (%s) diff in %s array lengths: %d %d\n", i, name, path.c_str(), a->length,
            b->length);
        return;
    }
    for (int32_t j = 0; j < a->length && a->items && b->items; ++j)
        CompareValue(i, name, path + "[" + std::to_string(j) + "]", &a->items[j], &b->items[j]);
}

void RollbackStateDiff::CompareObject(int32_t i, const char* name, const std::string& path, KKObjectBase* a,
                                      KKObjectBase* b) {
    if (!a && !b) return;
    if (!a || !b) {
        Out("Instance %d (%s) diff in %s ojbs: %d %d\n", i, name, path.c_str(),
            static_cast<int32_t>(Low32(a)), static_cast<int32_t>(Low32(b)));
        return;
    }
    if (a->objectKind != b->objectKind) {
        Out("Instance %d (%s) diff in %s kind: %u %u\n", i, name, path.c_str(),
            static_cast<uint32_t>(a->objectKind), static_cast<uint32_t>(b->objectKind));
        return;
    }
    switch (a->objectKind) {
        case OBJECT_KIND_METHOD: {
            // What method_get_self answers (undefined for an unbound function, an instance by its
            // reference), never the raw bound cell, whose unset kind has no comparison.
            RValue selfA = MethodSelf(a), selfB = MethodSelf(b);
            CompareValue(i, name, path, &selfA, &selfB);
            // The next method's temporaries may take the same places.
            seen_.erase(&selfA);
            seen_.erase(&selfB);
            FreeValue(&selfA);
            FreeValue(&selfB);
            break;
        }
        case OBJECT_KIND_ANIMCURVE:
            CompareCurve(i, name, path, a, b);
            break;
        case OBJECT_KIND_ANIMCURVE_CHANNEL:
            CompareCurveChannel(i, name, path, a, b);
            break;
        case OBJECT_KIND_CURVE_POINT:
            CompareCurvePoint(i, name, path, a, b);
            break;
        default:
            break;
    }
    // Instances are compared by their own records, not entered again through a variable.
    if (a->objectKind == OBJECT_KIND_INSTANCE) return;
    if (a->members && b->members)
        CompareMemberMaps(i, name, path + ".varMap", a, b);
    else if (!a->members != !b->members)
        Out("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", i, name, path.c_str(), Low32(a->members),
            Low32(b->members));
}

void RollbackStateDiff::CompareCurve(int32_t i, const char* name, const std::string& path, KKObjectBase* a,
                                     KKObjectBase* b) {
    CompareStrings(i, name, path, RollbackCurve_Name(a), RollbackCurve_Name(b));
    const int32_t ca = AnimCurve_ChannelCount(a), cb = AnimCurve_ChannelCount(b);
    CompareInts(i, name, path, ca, cb);
    CompareInts(i, name, path, static_cast<CAnimCurve*>(a)->fromGameData,
                static_cast<CAnimCurve*>(b)->fromGameData);
    if (ca != cb) return;
    for (int32_t j = 0; j < ca; ++j)
        CompareCurveChannel(i, name, path + ".channels[" + std::to_string(j) + "]", AnimCurve_Channel(a, j),
                            AnimCurve_Channel(b, j));
}

void RollbackStateDiff::CompareCurveChannel(int32_t i, const char* name, const std::string& path,
                                            KKObjectBase* a, KKObjectBase* b) {
    const RollbackCurveChannelFields fa = RollbackCurve_ChannelFields(a), fb = RollbackCurve_ChannelFields(b);
    CompareStrings(i, name, path, fa.name, fb.name);
    CompareInts(i, name, path, fa.type, fb.type);
    CompareInts(i, name, path, fa.iterations, fb.iterations);
    CompareInts(i, name, path, static_cast<int32_t>(fa.points.size()),
                static_cast<int32_t>(fb.points.size()));
    if (fa.points.size() != fb.points.size()) return;
    for (size_t j = 0; j < fa.points.size(); ++j)
        CompareCurvePoint(i, name, path + ".points[" + std::to_string(j) + "]", fa.points[j], fb.points[j]);
}

void RollbackStateDiff::CompareCurvePoint(int32_t i, const char* name, const std::string& path,
                                          KKObjectBase* a, KKObjectBase* b) {
    const RollbackCurvePointFields pa = RollbackCurve_PointFields(a), pb = RollbackCurve_PointFields(b);
    for (size_t k = 0; k < pa.values.size(); ++k) CompareFloats(i, name, path, pa.values[k], pb.values[k]);
}

void RollbackStateDiff::CompareStrings(int32_t i, const char* name, const std::string& label, const char* a,
                                       const char* b) {
    // A missing text is shown and compared as "<null>", never read.
    const char* x = a ? a : "<null>";
    const char* y = b ? b : "<null>";
    if ((a == nullptr) != (b == nullptr) || std::strcmp(x, y) != 0)
        Out("Instance %d (%s) diff in %s: %s %s\n", i, name, label.c_str(), x, y);
}

void RollbackStateDiff::CompareInts(int32_t i, const char* name, const std::string& label, int32_t a,
                                    int32_t b) {
    if (a != b) Out("Instance %d (%s) diff in %s: %d %d\n", i, name, label.c_str(), a, b);
}

void RollbackStateDiff::CompareUnsigned(int32_t i, const char* name, const std::string& label, uint32_t a,
                                        uint32_t b) {
    if (a != b) Out("Instance %d (%s) diff in %s: %u %u\n", i, name, label.c_str(), a, b);
}

void RollbackStateDiff::CompareFloats(int32_t i, const char* name, const std::string& label, float a,
                                      float b) {
    if (a != b || std::isnan(a) || std::isnan(b))
        Out("Instance %d (%s) diff in %s: %f %f\n", i, name, label.c_str(), static_cast<double>(a),
            static_cast<double>(b));
}

void RollbackStateDiff::ComparePointers(int32_t i, const char* name, const std::string& label, uint64_t a,
                                        uint64_t b) {
    if (a != b)
        Out("Instance %d (%s) diff in %s: %lu %lu\n", i, name, label.c_str(), static_cast<unsigned long>(a),
            static_cast<unsigned long>(b));
}
