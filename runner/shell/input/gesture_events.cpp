// Gesture events: their maps, the instances under a gesture, the dispatch of both event forms, and
// the built-ins that read and change the recogniser's settings.
#include <cstdint>
#include <vector>

#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/gesture_internal.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_state.h"

namespace {

std::vector<GestureEvent*> g_events;
int32_t g_eventData = -1;

constexpr uint32_t kNotLive = kIOInstanceDestroyed | kIOInstanceDeactivated | kIOInstanceDestroyPending;

void ToGui(int32_t x, int32_t y, double* gx, double* gy) {
    float fx, fy;
    Input_DeviceToGui(static_cast<float>(x), static_cast<float>(y), &fx, &fy);
    *gx = fx;
    *gy = fy;
}

bool Live(const InputEventWorld& w, CInstance* inst) {
    return (w.instanceFlags(inst) & kNotLive) == 0;
}

struct CollectPass {
    const InputEventWorld* world;
    CGesture* gesture;
    size_t present;  // ids at entry: an added target is not listed twice
    bool add;
    int64_t stamp;
    float roomX, roomY, guiX, guiY;
};

void CollectOne(CInstance* inst, void* context) {
    CollectPass& pass = *static_cast<CollectPass*>(context);
    const InputEventWorld& w = *pass.world;
    if (!Live(w, inst) || w.eventStamp(inst) > pass.stamp) return;
    const bool gui = (w.instanceFlags(inst) & kIOInstanceGuiOverGui) != 0;
    if (!w.collidesWithPoint(inst, gui ? pass.guiX : pass.roomX, gui ? pass.guiY : pass.roomY, true)) return;
    const GestureHooks& h = Gesture_Hooks();
    if (!h.instanceId) return;
    const int32_t id = h.instanceId(inst);
    std::vector<int32_t>& targets = pass.gesture->targets;
    if (pass.add)
        for (size_t i = 0; i < pass.present; ++i)
            if (targets[i] == id) return;
    targets.push_back(id);
}

struct GlobalPass {
    const InputEventWorld* world;
    int64_t stamp;
    int32_t subtype;
};

void RunGlobal(CInstance* inst, void* context) {
    const GlobalPass& pass = *static_cast<const GlobalPass*>(context);
    if (!Live(*pass.world, inst) || pass.world->eventStamp(inst) > pass.stamp) return;
    pass.world->performEvent(inst, inst, kEventGesture, pass.subtype);
}

bool WorldReady(const InputEventWorld& w) {
    return w.forEachInstanceWithEvent && w.instanceFlags && w.eventStamp && w.performEvent;
}

int64_t TakeStamp(const InputEventWorld& w) {
    return w.takeDispatchStamp ? w.takeDispatchStamp() : 0;
}

}  // namespace

void Gesture_WindowToRoom(int32_t view, int32_t x, int32_t y, double* rx, double* ry) {
    const GestureHooks& h = Gesture_Hooks();
    int32_t outX = x, outY = y;
    if (view >= 0 && h.windowToView)
        h.windowToView(view, x, y, &outX, &outY);
    else if (h.windowToRoom)
        h.windowToRoom(x, y, &outX, &outY);
    *rx = outX;
    *ry = outY;
}

