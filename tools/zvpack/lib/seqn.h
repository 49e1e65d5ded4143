// The SEQN chunk writer: sequences with the name, playback mode, playback speed and its type,
// length and origin that the runner's layer sequence elements play, and their track trees (tracks with keys
// and sub-tracks; root tracks of moments and broadcast messages).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct SequenceKeyInfo {
    SequenceKeyInfo(float f = 0.0f, float l = 1.0f, int32_t object = -1, std::string t = {}, float v = 0.0f)
        : frame(f), length(l), objectIndex(object), text(std::move(t)), value(v) {}
    float frame = 0.0f;
    float length = 1.0f;
    // What the key shows, by its track's type: the object of an instance key, the sprite of a
    // graphic key, the sequence of a sequence key, the particle-system asset of a particle key, the
    // script a moment key (type 16) runs, the image a sprite-frames key (type 13) shows, the font of a
    // text key (type 17; -1: the runner's own).
    int32_t objectIndex = -1;
    std::string text;    // a text key's text, a message key's (type 15) message
    bool noMessage = false;  // a message key that holds no message (its text offset is 0)
    float value = 0.0f;  // a real key's value
};
struct SequenceTrackInfo {
    int32_t type = 14;  // the runner's track type codes (14 instance, 11 group, ...)
    std::string name;
    std::vector<SequenceKeyInfo> keys;
    std::vector<SequenceTrackInfo> tracks;
};
struct SequenceInfo {
    SequenceInfo() = default;
    SequenceInfo(std::string n, int32_t mode = 0, float speed = 1.0f, int32_t speedType = 1,
                 float frames = 60.0f, std::vector<SequenceTrackInfo> roots = {})
        : name(std::move(n)),
          playback(mode),
          playbackSpeed(speed),
          playbackSpeedType(speedType),
          length(frames),
          tracks(std::move(roots)) {}
    std::string name;
    int32_t playback = 0;  // 0 once, 1 loop, 2 back and forth
    float playbackSpeed = 1.0f;
    int32_t playbackSpeedType = 1;  // 1 frames per game frame, 0 frames per second
    float length = 60.0f;           // frames
    std::vector<SequenceTrackInfo> tracks;
    float xorigin = 0.0f, yorigin = 0.0f;  // the canvas point drawn at the element's position
};
// A missing entry leaves an empty slot (offset 0).
void Zvpack_WriteSEQN(DataFileWriter& writer, const std::vector<std::optional<SequenceInfo>>& sequences);
// One sequence record at the end of the chunk (the SEQN layout); answers its payload offset. A
// sprite's own frame sequence is written this way inside SPRT.
size_t Zvpack_WriteSequenceRecord(ChunkBuilder& c, const SequenceInfo& sequence);
