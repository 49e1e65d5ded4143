// The built-in variables over the shell's state: the asynchronous event's map, the frame counter,
// the mouse position, the save, temporary and cache folders and the platform. Their accessors go to
// the variable catalogue.
#pragma once

// Gives the catalogue these accessors; start-up calls it before the variable table is made.
void Shell_ProvideBuiltinVariables();
