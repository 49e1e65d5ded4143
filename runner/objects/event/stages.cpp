#include "runner/objects/event/stages.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/objects/timesource/timesource.h"

EventStageHooks g_EventStageHooks;
uint32_t g_JoystickFlags = 0x10000;

namespace {

// ---- event object lists -----------------------------------------------------------------------

std::map<uint64_t, std::vector<int32_t>> g_ComputedLists;
int32_t g_HasJoystickEvents = -1;  // -1: not computed yet; read from the lists above

void ObjectList(int32_t type, int32_t subtype, const int32_t** items, int32_t* count) {
    const uint64_t key = Event_MakeKey(type, subtype);
    auto it = g_ComputedLists.find(key);
    if (it == g_ComputedLists.end()) {
        std::vector<int32_t> list;
        if (g_ObjectTable)
            g_ObjectTable->ForEach([&](CObject* o) {
                const CEvent* e = o->GetEvent(type, subtype);
                if (e && (e->code || type == EVENT_ALARM)) list.push_back(o->index);
            });
        std::sort(list.begin(), list.end());
        it = g_ComputedLists.emplace(key, std::move(list)).first;
    }
    *items = it->second.data();
    *count = static_cast<int32_t>(it->second.size());
}

bool Present(const CInstance* inst, uint64_t pass, uint32_t mask) {
    return (inst->instFlags & mask) == 0 && inst->creationStamp <= pass;
}

// Calls visit(instance) for every own instance of the objects listed for the event; the next node
// is taken before the visit, so an instance may leave its list during its own event.
template <typename Visit>
void ForEachListed(int32_t type, int32_t subtype, Visit&& visit) {
    const int32_t* items = nullptr;
    int32_t count = 0;
    ObjectList(type, subtype, &items, &count);
    for (int32_t k = 0; k < count; ++k) {
        CObject* object = Object_Get(items[k]);
        if (!object) continue;
        for (auto* node = object->ownInstances.head; node;) {
            auto* next = node->next;
            visit(node->item);
            node = next;
        }
    }
}

// The same, for the instances present in a pass.
template <typename Visit>
void ForEachPresent(int32_t type, int32_t subtype, uint64_t pass, uint32_t mask, Visit&& visit) {
    ForEachListed(type, subtype, [&](CInstance* inst) {
        if (Present(inst, pass, mask)) visit(inst);
    });
}

}  // namespace

void EventStages_ResetObjectLists() {
    g_ComputedLists.clear();
    g_HasJoystickEvents = -1;
}

uint64_t Event_TakePass() {
    return g_EventPassCounter++;
}

void Event_ObjectList(int32_t type, int32_t subtype, const int32_t** items, int32_t* count) {
    ObjectList(type, subtype, items, count);
}

void Event_ForEachInstanceWithEvent(int32_t type, int32_t subtype, void (*visit)(CInstance*, void*),
                                    void* context) {
    ForEachListed(type, subtype, [&](CInstance* inst) { visit(inst, context); });
}

// ---- step and alarms --------------------------------------------------------------------------

void HandleStep(int32_t subtype) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_HANDLE_STEP);
    const uint64_t pass = Event_TakePass();
    ForEachPresent(EVENT_STEP, subtype, pass, kStageAbsentMask,
                   [subtype](CInstance* inst) { Event_Perform(inst, inst, EVENT_STEP, subtype); });
}

void HandleAlarm() {
    ProfileScope section(PROFILE_RUNNER, PROFILE_HANDLE_ALARM);
    const uint64_t pass = Event_TakePass();
    for (int32_t a = 0; a < kAlarmCount; ++a) {
        ForEachPresent(EVENT_ALARM, a, pass, kStageAbsentMask, [a](CInstance* inst) {
            const int32_t value = inst->GetAlarm(a);
            if (value < 0) return;
            inst->SetAlarm(a, value - 1);
            if (value - 1 == 0) Event_Perform(inst, inst, EVENT_ALARM, a);
        });
    }
}

// ---- boundary and view events -----------------------------------------------------------------

