// Start-up, the per-frame update and shutdown of the audio library.
#include "runner/audio/api/kkal.h"
#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/voice/emitter_table.h"
#include "runner/audio/voice/groups.h"
#include "runner/audio/voice/inputs.h"
#include "runner/audio/voice/listener.h"
#include "runner/audio/voice/prepare.h"

namespace {

ALCdevice_struct* (*g_outputOpener)() = nullptr;

ALCdevice_struct* OpenOutput() {
    return g_outputOpener ? g_outputOpener() : alcOpenDevice();
}

void CloseOutput(DeviceContext* context) {
    if (!context || !context->device) return;
    ALCdevice_struct* device = context->device;
    DeviceContext::SetDevice(context, nullptr);
    alcCloseDevice(device);
}

void PushEmitterPositions() {
    for (AudioEmitter* e : Audio_GetEmitterTable()) {
        if (!e || !e->active) continue;
        for (AudioNoise* n : e->instances) {
            if (!n || n->voice < 0) continue;
            int32_t source = Audio_GetVoiceSource(n->voice);
            alSource3f(source, AL_POSITION, e->posX, e->posY, e->posZ);
            KKAL_CHECK_AL_IN("Setting source position", "KKAL_Tick");
            alSource3f(source, AL_VELOCITY, e->velX, e->velY, e->velZ);
            KKAL_CHECK_AL_IN("Setting source velocity", "KKAL_Tick");
        }
    }
}

void UnqueuePlayedQueueBuffers() {
    std::vector<AudioAsset*>& queues = Audio_GetAssetTables().queues;
    for (size_t slot = 0; slot < queues.size(); ++slot) {
        if (!queues[slot]) continue;
        const int32_t handle = kAudioQueueBase + static_cast<int32_t>(slot);
        if (AudioNoise* voice = Audio_FindNoiseForAsset(handle))
            Audio_Unqueue_Processed_Buffers(voice, handle, 0);
    }
}

}  // namespace

void KKAL_SetOutputDeviceOpener(ALCdevice_struct* (*open)()) {
    g_outputOpener = open;
}

KKALResult KKAL_Init() {
    DeviceContext* context = alcCreateContext(OpenOutput());
    alcMakeContextCurrent(context);
    if (!Audio_GetBusGraph()) Audio_SetBusGraph(new AudioBusGraph());
    if (!g_AudioListener) g_AudioListener = new AudioListener();
    Audio_CreateSources(g_Voices.noiseLimit + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    KKAL_CHECK_AL("Setting distance model");
    g_AudioListener->SetPosition(0.0f, 0.0f, 0.0f);
    g_AudioListener->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    if (AudioGroup* group0 = g_AudioGroups.Find(0)) {
        for (AudioAsset* asset : group0->assets) Prepare(asset);
    }
    if (!PlaybackEndTracker_Get()) PlaybackEndTracker_Set(new PlaybackEndTracker());
    return KKAL_RESULT_OK;
}

KKALResult KKAL_Tick() {
    DeviceContext* context = alcGetCurrentContext();
    if (Device_TakeDefaultChanged() && context && context->device) {
        CloseOutput(context);
        DeviceContext::SetDevice(context, OpenOutput());
        if (AudioBusGraph* graph = Audio_GetBusGraph())
            graph->UpdateEffectsFormat(OutputFormat_FromPacked(Audio_GetOutputFormat()));
    }
    if (PlaybackEndTracker* tracker = PlaybackEndTracker_Get()) tracker->Collect();
    Audio_RetireEndedNoises();
    const int64_t now = Clock_NowNs();
    Mixer_SeedClock(now);
    KKAL_SetTickTime(now);
    g_AudioGroups.Update();
    if (g_AudioListener) g_AudioListener->Update();
    g_OggAudio.Update(g_Voices.noises);
    GainRamp_UpdateActive();
    Audio_UpdateNoiseStops();
    PushEmitterPositions();
    UnqueuePlayedQueueBuffers();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_Shutdown() {
    KKAL_AudioStopAll(true);
    g_OggAudio.Shutdown();
    DeviceContext* context = alcGetCurrentContext();
    CloseOutput(context);
    g_AudioInputs.Clear();
    Audio_DeleteSources();
    // Start-up makes limit + 1 voices: without going back to the first limit, every restart of
    // the library would add a voice.
    g_Voices.noiseLimit = kAudioInitialNoiseLimit;
    delete g_AudioListener;
    g_AudioListener = nullptr;
    g_AudioGroups.Clear();
    Audio_ClearEmitterTable();
    Audio_ClearAssetTables();
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    delete Audio_GetBusGraph();
    Audio_SetBusGraph(nullptr);
    delete PlaybackEndTracker_Get();
    PlaybackEndTracker_Set(nullptr);
    // The next start seeds its own clock: positions must not be measured from the last run's.
    Mixer_ResetClocks();
    return KKAL_RESULT_OK;
}
