// Speaker layouts, the panning table and the spatialisation of one source for one block.
#pragma once

#include <cstdint>

#include "runner/audio/device/al.h"

enum SpeakerChannel : int32_t {
    SPEAKER_FRONT_LEFT = 0,
    SPEAKER_FRONT_RIGHT = 1,
    SPEAKER_FRONT_CENTER = 2,
    SPEAKER_LOW_FREQUENCY = 3,
    SPEAKER_BACK_LEFT = 4,
    SPEAKER_BACK_RIGHT = 5,
    SPEAKER_BACK_CENTER = 6,
    SPEAKER_SIDE_LEFT = 7,
    SPEAKER_SIDE_RIGHT = 8,
};

constexpr int kPanningDirections = 512;

struct SourceGains {
    float gains[kMaxOutputChannels] = {};  // per output channel
    float pitchFactor = 1.0f;
};

// Fills the channel count and panning table for the device's format, then its channel map.
void Device_SetupPanning(ALCdevice_struct* device);

// The library's configuration lookup: always the caller's default.
const char* Device_GetConfigText(const char* key, const char* defaultText);
int32_t Device_GetConfigInt(const char* key, int32_t defaultValue);

// Output channel order of a device format into map (up to 9 entries); returns the channel count.
int32_t Device_ChannelOrder(int32_t format, int32_t* map);
// The row of a channel count in the tables of speaker layouts (mono, stereo, quad, 5.1, 6.1, 7.1);
// -1 for a count with no layout.
int Device_LayoutRow(int channels);

// Gains and pitch factor of one source for one block (caller holds the context lock).
void Source_CalcChannelGains(const DeviceSource* source, const DeviceContext* context,
                             const ALCdevice_struct* device, float gain, SourceGains* out, bool panning);

// Attenuation of a distance model (step 4 of the spatialisation); exposed for tests.
float Spatial_DistanceAttenuation(int32_t model, float distance, float reference, float maximum,
                                  float rolloff);

int Panning_DirectionToIndex(float forward, float right);
void Vec3_Normalize(float* v);
