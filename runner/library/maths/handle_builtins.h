// Reference values as text: the validity test of a (type key, index) pair, shared with the JSON
// reader, and handle_parse.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

// Whether a runtime table or asset of one reference type holds an index; the owning subsystem
// installs it at start-up.
using HandleCheck = bool (*)(int32_t index);
void Handle_SetCheck(ReferenceType type, HandleCheck check);
// Forgets every installed check (tests).
void Handle_ClearChecks();

// Assets and runtime handles must exist (a type nobody vouches for holds nothing); data structures
// are looked up in their own tables; emitters, layers, panels and keys of no known group pass.
bool Handle_IsValid(int32_t type, int32_t index);

void F_HandleParse(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
