// The built-in variable over the renderer's surfaces: application_surface.
#pragma once

// Gives the variable catalogue its accessor; start-up calls it before the variable table is made.
void GR_Surface_ProvideBuiltinVariables();
