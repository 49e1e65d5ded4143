// The release-mode switch: with release mode on, built-ins that have a fast unchecked form run that
// form; otherwise the checked one.
#pragma once

#include "runner/core/function/function.h"

// The owners of such built-ins (grids, vertex writing) name both forms at registration time.
void Run_RegisterReleaseModePair(const char* name, BuiltinFunction checked, BuiltinFunction fast);

// Stores the mode and puts the matching form of every registered built-in into the function table.
void Run_SetReleaseMode(bool on);
bool Run_GetReleaseMode();

// zvl_release_mode(on): a truthy argument turns release mode on.
void F_ZvlReleaseMode(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
