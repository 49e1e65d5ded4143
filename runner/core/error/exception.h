// The native exception of script exceptions lives with the rest of them.
#pragma once

#include "runner/core/exception/exception.h"