int32_t Gesture_SingleFingerMap(const CSingleFingerGesture& g, int32_t x, int32_t y, int32_t previousX,
                                int32_t previousY, const char* key, double value) {
    double roomX, roomY, roomPX, roomPY, guiX, guiY, guiPX, guiPY, guiSX, guiSY, viewSX, viewSY;
    Gesture_WindowToRoom(g.view, x, y, &roomX, &roomY);
    Gesture_WindowToRoom(g.view, previousX, previousY, &roomPX, &roomPY);
    Gesture_WindowToRoom(g.view, g.startX, g.startY, &viewSX, &viewSY);
    ToGui(x, y, &guiX, &guiY);
    ToGui(previousX, previousY, &guiPX, &guiPY);
    ToGui(g.startX, g.startY, &guiSX, &guiSY);
    const AsyncMapEntry entries[] = {
        {"gesture", nullptr, static_cast<double>(g.id)},
        {"touch", nullptr, static_cast<double>(g.device)},
        {"posX", nullptr, roomX},
        {"posY", nullptr, roomY},
        {"rawposX", nullptr, static_cast<double>(x)},
        {"rawposY", nullptr, static_cast<double>(y)},
        {"guiposX", nullptr, guiX},
        {"guiposY", nullptr, guiY},
        {"diffX", nullptr, roomX - roomPX},
        {"diffY", nullptr, roomY - roomPY},
        {"rawdiffX", nullptr, static_cast<double>(x - previousX)},
        {"rawdiffY", nullptr, static_cast<double>(y - previousY)},
        {"guidiffX", nullptr, guiX - guiPX},
        {"guidiffY", nullptr, guiY - guiPY},
        {"rawstartposX", nullptr, static_cast<double>(g.startX)},
        {"rawstartposY", nullptr, static_cast<double>(g.startY)},
        {"guistartposX", nullptr, guiSX},
        {"guistartposY", nullptr, guiSY},
        {"viewstartposX", nullptr, viewSX},
        {"viewstartposY", nullptr, viewSY},
        {key, nullptr, value},
    };
    const int32_t count = key ? 21 : 20;
    const AsyncHooks& a = Async_Hooks();
    return a.createMapFromEntries ? a.createMapFromEntries(entries, count) : -1;
}

int32_t CSingleFingerGesture::RaiseEvent(int32_t x, int32_t y, int32_t px, int32_t py) {
    return Gesture_SingleFingerMap(*this, x, y, px, py, nullptr, 0);
}

void CSingleFingerGesture::Emit(int32_t k, int32_t x, int32_t y, int32_t px, int32_t py, const char* key,
                                double value, int32_t tx, int32_t ty, bool fresh) {
    auto* record = new GestureEvent();
    record->kind = k;
    record->map = key ? Gesture_SingleFingerMap(*this, x, y, px, py, key, value) : RaiseEvent(x, y, px, py);
    if (fresh) Gesture_CollectTargets(Gesture_EventSubtype(k, false), tx, ty, this, false);
    record->targets = targets;
    GestureEventList_Append(record);
}

void Gesture_CollectTargets(int32_t subtype, int32_t x, int32_t y, CGesture* gesture, bool add) {
    if (!add) gesture->targets.clear();
    const InputEventWorld& w = Input_EventWorld();
    if (!WorldReady(w) || !w.collidesWithPoint) return;
    CollectPass pass{&w, gesture, gesture->targets.size(), add, 0, 0, 0, 0, 0};
    int32_t rx = x, ry = y;
    if (Gesture_Hooks().windowToRoom) Gesture_Hooks().windowToRoom(x, y, &rx, &ry);
    pass.roomX = static_cast<float>(rx);
    pass.roomY = static_cast<float>(ry);
    Input_DeviceToGui(static_cast<float>(x), static_cast<float>(y), &pass.guiX, &pass.guiY);
    pass.stamp = TakeStamp(w);
    w.forEachInstanceWithEvent(kEventGesture, subtype, CollectOne, &pass);
}

void GestureEventList_Append(GestureEvent* record) {
    g_events.push_back(record);
}

void GestureEventList_Clear() {
    const AsyncHooks& a = Async_Hooks();
    for (GestureEvent* e : g_events) {
        if (e->map != -1 && a.destroyMap) a.destroyMap(e->map);
        delete e;
    }
    g_events.clear();
}

void Gesture_DispatchEvents() {
    const InputEventWorld& w = Input_EventWorld();
    const GestureHooks& h = Gesture_Hooks();
    if (!WorldReady(w)) return;
    for (const GestureEvent* e : g_events) {
        const int64_t stamp = TakeStamp(w);
        g_eventData = e->map;
        for (int32_t id : e->targets) {
            if (id < 0 || !h.findInstance) continue;
            CInstance* inst = h.findInstance(id);
            if (!inst || !Live(w, inst) || w.eventStamp(inst) > stamp) continue;
            if (h.instanceHasEvent && !h.instanceHasEvent(inst, kEventGesture, e->kind)) continue;
            w.performEvent(inst, inst, kEventGesture, e->kind);
        }
        GlobalPass global{&w, stamp, e->kind + 64};
        w.forEachInstanceWithEvent(kEventGesture, global.subtype, RunGlobal, &global);
        g_eventData = -1;
    }
}

