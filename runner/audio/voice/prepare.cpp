#include "runner/audio/voice/prepare.h"

#include <algorithm>
#include <cstring>

#include "runner/audio/api/kkal.h"
#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/base/base.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/effects/audio_effect.h"
#include "runner/audio/source/wav_image.h"
#include "runner/audio/voice/groups.h"
#include "runner/audio/voice/ogg_audio.h"
#include "runner/audio/voice/voice.h"

bool AudioAsset::InitFromDesc(const SoundAssetDesc& desc) {
    name = desc.name ? desc.name : "";
    if (desc.path) path = desc.path;
    gain.Set(desc.gain, 0);
    pitch = 1.0f;
    groupSlot = desc.groupSlot;
    data = nullptr;
    deviceBuffer = 0;
    duration = desc.duration;
    sampleRate = 0;
    channels = 1;
    startPosition = 0.0f;
    group = desc.group;
    decodeOnLoad = false;
    SetStorageKind(desc.kind);
    oggData = nullptr;
    oggDataSize = 0;
    return true;
}

void Prepare(AudioAsset* asset) {
    if (!asset || !asset->data || asset->streamedFromFile) return;
    uint32_t length = 0;
    std::memcpy(&length, asset->data, 4);  // little-endian, like the host
    const uint8_t* payload = asset->data + 4;

    if (asset->decodeOnLoad) {
        asset->oggData = payload;
        asset->oggDataSize = static_cast<int32_t>(length);
        asset->deviceBuffer = DecompressOgg(asset);
        // The buffer owns the decoded block from here on, so deleting it frees the samples.
        if (asset->deviceBuffer > 0) {
            alBufferTakeData(asset->deviceBuffer);
            KKAL_CHECK_AL("Flagging buffer");
        }
    } else if (asset->ogg) {
        asset->oggData = payload;
        asset->oggDataSize = static_cast<int32_t>(length);
    } else {
        const int32_t b = alBufferFromWavImage(payload, length);
        const int32_t err = KKAL_CHECK_AL("Creating buffer from image");
        if (err != 0 || b == 0) {
            KKAL_Log(KKAL_LOG_ERROR, "Error: Failed to create AL buffer from file image\n");
        } else {
            asset->deviceBuffer = b;
        }
    }
}

void Audio_PrepareGroupAssets(int32_t groupId) {
    if (!g_AudioGroups.Find(groupId)) return;
    for (AudioAsset* a : Audio_GetAssetTables().assets) {
        if (a && a->group == groupId) Prepare(a);
    }
}

void FreeALBuffer(AudioAsset* asset) {
    if (!asset || !alIsBuffer(asset->deviceBuffer)) return;
    // The device layer frees a buffer even while a source plays it, so every instance still on
    // this asset's buffer is stopped (and its source detached) first.
    for (AudioNoise* v : g_Voices.noises) {
        if (v->active && !v->streamed && Audio_GetAsset(v->asset) == asset) Audio_StopSoundNoise(v, true);
    }
    alDeleteBuffers(1, &asset->deviceBuffer);
    KKAL_CHECK_AL("Deleting buffer");
    asset->deviceBuffer = -1;
}

namespace {
// Shared body of the two format reads: the stored value, else the stream header or the buffer.
int32_t ReadFormatValue(AudioAsset* asset, std::atomic<int32_t> AudioAsset::*field, int32_t param,
                        const char* step) {
    if (!asset) return 0;
    if (asset->*field > 0) return asset->*field;
    if (asset->IsStreamed()) {
        COggAudio::ReadStreamInfo(asset);
        return asset->*field;
    }
    if (asset->deviceBuffer == 0) return 0;
    int32_t value = 0;
    alGetBufferi(asset->deviceBuffer, param, &value);
    Audio_CheckALError(step, __FILE__, param == AL_FREQUENCY ? "GetSampleRate" : "GetNumChannels", __LINE__);
    asset->*field = value;
    return asset->*field;
}
}  // namespace

int32_t GetSampleRate(AudioAsset* asset) {
    return ReadFormatValue(asset, &AudioAsset::sampleRate, AL_FREQUENCY, "Getting buffer frequency");
}

int32_t GetNumChannels(AudioAsset* asset) {
    return ReadFormatValue(asset, &AudioAsset::channels, AL_CHANNELS, "Getting buffer channels");
}

double AudioAsset_GetEffectiveLoopEnd(const AudioAsset* asset) {
    if (asset->duration <= 0.0f) return 0.0;
    return asset->loopEnd <= 0.0 ? static_cast<double>(asset->duration) : asset->loopEnd;
}

void AudioAsset_SetLoopEnd(AudioAsset* asset, double x) {
    const double lower = x <= 0.0 ? 0.0 : asset->loopStart;
    const double upper = asset->duration > 0.0f ? static_cast<double>(asset->duration) : 0.0;
    asset->loopEnd = std::min(upper, Effect_Clamp(x, lower, upper));
}

void AudioAsset_SetLoopStart(AudioAsset* asset, double x) {
    if (!(x > 0.0)) x = 0.0;  // NaN counts as 0
    asset->loopStart = std::min(x, AudioAsset_GetEffectiveLoopEnd(asset));
}

const char* Audio_GetAssetName(int32_t slot) {
    const auto& names = Audio_GetAssetTables().names;
    if (slot < 0 || slot >= static_cast<int32_t>(names.size()) || names[slot].empty()) return nullptr;
    return names[slot].c_str();
}

ALCdevice_struct* Audio_GetOutputDevice() {
    DeviceContext* context = alcGetCurrentContext();
    return context ? alcGetContextsDevice(context) : nullptr;
}

uint64_t Audio_GetOutputFormat() {
    const ALCdevice_struct* device = Audio_GetOutputDevice();
    if (!device) return 0;
    return (static_cast<uint64_t>(static_cast<uint32_t>(device->channelCount)) << 32) |
           static_cast<uint32_t>(device->frequency);
}
