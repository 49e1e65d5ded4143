// The data-structure group of built-ins: registered at start-up, right after the "DS.." step.
#pragma once

#include <cstdint>

void Ds_RegisterFunctions();
// Every name of the group (the protected map files' built-ins included), in the order the group's
// entries take their indices.
const char* const* Ds_GroupOrder(int32_t* count);
void DsList_RegisterBuiltins();
void DsMap_RegisterBuiltins();
