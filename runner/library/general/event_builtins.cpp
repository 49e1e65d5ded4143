// Event dispatch and alarms from scripts: the running handler's parent, self's own events, another
// object's events, user events, queued asynchronous events, and self's alarms.
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/general/general.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/async/async_queue.h"

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kUserEventBase = 10;

// Self as an instance; a struct or no self has no object to dispatch on, so that is reported.
bool IsInstanceSelf(CInstance* self) {
    KKObjectBase* object = Self_AsObject(self);
    if (object && object->objectKind == OBJECT_KIND_INSTANCE) return true;
    Error_Raise("Attempt to dispatch event on non-instance object");
    return false;
}

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
    KKC_EventInherited(self, other);
}

void F_EventPerform(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    KKC_EventPerform(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_EventPerformObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    PerformEvent(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    KKC_EventUser(self, other, Arg_GetInt32(args, 0));
}

void F_EventPerformAsync(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t event = Arg_GetInt32(args, 0);
    // The queue takes the map over and frees it after delivery, so it must be a live one.
    DsTable<CDS_Map>& maps = DsMapTable();
    const int32_t map = Arg_GetRef(args, 1, REFTYPE_DS_MAP, maps.length, maps.Raw(), false, false);
    if (!maps.Get(map)) return;
    Async_QueueEvent(map, event);
}

// Self when it is an instance; a struct has no alarms, which is reported.
CInstance* AlarmOwner(CInstance* self) {
    Arg_RequireInstanceSelf(self);
    KKObjectBase* object = Self_AsObject(self);
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    if (CInstance* owner = AlarmOwner(self)) AssignReal(&result, owner->GetAlarm(Arg_GetInt32(args, 0)));
}

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    if (CInstance* owner = AlarmOwner(self)) owner->SetAlarm(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

}  // namespace

void KKC_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
    if (IsInstanceSelf(self)) Event_Perform(self, other, type, number);
}

void KKC_EventUser(CInstance* self, CInstance* other, int32_t n) {
    KKC_EventPerform(self, other, kEventOther, n + kUserEventBase);
}

void General_RegisterEventBuiltins() {
    Function_Register("event_inherited", F_EventInherited, 0);
    Function_Register("event_perform", F_EventPerform, 2);
    Function_Register("event_perform_async", F_EventPerformAsync, 2);
    Function_Register("event_user", F_EventUser, 1);
    Function_Register("event_perform_object", F_EventPerformObject, 3);
}

void General_RegisterAlarmBuiltins() {
    Function_Register("alarm_set", F_AlarmSet, 2);
    Function_Register("alarm_get", F_AlarmGet, 1);
}
