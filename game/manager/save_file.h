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

// The shape a loaded value must have to be used; any other value keeps the global (or the piece's
// own value) as it was, with a line. Bounds are the key's low and high.
enum class SaveCheck {
    Flag,        // true or false
    Whole,       // a whole number from low to high
    Number,      // a number from low to high
    Antialias,   // 0, 2, 4 or 8
    ObjectList,  // an array of pieces (objects the game can drop: leaves of the piece tree that are no
                 // medal), written as references; an entry naming no piece is dropped, an object's
                 // number becomes its reference; at least low pieces kept
    MedalList,   // as ObjectList, of medals only
    ItemList,    // as ObjectList, of pieces and medals
    Numbers,     // an array of at least low numbers, each from 0 to high
    Counters,    // a struct: each member the global has keeps its kind (a number from 0 to high), any
                 // other member is a number from 0 to high; members out of shape keep the global's
};

struct SaveKey {
    zv::ConstantText key;
    const CompiledNameEntry* global;  // null for a piece record's member
    SaveCheck check;
    double low = 0;
    double high = 0;
};

// One family's keys, in the order its file holds them, each with the shape it may hold.
struct SaveTable {
    const SaveKey* keys;
    size_t count;
    const SaveKey* begin() const { return keys; }
    const SaveKey* end() const { return keys + count; }
};
SaveTable SaveFile_DeviceKeys();
SaveTable SaveFile_ProgressKeys();
SaveTable SaveFile_RunKeys();
// The members of one record of the pieces file besides its object and place.
SaveTable SaveFile_PieceKeys();
// The most records a pieces file may restore: more pieces than any arena holds.
constexpr int32_t kSavedPiecesMax = 400;

// Whether the object is one the game can make in the arena: a leaf of the piece tree (a family's
// parent, or the piece base, is none); a medal is one of the medals.
bool SaveFile_IsPieceOrMedal(int32_t object);
// The object v names, as the lists hold it (a reference) or as older files did (a number); -1 none.
int32_t SaveFile_ObjectNamed(const zv::Value& v);
bool SaveFile_IsMedal(int32_t object);

// Whether loaded has key's shape; *use receives the value to keep (an object list without its
// entries that name no piece, a struct with the members out of shape taken from now) and *note what
// was changed so (empty when nothing).
bool SaveFile_Shaped(const SaveKey& key, const zv::Value& loaded, const zv::Value& now, zv::Value* use,
                     std::string* note);

// What a whole file of a family holds: a struct with at least one of the keys, or (list) an array.
struct SaveFamily {
    const SaveKey* keys = nullptr;
    size_t count = 0;
    bool list = false;
    // Only a main file this process wrote or read is kept as the safeguard: the run's files, where
    // any other is an earlier run's, which must not come back as the copy of a new one.
    bool ownVersionsOnly = false;
    // For a list: the most entries a whole file holds (0: no bound).
    int32_t maxEntries = 0;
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
// Whether anything stands at a save file's name: a file, or what the reader will find damaged (a
// folder, a pipe) and replace by its safeguard.
bool SaveFile_Present(const std::string& name);
// Removes the temporary files that interrupted writes of name and of its safeguard left beside them.
void SaveFile_RemoveStaleTemps(const std::string& name);
// Moves a damaged main file to its "_damaged" name, with a line saying so; false when it could not.
bool SaveFile_SetAside(const std::string& main);

// Copies every key the struct holds into its global in the key's shape; a member out of shape takes
// the safeguard's value when guard names a whole safeguard holding it in shape, else keeps the
// global, and is reported (when report) with the file's name. A main file that needed such a repair
// is never kept as the safeguard copy: the safeguard stays as it is until a whole main replaces it.
void SaveFile_Apply(const zv::Value& parsed, const SaveKey* keys, size_t count, const std::string& file,
                    bool report = true, const std::string& guard = std::string(),
                    const SaveFamily* family = nullptr);

// A stable fingerprint of a file's text, which ties the run's two files together.
std::string SaveFile_Stamp(std::string_view text);

}  // namespace manager
