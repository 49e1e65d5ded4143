// Wires the core's hooks for instances and objects (variable access on targets, with-iteration,
// instance ids of values) to this subsystem. Called once at start-up.
#pragma once

void Objects_InstallCoreHooks();
