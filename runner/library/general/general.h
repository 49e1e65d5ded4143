// The general group's event and alarm built-ins, and the entries compiled code calls directly.
#pragma once

#include <cstdint>

class CInstance;

// event_perform and event_user for compiled code: self's own object's handler.
void KKC_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void KKC_EventUser(CInstance* self, CInstance* other, int32_t n);

void General_RegisterEventBuiltins();
void General_RegisterAlarmBuiltins();
