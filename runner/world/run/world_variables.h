// The built-in variables over the world: the current room and its size, caption, speed and views,
// the room's instance list, the frame's timing and an instance's layer. Their accessors go to the
// variable catalogue.
#pragma once

#include <cstdint>

// The part of a view's area a view variable names.
enum class ViewAreaField { X, Y, Width, Height, Angle };

// Gives the catalogue these accessors; start-up calls it before the variable table is made. A view
// write tells the renderer its target changed through markTargetChanged, and moves the view's camera
// through moveCamera, since the camera is what the view draws; a surface a view is to draw into
// must pass surfaceExists (any may be null).
void World_ProvideBuiltinVariables(void (*markTargetChanged)(),
                                   void (*moveCamera)(int32_t camera, ViewAreaField field, float value),
                                   bool (*surfaceExists)(int32_t surface) = nullptr);