namespace {

struct Box {
    float left, top, right, bottom;
};

bool BoxOf(CInstance* inst, Box* box) {
    if (!g_EventStageHooks.instanceHasBox || !g_EventStageHooks.instanceHasBox(inst)) return false;
    if ((inst->instFlags & InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox)
        g_InstanceBoxHooks.computeBBox(inst);
    *box = {inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom};
    return true;
}

struct ViewArea {
    bool active = false;
    bool hasCorners = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    float cx[4] = {}, cy[4] = {};
    float ex[4] = {}, ey[4] = {};
};

void ComputeViewAreas(ViewArea views[8]) {
    const bool enabled = g_EventStageHooks.viewsEnabled && g_EventStageHooks.viewsEnabled();
    for (int32_t j = 0; j < 8; ++j) {
        ViewArea& v = views[j];
        v = ViewArea{};
        if (!enabled || !g_EventStageHooks.viewVisible || !g_EventStageHooks.viewVisible(j)) continue;
        v.active = true;
        float m[16];
        if (!g_EventStageHooks.viewInverseViewProjection ||
            !g_EventStageHooks.viewInverseViewProjection(j, m))
            continue;
        const float ax = m[0], ay = m[1], bx = m[4], by = m[5], cx = m[12], cy = m[13];
        // The images of the device-space corners (-1, 1), (1, 1), (1, -1), (-1, -1).
        const float px[4] = {cx - ax + bx, cx + ax + bx, cx + ax - bx, cx - ax - bx};
        const float py[4] = {cy - ay + by, cy + ay + by, cy + ay - by, cy - ay - by};
        float minX = px[0], maxX = px[0], minY = py[0], maxY = py[0];
        for (int32_t k = 0; k < 4; ++k) {
            v.cx[k] = px[k];
            v.cy[k] = py[k];
            minX = std::min(minX, px[k]);
            maxX = std::max(maxX, px[k]);
            minY = std::min(minY, py[k]);
            maxY = std::max(maxY, py[k]);
            v.ex[k] = px[(k + 1) % 4] - px[k];
            v.ey[k] = py[(k + 1) % 4] - py[k];
        }
        v.left = static_cast<int32_t>(minX);
        v.right = static_cast<int32_t>(maxX);
        v.top = static_cast<int32_t>(minY);
        v.bottom = static_cast<int32_t>(maxY);
        v.hasCorners = true;
    }
}

// Which side of edge k a point lies on: the sign is the same for every edge of the quadrilateral
// for points inside, so inside is "same sign as the quad's winding, or zero".
float EdgeSide(const ViewArea& v, int32_t k, float x, float y) {
    return v.ex[k] * (y - v.cy[k]) - v.ey[k] * (x - v.cx[k]);
}

float Winding(const ViewArea& v) {
    float area = 0;
    for (int32_t k = 0; k < 4; ++k) area += v.ex[k] * v.ey[(k + 1) % 4] - v.ey[k] * v.ex[(k + 1) % 4];
    return area >= 0 ? 1.0f : -1.0f;
}

bool PointInside(const ViewArea& v, float x, float y) {
    const float w = Winding(v);
    for (int32_t k = 0; k < 4; ++k)
        if (EdgeSide(v, k, x, y) * w < 0) return false;
    return true;
}

// Counts, for one edge, the box corners strictly inside it.
int32_t CornersInside(const ViewArea& v, int32_t k, const Box& b) {
    const float w = Winding(v);
    const float xs[4] = {b.left, b.right, b.right, b.left};
    const float ys[4] = {b.top, b.top, b.bottom, b.bottom};
    int32_t n = 0;
    for (int32_t c = 0; c < 4; ++c)
        if (EdgeSide(v, k, xs[c], ys[c]) * w > 0) ++n;
    return n;
}

bool BoxOutsideBounds(const ViewArea& v, const Box& b) {
    return b.right < v.left || b.left > v.right || b.bottom < v.top || b.top > v.bottom;
}

bool BoxSeparatedByEdge(const ViewArea& v, const Box& b) {
    for (int32_t k = 0; k < 4; ++k)
        if (CornersInside(v, k, b) == 0) return true;
    return false;
}

bool OutsideView(const ViewArea& v, CInstance* inst) {
    Box b;
    if (!BoxOf(inst, &b)) {
        if (inst->x < v.left || inst->x > v.right || inst->y < v.top || inst->y > v.bottom) return true;
        return v.hasCorners && !PointInside(v, inst->x, inst->y);
    }
    if (BoxOutsideBounds(v, b)) return true;
    return v.hasCorners && BoxSeparatedByEdge(v, b);
}

bool OnViewBoundary(const ViewArea& v, CInstance* inst) {
    Box b;
    if (!BoxOf(inst, &b) || BoxOutsideBounds(v, b)) return false;
    if (!v.hasCorners)
        return b.right >= v.right || b.left <= v.left || b.bottom >= v.bottom || b.top <= v.top;
    if (BoxSeparatedByEdge(v, b)) return false;
    const float w = Winding(v);
    const float xs[4] = {b.left, b.right, b.right, b.left};
    const float ys[4] = {b.top, b.top, b.bottom, b.bottom};
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t c = 0; c < 4; ++c)
            if (EdgeSide(v, k, xs[c], ys[c]) * w < 0) return true;
    return false;
}

}  // namespace

