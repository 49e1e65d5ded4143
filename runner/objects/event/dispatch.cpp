#include "runner/objects/event/dispatch.h"

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/try_scope.h"
#include "runner/core/script/script.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/timeline/timeline.h"

int32_t event_type = 0;
int32_t event_number = 0;
int32_t event_object = -1;
int32_t EventRecursionDepth = 0;
bool g_EventArgumentRelative = false;
EventRoomHooks g_EventRoomHooks;

namespace {

const char kNonInstanceMessage[] = "Attempt to dispatch event on non-instance object";

struct DepthScope {
    DepthScope() { ++EventRecursionDepth; }
    ~DepthScope() { --EventRecursionDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

struct ArgumentRelativeScope {
    ArgumentRelativeScope() : saved(g_EventArgumentRelative) { g_EventArgumentRelative = false; }
    ~ArgumentRelativeScope() { g_EventArgumentRelative = saved; }
    ArgumentRelativeScope(const ArgumentRelativeScope&) = delete;
    ArgumentRelativeScope& operator=(const ArgumentRelativeScope&) = delete;
    bool saved;
};

// The lookup, recursion guard and variable handling shared by both dispatch entries.
void RunHandler(CInstance* instance, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    const CObject* object = Object_Get(objectIndex);
    if (!object) return;
    CEvent* event = object->GetEvent(type, subtype);
    if (!event) return;
    DepthScope depth;
    if (EventRecursionDepth > kEventRecursionLimit) {
        Error_Raise(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    EventVariablesScope saved;
    event_type = type;
    event_object = event->objectIndex;
    event_number = subtype;
    if (event->code) event->Run(instance, other);
}

bool RoomPersistent() {
    return g_EventRoomHooks.currentRoomPersistent && g_EventRoomHooks.currentRoomPersistent();
}

bool RunsDuringRoomChange(int32_t type) {
    return type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
           type == EVENT_PRECREATE;
}

}  // namespace

void CEvent::Run(CInstance* self, CInstance* other) {
    ArgumentRelativeScope relative;
    if (!code) return;
    RValue scratch = MakeUnset();
    struct Release {
        RValue* v;
        ~Release() { FreeValueIfCounted(v); }
    } release{&scratch};
    Code_RunOrError(self, other, code, &scratch, 1);
}

bool Event_HasCurrentRoom() {
    CInstance* active = nullptr;
    CInstance* deactivated = nullptr;
    return Instance_CurrentRoomLists(&active, &deactivated);
}

void PerformEvent(CInstance* instance, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    // A target that is not an instance has no object, flags or room to run in: report it and stop.
    if (!instance || instance->objectKind != OBJECT_KIND_INSTANCE) {
        Error_Raise("%s", kNonInstanceMessage);
        return;
    }
    if (!Event_HasCurrentRoom()) return;
    if (type == EVENT_CLEANUP) {
        if (SuppressedErrorRaised) return;
    } else if (PendingRoomCode != kPendingRoomNone) {
        const bool persistent = instance->HasFlag(InstanceFlags::Persistent) || RoomPersistent();
        if (!persistent || !RunsDuringRoomChange(type)) return;
    }
    RunHandler(instance, other, objectIndex, type, subtype);
}

void Event_Perform(CInstance* instance, CInstance* other, int32_t type, int32_t subtype) {
    if (!instance) return;
    try {
        PerformEvent(instance, other, instance->objectIndex, type, subtype);
    } catch (const KKZVLException& e) {
        Exception_ReportUnhandled(&e.value);
    }
}

void Event_PerformForAll(int32_t type, int32_t subtype) {
    if (PendingRoomCode != kPendingRoomNone) return;
    for (CInstance* inst = Instance_CurrentRoomActive(); inst;) {
        CInstance* next = inst->roomNext;
        if (!inst->HasFlag(InstanceFlags::Absent)) PerformEvent(inst, inst, inst->objectIndex, type, subtype);
        inst = next;
    }
}

void Event_PerformObject(CInstance* instance, CInstance* other, int32_t objectIndex, int32_t type,
                         int32_t subtype) {
    RunHandler(instance, other, objectIndex, type, subtype);
}

void Event_PerformTimelineMoment(CInstance* instance, CInstance* other, int32_t timelineIndex,
                                 int32_t momentIndex) {
    if (PendingRoomCode != kPendingRoomNone) return;
    CTimeLine* timeline = TimeLine_Get(timelineIndex);
    if (!timeline) return;
    const TimeLineEntry entry = timeline->GetMomentEntry(momentIndex);
    if (entry == 0) return;
    EventVariablesScope saved;
    event_type = EVENT_TIMELINE_MOMENT;
    event_object = timelineIndex;
    event_number = timeline->GetMomentTime(momentIndex);
    if (!TimeLineEntry_IsScript(entry)) {
        TimeLineEntry_Event(entry)->Run(instance, other);
        return;
    }
    int32_t script = TimeLineEntry_Script(entry);
    if (script < 100000) script += 100000;
    RValue result = MakeUnset();
    struct Release {
        RValue* v;
        ~Release() { FreeValueIfCounted(v); }
    } release{&result};
    Script_Run(script, instance, other, 0, &result, nullptr);
}

void KKC_EventInherited(CInstance* self, CInstance* other) {
    const CObject* defining = Object_Get(event_object);
    if (!defining) {
        Error_Raise("%s", kNonInstanceMessage);
        return;
    }
    PerformEvent(self, other, defining->parentIndex, event_type, event_number);
}

// ---- hooks of the layers below ----------------------------------------------------------------

namespace {

void ErrorEventContext(int32_t* type, int32_t* number, int32_t* object, int32_t* action) {
    *type = event_type;
    *number = event_number;
    *object = event_object;
    *action = 0;
}

const char* ErrorObjectName(int32_t index) {
    const char* name = Object_GetName(index);
    return name ? name : "<undefined>";
}

const char* ErrorTimeLineName(int32_t index) {
    return TimeLine_GetName(index);
}

void SaveEventVariables(EventVariables* out) {
    out->type = event_type;
    out->number = event_number;
    out->object = event_object;
    out->action = 0;
}

void RestoreEventVariables(const EventVariables* in) {
    event_type = in->type;
    event_number = in->number;
    event_object = in->object;
}

}  // namespace

void Event_InstallHooks() {
    g_ErrorHooks.eventContext = ErrorEventContext;
    g_ErrorHooks.objectName = ErrorObjectName;
    g_ErrorHooks.timeLineName = ErrorTimeLineName;
    TryEventHooks hooks;
    hooks.save = SaveEventVariables;
    hooks.restore = RestoreEventVariables;
    ScriptTry_SetEventHooks(hooks);
}
