// The display, window, application-surface and GUI-size built-ins scripts call.
#pragma once

// What these built-ins keep for the drawing code.
struct DisplayBuiltinState {
    // application_surface_draw_enable: whether the frame copies the application surface to the window.
    bool drawApplicationSurface = true;
};
extern DisplayBuiltinState g_DisplayState;

// The display and window built-ins (the graphics group).
void Display_RegisterBuiltins();
// The application-surface, GUI-size and device-to-GUI built-ins, which belong to the application
// group with the other application and system built-ins.
void Display_RegisterApplicationBuiltins();
