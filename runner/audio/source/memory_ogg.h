// Reading an in-memory Ogg file through the decoder's four callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tremor/ivorbisfile.h>

// The data source of every callback is the decoder's record, an SOggChannel: its asset's Ogg data
// and Ogg data size are read from its read position on.
size_t MemoryOggRead(void* destination, size_t size, size_t count, void* channel);
int MemoryOggSeek(void* channel, ogg_int64_t offset, int origin);
int MemoryOggClose(void* channel);
long MemoryOggTell(void* channel);

extern const ov_callbacks MemoryOggCallbacks;

// The failure callback of a file-streamed sound's open; the user data is the sound's AudioAsset.
// Logs "Failed to open %s\n" with its path at level 2.
void OggStream_OnOpenFailed(void* asset);
