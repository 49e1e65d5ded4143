// Every file name the runner or a script gives is resolved before it is opened: reading against the
// bundle (the game data file's folder), writing against the save area (a per-game folder in the
// user's data folder). Names under the working folder or the game folder are mapped into those
// folders; anything else is refused unless an allow list holds it or the sandbox is off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runner/shell/support/file_write.h"

struct FileAllowListEntry {
    FileAllowListEntry* next;
    char* path;           // owned copy
    int32_t isDirectory;  // non-zero: a folder, covering everything below it
};

struct FileAllowList {
    FileAllowListEntry* head = nullptr;
};

extern FileAllowList BundleReadList;
extern FileAllowList SaveWriteList;
// Set by the options chunk's reader, which owns it: paths outside the known folders are then used
// as they are.
extern bool Option_DisableFileSandbox;

// Callers' result buffers hold this many bytes; a longer result is refused.
constexpr size_t kResolvedPathSize = 2048;

// What the start-up loader tells the resolvers: the game data file's path (its folder becomes the
// bundle; the first one seen is the game folder), the game's display name and whether the header
// asks for the roaming folder.
void LoadSave_SetGameFilePath(const char* path);
void SaveArea_SetGameName(const char* name);
const char* SaveArea_GetGameName();
void SaveArea_SetRoaming(bool roaming);
// Forgets the prefixes, the game folder and the name (a restart, and tests).
void SaveArea_Reset();

// "<data folder>/<game name>/", or "" until the game name is known or when there is no data folder.
const char* SaveArea_GetPrefix();
// The game data file's folder with a trailing "/" (the working folder's when no game file is set).
const char* LoadSave_GetBundlePrefix();
// The game name made safe as one folder name.
void SaveArea_SanitiseFolderName(const char* name, char* out, size_t size);

// 0, or -1 for a null name (and, for saving, an empty one) or a result too long for the buffer; a
// refused name gives 0 with an empty result, which then fails to open like a missing file.
int32_t LoadSave_ResolveBundlePath(char* result, size_t size, const char* name);
int32_t LoadSave_ResolveSavePath(char* result, size_t size, const char* name);

void FileAccess_AddAllowedPath(FileAllowList* list, const char* path, bool isDirectory);
bool FileAccess_HasAllowedDirectory(FileAllowList* list, const char* path);
bool FileAccess_IsPathAllowed(FileAllowList* list, const char* path);
// Empties a list (tests; the runner never removes entries).
void FileAccess_ClearList(FileAllowList* list);

FILE* File_FOpenUtf8(const char* path, const char* mode);
// Opens a regular file for reading ("rb"). Anything else (a named pipe, a device, a folder) is
// refused without waiting on it: the open does not block, and the type checked is that of what was
// opened. Null when it cannot be opened or is no regular file (*notRegular then says which).
FILE* File_FOpenRegularUtf8(const char* path, bool* notRegular = nullptr);
// True for a regular file that opens for reading.
bool File_ExistsUtf8(const char* path);
// The whole file in a memory-manager block with a 0 after the data; null when it cannot be read or
// holds 2 GB or more.
void* File_ReadWhole(const char* path, int32_t* sizeOut);

// A save-area name resolved once, for the several steps one read or write takes on the same file:
// its path and folder, both empty when the name resolves to nothing (every step then refuses it).
// Only the resolver makes one, so a step given one acts only where the save area's checks allowed
// when the name was resolved. The steps below that take a name resolve it themselves.
class SaveAreaPath {
  public:
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

  private:
    SaveAreaPath() = default;
    friend SaveAreaPath LoadSave_ResolveSaveFile(const char* name);
    std::string path_, folder_;
};
SaveAreaPath LoadSave_ResolveSaveFile(const char* name);

bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
void* LoadSave_ReadBundleFile(const char* name, int32_t* sizeOut);
void* LoadSave_ReadSaveFile(const char* name, int32_t* sizeOut);
// A whole regular file of at most maxBytes, from the save area or from the bundle, by
// File_OpenRegular's rules (runner/shell/support/file_write.h); why says what stopped the read.
FileReadStatus LoadSave_ReadSaveFileLimited(const char* name, size_t maxBytes, std::string* out,
                                            std::string* why);
FileReadStatus LoadSave_ReadSaveFileLimited(const SaveAreaPath& file, size_t maxBytes, std::string* out,
                                            std::string* why);
FileReadStatus LoadSave_ReadBundleFileLimited(const char* name, size_t maxBytes, std::string* out,
                                              std::string* why);

// Called on a worker thread with the block (owned by the callback, null when the read failed).
using LoadSaveReadCallback = void (*)(void* block, int32_t size, void* userData);
bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* userData);

// Writes the whole file into the save area through a temporary file renamed into place, making the
// missing folders first.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t length);
bool LoadSave_WriteSaveFile(const SaveAreaPath& file, const void* data, size_t length);
bool LoadSave_DeleteSaveFile(const char* name);
bool LoadSave_DeleteSaveFile(const SaveAreaPath& file);
// As LoadSave_WriteSaveFile, but the flush to the disk runs afterwards on a worker thread, so the
// caller does not wait for the disk. For files whose previous version is kept as a second file.
bool LoadSave_WriteSaveFileSyncLater(const char* name, const void* data, size_t length);
bool LoadSave_WriteSaveFileSyncLater(const SaveAreaPath& file, const void* data, size_t length);
// Makes to a second name of from's current content (a link where the file system has them, else a
// copy), replacing an older to whole; false when from cannot be read or to cannot be made.
bool LoadSave_KeepSaveFileAs(const char* from, const char* to);
bool LoadSave_KeepSaveFileAs(const SaveAreaPath& from, const SaveAreaPath& to);
// Makes to a whole copy of from's content, never a link (a file set aside must not change with the
// file it was taken from), written beside and renamed into place; false when from is no regular
// file of at most maxBytes or to cannot be written.
bool LoadSave_CopySaveFile(const SaveAreaPath& from, const SaveAreaPath& to, size_t maxBytes);
bool LoadSave_RenameSaveFile(const char* from, const char* to);
bool LoadSave_RenameSaveFile(const SaveAreaPath& from, const SaveAreaPath& to);
// Removes the temporary files that interrupted writes of name left beside it; how many.
int32_t LoadSave_RemoveStaleTemps(const char* name);
int32_t LoadSave_RemoveStaleTemps(const SaveAreaPath& file);

// What tells one version of a save file from another without reading it.
struct SaveFileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0, changedNanoseconds = 0;
    bool operator==(const SaveFileIdentity&) const = default;
};
// False when name is no regular file in the save area.
bool LoadSave_SaveFileIdentity(const char* name, SaveFileIdentity* out);
bool LoadSave_SaveFileIdentity(const SaveAreaPath& file, SaveFileIdentity* out);
