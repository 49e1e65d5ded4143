// A started audio library on a device without a mixing thread, with captured log lines and a
// hand-driven fade clock, plus builders for WAV and Ogg sound assets.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/audio/api/kkal.h"
#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/voice/groups.h"
#include "runner/audio/voice/listener.h"
#include "runner/audio/voice/ogg_audio.h"
#include "runner/audio/voice/emitter_table.h"
#include "runner/audio/voice/prepare.h"
#include "runner/audio/voice/voice.h"

namespace voicetest {

// Log lines as "<level>|<text>".
std::vector<std::string>& Logs();
bool Logged(const std::string& text);
int CountLogged(const std::string& text);

// The fade clock the tests move by hand.
void SetNow(int64_t ns);

// A blob (32-bit length, then the bytes) of a 16-bit PCM WAV image.
std::vector<uint8_t> WavBlob(int32_t frames, int32_t channels = 1, int32_t rate = 44100);
// Ogg Vorbis bytes of a sine tone, made by the command-line encoder; cached per shape.
const std::vector<uint8_t>& OggBytes(int32_t frames, int32_t channels = 1, int32_t rate = 44100);
// Wraps bytes as a blob.
std::vector<uint8_t> Blob(const std::vector<uint8_t>& bytes);

class AudioLibTest : public ::testing::Test {
  protected:
    // Voices the library starts with.
    virtual int32_t VoiceCount() const { return 4; }
    void SetUp() override;
    void TearDown() override;

    // Registers a data-file asset of storage kind 101 (WAV), 102 (Ogg) or 103 (decode on load)
    // over the blob (kept alive by the fixture) and prepares it; returns its handle.
    int32_t AddAsset(const std::string& name, int32_t kind, std::vector<uint8_t> blob, int32_t group = 0,
                     float duration = 1.0f);
    AudioAsset* Asset(int32_t handle) { return Audio_GetAsset(handle); }

    // Plays an asset plainly with the given priority; the instance handle or -1.
    int32_t Play(int32_t asset, float priority, bool loop = true);
    AudioNoise* Noise(int32_t handle) { return Audio_FindNoise(handle); }
    // The device record of a voice's source.
    DeviceSource* Source(int32_t voice);
    DeviceBuffer* Buffer(int32_t name);
    void Tick() { KKAL_Tick(); }

    std::vector<std::vector<uint8_t>> blobs_;
};

}  // namespace voicetest
