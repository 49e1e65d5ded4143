#include "runner/audio/voice/listener.h"

#include <algorithm>

#include "runner/audio/api/kkal.h"
#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/base/base.h"
#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/al.h"
#include "runner/audio/effects/audio_effect.h"
#include "runner/audio/voice/groups.h"
#include "runner/audio/voice/ogg_audio.h"
#include "runner/audio/voice/voice.h"

AudioListener* g_AudioListener = nullptr;

AudioListener::AudioListener()
    : position{0, 0, 0}, velocity{0, 0, 0}, at{0, 0, -1}, up{0, 1, 0}, gain(1.0f) {}

void AudioListener::SetPosition(float x, float y, float z) {
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void AudioListener::SetVelocity(float x, float y, float z) {
    velocity[0] = x;
    velocity[1] = y;
    velocity[2] = z;
}

void AudioListener::SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
    at[0] = atX;
    at[1] = atY;
    at[2] = atZ;
    up[0] = upX;
    up[1] = upY;
    up[2] = upZ;
}

void AudioListener::SetGain(float g) {
    gain = g;
    alListenerf(AL_GAIN, g);
    KKAL_CHECK_AL("Setting listener gain");
}

void AudioListener::Update() {
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
    KKAL_CHECK_AL("Setting listener position");
    alListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    KKAL_CHECK_AL("Setting listener velocity");
    const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    KKAL_CHECK_AL("Setting listener orientation");
}

void NoisePlayRequest::Bind(int32_t handle, int32_t index, double prio, bool loopFlag) {
    assetHandle = handle;
    asset = Audio_GetAsset(handle);
    emitterIndex = index;
    emitter = Audio_GetEmitter(index);
    priority = static_cast<float>(prio);
    loop = loopFlag;
    gain = 1.0f;
    offset = -1.0f;
    pitch = 1.0f;
    listenerMask = emitter ? emitter->listenerMask : 1;
}

void NoisePlayRequest::Init(int32_t handle, double prio, bool loopFlag) {
    mode = SoundPlacement::Plain;
    x = y = z = 0.0f;
    referenceDistance = 0.0f;
    maxDistance = 1.0f;
    falloffFactor = 1.0f;
    Bind(handle, -1, prio, loopFlag);
}

void NoisePlayRequest::FromParams(const AudioPlayParams& p) {
    mode = p.kind;
    Bind(p.sound, p.emitter, p.priority, p.loop);
    gain = static_cast<float>(p.gain);
    offset = static_cast<float>(p.offset);
    pitch = static_cast<float>(p.pitch);
    listenerMask = static_cast<int32_t>(p.listenerMask);
    x = p.x;
    y = p.y;
    z = p.z;
    referenceDistance = p.falloffReference;
    maxDistance = p.falloffMaximum;
    falloffFactor = p.falloffFactor;
}

bool NoisePlayRequest::Check() const {
    if (!asset) {
        KKAL_Log(KKAL_LOG_ERROR, "Error: No sound found for asset index %d\n", assetHandle);
        return true;
    }
    if (!g_AudioGroups.IsLoaded(asset->group)) {
        const char* name = nullptr;
        KKAL_AudioGetName(assetHandle, &name);
        KKAL_Log(KKAL_LOG_ERROR, "Error: Audio group for %s (%d) is not loaded\n", name ? name : "",
                 asset->group);
        return true;
    }
    if (mode == SoundPlacement::OnEmitter && !emitter) {
        KKAL_Log(KKAL_LOG_ERROR, "Error: No emitter found for index %d\n", emitterIndex);
        return true;
    }
    return false;
}

