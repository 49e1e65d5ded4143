// The keyboard and mouse update stages: the frame's input state turned into Keyboard (5), Key Press
// (9), Key Release (10) and Mouse (6) events. Instances, their objects' event lists and the running
// of events belong to the objects subsystem, which fills InputEventWorld at start-up.
#pragma once

#include <cstdint>

class CInstance;

constexpr int32_t kEventKeyboard = 5;
constexpr int32_t kEventMouse = 6;
constexpr int32_t kEventKeyPress = 9;
constexpr int32_t kEventKeyRelease = 10;

// Mouse event subtypes.
constexpr int32_t kMouseNoButton = 3;
constexpr int32_t kMouseEnter = 10;
constexpr int32_t kMouseLeave = 11;
constexpr int32_t kMouseWheelUp = 60;
constexpr int32_t kMouseWheelDown = 61;

// Instance flags read here.
constexpr uint32_t kIOInstanceDestroyed = 0x1;
constexpr uint32_t kIOInstanceDeactivated = 0x2;
constexpr uint32_t kIOInstanceDestroyPending = 0x100000;
constexpr uint32_t kIOInstanceGuiOverGui = 0x4000000;

using InputInstanceVisitor = void (*)(CInstance* instance, void* context);

struct InputEventWorld {
    // The event-dispatch counter: answers its value and increments it.
    int64_t (*takeDispatchStamp)() = nullptr;
    // Every instance of every object in the object list of event (type, subtype), in list order.
    void (*forEachInstanceWithEvent)(int32_t type, int32_t subtype, InputInstanceVisitor visit,
                                     void* context) = nullptr;
    uint32_t (*instanceFlags)(CInstance* instance) = nullptr;
    int64_t (*eventStamp)(CInstance* instance) = nullptr;
    void (*setEventStamp)(CInstance* instance, int64_t stamp) = nullptr;
    uint16_t (*mouseOverState)(CInstance* instance) = nullptr;
    void (*setMouseOverState)(CInstance* instance, uint16_t state) = nullptr;
    bool (*collidesWithPoint)(CInstance* instance, float x, float y, bool precise) = nullptr;
    // Runs one event with self and other given.
    void (*performEvent)(CInstance* self, CInstance* other, int32_t type, int32_t subtype) = nullptr;
    // Null entries answer false.
    bool (*overlayWantsKeyboard)() = nullptr;
    bool (*overlayWantsMouse)() = nullptr;
};
void Input_SetEventWorld(const InputEventWorld& world);
const InputEventWorld& Input_EventWorld();

void IO_DispatchKeyboardEvents();
// Nothing while the game window is hidden or the overlay has the mouse; else the gestures step
// before any mouse event runs.
void IO_DispatchMouseEvents();

// Runs (type, subtype) on every live instance that has it, as self and other; instances created
// by the pass do not receive it.
void IO_PerformEventForAll(int32_t type, int32_t subtype);
void IO_PerformKeyboardEventForAll(int32_t key);
void IO_PerformKeyPressEventForAll(int32_t key);
void IO_PerformKeyReleaseEventForAll(int32_t key);
void IO_PerformMouseEventForAll(int32_t subtype);  // also the joystick stage's mouse-type subtypes

void IO_MouseEventUnderCursor(int32_t subtype);
void IO_MouseEnterLeave();

// The mouse position of the last mouse stage: device 0 in room coordinates and raw.
struct IOMousePosition {
    int32_t mouseRoomX, mouseRoomY;
    int32_t mouseRawX, mouseRawY;
};
IOMousePosition IO_GetDispatchMousePosition();
