// Built-ins of platform services this platform lacks: each answers real 0 or real -1.
#pragma once

#include <cstdint>

void SystemStubs_Register();
// Names registered to the two stubs (one name is listed twice).
int32_t SystemStubs_Count();