void Audio_SetupSoundNoise(AudioNoise* v, const NoisePlayRequest& r) {
    v->stopCountdown = 0;
    v->handle = Audio_NextInstanceHandle();
    v->asset = r.assetHandle;
    v->priority = r.priority;
    v->loops = r.loop && !(r.asset && r.asset->isQueue);
    v->gain.Set(r.gain, 0);
    v->startOffset = r.offset;
    v->pitch = r.pitch;
    v->listenerMask = static_cast<uint32_t>(r.listenerMask);
    // A stolen streamed instance is not retired before its record is reused, so it may still
    // sit in another emitter's list.
    if (v->emitter && v->emitter != r.emitter) v->emitter->DetachNoise(v);
    v->emitter = r.emitter;
    v->loopStart = r.asset ? r.asset->loopStart : 0.0;
    v->loopEnd = r.asset ? r.asset->loopEnd : 0.0;
    if (r.mode == SoundPlacement::OnEmitter && r.emitter) r.emitter->AttachNoise(v);
    ConfigureSource(v, r);
}

void ConfigureSource(AudioNoise* v, const NoisePlayRequest& r) {
    const int32_t s = Audio_GetVoiceSource(v->voice);
    AudioAsset* asset = r.asset;
    if (asset && asset->IsStreamed()) {
        // The stream channel feeds and loops the source.
        alSourcei(s, AL_LOOPING, 0);
        KKAL_CHECK_AL("Setting source loop state");
        alSourcei(s, AL_BUFFER, 0);
        KKAL_CHECK_AL("Setting source buffer");
    } else if (asset && !asset->isQueue) {
        alSourcei(s, AL_BUFFER, asset->deviceBuffer);
        KKAL_CHECK_AL("Setting source buffer");
        alSourcef(s, AL_SEC_OFFSET, v->GetStartOffset());
        KKAL_CHECK_AL("Setting source offset");
        alSourcei(s, AL_LOOPING, r.loop ? 1 : 0);
        KKAL_CHECK_AL("Setting source loop state");
        alSourceSetLoopPoint(s, AL_LOOP_START, static_cast<float>(v->loopStart));
        KKAL_CHECK_AL("Setting source loop start");
        alSourceSetLoopPoint(s, AL_LOOP_END, static_cast<float>(v->loopEnd));
        KKAL_CHECK_AL("Setting source loop end");
    }
    alSourcef(s, AL_GAIN, v->GetGain());
    KKAL_CHECK_AL("Setting source gain");
    alSourcef(s, AL_PITCH, v->GetPitch());
    KKAL_CHECK_AL("Setting source pitch");
    alSourceSetBus(s, v->GetOutputBus());
    KKAL_CHECK_AL("Setting source bus");
    alSetPlayListenerMask(static_cast<int32_t>(v->listenerMask));

    float maxDistance, px, py, pz, vx = 0, vy = 0, vz = 0, reference, rolloff;
    if (r.mode == SoundPlacement::Plain) {
        alSourcef(s, AL_MAX_DISTANCE, 100000.0f);
        KKAL_CHECK_AL("Setting source max distance");
        alSourcei(s, AL_SOURCE_RELATIVE, 1);
        KKAL_CHECK_AL("Setting source relativity");
        alSource3f(s, AL_POSITION, 0, 0, 0);
        KKAL_CHECK_AL("Setting source position");
        alSource3f(s, AL_VELOCITY, 0, 0, 0);
        KKAL_CHECK_AL("Setting source velocity");
        return;
    } else if (r.mode == SoundPlacement::AtPosition) {
        maxDistance = r.maxDistance;
        px = r.x;
        py = r.y;
        pz = r.z;
        reference = r.referenceDistance;
        rolloff = r.falloffFactor;
    } else if (r.mode == SoundPlacement::OnEmitter && r.emitter) {
        const AudioEmitter* e = r.emitter;
        maxDistance = e->maxDistance;
        px = e->posX;
        py = e->posY;
        pz = e->posZ;
        vx = e->velX;
        vy = e->velY;
        vz = e->velZ;
        reference = e->referenceDistance;
        rolloff = e->falloffFactor;
    } else {
        return;
    }
    alSourcef(s, AL_MAX_DISTANCE, maxDistance);
    KKAL_CHECK_AL("Setting source max distance");
    alSourcei(s, AL_SOURCE_RELATIVE, 0);
    KKAL_CHECK_AL("Setting source relativity");
    alSource3f(s, AL_POSITION, px, py, pz);
    KKAL_CHECK_AL("Setting source position");
    alSource3f(s, AL_VELOCITY, vx, vy, vz);
    KKAL_CHECK_AL("Setting source velocity");
    alSourcef(s, AL_REFERENCE_DISTANCE, reference);
    KKAL_CHECK_AL("Setting source reference distance");
    alSourcef(s, AL_ROLLOFF_FACTOR, rolloff);
    KKAL_CHECK_AL("Setting source rolloff factor");
    alSourcei(s, AL_DISTANCE_MODEL, Audio_GetDistanceModel());
    KKAL_CHECK_AL("Setting source distance model");
}

