// Sound data preparation: turning an asset's blob into a device buffer (WAV image, whole
// decoded Ogg) or a record of its Ogg data, releasing it again, and small asset queries.
#pragma once

#include <cstdint>

struct AudioAsset;
struct ALCdevice_struct;

void Prepare(AudioAsset* asset);
void Audio_PrepareGroupAssets(int32_t groupId);
void FreeALBuffer(AudioAsset* asset);
int32_t GetSampleRate(AudioAsset* asset);
int32_t GetNumChannels(AudioAsset* asset);

// Loop points of an asset, in seconds (clamped against its duration).
double AudioAsset_GetEffectiveLoopEnd(const AudioAsset* asset);
void AudioAsset_SetLoopStart(AudioAsset* asset, double seconds);
void AudioAsset_SetLoopEnd(AudioAsset* asset, double seconds);

// Name of a data-file asset slot; null for a bad slot or an empty name.
const char* Audio_GetAssetName(int32_t slot);
ALCdevice_struct* Audio_GetOutputDevice();
// Sample rate in the low 32 bits, channel count in the high 32 bits; 0 without a device.
uint64_t Audio_GetOutputFormat();
