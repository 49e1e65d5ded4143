// Files of the file built-ins held wholly in memory: read in one piece at open, worked on in a
// buffer, and written back into the save area in one piece at close, so a file is either fully
// written or not at all.
#pragma once

#include <cstddef>
#include <cstdint>

// The growable byte buffer a file works on: size is the file's size, used the extent written.
struct LoadSaveBuffer {
    uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
    int64_t used = 0;
    int64_t capacity = 0;  // bytes allocated
};

struct LoadSaveFile {
    LoadSaveBuffer buffer;
    bool textMode = false;
    char* name = nullptr;  // owned; only for a writable file
    bool writable = false;
};

// Mode letters anywhere in the text: "r" read, "w" write, "a" append, "+" update, "t" text.
LoadSaveFile* LoadSave_fopen(const char* name, const char* mode);
// Writes a writable file back into the save area and frees it; true when that write succeeded.
bool LoadSave_fclose(LoadSaveFile* file);
// Whole elements read / written.
size_t LoadSave_fread(void* destination, size_t elementSize, size_t count, LoadSaveFile* file);
size_t LoadSave_fwrite(const void* source, size_t elementSize, size_t count, LoadSaveFile* file);
// The next byte; at the end 0xFF, the position still moving on by one.
int32_t LoadSave_fgetc(LoadSaveFile* file);
// Writes text with each line feed not preceded by a carriage return written as CR LF; bytes written.
int64_t LoadSave_fputs(LoadSaveFile* file, const char* text);
// Skips white space and reads a number; characters consumed.
int64_t LoadSave_ReadReal(LoadSaveFile* file, double* out);
int64_t LoadSave_fseek(LoadSaveFile* file, int64_t offset, int32_t origin);
int64_t LoadSave_ftell(LoadSaveFile* file);
bool LoadSave_feof(LoadSaveFile* file);
bool LoadSave_IsEndOfLine(LoadSaveFile* file);
