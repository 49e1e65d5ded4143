// What the input module needs of the subsystems above it (the display code, the debug overlay).
// Each owner installs its entries at start-up; a null entry gives the answer noted beside it. The
// gamepads, virtual keys and input recording of the shell itself are called directly.
#pragma once

#include <cstdint>

struct InputHooks {
    void (*debugOverlayAddCharacter)(int32_t code) = nullptr;
    // The device-to-GUI transform, 16 floats in row-vector order (identity when null).
    const float* (*guiTransform)() = nullptr;
    // Device 0-9 in room coordinates (the raw device position when null).
    int32_t (*mouseRoomX)(int32_t device) = nullptr;
    int32_t (*mouseRoomY)(int32_t device) = nullptr;
    // How many pixels of the picture one pixel of the window's client area shows, across and down
    // (1, 1 when null): the pointer's window point is taken through it onto the picture.
    void (*clientToPicture)(float* sx, float* sy) = nullptr;
    // The graphics device handed out by window_device (null when null).
    void* (*graphicsDevice)() = nullptr;
};

void Input_SetHooks(const InputHooks& hooks);
const InputHooks& Input_Hooks();
