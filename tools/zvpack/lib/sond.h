// The audio chunks (SOND sounds, AUDO sound data of group 0, AGRP group names), the audio-group files
// "audiogroup<N>.dat", and sounds synthesised at build time (tones, noise bursts, envelopes) as WAV
// file images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

// Storage kinds of a sound.
constexpr int32_t kSoundStreamedFile = 100;
constexpr int32_t kSoundUncompressed = 101;
constexpr int32_t kSoundCompressed = 102;
constexpr int32_t kSoundDecodedOnLoad = 103;

struct SoundInfo {
    std::string name;
    int32_t kind = kSoundUncompressed;
    std::string fileName;  // streamed sounds: the file beside the data file
    float gain = 1.0f;
    int32_t group = 0;
    int32_t groupSlot = -1;  // index of the sound's blob in its group's AUDO list
    float duration = -1.0f;
};
// A missing entry leaves an empty slot (offset 0).
void Zvpack_WriteSOND(DataFileWriter& writer, const std::vector<std::optional<SoundInfo>>& sounds);
// Blobs of group 0: each a WAV or Ogg Vorbis file image; a missing one leaves offset 0.
void Zvpack_WriteAUDO(DataFileWriter& writer, const std::vector<std::optional<std::vector<uint8_t>>>& blobs);
// Group names in id order; a missing entry leaves offset 0 (and shifts the ids after it).
void Zvpack_WriteAGRP(DataFileWriter& writer, const std::vector<std::optional<std::string>>& groups);
// A whole audio-group file: the container, one AUDO chunk, its blob table and blobs.
std::vector<uint8_t> Zvpack_BuildAudioGroupFile(
    const std::vector<std::optional<std::vector<uint8_t>>>& blobs);

// ---- synthesis ------------------------------------------------------------------------------------

enum class SynthWave { Sine, Square, Saw, Noise };

struct SynthRecipe {
    SynthWave wave = SynthWave::Sine;
    double frequency = 440.0;  // Hz (ignored by noise)
    double seconds = 0.5;
    double amplitude = 0.5;  // peak, 0..1
    int32_t rate = 44100;
    int32_t channels = 1;
    // Envelope in seconds, and the sustain level (0..1) between decay and release.
    double attack = 0.0;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.0;
    uint32_t seed = 1;  // noise
};
// Interleaved 16-bit samples.
std::vector<int16_t> Zvpack_SynthesisePcm(const SynthRecipe& recipe);
// A PCM WAV file image of 16-bit samples.
std::vector<uint8_t> Zvpack_EncodeWav(const std::vector<int16_t>& samples, int32_t rate, int32_t channels);
// Compressed sound: set by the zvpack command (the encoder cannot share a process with the runner's
// decoder); null elsewhere. Answers false when the samples could not be encoded.
using OggEncoder = bool (*)(const std::vector<int16_t>& samples, int32_t rate, int32_t channels,
                            std::vector<uint8_t>* out);
void Zvpack_SetOggEncoder(OggEncoder encoder);
OggEncoder Zvpack_GetOggEncoder();
