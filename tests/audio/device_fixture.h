// A device context on a plain stereo 16-bit 48000 Hz device with no mixing thread, a bus graph
// whose main bus passes samples through unchanged, a playback-ended tracker, captured log lines
// and a hand-driven clock, so tests can mix blocks straight into memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/playback_end_tracker.h"

namespace devtest {

// Stream calls of a scripted driver that do nothing and succeed, for the parts of it a test does not
// look at; a playback stream opens as none.
inline PlatformAudioStream* NoStreamOpen(const PlatformAudioFormat*, PlatformAudioFormat*) {
    return nullptr;
}
inline void StreamClose(PlatformAudioStream*) {}
inline bool StreamStart(PlatformAudioStream*) {
    return true;
}
inline void StreamStop(PlatformAudioStream*) {}
inline int32_t NothingQueued(PlatformAudioStream*) {
    return 0;
}
inline bool QueueAccepted(PlatformAudioStream*, const void*, int32_t) {
    return true;
}

// Log lines as "<level>|<text>".
std::vector<std::string> Logs();
void ClearLogs();
int CountLogged(const std::string& line);
void CaptureLogs();

// The hand-driven clock (installed by CaptureClock).
void CaptureClock(int64_t start = 1);
void SetNow(int64_t ns);
int64_t Now();

// Thread callbacks that never start a thread: the test runs the stored entry itself. Sleep moves
// the hand clock on; shouldStop turns true once the clock reaches the stop time.
void InstallManualThreads(int64_t stopAt);
void RunManualThread();
bool ManualThreadStarted();
int64_t ManualThreadSleeps();  // the sleeps the thread took since InstallManualThreads
void RestoreThreads();

// 16-bit samples as the bytes of a buffer.
int32_t MakeBuffer(int32_t format, const void* samples, int32_t bytes, int32_t frequency);

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Re-creates the device with another format (speaker setup included).
    void UseFormat(int32_t format);
    int32_t NewSource();
    DeviceSource* Src(int32_t name) { return context->FindSource(name); }
    DeviceBuffer* Buf(int32_t name) { return context->FindBuffer(name); }
    // Mixes one block of the device's format into a vector of 16-bit samples and advances.
    std::vector<int16_t> Mix16(int32_t frames, bool advance = true);
    std::vector<int32_t> Collected();  // instance handles the tracker ended, in order

    ALCdevice_struct* device = nullptr;
    DeviceContext* context = nullptr;
    AudioBusGraph* graph = nullptr;
    PlaybackEndTracker* tracker = nullptr;
};

}  // namespace devtest
