// The fx_* built-ins over effect instances and the layer built-ins that put an effect on a layer.
#pragma once

void Effects_RegisterBuiltins();
