// A running room for particle systems to live on while a test or an input runs: the systems' elements
// go onto its layers as they do in the runner, and the frame's delta time is the one given.
#pragma once

#include <cstdint>

#include "runner/sprites/particles/particle.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

class ParticleRoom {
  public:
    explicit ParticleRoom(int64_t frameDelta = 16667) : savedRoom_(g_RunRoom), savedDelta_(g_Run.frameDelta) {
        g_RunRoom = &room;
        g_Run.frameDelta = frameDelta;
    }
    // The systems go first, while their elements' room still runs.
    ~ParticleRoom() {
        ParticleSystem_FreeAllWithTypes();
        g_RunRoom = savedRoom_;
        g_Run.frameDelta = savedDelta_;
    }
    ParticleRoom(const ParticleRoom&) = delete;
    ParticleRoom& operator=(const ParticleRoom&) = delete;

    // The particle-system elements on the room's layers.
    int32_t Elements() const {
        int32_t n = 0;
        for (CLayer* layer = room.firstLayer; layer; layer = layer->next)
            for (CLayerElementBase* e = layer->first; e; e = e->next)
                n += e->type == eLayerElement_ParticleSystem;
        return n;
    }

    CRoom room;

  private:
    CRoom* savedRoom_;
    int64_t savedDelta_;
};