void HandleOther() {
    ProfileScope section(PROFILE_RUNNER, PROFILE_HANDLE_OTHER);
    int32_t width = 0, height = 0;
    if (!g_EventStageHooks.roomSize || !g_EventStageHooks.roomSize(&width, &height)) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);

    uint64_t pass = Event_TakePass();
    ForEachPresent(EVENT_OTHER, kOtherOutsideRoom, pass, kStageAbsentMask, [&](CInstance* inst) {
        Box b;
        const bool outside = BoxOf(inst, &b) ? (b.right < 0 || b.left > w || b.bottom < 0 || b.top > h)
                                             : (inst->x < 0 || inst->x > w || inst->y < 0 || inst->y > h);
        if (outside && !(inst->instFlags & InstanceFlags::OutsideRoom))
            Event_Perform(inst, inst, EVENT_OTHER, kOtherOutsideRoom);
        if (outside)
            inst->instFlags |= InstanceFlags::OutsideRoom;
        else
            inst->instFlags &= ~InstanceFlags::OutsideRoom;
    });

    pass = Event_TakePass();
    ForEachPresent(EVENT_OTHER, kOtherIntersectBoundary, pass, kStageAbsentOrGuiMask, [&](CInstance* inst) {
        Box b;
        const bool fire = BoxOf(inst, &b) ? (b.left < 0 || b.right > w || b.top < 0 || b.bottom > h)
                                          : (inst->x < 0 || inst->x > w || inst->y < 0 || inst->y > h);
        if (fire) Event_Perform(inst, inst, EVENT_OTHER, kOtherIntersectBoundary);
    });

    ViewArea views[8];
    ComputeViewAreas(views);
    pass = Event_TakePass();
    for (int32_t j = 0; j < 8; ++j) {
        if (!views[j].active) continue;
        ForEachPresent(EVENT_OTHER, kOtherOutsideView0 + j, pass, kStageAbsentOrGuiMask,
                       [&](CInstance* inst) {
                           if (OutsideView(views[j], inst))
                               Event_Perform(inst, inst, EVENT_OTHER, kOtherOutsideView0 + j);
                       });
    }
    pass = Event_TakePass();
    for (int32_t j = 0; j < 8; ++j) {
        if (!views[j].active) continue;
        ForEachPresent(EVENT_OTHER, kOtherBoundaryView0 + j, pass, kStageAbsentOrGuiMask,
                       [&](CInstance* inst) {
                           if (OnViewBoundary(views[j], inst))
                               Event_Perform(inst, inst, EVENT_OTHER, kOtherBoundaryView0 + j);
                       });
    }
}

// ---- timelines --------------------------------------------------------------------------------

void HandleTimelines() {
    const uint64_t pass = Event_TakePass();
    for (CInstance* inst = Instance_CurrentRoomActive(); inst;) {
        CInstance* next = inst->roomNext;
        const int32_t index = inst->GetTimelineIndex();
        CTimeLine* timeline = index >= 0 ? TimeLine_Get(index) : nullptr;
        if (!Present(inst, pass, kStageAbsentMask) || !inst->HasFlag(InstanceFlags::TimelineRunning) ||
            !inst->pathState || !timeline || timeline->GetMomentCount() == 0) {
            inst = next;
            continue;
        }
        const float p = inst->GetTimelinePosition();
        const float s = inst->GetTimelineSpeed();
        const float q = inst->GetTimelinePreviousPosition();
        float newPosition = p + s;
        if (s >= 0) {
            int32_t i, end;
            if (s == 0) {
                i = timeline->FindMomentAtOrAfter(q);
                end = timeline->FindMomentAtOrAfter(p);
                newPosition = p;
            } else {
                i = timeline->FindMomentAtOrAfter(p);
                end = timeline->FindMomentAtOrAfter(p + s);
            }
            for (; i < end; ++i) Event_PerformTimelineMoment(inst, inst, index, i);
        } else {
            int32_t i = timeline->FindMomentAtOrBefore(p);
            const int32_t end = timeline->FindMomentAtOrBefore(p + s);
            for (; i > end && i >= 0; --i) Event_PerformTimelineMoment(inst, inst, index, i);
        }
        if (inst->GetTimelinePosition() == p) inst->SetTimelinePosition(newPosition);
        inst->SetTimelinePreviousPosition(p);
        if (inst->HasFlag(InstanceFlags::TimelineLoop) && timeline->GetMomentCount() > 0) {
            const float last = static_cast<float>(timeline->GetMomentTime(timeline->GetMomentCount() - 1));
            const float now = inst->GetTimelinePosition();
            if (s >= 0 && now > last) inst->SetTimelinePosition(0);
            if (s < 0 && now < 0) inst->SetTimelinePosition(last);
        }
        inst = next;
    }
}

