// The save files' shared writer and checked reader. Every family (device settings, player progress,
// the two run files) is the JSON text of one value and a zero byte, written through a temporary
// file that replaces the old one only once it is whole; the previous version is kept as a safeguard
// copy, taken only from a main file that reads back whole, and read in its place when the main file
// is damaged. A damaged main file is kept aside under its "_damaged" name, so that the next save
// neither reads it as a whole version nor loses it.
#pragma once

#include "runner/core/compiled/string_constant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/support/script_toolkit.h"

namespace manager {

// How a loaded member must look to replace its global; anything else keeps the global as it was.
enum class SaveCheck {
    Kind,        // the kind of the global's current value (number, boolean, string, array, struct)
    Slot,        // a whole number 0 to 2
    Preset,      // a whole number 0 to 3
    Language,    // a whole number 0 to 7
    Antialias,   // 0, 2, 4 or 8
    Speed,       // so many a second: a number from 1 to the runner's most physics updates a second
    ObjectList,  // an array of objects, written as references; entries naming no object are dropped
};

struct SaveKey {
    zv::ConstantText key;
    const CompiledNameEntry* global;
    SaveCheck check;
};

// What a whole file of a family holds: a struct with at least one of the keys, or (list) an array.
struct SaveFamily {
    const SaveKey* keys = nullptr;
    size_t count = 0;
    bool list = false;
    // Only a main file this process wrote or read is kept as the safeguard: the run's files, where
    // any other is an earlier run's, which must not come back as the copy of a new one.
    bool ownVersionsOnly = false;
};

// text as a line quotes it: whole when short, else its start and its size.
std::string SaveFile_Quote(std::string_view text);

// The account prefix of every save file name: string(global.u_id).
std::string SaveFile_Prefix();
// The name of a per-slot file for the active slot ("base" + suffix + ext: "playerdata_1.save"), and
// its safeguard; empty when global.active_save is no slot.
std::string SaveFile_SlotName(const char* stem, const char* ext, bool safeguard);
// name with "_safeguard" or "_damaged" before its extension.
std::string SaveFile_Sibling(const std::string& name, const std::string& tag);

// The value a key writes: its global, with an object list's objects as references so that a data
// file that numbers its objects differently still reads them back as the same objects.
zv::Value SaveFile_Member(const SaveKey& key);
// A new struct with the keys' members, in the keys' order.
zv::Value SaveFile_StructOf(const SaveKey* keys, size_t count);

// Keeps the safeguard copy of a whole main, then writes value's JSON text and a zero byte to main
// (the flush to disk follows on a worker). json receives the text. False (after an error line
// naming the file) when the file could not be written.
bool SaveFile_Write(const std::string& main, const std::string& guard, const zv::Value& value,
                    const SaveFamily& family, std::string* json);

enum class SaveRead { Missing, Main, Safeguard, Damaged };
// One file as it stands: Missing, Main when it is whole (parsed and json then hold its value and
// text), else Damaged with why.
SaveRead SaveFile_ReadOne(const std::string& name, const SaveFamily& family, zv::Value* parsed,
                          std::string* json, std::string* why);
// Reads main: missing is no data (the safeguard is not read then); a main that is empty, cut, not
// JSON or not a whole file of the family is reported, kept aside, and its safeguard read instead.
SaveRead SaveFile_Read(const std::string& main, const std::string& guard, const SaveFamily& family,
                       zv::Value* parsed, std::string* json);
// Moves a damaged main file to its "_damaged" name, with a line saying so; false when it could not.
bool SaveFile_SetAside(const std::string& main);

// Copies every key the struct holds into its global when the member passes the key's check; a
// member that fails keeps the global and is reported with the file's name.
void SaveFile_Apply(const zv::Value& parsed, const SaveKey* keys, size_t count, const std::string& file);

// A stable fingerprint of a file's text, which ties the run's two files together.
std::string SaveFile_Stamp(std::string_view text);

}  // namespace manager
