// The resource group of built-ins: asset queries, object definitions and script execution.
#pragma once

#include <cstdint>

// Adds the group's built-ins to the function table; the app's Resource group registrar calls it.
void Resource_RegisterBuiltins();
// Every name of the group, in the order the group's entries take their indices (the app hands it to
// the function table with the group's registrar).
const char* const* Resource_GroupOrder(int32_t* count);
// The script execution built-ins; part of the group above.
void Resource_RegisterScriptBuiltins();
// The animation-curve built-ins; part of the group above.
void Resource_RegisterAnimCurveBuiltins();
// The timeline built-ins; part of the group above.
void Resource_RegisterTimelineBuiltins();
// The sequence built-ins; part of the group above.
void Resource_RegisterSequenceBuiltins();
