// Sounds of the content as the data file and the runner take them: WAV and Ogg Vorbis files read and
// checked, tones synthesised, Ogg encoding through the content cache, music streamed from a file
// beside the data file, and the audio-group files. The keys are described in docs/content-drawing.md.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ContentCache;

// Bumped whenever a change here would encode any sound differently (it keys the cache).
constexpr int32_t kZvpackSoundVersion = 1;

// A WAV file image as the runner plays it: PCM, 16 bits, one or two channels, with no other chunks.
struct WavSound {
    int32_t channels = 0;
    int32_t rate = 0;
    std::vector<int16_t> pcm;  // interleaved
    double seconds = 0.0;
};
// Reads a WAV file image: PCM of 8, 16, 24 or 32 bits or floating point of 32 or 64 bits (plain or
// extensible format), one or two channels. False with the fault when it is not such a file.
bool Zvpack_ReadWav(const std::vector<uint8_t>& bytes, WavSound* out, std::string* error);

struct OggFacts {
    int32_t channels = 0;
    int32_t rate = 0;
    double seconds = 0.0;
};
// Checks an Ogg Vorbis file image page by page (checksums, one stream, its three Vorbis headers, an
// end page) and answers its channels, rate and length. False with the fault otherwise.
bool Zvpack_CheckOgg(const std::vector<uint8_t>& bytes, OggFacts* out, std::string* error);

// What a sound entry of the content becomes.
struct PreparedSound {
    int32_t kind = 0;  // kSoundUncompressed, kSoundCompressed, kSoundDecodedOnLoad or kSoundStreamedFile
    float duration = 0.0f;
    // The blob for the sound's audio group (a WAV or Ogg file image), or for a streamed sound the file
    // to write beside the data file under fileName.
    std::vector<uint8_t> data;
    std::string fileName;
};

// Reads the source keys of one sound entry: "file" (a WAV or Ogg file of folder) or the synthesis
// keys, then "format", "decode" and "stream". callerKeys are the entry's other keys, read by the
// caller (name, gain, group, ...); any key beyond both is an error. name names a streamed sound's
// file ("<name>.ogg"). Ogg encoding goes through cache (null: encodes every time) with the encoder
// set by Zvpack_SetOggEncoder. Errors are placed relative to the entry ("frequency: ...").
bool Zvpack_PrepareSound(json_object* sound, const std::string& folder, const std::string& name,
                         const std::vector<std::string>& callerKeys, ContentCache* cache, PreparedSound* out,
                         std::string* error);

// Encodes samples to Ogg Vorbis, read back from cache when the same samples were encoded before.
bool Zvpack_EncodeOggCached(ContentCache* cache, const std::vector<int16_t>& pcm, int32_t rate,
                            int32_t channels, std::vector<uint8_t>* ogg, std::string* error);

// The blobs of every audio group: group 0's go into the data file (AUDO), the others into
// "audiogroup<N>.dat" beside it.
class AudioGroupBlobs {
  public:
    // Adds blob to group's list and answers its slot there (SoundInfo::groupSlot).
    int32_t Add(int32_t group, std::vector<uint8_t> blob);
    // Group 0's list, for Zvpack_WriteAUDO.
    std::vector<std::optional<std::vector<uint8_t>>> DataFileBlobs() const;
    // "audiogroup<N>.dat" for every group 1 to groupCount - 1, empty groups included (the runner
    // reads the file of every group a script loads).
    std::map<std::string, std::vector<uint8_t>> GroupFiles(int32_t groupCount) const;

  private:
    std::map<int32_t, std::vector<std::optional<std::vector<uint8_t>>>> m_groups;
};
