// Everything of the library foundation in one include.
#pragma once

#include "runner/audio/base/result.h"
#include "runner/audio/base/callbacks.h"
#include "runner/audio/base/clock.h"
