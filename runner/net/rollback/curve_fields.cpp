#include "runner/net/rollback/curve_fields.h"

#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/sequences/animcurve.h"
#include "runner/sequences/sequence_objects.h"

namespace {

double Number(KKObjectBase* object, const char* name) {
    RValue* v = object ? object->FindMember(name) : nullptr;
    return v && v->kind != VALUE_UNSET ? RValue_ToReal(v) : 0.0;
}

}  // namespace

const char* RollbackCurve_Name(KKObjectBase* curve) {
    RValue* name = curve ? curve->FindMember("name") : nullptr;
    return name ? RValue_StringText(name) : nullptr;
}

RollbackCurveChannelFields RollbackCurve_ChannelFields(KKObjectBase* channel) {
    RollbackCurveChannelFields f;
    if (!channel) return f;
    f.name = AnimCurveChannel_Name(channel);
    f.type = static_cast<int32_t>(Number(channel, "type"));
    f.iterations = static_cast<int32_t>(Number(channel, "iterations"));
    f.points = SequenceObject_List(channel, "points", OBJECT_KIND_CURVE_POINT);
    return f;
}

RollbackCurvePointFields RollbackCurve_PointFields(KKObjectBase* point) {
    RollbackCurvePointFields p;
    p.values[0] = static_cast<float>(Number(point, "posx"));
    p.values[1] = static_cast<float>(Number(point, "value"));
    return p;
}

void RollbackCurve_SetName(KKObjectBase* object, const std::string& name) {
    object->AddString("name", name.c_str(), 0);
}

void RollbackCurve_SetChannel(KKObjectBase* channel, int32_t type, int32_t iterations,
                              const std::vector<KKObjectBase*>& points) {
    channel->AddNumber("type", type, 0);
    channel->AddNumber("iterations", iterations, 0);
    SequenceObject_SetList(channel, "points", points);
}

void RollbackCurve_SetPoint(KKObjectBase* point, const RollbackCurvePointFields& fields) {
    point->AddNumber("posx", fields.values[0], 0);
    point->AddNumber("value", fields.values[1], 0);
}
