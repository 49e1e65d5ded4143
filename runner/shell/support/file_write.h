// Writing a whole file so that a crash or a full disk never leaves it truncated: the bytes go to a
// temporary file beside it, which replaces the file only once it is complete on disk.
#pragma once

#include <cstddef>
#include <string>

bool File_WriteWholeAtomic(const char* path, const void* data, size_t size);
// The same replacement without waiting for the disk: the new file is in place when this returns, and
// syncFd receives its open descriptor for File_SyncAndClose (on any thread), -1 when none is left
// open. Only for files whose previous version is kept elsewhere, since a crash before the flush
// may leave the new file empty.
bool File_WriteWholeAtomicSyncLater(const char* path, const void* data, size_t size, int* syncFd);
// Flushes and closes fd (when not -1), then flushes folder so that the replacement itself is on disk.
void File_SyncAndClose(int fd, const char* folder);

// Reads a whole file as it stands on disk (no save-area rules); false when it cannot be read.
bool File_ReadWholePlain(const char* path, std::string* out);
