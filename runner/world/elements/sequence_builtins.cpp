// Sequence element built-ins: sequences placed on layers, moved, rotated and scaled, and their
// playing instances paused, resumed, sought, reversed and sped up through the element.
#include <cmath>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/value/convert.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/object/object.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/layer_builtin_args.h"
#include "runner/world/layer_builtin_table.h"
#include "runner/world/layer_builtins.h"
#include "runner/world/run/run.h"

namespace {

void LayerResult_Object(RValue& result, KKObjectBase* object) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    SetValueToObject(&result, object);
}

constexpr uint64_t kChangedAngle = 0x100;
constexpr uint64_t kChangedPosition = 0x4000;
constexpr uint64_t kChangedScale = 0x8000;
constexpr uint64_t kChangedHead = uint64_t{1} << 48;

// The element setters report a missing element on the console, without a line break.
void Setter(RValue& result, int32_t argc, RValue* args, const char* name, uint64_t bit,
            float CLayerSequenceElement::*field) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 2, name)) return;
    auto* e =
        LayerArg_ElementOf<CLayerSequenceElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Sequence);
    if (!e) return DebugConsole->Output("%s() - invalid sequence element specified", name);
    e->*field = Arg_GetFloat(args, 1);
    e->changeMask |= bit;
}

CLayerSequenceElement* ElementFor(RValue& result, double initial, int32_t argc, int32_t count, RValue* args,
                                  const char* name) {
    return LayerArg_Begin<CLayerSequenceElement>(result, initial, initial, argc, args, count, name,
                                                 eLayerElement_Sequence);
}

// The playing instance of the element of argument 0; null when any of it is missing.
CSequenceInstance* InstanceFor(RValue& result, double initial, int32_t argc, int32_t count, RValue* args,
                               const char* name, CLayerSequenceElement** elementOut = nullptr) {
    CLayerSequenceElement* e = ElementFor(result, initial, argc, count, args, name);
    if (elementOut) *elementOut = e;
    return e ? SequenceManager::GetInstance(e->instanceIndex) : nullptr;
}

}  // namespace

// A sequence argument: a sequence struct still in the table, a name (exact letter case) or a
// sequence reference or index in range.
const CSequence* Sequence_FindFromArg(RValue* args, int32_t i) {
    if (RValue_Kind(&args[i]) == VALUE_STRING)
        return SequenceManager::FindSequenceByName(Arg_GetString(args, i));
    if (RValue_Kind(&args[i]) == VALUE_OBJECT)
        return SequenceManager::HasSequence(args[i].obj) ? static_cast<const CSequence*>(args[i].obj)
                                                         : nullptr;
    return Sequence_Get(Arg_GetRef(args, i, REFTYPE_SEQUENCE, Sequence_Count(), nullptr, false, false));
}

void F_LayerSequenceX(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Setter(result, argc, args, "layer_sequence_x", kChangedPosition, &CLayerSequenceElement::x);
}
void F_LayerSequenceY(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Setter(result, argc, args, "layer_sequence_y", kChangedPosition, &CLayerSequenceElement::y);
}
void F_LayerSequenceAngle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Setter(result, argc, args, "layer_sequence_angle", kChangedAngle, &CLayerSequenceElement::image_angle);
}
void F_LayerSequenceXscale(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Setter(result, argc, args, "layer_sequence_xscale", kChangedScale, &CLayerSequenceElement::image_xscale);
}
void F_LayerSequenceYscale(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Setter(result, argc, args, "layer_sequence_yscale", kChangedScale, &CLayerSequenceElement::image_yscale);
}

#define SEQUENCE_ELEMENT_GETTER(fn, name, field)                                    \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {   \
        if (CLayerSequenceElement* e = ElementFor(result, -1, argc, 1, args, name)) \
            AssignReal(&result, e->field);                                          \
    }
SEQUENCE_ELEMENT_GETTER(F_LayerSequenceGetX, "layer_sequence_get_x", x)
SEQUENCE_ELEMENT_GETTER(F_LayerSequenceGetY, "layer_sequence_get_y", y)
SEQUENCE_ELEMENT_GETTER(F_LayerSequenceGetAngle, "layer_sequence_get_angle", image_angle)
SEQUENCE_ELEMENT_GETTER(F_LayerSequenceGetXscale, "layer_sequence_get_xscale", image_xscale)
SEQUENCE_ELEMENT_GETTER(F_LayerSequenceGetYscale, "layer_sequence_get_yscale", image_yscale)
#undef SEQUENCE_ELEMENT_GETTER

#define SEQUENCE_INSTANCE_GETTER(fn, name, initial, value)                               \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {        \
        if (CSequenceInstance* inst = InstanceFor(result, initial, argc, 1, args, name)) \
            AssignReal(&result, value);                                                  \
    }
SEQUENCE_INSTANCE_GETTER(F_LayerSequenceGetHeadpos, "layer_sequence_get_headpos", -1, inst->headPosition)
SEQUENCE_INSTANCE_GETTER(F_LayerSequenceGetHeaddir, "layer_sequence_get_headdir", 1, inst->headDirection)
SEQUENCE_INSTANCE_GETTER(F_LayerSequenceGetSpeedscale, "layer_sequence_get_speedscale", -1, inst->speedScale)
SEQUENCE_INSTANCE_GETTER(F_LayerSequenceIsPaused, "layer_sequence_is_paused", -1, inst->paused ? 1 : 0)
SEQUENCE_INSTANCE_GETTER(F_LayerSequenceIsFinished, "layer_sequence_is_finished", -1, inst->finished ? 1 : 0)
#undef SEQUENCE_INSTANCE_GETTER

