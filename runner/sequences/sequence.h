// Sequences, as far as the layer elements that play them need: the sequence record (name, length,
// playback), the instances that play one on a layer element (head position and direction, speed
// scale, pause, finish), and their advance once per frame. Tracks, keyframes and sequence events
// are not kept.
#pragma once

#include <cstdint>
#include <string>

#include "runner/objects/object/chunk_image.h"

enum SequencePlayback : int32_t {
    eSequencePlayback_Once = 0,
    eSequencePlayback_Loop = 1,
    eSequencePlayback_PingPong = 2,
};

struct CSequence {
    int32_t index = -1;
    std::string name;
    int32_t playback = eSequencePlayback_Once;
    float playbackSpeed = 1.0f;
    int32_t playbackSpeedType = 1;  // 1 frames per game frame, 0 frames per second
    float length = 0.0f;            // in frames
};

struct CSequenceInstance {
    int32_t index = -1;
    int32_t sequenceIndex = -1;
    float headPosition = 0.0f;
    float lastHeadPosition = 0.0f;
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    bool paused = false;
    bool finished = false;
};

// The SEQN chunk: a u32 count and as many record offsets (0: empty slot); a record is the name
// (text offset), playback (i32), playback speed (f32), its type (i32) and the length (f32). False
// (with a console line, the table unchanged) when the chunk is damaged.
bool Sequence_LoadChunk(const ChunkImage& file, size_t bodyOffset, size_t bodyLength);
void Sequence_Clear();
int32_t Sequence_Count();
CSequence* Sequence_Get(int32_t index);
// The first sequence whose name equals the text exactly; null when none.
CSequence* Sequence_FindByName(const char* name);

namespace SequenceManager {
CSequenceInstance* GetInstance(int32_t index);
CSequence* GetSequence(const CSequenceInstance* instance);
}  // namespace SequenceManager

// A new playing instance of the sequence at a head position; its index, -1 when there is no such
// sequence.
int32_t SequenceInstance_Create(int32_t sequence, float headPosition, float speedScale);
void SequenceInstance_Destroy(int32_t index);
void SequenceInstance_Pause(CSequenceInstance* instance);
void SequenceInstance_Resume(CSequenceInstance* instance);
void SequenceInstance_DestroyAll();
// Moves every playing instance's head by its speed (per game frame, or per second at the game
// speed given) and applies the playback mode at the ends.
void Sequence_AdvanceInstances(double gameSpeed);
