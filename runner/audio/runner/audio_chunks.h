// The game data file's audio chunks (SOND sound descriptions, AUDO sound data of group 0, AGRP group
// names) and the audio-group files "audiogroup<N>.dat" read when a script loads a group.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameDataChunk;

// The chunk readers of the data file walk. A damaged chunk (a record or blob outside the file) fails
// the load with a message naming it.
bool Sound_LoadChunk(const GameDataChunk& chunk);
bool AudioData_LoadChunk(const GameDataChunk& chunk);
bool AudioGroup_LoadChunk(const GameDataChunk& chunk);

// The same over raw bytes: a payload of length bytes at payloadOffset of a file image of fileSize
// bytes (an empty payload holds nothing). False with *error set when the payload is damaged.
bool Sound_ReadChunk(const uint8_t* file, size_t fileSize, size_t payloadOffset, size_t length,
                     const char** error);
bool AudioData_ReadChunk(const uint8_t* file, size_t fileSize, size_t payloadOffset, size_t length,
                         int32_t group, const char** error);
bool AudioGroup_ReadChunk(const uint8_t* file, size_t fileSize, size_t payloadOffset, size_t length,
                          const char** error);

// audio_group_load: reads the group's file and hands it to the library; true when handed over.
bool AudioGroup_LoadFile(int32_t group);
// Hands every read file to the library (or drops a damaged one).
void AudioGroup_ProcessLoadedFiles();
// true: a group's loader is waited for as the group is handed over, so the group is loaded at the next
// frame however busy the machine is (a recorded run played back is always waited for).
void AudioGroup_SetLoadsWaited(bool waited);
// Frees files read but not handed over (shutdown).
void AudioGroup_DropPending();
