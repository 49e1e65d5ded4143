// The save files' shared writer and checked reader. Every family (device settings, player progress,
// the two run files) is the JSON text of one value and a zero byte, written through a temporary
// file that replaces the old one only once it is whole; the previous version is kept as a safeguard
// copy, taken only from a main file that reads back whole, and read in its place when the main file
// is damaged.
#pragma once

#include <cstddef>
#include <string>

#include "game/support/script_toolkit.h"

namespace manager {

// How a loaded member must look to replace its global; anything else keeps the global as it was.
enum class SaveCheck {
    Kind,        // the kind of the global's current value (number, boolean, string, array, struct)
    Slot,        // a whole number 0 to 2
    Preset,      // a whole number 0 to 3
    Language,    // a whole number 0 to 7
    Antialias,   // 0, 2, 4 or 8
    Positive,    // a number above 0
    ObjectList,  // an array; entries naming no object are dropped
};

struct SaveKey {
    const char* key;
    const CompiledNameEntry* global;
    SaveCheck check;
};

// The account prefix of every save file name: string(global.u_id).
std::string SaveFile_Prefix();
// The name of a per-slot file for the active slot ("base" + suffix + ext: "playerdata_1.save"), and
// its safeguard; empty when global.active_save is no slot.
std::string SaveFile_SlotName(const char* stem, const char* ext, bool safeguard);

// A new struct with the keys' globals, in the keys' order.
zv::Value SaveFile_StructOf(const SaveKey* keys, size_t count);

// Keeps the safeguard copy, then writes value's JSON text and a zero byte to main. json receives the
// text. False (after an error line naming the file) when the file could not be written.
bool SaveFile_Write(const std::string& main, const std::string& guard, const zv::Value& value,
                    std::string* json);

enum class SaveRead { Missing, Main, Safeguard, Damaged };
// Reads main: missing is no data (the safeguard is not read then); a main that is empty, cut, not
// JSON or not a struct is reported and its safeguard read instead. parsed and json receive the
// struct and its text when one was read.
// list: the file holds an array (the run's pieces) rather than a struct.
SaveRead SaveFile_Read(const std::string& main, const std::string& guard, zv::Value* parsed,
                       std::string* json, bool list = false);

// Copies every key the struct holds into its global when the member passes the key's check; a
// member that fails keeps the global and is reported with the file's name.
void SaveFile_Apply(const zv::Value& parsed, const SaveKey* keys, size_t count, const std::string& file);

}  // namespace manager
