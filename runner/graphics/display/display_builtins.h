// The display, window, application-surface and GUI-size built-ins scripts call.
#pragma once

// What these built-ins keep for the drawing code.
struct DisplayBuiltinState {
    // application_surface_draw_enable: whether the frame copies the application surface to the window.
    bool drawApplicationSurface = true;
};
extern DisplayBuiltinState g_DisplayState;

void Display_RegisterBuiltins();
