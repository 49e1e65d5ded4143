// Running handlers: the state gate, the handler lookup, the recursion guard and the event variables
// that describe the innermost running handler.
#pragma once

#include <cstdint>

#include "runner/objects/object/object.h"

class CInstance;

// The event variables scripts read (event_type, event_number, event_object).
extern int32_t event_type;
extern int32_t event_number;
extern int32_t event_object;
extern int32_t EventRecursionDepth;
constexpr int32_t kEventRecursionLimit = 32;

// Stand-in for the built-in variable argument_relative until the variable catalogue owns it:
// cleared while a handler runs.
extern bool g_EventArgumentRelative;

// What the dispatcher asks of the room layer above it; null entries answer "no".
struct EventRoomHooks {
    bool (*currentRoomPersistent)() = nullptr;
};
extern EventRoomHooks g_EventRoomHooks;

// Whether a room is current (through the instance layer's room hook).
bool Event_HasCurrentRoom();

void PerformEvent(CInstance* instance, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
void Event_Perform(CInstance* instance, CInstance* other, int32_t type, int32_t subtype);
void Event_PerformForAll(int32_t type, int32_t subtype);
void Event_PerformObject(CInstance* instance, CInstance* other, int32_t objectIndex, int32_t type,
                         int32_t subtype);
void Event_PerformTimelineMoment(CInstance* instance, CInstance* other, int32_t timelineIndex,
                                 int32_t momentIndex);
// event_inherited and its compiled-code entry.
void KKC_EventInherited(CInstance* self, CInstance* other);

// Installs what the layers below ask of events: the error text's event context, object and
// timeline names, and the try blocks' save and restore of the event variables. (Event names are
// the shell's.)
void Event_InstallHooks();

// Saves the event variables on entry and restores them on every exit, exceptions included.
class EventVariablesScope {
  public:
    EventVariablesScope() : type_(event_type), number_(event_number), object_(event_object) {}
    ~EventVariablesScope() {
        event_type = type_;
        event_number = number_;
        event_object = object_;
    }
    EventVariablesScope(const EventVariablesScope&) = delete;
    EventVariablesScope& operator=(const EventVariablesScope&) = delete;

  private:
    int32_t type_, number_, object_;
};