void F_LayerSequenceGetLength(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CSequenceInstance* inst = InstanceFor(result, -1, argc, 1, args, "layer_sequence_get_length");
    if (const CSequence* seq = SequenceManager::GetSequence(inst)) AssignReal(&result, seq->length);
}

// The instance and the sequence are script structs.
void F_LayerSequenceGetInstance(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CSequenceInstance* inst = InstanceFor(result, -1, argc, 1, args, "layer_sequence_get_instance"))
        LayerResult_Object(result, inst);
}

void F_LayerSequenceGetSequence(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CSequenceInstance* inst = InstanceFor(result, -1, argc, 1, args, "layer_sequence_get_sequence");
    if (CSequence* seq = SequenceManager::GetSequence(inst)) LayerResult_Object(result, seq);
}

void F_LayerSequenceHeadpos(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayerSequenceElement* e = nullptr;
    CSequenceInstance* inst = InstanceFor(result, -1, argc, 2, args, "layer_sequence_headpos", &e);
    if (!inst) return;
    const CSequence* seq = SequenceManager::GetSequence(inst);
    float v = Arg_GetFloat(args, 1);
    if (!(v > 0)) v = 0;
    if (seq && v >= seq->length) v = seq->length;
    if (inst->headPosition == v && inst->lastHeadPosition == v) return;
    inst->headPosition = inst->lastHeadPosition = v;
    e->changeMask |= kChangedHead;
}

void F_LayerSequenceHeaddir(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CSequenceInstance* inst = InstanceFor(result, -1, argc, 2, args, "layer_sequence_headdir");
    if (!inst) return;
    const float v = Arg_GetFloat(args, 1);
    if (v > 0)
        inst->headDirection = 1;
    else if (v < 0)
        inst->headDirection = -1;
}

void F_LayerSequenceSpeedscale(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CSequenceInstance* inst = InstanceFor(result, -1, argc, 2, args, "layer_sequence_speedscale"))
        inst->speedScale = Arg_GetFloat(args, 1);
}

void F_LayerSequencePause(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SequenceInstance_Pause(InstanceFor(result, -1, argc, 1, args, "layer_sequence_pause"));
}

void F_LayerSequencePlay(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CSequenceInstance* inst = InstanceFor(result, -1, argc, 1, args, "layer_sequence_play");
    if (!inst) return;
    SequenceInstance_Resume(inst);
    if (!inst->finished) return;
    inst->finished = false;
    if (inst->headDirection < 0) {
        if (const CSequence* seq = SequenceManager::GetSequence(inst))
            inst->headPosition = inst->lastHeadPosition = seq->length - 1;
    } else {
        inst->headPosition = inst->lastHeadPosition = 0;
    }
}

void F_LayerSequenceCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 4, "layer_sequence_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room ? LayerArg_Layer(room, args, 0) : nullptr;
    if (!layer)
        return Error_Raise("layer_sequence_create() - could not find specified layer in current room");
    const CSequence* seq = Sequence_FindFromArg(args, 3);
    if (!seq) return Error_Raise("layer_sequence_create() - couldn't find specified sequence\n");
    CLayerSequenceElement* e = Layer_NewSequenceElement();
    e->x = static_cast<float>(Arg_GetReal(args, 1));
    e->y = static_cast<float>(Arg_GetReal(args, 2));
    e->seq_id = seq->index;
    AssignReal(&result, Layer_AddCreatedElement(room, layer, e));
}

// The playing instance's destroy handler runs first; the element goes whatever its kind.
void F_LayerSequenceDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, "layer_sequence_destroy")) return;
    const int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CLayerElementBase* e = Layer_FindElementById(room, id, nullptr);
    if (e && e->type == eLayerElement_Sequence)
        SequenceManager::PerformInstanceEvent(
            SequenceManager::GetInstance(static_cast<CLayerSequenceElement*>(e)->instanceIndex),
            EVENT_DESTROY, 0);
    Layer_RemoveElementById(room, id, true, false);
}

void F_LayerSequenceExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, 0);
    if (!LayerArg_Count(argc, 2, "layer_sequence_exists")) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer || RValue_Kind(&args[1]) == VALUE_UNDEFINED) return;
    if (Layer_ListHolds(layer, Arg_GetInt32(args, 1), eLayerElement_Sequence)) AssignReal(&result, 1);
}

namespace {

// Runs the handlers for an event of the sequences the room's elements play, with each playing
// instance as self. A handler may end elements or start others: the list is taken first and each
// element looked up again before its turn.
void PerformRoomSequenceEvent(CRoom* room, int32_t type, int32_t subtype) {
    if (!room || !SequenceEvent_MemberName(type, subtype)) return;
    const std::vector<int32_t> ids = room->liveSequences;
    for (int32_t id : ids) {
        CLayerElementBase* e = Layer_FindElementById(room, id, nullptr);
        if (!e || e->type != eLayerElement_Sequence) continue;
        SequenceManager::PerformInstanceEvent(
            SequenceManager::GetInstance(static_cast<CLayerSequenceElement*>(e)->instanceIndex), type,
            subtype);
    }
}

}  // namespace

void Layer_SequenceBeginStep() {
    PerformRoomSequenceEvent(g_RunRoom, EVENT_STEP, 1);
}

void Layer_SequenceStep() {
    Sequence_AdvanceInstances(GameSpeed_GetFPS());
    PerformRoomSequenceEvent(g_RunRoom, EVENT_STEP, 0);
}

void Layer_SequenceEndStep() {
    PerformRoomSequenceEvent(g_RunRoom, EVENT_STEP, 2);
}

void Layer_InstallSequenceHooks() {
    // Asynchronous handlers run before the instances' asynchronous event.
    g_EventStageHooks.sequencesPerformEvent = [](int32_t type, int32_t subtype) {
        PerformRoomSequenceEvent(g_RunRoom, type, subtype);
    };
}
