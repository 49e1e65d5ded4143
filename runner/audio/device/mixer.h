// The software mixer: fetches and resamples every playing source into its bus's buffer, lets the
// bus graph (Audio_GetBusGraph) mix the buses, converts to the device format, and advances the sources
// afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/audio/device/al.h"

struct ALCdevice_struct;

// Mixes one block of frames into out (frames x device channels samples of the device format).
void Mixer_MixBlock(ALCdevice_struct* device, void* out, int32_t frames, bool spatial);

// Resampling step of a source for the current block (14-bit fraction units per output frame).
uint32_t Mixer_SourceStep(const DeviceSource* source, const DeviceBuffer* buffer,
                          const ALCdevice_struct* device);

typedef int32_t (*MixerFetchFn)(float* out, int32_t frames, DeviceBuffer* buffer, DeviceSource* source,
                                ALCdevice_struct* device);
int32_t Mixer_FetchMono8(float* out, int32_t frames, DeviceBuffer* buffer, DeviceSource* source,
                         ALCdevice_struct* device);
int32_t Mixer_FetchMono16(float* out, int32_t frames, DeviceBuffer* buffer, DeviceSource* source,
                          ALCdevice_struct* device);
int32_t Mixer_FetchMonoFloat(float* out, int32_t frames, DeviceBuffer* buffer, DeviceSource* source,
                             ALCdevice_struct* device);
int32_t Mixer_FetchStereo8(float* out, int32_t frames, DeviceBuffer* buffer, DeviceSource* source,
                           ALCdevice_struct* device);
int32_t Mixer_FetchStereo16(float* out, int32_t frames, DeviceBuffer* buffer, DeviceSource* source,
                            ALCdevice_struct* device);
int32_t Mixer_FetchStereoFloat(float* out, int32_t frames, DeviceBuffer* buffer, DeviceSource* source,
                               ALCdevice_struct* device);
// The fetch routine for a channel count and bytes per sample, or null.
MixerFetchFn Mixer_FindFetch(int32_t channels, int32_t bytesPerSample);

// A read position while fetching: frame, fraction and buffer.
struct MixerCursor {
    uint32_t cur;
    uint32_t frac;
    DeviceBuffer* buffer;
    uint32_t next;             // interpolation partner frame
    DeviceBuffer* nextBuffer;  // buffer of the partner frame
};
// Step a cursor by one output frame; false at the end of data. The three sizes share one rule.
bool Mixer_Step8(MixerCursor* cursor, const DeviceSource* source, uint32_t step);
bool Mixer_Step16(MixerCursor* cursor, const DeviceSource* source, uint32_t step);
bool Mixer_Step32(MixerCursor* cursor, const DeviceSource* source, uint32_t step);

void Mixer_MixChannels(const ALCdevice_struct* device, int32_t sourceChannels, const float* src,
                       int32_t deviceChannels, float* dst, const float* start, const float* target,
                       int32_t rampLength, int32_t firstFrame, int32_t frames);
float Mixer_ChannelWeight(const ALCdevice_struct* device, int32_t sourceChannels, int32_t deviceChannels,
                          int32_t sourceChannel, int32_t outputChannel);

// Clocks: the time the last block was finished (0 until the first block or a seed) and the
// expected time of the next block.
int64_t Mixer_GetClock();
void Mixer_SetClock(int64_t ns);
// Sets the mixer clock only while it is still 0 (the tick's seed).
void Mixer_SeedClock(int64_t ns);
int64_t Mixer_GetNextBlockTime();
void Mixer_SetNextBlockTime(int32_t frames, int32_t deviceFrequency);
// Waits until frames of wall time have passed since the next block time; returns the surplus.
int32_t Device_WaitFrames(int32_t frames, int32_t frequency);
// Test support: clocks and carry back to 0.
void Mixer_ResetClocks();

// The debug overlay's view of the latest blocks. Each record keeps its own copy of the block, so
// a reader never touches a device block that was handed back.
struct MixRecord {
    std::vector<uint8_t> samples;
    int32_t frames = 0;
    int32_t channels = 0;
    int32_t bytesPerSample = 0;
};
// Copies the records up to the high-water mark into out.
void Mixer_CopyMixRecords(std::vector<MixRecord>* out);
int32_t Mixer_MixRecordHighWater();
