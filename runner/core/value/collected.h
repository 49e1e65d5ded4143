// Collected objects as the value layer sees them: the object base and the collector.
#pragma once

#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