// ---- time sources -----------------------------------------------------------------------------

void HandleTimeSources() {
    if (GlobalTimeSourceRoot) GlobalTimeSourceRoot->TickChildren();
    if (CallLaterTimeSourceRoot) CallLaterTimeSourceRoot->TickChildren();
    if (GameTimeSourceRoot) {
        const int64_t delta =
            g_EventStageHooks.frameDeltaMicroseconds ? g_EventStageHooks.frameDeltaMicroseconds() : 0;
        GameTimeSourceRoot->AddTime(delta);
        GameTimeSourceRoot->TickChildren();
    }
    if (GlobalTimeSourceRoot) GlobalTimeSourceRoot->Update();
    if (CallLaterTimeSourceRoot) CallLaterTimeSourceRoot->Update();
    if (GameTimeSourceRoot) GameTimeSourceRoot->Update();
}

// ---- asynchronous events ----------------------------------------------------------------------

namespace {

struct DeferredCall {
    DeferredCall* next;
    RValue callable;
    RValue argument;
};
DeferredCall* g_DeferredHead = nullptr;
DeferredCall* g_DeferredTail = nullptr;

}  // namespace

void Async_RunDeferredCalls() {
    DeferredCall* call = g_DeferredHead;
    g_DeferredHead = g_DeferredTail = nullptr;
    while (call) {
        DeferredCall* next = call->next;
        RValue result = MakeUnset();
        RValue* args[1] = {&call->argument};
        CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        Method_Call(global, global, &result, 1, &call->callable, args);
        FreeValueIfCounted(&result);
        FreeValueIfCounted(&call->callable);
        FreeValueIfCounted(&call->argument);
        delete call;
        call = next;
    }
}

namespace {

bool AsyncNumberDispatched(int32_t n) {
    return (n >= 60 && n <= 64) || (n >= 66 && n <= 75) || n == 80;
}

}  // namespace

void Async_QueueDeferredCall(const RValue* callable, char* jsonText) {
    DeferredCall* call = new DeferredCall{};
    ConstructValueCopy(&call->callable, callable);
    call->argument = MakeReal(0.0);
    if (jsonText) {
        if (g_EventStageHooks.jsonParseToValue) {
            RValue parsed = MakeUnset();
            if (g_EventStageHooks.jsonParseToValue(&parsed, jsonText)) call->argument = parsed;
        }
        MemoryManager_Free(jsonText, false);
    }
    (g_DeferredTail ? g_DeferredTail->next : g_DeferredHead) = call;
    g_DeferredTail = call;
}

void Async_ClearDeferredCalls() {
    for (DeferredCall* call = g_DeferredHead; call;) {
        DeferredCall* next = call->next;
        FreeValueIfCounted(&call->callable);
        FreeValueIfCounted(&call->argument);
        delete call;
        call = next;
    }
    g_DeferredHead = g_DeferredTail = nullptr;
}

void Async_DispatchEvent(int32_t n) {
    if (!AsyncNumberDispatched(n)) return;
    if (g_EventStageHooks.sequencesPerformEvent) g_EventStageHooks.sequencesPerformEvent(EVENT_OTHER, n);
    const uint64_t pass = Event_TakePass();
    ForEachPresent(EVENT_OTHER, n, pass, kStageAbsentMask, [n](CInstance* inst) {
        Event_PerformObject(inst, inst, inst->objectIndex, EVENT_OTHER, n);
    });
}

// ---- joystick ---------------------------------------------------------------------------------