float AudioNoise::GetGain() const {
    float g = gain.Get();
    if (const AudioAsset* a = Audio_GetAsset(asset)) {
        g *= a->gain.Get();
        if (const AudioGroup* group = g_AudioGroups.Find(a->group)) g *= group->GetGain();
    }
    if (emitter) g *= emitter->gain;
    // Gains have no upper bound: an infinite one times a silenced one is NaN, which the device
    // refuses, leaving the sound at its old level. A silenced factor silences the sound.
    return g == g ? g : 0.0f;
}

float AudioNoise::GetPitch() const {
    float p = pitch;
    if (const AudioAsset* a = Audio_GetAsset(asset)) p *= a->pitch;
    if (emitter) p *= emitter->pitch;
    return p;
}

float AudioNoise::GetStartOffset() const {
    if (startOffset != -1.0f) return startOffset;
    const AudioAsset* a = Audio_GetAsset(asset);
    return a ? a->startPosition : 0.0f;
}

AudioBusNode* AudioNoise::GetOutputBus() const {
    if (emitter) return emitter->GetBus();
    AudioBusGraph* graph = Audio_GetBusGraph();
    return graph ? graph->GetMainBus() : nullptr;
}

double AudioNoise::GetLoopStart() const {
    return IsLive() ? loopStart : 0.0;
}
double AudioNoise::GetLoopEnd() const {
    return IsLive() ? loopEnd : 0.0;
}
bool AudioNoise::GetLoopState() const {
    return IsLive() && loops;
}

namespace {
double AssetLength(int32_t asset) {
    float length = 0.0f;
    if (KKAL_AudioGetLength(asset, &length) != KKAL_RESULT_OK) return 0.0;
    return length;
}
}  // namespace

double AudioNoise::GetEffectiveLoopEnd() const {
    if (!IsLive()) return 0.0;
    return loopEnd > 0.0 ? loopEnd : AssetLength(asset);
}

void SetLoopStart(AudioNoise* v, double t) {
    if (!v || !v->IsLive()) return;
    const double e = v->GetEffectiveLoopEnd();
    v->loopStart = std::min(e, t > 0.0 ? t : 0.0);
    if (v->streamed) {
        g_OggAudio.SetChannelLoopStart(v->voice, v->loopStart);
    } else {
        alSourceSetLoopPoint(Audio_GetVoiceSource(v->voice), AL_LOOP_START, static_cast<float>(v->loopStart));
        KKAL_CHECK_AL("Setting source loop start");
    }
}

void SetLoopEnd(AudioNoise* v, double t) {
    if (!v || !v->IsLive()) return;
    const double lower = t > 0.0 ? v->loopStart : 0.0;
    const double d = AssetLength(v->asset);
    v->loopEnd = std::min(d, Effect_Clamp(t, lower, d));
    if (v->streamed) {
        g_OggAudio.SetChannelLoopEnd(v->voice, v->loopEnd);
    } else {
        alSourceSetLoopPoint(Audio_GetVoiceSource(v->voice), AL_LOOP_END, static_cast<float>(v->loopEnd));
        KKAL_CHECK_AL("Setting source loop end");
    }
}

void SetLoopState(AudioNoise* v, bool on) {
    if (!v || !v->IsLive()) return;
    v->loops = on;
    if (v->streamed) {
        g_OggAudio.SetChannelLoopState(v->voice, on);
    } else {
        alSourcei(Audio_GetVoiceSource(v->voice), AL_LOOPING, on ? 1 : 0);
        KKAL_CHECK_AL("Setting source loop state");
    }
}
