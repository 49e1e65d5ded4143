// The built-in variables over an instance's own fields (position, motion, alarms, flags, depth,
// sprite and image, path and timeline state): their accessors, given to the variable catalogue.
#pragma once

// Gives the catalogue these accessors; start-up calls it before the variable table is made.
void Instance_ProvideBuiltinVariables();
