// Built-ins of platform services this platform lacks: each answers real 0 or real -1.
#pragma once

#include <cstdint>

void SystemStubs_Register();
