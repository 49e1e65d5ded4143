// The update stages that raise object events each frame: Step (begin, normal, end), alarms, the
// boundary and view events, timelines, time sources, asynchronous events and joystick events. The
// frame driver of the shell runs them in order and applies the frame's pending changes after each.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

class CInstance;

// Instances the passes skip, and the same with GUI-layer instances.
constexpr uint32_t kStageAbsentMask = 0x100003;
constexpr uint32_t kStageAbsentOrGuiMask = 0x2100003;

// Services of higher layers the stages read; null entries answer "none" (no box, no views, no
// joystick, no HTTP work).
struct EventStageHooks {
    // The current room's width and height; false without a room.
    bool (*roomSize)(int32_t* width, int32_t* height) = nullptr;
    // Whether the instance's sprite or mask exists (it then has a bounding box).
    bool (*instanceHasBox)(CInstance* inst) = nullptr;
    bool (*viewsEnabled)() = nullptr;
    bool (*viewVisible)(int32_t view) = nullptr;
    // The view's camera, updated when it asks for its per-frame update, and its inverse
    // view-projection matrix (row major, 16 values); false when the camera does not exist.
    bool (*viewInverseViewProjection)(int32_t view, float matrix[16]) = nullptr;
    // The frame's delta_time in microseconds.
    int64_t (*frameDeltaMicroseconds)() = nullptr;
    // The sequences' handlers of an asynchronous event on the current room's sequence elements.
    void (*sequencesPerformEvent)(int32_t type, int32_t subtype) = nullptr;
    // Parses JSON into a value; false on bad text.
    bool (*jsonParseToValue)(RValue* out, const char* text) = nullptr;
    bool noDirectInput = false;
    // Extended position of joystick 0 or 1: X, Y in 0-65535 and the button mask; false on failure.
    bool (*joystickQuery)(int32_t joystick, uint32_t* x, uint32_t* y, uint32_t* buttons) = nullptr;
    // Raises a mouse-type event on the instances of the objects that have it.
    void (*performMouseEvent)(int32_t subtype) = nullptr;
};
extern EventStageHooks g_EventStageHooks;

// Forgets the object lists computed from the table (after the object table changes).
void EventStages_ResetObjectLists();

// Increments the event-pass counter; answers its value before the increment.
uint64_t Event_TakePass();

void HandleStep(int32_t subtype);
void HandleAlarm();
void HandleOther();
void HandleTimelines();
void HandleTimeSources();
void HandleJoystick();
void Joystick_Probe();
extern uint32_t g_JoystickFlags;

// Runs and frees every queued deferred call, in queue order, with the global object as self and
// other. The request-list walk of the asynchronous stage is the shell's (its Async_ProcessQueue).
void Async_RunDeferredCalls();
// Raises asynchronous Other event n (the shell's queue raises its events through this).
void Async_DispatchEvent(int32_t n);
// Queues callable(argument) for the next asynchronous stage; the JSON text (freed here, null for
// the real 0) becomes the argument.
void Async_QueueDeferredCall(const RValue* callable, char* jsonText);
// Frees queued calls without running them (game end).
void Async_ClearDeferredCalls();

// The ascending indices of the objects that have a handler for (type, subtype).
void Event_ObjectList(int32_t type, int32_t subtype, const int32_t** items, int32_t* count);

// Visits every own instance of every object in the list of (type, subtype), in list order; the
// shell's input stages reach instances through it and do their own filtering.
void Event_ForEachInstanceWithEvent(int32_t type, int32_t subtype, void (*visit)(CInstance*, void*),
                                    void* context);

// The stages of other subsystems inside one frame's update; null entries are skipped.
struct UpdateStageHooks {
    // Copies previous positions and advances animation; answers whether an active instance has
    // TimelineRunning (the timeline stage runs only then).
    bool (*previousPositions)() = nullptr;
    void (*listUpkeepAndSequenceBeginStep)() = nullptr;
    void (*networkEvents)() = nullptr;
    void (*keyboardEvents)() = nullptr;
    void (*mouseEvents)() = nullptr;
    void (*effectAndSequenceSteps)() = nullptr;
    void (*spriteMessages)() = nullptr;
    void (*motionPathsPhysics)() = nullptr;
    // The request-list walk of the asynchronous stage (after the deferred calls have run).
    void (*asyncRequests)() = nullptr;
    void (*collisionEvents)() = nullptr;
    void (*sequenceEndStep)() = nullptr;
    void (*particles)() = nullptr;
    // Applies the frame's deferred changes after each stage.
    void (*processPendingChanges)() = nullptr;
};

// One frame's update in its fixed order; stops after the stage that made a room change pending.
void Event_RunUpdateStages(const UpdateStageHooks& hooks);
