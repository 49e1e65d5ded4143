// The library's public interface under the name some library code includes.
#pragma once

#include "runner/audio/api/kkal.h"
