// Game controllers and joysticks. Devices that the system knows as standard controllers report a
// fixed layout (buttons in the order below, triggers and sticks as signed 16-bit values); every
// other joystick reports raw buttons, axes and hats for the runner's own mappings.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OsPadDevice {
    int32_t id = -1;          // stable while the device stays attached
    bool standard = false;    // a known controller with the fixed layout
    std::string name;
    std::string guid;         // 32 lower-case hexadecimal digits
    int32_t buttons = 0, axes = 0, hats = 0;  // raw counts (joysticks)
};

// Standard controller state. Button bits: 0 pad up, 1 pad down, 2 pad left, 3 pad right, 4 start,
// 5 back, 6 left stick, 7 right stick, 8 left shoulder, 9 right shoulder, 12 A, 13 B, 14 X, 15 Y.
struct OsPadStandardState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;                  // 0 to 255
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;      // y grows downwards
};

// Starts the controller subsystem; false when it is not available (no devices then).
bool OsPad_Init();
void OsPad_Shutdown();
// Frees what the library keeps for the calling thread (its last error text, among others). A thread
// the library did not start, having started the pads or the sound, calls it before it ends.
void OsPad_EndThread();
// Devices attached now, in the system's order.
std::vector<OsPadDevice> OsPad_List();
// False when the device is gone.
bool OsPad_ReadStandard(int32_t id, OsPadStandardState* state);
// Raw values: buttons 0 or 1, axes -1 to 1, hats as direction bits (1 up, 2 right, 4 down, 8 left).
bool OsPad_ReadRaw(int32_t id, float* buttons, int32_t buttonCount, float* axes, int32_t axisCount,
                   int32_t* hats, int32_t hatCount);
// Motor speeds 0 to 1.
void OsPad_SetRumble(int32_t id, float left, float right);
