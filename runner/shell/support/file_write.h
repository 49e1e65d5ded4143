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

enum class FileReadStatus { Read, Missing, NotAFile, TooLarge, Unreadable };
// Opens path for reading without ever waiting: a named pipe or a device is looked at through the
// descriptor before a byte is read, and refused unread, as is a regular file of more than maxBytes.
// The descriptor (the caller closes it) and the file's size; else -1, with why saying what stopped
// the read (for every status but Missing).
int File_OpenRegular(const char* path, size_t maxBytes, size_t* size, FileReadStatus* status,
                     std::string* why);
// Reads up to size bytes from fd into out; how many (fewer when the file shrank or a read failed).
size_t File_ReadFully(int fd, char* out, size_t size);
// The whole of a regular file of at most maxBytes, by File_OpenRegular's rules.
FileReadStatus File_ReadRegular(const char* path, size_t maxBytes, std::string* out, std::string* why);

// The files the runner reads while it runs (the data file it maps, a stream it plays back), by
// identity (device and inode), whatever name or link leads to them: no output may replace one.
// role names the file in refusals ("the game's data file"); holding a role again replaces it.
void File_HoldInput(const char* role, int fd);
constexpr const char* kHeldDataFile = "the game's data file";
// The same for the regular file at path, when there is one.
void File_HoldInputFile(const char* role, const char* path);
// A folder whose files the run reads (the game's folder with its side files, the save area): a file
// already in it is an input, refused as an output whatever name or link leads to it; a new name in
// it is not, unless everyName: a folder the run writes whole (the save area) has every name in it and
// in its subfolders as an input. role names the folder in refusals ("the game's folder").
void File_HoldFolder(const char* role, const char* path, bool everyName = false);
constexpr const char* kHeldGameFolder = "the game's folder";
constexpr const char* kHeldSaveArea = "the save area";
constexpr const char* kHeldCompanion = "the recording's companion";
constexpr const char* kHeldStream = "the stream played back";
void File_ReleaseInput(const char* role);
// Why path cannot take one of the runner's outputs, in words that follow its name ("is a folder,
// not a file", "is the game's data file", "cannot be written: No such file or directory"); empty
// when it can. Nothing is created.
std::string File_OutputRefusal(const char* path);
// How path names a file the run reads or writes ("is the game's data file", "is a file of the save
// area, which the run reads"), by any name or link: a held input, a file of a held folder, a hard
// link to one, a name in a folder the run writes whole. Empty otherwise, missing folders included.
std::string File_InputRefusal(const char* path);
// Opens path for writing from its start without ever waiting (a named pipe is looked at before a
// byte is written) and truncates it only once it is known to be a regular file that no held input
// is. The descriptor, or -1 with why as File_OutputRefusal words it.
int File_OpenOutput(const char* path, std::string* why);
