#include "runner/audio/voice/emitter_table.h"

#include "runner/audio/bus/bus_graph.h"

namespace {
std::vector<AudioEmitter*> s_emitters;
}  // namespace

std::vector<AudioEmitter*>& Audio_GetEmitterTable() {
    return s_emitters;
}

void Audio_ClearEmitterTable() {
    for (AudioEmitter* e : s_emitters) delete e;
    s_emitters.clear();
}
