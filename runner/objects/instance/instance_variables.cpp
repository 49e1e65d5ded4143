#include "runner/objects/instance/instance_variables.h"

#include <cmath>

#include "runner/core/function/args.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/objects/instance/instance.h"

namespace {

constexpr int32_t kAlarmCount = 12;
// `drawn_by_sequence` is the flag every instance gets at construction.
constexpr uint32_t kDrawnBySequence = InstanceFlags::Constructed;

// The instance behind self; a read or write on anything else finds no fields.
CInstance* Fields(CInstance* self) {
    KKObjectBase* object = Self_AsObject(self);
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

bool Real(RValue* result, double value) {
    BuiltinVar_ResultReal(result, value);
    return true;
}

float Single(const RValue* value) {
    return static_cast<float>(BuiltinVar_ValueReal(value));
}

// ---- plain fields -------------------------------------------------------------------------------

template <float CInstance::*Field>
bool GetField(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    if (!inst) return Real(result, 0);
    return Real(result, inst->*Field);
}
template <float CInstance::*Field>
bool SetField(CInstance* self, int32_t, RValue* value) {
    if (CInstance* inst = Fields(self)) inst->*Field = Single(value);
    return true;
}
template <void (CInstance::*Setter)(float)>
bool SetThrough(CInstance* self, int32_t, RValue* value) {
    if (CInstance* inst = Fields(self)) (inst->*Setter)(Single(value));
    return true;
}

bool SetX(CInstance* self, int32_t, RValue* value) {
    if (CInstance* inst = Fields(self)) inst->SetPosition(Single(value), inst->y);
    return true;
}
bool SetY(CInstance* self, int32_t, RValue* value) {
    if (CInstance* inst = Fields(self)) inst->SetPosition(inst->x, Single(value));
    return true;
}

// ---- flags --------------------------------------------------------------------------------------

template <uint32_t Flag>
bool GetFlag(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    return Real(result, inst && inst->HasFlag(Flag) ? 1 : 0);
}
// Flags set when the value rounds to at least 1.
template <uint32_t Flag>
bool SetFlagOn(CInstance* self, int32_t, RValue* value) {
    CInstance* inst = Fields(self);
    if (!inst) return true;
    if (BuiltinVar_ValueRint(value) >= 1.0)
        inst->instFlags |= Flag;
    else
        inst->instFlags &= ~Flag;
    return true;
}
// Flags set by the value taken as a bool.
template <uint32_t Flag>
bool SetFlagBool(CInstance* self, int32_t, RValue* value) {
    CInstance* inst = Fields(self);
    if (!inst) return true;
    if (RValue_ToBool(value))
        inst->instFlags |= Flag;
    else
        inst->instFlags &= ~Flag;
    return true;
}

// The sequence instance that made the instance; undefined when none did.
bool GetSequenceInstance(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    if (!inst || !inst->sequenceOwner) {
        BuiltinVar_ResultUndefined(result);
        return true;
    }
    FreeValueIfCounted(result);
    SetValueToObject(result, inst->sequenceOwner);
    return true;
}

// Flags set when the value, narrowed to single precision, does not round to 0.
template <void (CInstance::*Setter)(double)>
bool SetFlagNonZero(CInstance* self, int32_t, RValue* value) {
    if (CInstance* inst = Fields(self)) (inst->*Setter)(Single(value));
    return true;
}

// ---- alarms and depth ---------------------------------------------------------------------------

int32_t AlarmSlot(int32_t index) {
    return index >= 0 && index < kAlarmCount ? index : 0;
}
bool GetAlarm(CInstance* self, int32_t index, RValue* result) {
    CInstance* inst = Fields(self);
    return Real(result, inst ? inst->GetAlarm(AlarmSlot(index)) : -1);
}
bool SetAlarm(CInstance* self, int32_t index, RValue* value) {
    CInstance* inst = Fields(self);
    if (!inst) return true;
    const double v = std::trunc(BuiltinVar_ValueReal(value));
    // Out of the int32 range an alarm could never count down to its event: it is switched off.
    inst->SetAlarm(AlarmSlot(index), v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : -1);
    return true;
}

bool SetDepth(CInstance* self, int32_t, RValue* value) {
    if (CInstance* inst = Fields(self)) inst->SetDepth(Single(value));
    return true;
}

// ---- bounding box -------------------------------------------------------------------------------

template <float CInstance::*Edge>
bool GetBBox(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    if (!inst) return Real(result, 0);
    if (inst->HasFlag(InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox)
        g_InstanceBoxHooks.computeBBox(inst);
    return Real(result, inst->*Edge);
}

// ---- sprite and image ---------------------------------------------------------------------------

// A sprite index the sprite table holds, or -1 for none. Without a sprite table any index passes.
bool SpriteOrNone(int32_t index) {
    if (index == -1) return true;
    if (g_InstanceWorldHooks.spriteExists) return g_InstanceWorldHooks.spriteExists(index);
    return index >= 0;
}
int32_t SpriteArgument(RValue* value) {
    return static_cast<int32_t>(Arg_GetRefChecked(value, 0, REFTYPE_SPRITE, SpriteOrNone, false, false));
}

// sprite_index and mask_index: sprite references, -1 for none.
template <int32_t CInstance::*Field>
bool GetSpriteRef(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    BuiltinVar_ResultRef(result, REFTYPE_SPRITE, inst ? inst->*Field : -1);
    return true;
}
template <void (CInstance::*Setter)(int32_t)>
bool SetSpriteRef(CInstance* self, int32_t, RValue* value) {
    CInstance* inst = Fields(self);
    if (!inst) return true;
    const int32_t sprite = SpriteArgument(value);
    if (SpriteOrNone(sprite)) (inst->*Setter)(sprite);
    return true;
}

bool GetImageIndex(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    return Real(result, inst ? inst->GetImageIndex() : 0);
}
bool GetImageSingle(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    return Real(result, inst ? inst->GetImageSingle() : -1);
}
bool GetImageNumber(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    return Real(result, inst ? inst->GetSpriteFrameCount() : 0);
}
bool GetImageBlend(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    return Real(result, inst ? inst->imageBlend : 0xFFFFFF);
}
bool SetImageBlend(CInstance* self, int32_t, RValue* value) {
    if (CInstance* inst = Fields(self)) inst->SetImageBlend(Arg_GetUInt32(value, 0));
    return true;
}

// ---- path and timeline --------------------------------------------------------------------------

template <float (CInstance::*Getter)() const>
bool GetPathField(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    if (!inst) return Real(result, 0);
    return Real(result, (inst->*Getter)());
}
// Timeline position and speed read -1 while the instance has no path state; the state's own
// defaults (0 and 1) show only once it exists.
template <float (CInstance::*Getter)() const>
bool GetTimelineField(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    if (!inst || !inst->pathState) return Real(result, -1);
    return Real(result, (inst->*Getter)());
}
template <int32_t (CInstance::*Getter)() const>
bool GetPathInteger(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    return Real(result, inst ? (inst->*Getter)() : -1);
}
// Integer fields: narrowed to single precision, then rounded.
template <void (CInstance::*Setter)(int32_t)>
bool SetPathInteger(CInstance* self, int32_t, RValue* value) {
    CInstance* inst = Fields(self);
    if (!inst) return true;
    const double v = std::nearbyint(Single(value));
    (inst->*Setter)(v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : -1);
    return true;
}
bool GetPathIndex(CInstance* self, int32_t, RValue* result) {
    CInstance* inst = Fields(self);
    BuiltinVar_ResultRef(result, REFTYPE_PATH, inst ? inst->GetPathIndex() : -1);
    return true;
}

using F = InstanceFlags;

const BuiltinCatalogueProvision kProvisions[] = {
    {"x", GetField<&CInstance::x>, SetX},
    {"y", GetField<&CInstance::y>, SetY},
    {"xprevious", GetField<&CInstance::xprevious>, SetField<&CInstance::xprevious>},
    {"yprevious", GetField<&CInstance::yprevious>, SetField<&CInstance::yprevious>},
    {"xstart", GetField<&CInstance::xstart>, SetField<&CInstance::xstart>},
    {"ystart", GetField<&CInstance::ystart>, SetField<&CInstance::ystart>},
    {"hspeed", GetField<&CInstance::hspeed>, SetThrough<&CInstance::SetHSpeed>},
    {"vspeed", GetField<&CInstance::vspeed>, SetThrough<&CInstance::SetVSpeed>},
    {"direction", GetField<&CInstance::direction>, SetThrough<&CInstance::SetDirection>},
    {"speed", GetField<&CInstance::speed>, SetThrough<&CInstance::SetSpeed>},
    {"friction", GetField<&CInstance::friction>, SetField<&CInstance::friction>},
    {"gravity", GetField<&CInstance::gravity>, SetField<&CInstance::gravity>},
    {"gravity_direction", GetField<&CInstance::gravityDirection>, SetField<&CInstance::gravityDirection>},
    {"in_collision_tree", GetFlag<F::InCollisionTree>, nullptr},
    {"alarm", GetAlarm, SetAlarm},
    {"solid", GetFlag<F::Solid>, SetFlagNonZero<&CInstance::SetSolid>},
    {"visible", GetFlag<F::Visible>, SetFlagNonZero<&CInstance::SetVisible>},
    {"managed", GetFlag<F::Managed>, nullptr},
    {"persistent", GetFlag<F::Persistent>, SetFlagNonZero<&CInstance::SetPersistent>},
    {"depth", GetField<&CInstance::depth>, SetDepth},
    {"bbox_left", GetBBox<&CInstance::bboxLeft>, nullptr},
    {"bbox_right", GetBBox<&CInstance::bboxRight>, nullptr},
    {"bbox_top", GetBBox<&CInstance::bboxTop>, nullptr},
    {"bbox_bottom", GetBBox<&CInstance::bboxBottom>, nullptr},
    {"sprite_index", GetSpriteRef<&CInstance::spriteIndex>, SetSpriteRef<&CInstance::SetSprite>},
    {"image_index", GetImageIndex, SetThrough<&CInstance::SetImageIndex>},
    {"image_single", GetImageSingle, SetThrough<&CInstance::SetImageSingle>},
    {"image_number", GetImageNumber, nullptr},
    {"image_xscale", GetField<&CInstance::imageXScale>, SetThrough<&CInstance::SetImageXScale>},
    {"image_yscale", GetField<&CInstance::imageYScale>, SetThrough<&CInstance::SetImageYScale>},
    {"image_angle", GetField<&CInstance::imageAngle>, SetThrough<&CInstance::SetImageAngle>},
    {"image_alpha", GetField<&CInstance::imageAlpha>, SetThrough<&CInstance::SetImageAlpha>},
    {"image_blend", GetImageBlend, SetImageBlend},
    {"image_speed", GetField<&CInstance::imageSpeed>, SetField<&CInstance::imageSpeed>},
    {"mask_index", GetSpriteRef<&CInstance::maskIndex>, SetSpriteRef<&CInstance::SetMaskIndex>},
    {"path_index", GetPathIndex, nullptr},
    {"path_position", GetPathField<&CInstance::GetPathPosition>, SetThrough<&CInstance::SetPathPosition>},
    {"path_positionprevious", GetPathField<&CInstance::GetPathPositionPrevious>,
     SetThrough<&CInstance::SetPathPositionPrevious>},
    {"path_speed", GetPathField<&CInstance::GetPathSpeed>, SetThrough<&CInstance::SetPathSpeed>},
    {"path_scale", GetPathField<&CInstance::GetPathScale>, SetThrough<&CInstance::SetPathScale>},
    {"path_orientation", GetPathField<&CInstance::GetPathOrientation>,
     SetThrough<&CInstance::SetPathOrientation>},
    {"path_endaction", GetPathInteger<&CInstance::GetPathEndAction>,
     SetPathInteger<&CInstance::SetPathEndAction>},
    {"timeline_index", GetPathInteger<&CInstance::GetTimelineIndex>,
     SetPathInteger<&CInstance::SetTimelineIndex>},
    {"timeline_position", GetTimelineField<&CInstance::GetTimelinePosition>,
     SetThrough<&CInstance::SetTimelinePosition>},
    {"timeline_speed", GetTimelineField<&CInstance::GetTimelineSpeed>,
     SetThrough<&CInstance::SetTimelineSpeed>},
    {"timeline_running", GetFlag<F::TimelineRunning>, SetFlagOn<F::TimelineRunning>},
    {"timeline_loop", GetFlag<F::TimelineLoop>, SetFlagOn<F::TimelineLoop>},
    {"in_sequence", GetFlag<F::InSequence>, nullptr},
    {"sequence_instance", GetSequenceInstance, nullptr},
    {"drawn_by_sequence", GetFlag<kDrawnBySequence>, SetFlagBool<kDrawnBySequence>},
};

}  // namespace

void Instance_ProvideBuiltinVariables() {
    BuiltinCatalogue_ProvideAll(kProvisions);
}
