// Folder services: the temporary folder made at start and removed at exit, the cache folder,
// folder creation and deletion, file-name parts, renaming and the working folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Asks the player for a game file; null when cancelled or when no dialog is installed. The dialog
// layer installs its chooser at start-up.
using ChooseGameFileFunction = char* (*)();
void File_SetChooseGameFileFunction(ChooseGameFileFunction choose);
char* File_ChooseGameFile();

// "<temporary path>/<name>.<seconds>/" made once, the number raised while that folder exists.
void Directory_CreateTemporary();
const char* Directory_GetTemporary();
void Directory_DeleteTemporary();
// Makes "<base>/<name>.<number>/", counting up from number while the folder exists, at most
// attempts numbers; empty on failure.
std::string Directory_MakeUniqueTemporary(const char* base, const char* name, long long number,
                                          int attempts = 10000);
// "<cache folder>/<game name>/", made on first request; null before the game name is known.
const char* Directory_GetCache();
// Forgets the temporary and cache folders without touching the disk (tests).
void Directory_ResetFolders();

bool Directory_Create(const char* path);
bool Directory_CreateOne(const char* path);
bool Directory_Exists(const char* path);
bool File_IsRegularFile(const char* path);
// Removes a folder with everything in it; links are removed, never followed.
bool Directory_DeleteTree(const char* path);
bool Directory_DeleteTreeUtf8(const char* path);
// 0 on success. An existing target is never replaced.
int32_t File_RenameUtf8(const char* from, const char* to);

// New memory-manager texts. Paths here have no drive part, so Filename_Drive gives "".
char* Filename_Drive(const char* name);
char* Filename_Extension(const char* name);
char* Filename_Name(const char* name);
char* Directory_GetWorking();
