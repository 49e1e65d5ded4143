// The process's memory as the debugger reports it and, installed as the memory manager's figures,
// the overlay's memory window and the manager's failure report too: one heap walk, the runner's own
// pools set apart.
#pragma once

#include <cstdint>

// used: the heap's in-use bytes less the memory manager's pooled bytes and the value pool's;
// pooled: those two pools together; peak: the largest used seen by any caller so far.
void Debug_GetMemoryStats(int64_t* used, int64_t* pooled, int64_t* peak);
