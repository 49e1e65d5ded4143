// The emitter table: an emitter's index is its position; inactive records are reused and only
// freed at shutdown. The KKAL_Emitter* operations fill it; Audio_GetEmitter reads it.
#pragma once

#include <vector>

struct AudioEmitter;

std::vector<AudioEmitter*>& Audio_GetEmitterTable();
// Shutdown: frees every record and empties the table.
void Audio_ClearEmitterTable();
