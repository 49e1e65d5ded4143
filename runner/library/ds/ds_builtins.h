// The data-structure group of built-ins: registered at start-up, right after the "DS.." step.
#pragma once

void Ds_RegisterFunctions();
void DsList_RegisterBuiltins();
void DsMap_RegisterBuiltins();
