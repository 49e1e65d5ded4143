// The physics_* built-in functions, registered as the physics group.
#pragma once

void Physics_RegisterBuiltins();
