// The built-in variables over the world: the current room and its size, caption, speed and views,
// the room's instance list, the frame's timing and an instance's layer. Their accessors go to the
// variable catalogue.
#pragma once

// Gives the catalogue these accessors; start-up calls it before the variable table is made. A view
// write tells the renderer its target changed through markTargetChanged (may be null).
void World_ProvideBuiltinVariables(void (*markTargetChanged)());
