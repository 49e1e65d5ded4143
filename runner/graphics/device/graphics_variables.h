// The built-in variables over the renderer's state: application_surface and display_aa.
#pragma once

// Gives the variable catalogue their accessors; start-up calls it before the variable table is made.
void GR_ProvideBuiltinVariables();