int32_t Gesture_EventDataMap() {
    return g_eventData;
}

int32_t Gesture_SwapEventDataMap(int32_t map) {
    const int32_t old = g_eventData;
    g_eventData = map;
    return old;
}

// ---- event_data and the settings built-ins -----------------------------------------------------

namespace {

bool GetEventData(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultRef(result, REFTYPE_DS_MAP, g_eventData);
    return true;
}

const BuiltinCatalogueProvision kProvisions[] = {
    {"event_data", GetEventData, nullptr},
};

int64_t Microseconds(RValue* args) {
    return static_cast<int64_t>(Arg_GetReal(args, 0) * 1e6);
}

template <int64_t GestureSettings::*Field>
void SetTime(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    g_GestureSettings.*Field = Microseconds(args);
}
template <float GestureSettings::*Field>
void SetFloat(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    g_GestureSettings.*Field = Arg_GetFloat(args, 0);
}
void SetTapCount(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    g_GestureSettings.tapCounting = Arg_GetBool(args, 0);
}
template <int64_t GestureSettings::*Field>
void GetTime(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, static_cast<double>(g_GestureSettings.*Field) / 1e6);
}
template <float GestureSettings::*Field>
void GetFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, static_cast<double>(g_GestureSettings.*Field));
}
void GetTapCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, g_GestureSettings.tapCounting ? 1.0 : 0.0);
}

}  // namespace

void Gesture_ProvideBuiltinVariables() {
    BuiltinCatalogue_ProvideAll(kProvisions);
}

void Gesture_Register() {
    using S = GestureSettings;
    Function_Register("gesture_drag_time", SetTime<&S::dragTime>, 1);
    Function_Register("gesture_drag_distance", SetFloat<&S::dragDistance>, 1);
    Function_Register("gesture_flick_speed", SetFloat<&S::flickSpeed>, 1);
    Function_Register("gesture_double_tap_time", SetTime<&S::doubleTapTime>, 1);
    Function_Register("gesture_double_tap_distance", SetFloat<&S::doubleTapDistance>, 1);
    Function_Register("gesture_pinch_distance", SetFloat<&S::pinchDistance>, 1);
    Function_Register("gesture_pinch_angle_towards", SetFloat<&S::pinchAngleTowards>, 1);
    Function_Register("gesture_pinch_angle_away", SetFloat<&S::pinchAngleAway>, 1);
    Function_Register("gesture_rotate_time", SetTime<&S::rotateTime>, 1);
    Function_Register("gesture_rotate_angle", SetFloat<&S::rotateAngle>, 1);
    Function_Register("gesture_tap_count", SetTapCount, 1);
    Function_Register("gesture_get_drag_time", GetTime<&S::dragTime>, 0);
    Function_Register("gesture_get_drag_distance", GetFloat<&S::dragDistance>, 0);
    Function_Register("gesture_get_flick_speed", GetFloat<&S::flickSpeed>, 0);
    Function_Register("gesture_get_double_tap_time", GetTime<&S::doubleTapTime>, 0);
    Function_Register("gesture_get_double_tap_distance", GetFloat<&S::doubleTapDistance>, 0);
    Function_Register("gesture_get_pinch_distance", GetFloat<&S::pinchDistance>, 0);
    Function_Register("gesture_get_pinch_angle_towards", GetFloat<&S::pinchAngleTowards>, 0);
    Function_Register("gesture_get_pinch_angle_away", GetFloat<&S::pinchAngleAway>, 0);
    Function_Register("gesture_get_rotate_time", GetTime<&S::rotateTime>, 0);
    Function_Register("gesture_get_rotate_angle", GetFloat<&S::rotateAngle>, 0);
    Function_Register("gesture_get_tap_count", GetTapCount, 0);
}
