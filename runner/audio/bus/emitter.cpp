#include "runner/audio/bus/bus_graph.h"

#include "runner/audio/device/al.h"
#include "runner/audio/voice/voice.h"

namespace {

int32_t g_defaultListenerMask = 1;

}  // namespace

void AudioEmitter_SetDefaultListenerMask(int32_t mask) {
    g_defaultListenerMask = mask;
}
int32_t AudioEmitter_GetDefaultListenerMask() {
    return g_defaultListenerMask;
}

AudioEmitter::AudioEmitter() : listenerMask(g_defaultListenerMask) {
    if (AudioBusGraph* graph = Audio_GetBusGraph()) graph->AttachEmitterToMain(this);
}

void AudioEmitter::Reset() {
    posX = posY = posZ = 0;
    velX = velY = velZ = 0;
    referenceDistance = 100.0f;
    maxDistance = 100000.0f;
    falloffFactor = 1.0f;
    gain = 1.0f;
    pitch = 1.0f;
    listenerMask = g_defaultListenerMask;
    instances.clear();
    if (AudioBusGraph* graph = Audio_GetBusGraph()) graph->AttachEmitterToMain(this);
}

int32_t AudioEmitter::AttachNoise(AudioNoise* noise) {
    for (size_t i = 0; i < instances.size(); ++i) {
        if (!instances[i] || !instances[i]->active) {
            instances[i] = noise;
            return static_cast<int32_t>(i);
        }
    }
    instances.push_back(noise);
    return static_cast<int32_t>(instances.size() - 1);
}

void AudioEmitter::DetachNoise(AudioNoise* noise) {
    for (AudioNoise*& slot : instances) {
        if (slot == noise) {
            slot = nullptr;
            if (noise) noise->emitter = nullptr;
            return;
        }
    }
}

void AudioEmitter::SetBus(AudioBusNode* newBus) {
    bus = newBus;
    for (AudioNoise* noise : instances) {
        // A retired record may still sit in a slot while its voice plays another emitter's
        // instance: only instances that are live on this emitter are re-routed.
        if (!noise || !noise->active || noise->emitter != this || noise->voice < 0) continue;
        const int32_t source = Audio_GetVoiceSource(noise->voice);
        if (source != 0) alSourceSetBus(source, bus);
    }
}
