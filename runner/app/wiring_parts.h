// The composition root's parts, each installing one job of the start-up: the data file's readers,
// the built-in groups and the services the lower areas reach (Startup_InstallAll runs them in order).
#pragma once

#include <cstdint>

// The data file's chunk readers, the walk's hooks and the preparation steps (datafile_wiring.cpp).
void Startup_WireDataFile();
// The built-in groups' registrars and their orders, the asset kinds and room access, the buffers'
// surfaces (builtin_wiring.cpp).
void Startup_WireBuiltinGroups();

// Services the lower areas reach through their hook tables (services_wiring.cpp).
void InstallBytecodeMachine();
void InstallCollisionServices();
void InstallPhysicsServices();
void InstallInputEventWorld();
void InstallCoreServices();
void InstallObjectServices();
void InstallInputServices();
void InstallGraphicsServices();
void InstallShellServices();
void InstallDebugServices();
void InstallMotionGridServices();
void InstallSpriteServices();
// The frame driver hands the real time that passed to the time sources that run on it.
void AdvanceRealTimeSources(int64_t microseconds);