namespace {

bool HasJoystickEvents() {
    if (g_HasJoystickEvents < 0) {
        bool any = false;
        for (int32_t s = 16; s <= 43 && !any; ++s) {
            if (s == 20 || s == 29 || s == 30 || s == 35) continue;
            const int32_t* items = nullptr;
            int32_t count = 0;
            ObjectList(EVENT_MOUSE, s, &items, &count);
            any = count > 0;
        }
        g_HasJoystickEvents = any ? 1 : 0;
    }
    return g_HasJoystickEvents == 1;
}

}  // namespace

void Joystick_Probe() {
    if (!HasJoystickEvents()) return;
    uint32_t x, y, buttons;
    g_JoystickFlags &= ~3u;
    for (int32_t j = 0; j < 2; ++j)
        if (g_EventStageHooks.joystickQuery && g_EventStageHooks.joystickQuery(j, &x, &y, &buttons))
            g_JoystickFlags |= 1u << j;
}

void HandleJoystick() {
    if (g_EventStageHooks.noDirectInput || !HasJoystickEvents()) return;
    if (g_JoystickFlags & 0x10000) {
        g_JoystickFlags &= ~0x10000u;
        Joystick_Probe();
    }
    if ((g_JoystickFlags & 3) == 0) return;
    for (int32_t j = 0; j < 2; ++j) {
        if (!(g_JoystickFlags & (1u << j))) continue;
        uint32_t x = 0, y = 0, buttons = 0;
        if (!g_EventStageHooks.joystickQuery || !g_EventStageHooks.joystickQuery(j, &x, &y, &buttons))
            continue;
        const int32_t base = j == 0 ? 16 : 31;
        auto raise = [](int32_t subtype) {
            if (g_EventStageHooks.performMouseEvent) g_EventStageHooks.performMouseEvent(subtype);
        };
        if (x < 20000) raise(base);
        if (x > 44000) raise(base + 1);
        if (y < 20000) raise(base + 2);
        if (y > 44000) raise(base + 3);
        for (int32_t k = 1; k <= 8; ++k)
            if (buttons & (1u << (k - 1))) raise(base + 4 + k);
    }
}

// ---- the frame's order ------------------------------------------------------------------------

void Event_RunUpdateStages(const UpdateStageHooks& hooks) {
    bool timelinesRunning = false;
    auto previous = [&] { timelinesRunning = hooks.previousPositions && hooks.previousPositions(); };
    auto timelines = [&] {
        if (timelinesRunning) HandleTimelines();
    };
    auto hook = [](void (*stage)()) {
        return [stage] {
            if (stage) stage();
        };
    };
    // A stage that ends with a check applies the pending changes and stops the update when a room
    // change is pending. The stages that lead into one of the instance events (animation, layers and
    // the sequences' events before Begin Step, Step and End Step, the sprite messages before motion)
    // and the particles have none: a room asked for there still lets that event run.
    struct Stage {
        std::function<void()> run;
        bool check;
    };
    const Stage order[] = {
        {previous, false},
        {hook(hooks.listUpkeepAndSequenceBeginStep), false},
        {[] { HandleStep(kStepBegin); }, true},
        {hook(hooks.networkEvents), true},
        {timelines, true},
        {HandleTimeSources, true},
        {HandleAlarm, true},
        {hook(hooks.keyboardEvents), true},
        {HandleJoystick, true},
        {[&hooks] {
             ProfileScope section(PROFILE_RUNNER, PROFILE_HANDLE_MOUSE);
             if (hooks.mouseEvents) hooks.mouseEvents();
         },
         true},
        {hook(hooks.effectAndSequenceSteps), false},
        {[] { HandleStep(kStepNormal); }, true},
        {hook(hooks.spriteMessages), false},
        {hook(hooks.motionPathsPhysics), true},
        {HandleOther, true},
        {[&hooks] {
             // The request queue runs the deferred calls itself, under its locks.
             if (hooks.asyncRequests)
                 hooks.asyncRequests();
             else
                 Async_RunDeferredCalls();
         },
         true},
        {hook(hooks.collisionEvents), true},
        {hook(hooks.sequenceEndStep), false},
        {[] { HandleStep(kStepEnd); }, true},
        {hook(hooks.particles), false},
    };
    for (const Stage& stage : order) {
        stage.run();
        if (!stage.check) continue;
        if (hooks.processPendingChanges) hooks.processPendingChanges();
        if (PendingRoomCode != kPendingRoomNone) return;
    }
}
