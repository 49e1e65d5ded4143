// The saved screen-space state the on-screen virtual keys are drawn in: begin pushes the render
// state and sets a camera of the window's pixels, end puts everything back. Each begin pairs with
// one end.
#pragma once

struct GPUTexture;

// texture: the virtual keys' image, bound for drawing (null binds none).
void VirtualKeys_BeginDraw(GPUTexture* texture);
void VirtualKeys_EndDraw();

// The frame's drawing of the keys marked shown: white rectangles placed from GUI space into the
// window (inside the application surface's rectangle), in the saved screen-space state above.
void IO_DrawVirtualKeys();
