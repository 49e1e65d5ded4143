#include "game/manager/save_file.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "runner/core/memory/memory.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/json/json_text.h"
#include "runner/world/physics/physics_world.h"

using namespace zv;
using namespace std::literals;

namespace manager {

namespace {

// The most a save file may hold. Real saves hold a few kilobytes (a full arena's pieces some tens);
// anything larger is no save of this game, and is refused before it is read.
constexpr size_t kSaveFileMaxBytes = size_t{1} << 20;
// The largest damaged file kept aside as a copy; a larger one is renamed aside.
constexpr size_t kSetAsideCopyMaxBytes = size_t{64} << 20;
// How much of a value or a file's text a line quotes.
constexpr size_t kQuotedCharacters = 400;

void Report(const std::string& line) {
    Call(f_show_debug_message, line);
}

// The file's bytes from the save area, else (when the save area has none) from the game's folder.
// A name that is there but cannot be read (a folder, a pipe, no permission, too large) is not
// missing: why says what it is.
FileReadStatus ReadBytes(const std::string& name, const SaveAreaPath& file, std::string* out,
                         std::string* why) {
    const FileReadStatus status = LoadSave_ReadSaveFileLimited(file, kSaveFileMaxBytes, out, why);
    if (status != FileReadStatus::Missing) return status;
    return LoadSave_ReadBundleFileLimited(name.c_str(), kSaveFileMaxBytes, out, why);
}

// Where in v (a path of members and indices) a number is NaN or an infinity, which no save key
// ever holds; false when there is none. Containers met before are not visited again.
bool NonFiniteIn(const Value& v, const std::string& at, std::set<const void*>* seen, std::string* where) {
    const uint32_t kind = v.Kind();
    if (kind == VALUE_REAL) {
        if (std::isfinite(v.Real())) return false;
        *where = (at.empty() ? "the value"s : at) + " is "s + Call(f_string, v).Text();
        return true;
    }
    if (kind != VALUE_ARRAY && kind != VALUE_OBJECT) return false;
    if (!seen->insert(v.raw()->ptr).second) return false;
    if (kind == VALUE_ARRAY) {
        const int32_t n = Call(f_array_length, v).Int();
        for (int32_t i = 0; i < n; ++i)
            if (NonFiniteIn(v[i], at + "["s + std::to_string(i) + "]"s, seen, where)) return true;
        return false;
    }
    if (!Call(f_is_struct, v)) return false;
    const Value names = Call(f_variable_struct_get_names, v);
    const int32_t n = Call(f_array_length, names).Int();
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = Value(names[i]).Text();
        if (NonFiniteIn(Call(f_variable_struct_get, v, name), at.empty() ? name : at + "."s + name, seen,
                        where))
            return true;
    }
    return false;
}

bool NonFiniteIn(const Value& v, std::string* where) {
    std::set<const void*> seen;
    return NonFiniteIn(v, ""s, &seen, where);
}

bool JsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The struct (or, for a list family, the array) a file's bytes hold, the text up to the first zero
// byte; why says what is wrong when they hold none. A struct holding none of the family's keys is
// another family's file or an empty one, not a version of this file.
bool ParseSaved(const std::string& bytes, const SaveFamily& family, Value* parsed, std::string* json,
                std::string* why) {
    const std::string text = bytes.substr(0, bytes.find('\0'));
    if (text.empty()) {
        *why = "it is empty"s;
        return false;
    }
    Value value;
    size_t end = 0;
    {
        JsonCallScope scope(nullptr, nullptr, false, CurrentSelf(), CurrentOther());
        if (!Json_ParseToValue(value.raw(), text.c_str(), &end)) {
            *why = "it is not JSON ("s + Json_LastParseError() + ")"s;
            return false;
        }
    }
    // Nothing but spaces may follow the value before the end mark: text there is a file cut into or
    // written over. The zero byte ends the text; what lies after it is never read.
    while (end < text.size() && JsonSpace(text[end])) ++end;
    if (end < text.size()) {
        *why = "text follows its value: "s + std::to_string(text.size() - end) + " bytes"s;
        return false;
    }
    if (family.list ? !Call(f_is_array, value) : !Call(f_is_struct, value)) {
        *why = family.list ? "it holds no list"s : "it holds no settings object"s;
        return false;
    }
    if (family.list && family.maxEntries > 0) {
        const int32_t n = Call(f_array_length, value).Int();
        if (n > family.maxEntries) {
            *why = "it holds "s + std::to_string(n) + " records, more than the "s +
                   std::to_string(family.maxEntries) + " a run can hold"s;
            return false;
        }
    }
    std::string where;
    if (NonFiniteIn(value, &where)) {
        *why = "it holds a number that is not finite: "s + SaveFile_Quote(where);
        return false;
    }
    if (!family.list && family.count > 0) {
        bool any = false;
        for (size_t i = 0; i < family.count && !any; ++i)
            any = static_cast<bool>(Call(f_variable_struct_exists, value, family.keys[i].key.value()));
        if (!any) {
            *why = "it holds none of the file's keys"s;
            return false;
        }
    }
    *parsed = value;
    *json = text;
    return true;
}

// The save-area files known to be whole as they stand: those this process wrote or read whole. A
// main file that still matches needs no reading before it becomes the safeguard copy.
std::map<std::string, SaveFileIdentity>& KnownWhole() {
    static std::map<std::string, SaveFileIdentity> known;
    return known;
}

// The main files read this run whose values needed a repair: such a file never becomes the
// safeguard copy, which may hold what it lost.
// Kept by the file's identity, as the files known whole are: another file at the name is not it.
std::map<std::string, SaveFileIdentity>& Repaired() {
    static std::map<std::string, SaveFileIdentity> repaired;
    return repaired;
}

void RememberWhole(const std::string& name, const SaveAreaPath& file) {
    SaveFileIdentity id;
    if (LoadSave_SaveFileIdentity(file, &id))
        KnownWhole()[name] = id;
    else
        KnownWhole().erase(name);
}

bool IsNumber(const Value& v) {
    return static_cast<bool>(Call(f_is_numeric, v)) && !Call(f_is_bool, v);
}

bool NumberIn(const Value& v, double low, double high) {
    if (!IsNumber(v)) return false;
    const double d = v.Real();
    return d >= low && d <= high;
}

bool WholeIn(const Value& v, double low, double high) {
    if (!IsNumber(v)) return false;
    const double d = v.Real();
    return d >= low && d <= high && std::floor(d) == d;
}

bool SameKind(const Value& now, const Value& loaded) {
    if (Call(f_is_bool, now)) return static_cast<bool>(Call(f_is_bool, loaded));
    if (IsNumber(now)) return IsNumber(loaded);
    if (Call(f_is_string, now)) return static_cast<bool>(Call(f_is_string, loaded));
    if (Call(f_is_array, now)) return static_cast<bool>(Call(f_is_array, loaded));
    if (Call(f_is_struct, now)) return static_cast<bool>(Call(f_is_struct, loaded));
    // A global without a value yet takes whatever was saved.
    return true;
}

// A leaf of the object tree under base: a family's parent is no object the game makes.
bool LeafUnder(int32_t index, int32_t base) {
    const CObject* object = index >= 0 ? Object_Get(index) : nullptr;
    return object && index != base && object->children.used == 0 &&
           static_cast<bool>(
               Call(f_object_is_ancestor, AssetRef(REFTYPE_OBJECT, index), AssetRef(REFTYPE_OBJECT, base)));
}

bool ListHolds(SaveCheck check, int32_t index) {
    switch (check) {
        case SaveCheck::MedalList:
            return SaveFile_IsMedal(index);
        case SaveCheck::ItemList:
            return SaveFile_IsPieceOrMedal(index);
        default:
            return SaveFile_IsPieceOrMedal(index) && !SaveFile_IsMedal(index);
    }
}

// The list's entries of the list's kind as references (an object's number, as older files held it,
// becomes its reference: the game compares entries with references); dropped counts the others.
Value PiecesOnly(SaveCheck check, const Value& list, int* dropped) {
    Value kept = Value::Array({});
    const int32_t n = Call(f_array_length, list).Int();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t index = SaveFile_ObjectNamed(list[i]);
        if (ListHolds(check, index))
            Call(f_array_push, kept, AssetRef(REFTYPE_OBJECT, index));
        else
            ++*dropped;
    }
    return kept;
}

bool NumbersIn(const Value& list, double low, double high) {
    if (!Call(f_is_array, list)) return false;
    const int32_t n = Call(f_array_length, list).Int();
    for (int32_t i = 0; i < n; ++i)
        if (!NumberIn(list[i], low, high)) return false;
    return true;
}

// A counters struct member: a number within the bounds, or (where the global's member is a list of
// numbers or a flag) of that kind.
bool CounterFits(const Value& now, const Value& loaded, double high) {
    if (now.IsUndefined() || IsNumber(now)) return NumberIn(loaded, 0, high);
    if (Call(f_is_array, now)) return NumbersIn(loaded, 0, high);
    return SameKind(now, loaded) && !Call(f_is_array, now) && !Call(f_is_struct, now);
}

// One file's read, its name resolved already.
SaveRead ReadOneAt(const std::string& name, const SaveAreaPath& file, const SaveFamily& family, Value* parsed,
                   std::string* json, std::string* why) {
    std::string bytes;
    const FileReadStatus status = ReadBytes(name, file, &bytes, why);
    if (status == FileReadStatus::Missing) return SaveRead::Missing;
    if (status != FileReadStatus::Read) return SaveRead::Damaged;
    if (!ParseSaved(bytes, family, parsed, json, why)) return SaveRead::Damaged;
    RememberWhole(name, file);
    return SaveRead::Main;
}

// Renames the damaged main file, its name resolved already, to its sibling for damaged files; the
// sibling's name is resolved here unless asideFile holds it.
bool SetAsideAt(const std::string& main, const SaveAreaPath& mainFile,
                std::optional<SaveAreaPath> asideFile = std::nullopt) {
    KnownWhole().erase(main);
    if (mainFile.path().empty()) return false;
    const std::string aside = SaveFile_Sibling(main, "damaged"s);
    if (!asideFile) asideFile.emplace(LoadSave_ResolveSaveFile(aside.c_str()));
    if (!LoadSave_RenameSaveFile(mainFile, *asideFile)) return false;
    Report("Save error: the damaged "s + main + " is kept as "s + aside);
    return true;
}

}  // namespace

// The object v names, as the lists hold it (a reference) or as older files and the game's own
// pushes of an id did (a number); -1 when it names none.
int32_t SaveFile_ObjectNamed(const Value& v) {
    if (v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64) {
        const double index = v.Real();
        return index >= 0 && index <= INT32_MAX && index == static_cast<int32_t>(index) &&
                       Object_Exists(static_cast<int32_t>(index))
                   ? static_cast<int32_t>(index)
                   : -1;
    }
    if (v.Kind() != VALUE_REF) return -1;
    const uint64_t bits = v.raw()->bits;
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return static_cast<int32_t>(bits >> 32) == REFTYPE_OBJECT && Object_Exists(index) ? index : -1;
}

bool SaveFile_IsPieceOrMedal(int32_t object) {
    return LeafUnder(object, game::CirclesBehavior);
}

bool SaveFile_IsMedal(int32_t object) {
    return LeafUnder(object, game::Medals);
}

std::string SaveFile_Quote(std::string_view text) {
    if (text.size() <= kQuotedCharacters) return std::string(text);
    size_t cut = kQuotedCharacters;
    // Not inside a character of several bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... ("s + std::to_string(text.size()) + " bytes)"s;
}

std::string SaveFile_Prefix() {
    return Call(f_string, global[g_VAR_u_id]).Text();
}

std::string SaveFile_SlotName(const char* stem, const char* ext, bool safeguard) {
    const Value slot = global[g_VAR_active_save];
    std::string suffix;
    if (slot == 0)
        suffix = ""s;
    else if (slot == 1)
        suffix = "_1"s;
    else if (slot == 2)
        suffix = "_2"s;
    else
        return ""s;
    return std::string(stem) + suffix + (safeguard ? "_safeguard"s : ""s) + ext;
}

std::string SaveFile_Sibling(const std::string& name, const std::string& tag) {
    const size_t dot = name.rfind('.');
    const size_t at = dot == std::string::npos ? name.size() : dot;
    return name.substr(0, at) + "_"s + tag + name.substr(at);
}

Value SaveFile_Member(const SaveKey& key) {
    const Value now = global[*key.global];
    const bool list = key.check == SaveCheck::ObjectList || key.check == SaveCheck::MedalList ||
                      key.check == SaveCheck::ItemList;
    if (!list || !Call(f_is_array, now)) return now;
    Value written = Value::Array({});
    const int32_t n = Call(f_array_length, now).Int();
    for (int32_t i = 0; i < n; ++i) {
        const Value entry = now[i];
        const int32_t index = SaveFile_ObjectNamed(entry);
        Call(f_array_push, written, index >= 0 ? AssetRef(REFTYPE_OBJECT, index) : entry);
    }
    return written;
}

Value SaveFile_StructOf(const SaveKey* keys, size_t count) {
    Value s = Value::Struct();
    for (size_t i = 0; i < count; ++i)
        if (keys[i].global) Call(f_variable_struct_set, s, keys[i].key.value(), SaveFile_Member(keys[i]));
    return s;
}

bool SaveFile_Write(const std::string& main, const std::string& guard, const Value& value,
                    const SaveFamily& family, std::string* json) {
    // Each name resolves to its path once, for every step below; the safeguard's only when a step
    // takes it.
    const SaveAreaPath mainFile = LoadSave_ResolveSaveFile(main.c_str());
    std::optional<SaveAreaPath> guardResolved;
    const auto guardFile = [&]() -> const SaveAreaPath& {
        if (!guardResolved) guardResolved.emplace(LoadSave_ResolveSaveFile(guard.c_str()));
        return *guardResolved;
    };
    static std::map<std::string, bool> swept;
    if (!swept[main]) {
        swept[main] = true;
        LoadSave_RemoveStaleTemps(mainFile);
        LoadSave_RemoveStaleTemps(guardFile());
    }
    // Such a file would read back as damaged: the file as it stands is kept instead.
    std::string where;
    if (NonFiniteIn(value, &where)) {
        json->clear();
        Report("Save error: "s + main + " is not written: "s + SaveFile_Quote(where) +
               ", and no save holds a number that is not finite"s);
        return false;
    }
    // A damaged main file never replaces a good copy, nor does one whose values needed a repair.
    SaveFileIdentity id;
    std::string old, oldJson, why;
    Value oldParsed;
    const bool regular = LoadSave_SaveFileIdentity(mainFile, &id);
    const auto known = KnownWhole().find(main);
    const bool own = regular && known != KnownWhole().end() && known->second == id;
    const auto wasRepaired = Repaired().find(main);
    const bool repaired = regular && wasRepaired != Repaired().end() && wasRepaired->second == id;
    const FileReadStatus status =
        own || repaired ? FileReadStatus::Read : ReadBytes(main, mainFile, &old, &why);
    if (repaired) {
        Report("Save error: "s + main + " held values out of shape; "s + guard + " is kept as it is"s);
    } else if (status != FileReadStatus::Read && status != FileReadStatus::Missing) {
        // A file the game could not read may hold what the player has: it goes aside, never under.
        Report("Save error: "s + main + " cannot be read ("s + why + ")"s);
        if (!SetAsideAt(main, mainFile)) {
            Report("Save error: "s + main + " is not written over, as it could not be kept aside"s);
            return false;
        }
    } else if (regular) {
        if (family.ownVersionsOnly && !own) {
            // An earlier run's file, and its copy, are no versions of this one.
            LoadSave_DeleteSaveFile(guardFile());
        } else if ((own || ParseSaved(old, family, &oldParsed, &oldJson, &why)) &&
                   !LoadSave_KeepSaveFileAs(mainFile, guardFile())) {
            Report("Save error: could not write the safeguard copy "s + guard);
        }
    } else if (!family.ownVersionsOnly && status == FileReadStatus::Read &&
               ParseSaved(old, family, &oldParsed, &oldJson, &why) &&
               !LoadSave_WriteSaveFile(guardFile(), old.data(), old.size())) {
        Report("Save error: could not write the safeguard copy "s + guard);
    }
    *json = Call(f_json_stringify, value).Text();
    std::string bytes = *json;
    bytes.push_back('\0');
    if (LoadSave_WriteSaveFileSyncLater(mainFile, bytes.data(), bytes.size())) {
        Repaired().erase(main);
        RememberWhole(main, mainFile);
        return true;
    }
    KnownWhole().erase(main);
    Report("Save error: could not write "s + main);
    return false;
}

SaveRead SaveFile_ReadOne(const std::string& name, const SaveFamily& family, Value* parsed, std::string* json,
                          std::string* why) {
    return ReadOneAt(name, LoadSave_ResolveSaveFile(name.c_str()), family, parsed, json, why);
}

bool SaveFile_Present(const std::string& name) {
    if (Call(f_file_exists, name)) return true;
    const SaveAreaPath file = LoadSave_ResolveSaveFile(name.c_str());
    std::error_code error;
    return !file.path().empty() &&
           std::filesystem::exists(std::filesystem::symlink_status(file.path(), error));
}

void SaveFile_RemoveStaleTemps(const std::string& name) {
    LoadSave_RemoveStaleTemps(name.c_str());
    LoadSave_RemoveStaleTemps(SaveFile_Sibling(name, "safeguard"s).c_str());
}

bool SaveFile_SetAside(const std::string& main) {
    return SetAsideAt(main, LoadSave_ResolveSaveFile(main.c_str()));
}

SaveRead SaveFile_Read(const std::string& main, const std::string& guard, const SaveFamily& family,
                       Value* parsed, std::string* json) {
    // Each name resolves to its path once, for its stale temporaries, its read, its identity and its
    // copies.
    const SaveAreaPath mainFile = LoadSave_ResolveSaveFile(main.c_str());
    const SaveAreaPath guardFile = LoadSave_ResolveSaveFile(guard.c_str());
    LoadSave_RemoveStaleTemps(mainFile);
    LoadSave_RemoveStaleTemps(guardFile);
    std::string why;
    const SaveRead read = ReadOneAt(main, mainFile, family, parsed, json, &why);
    if (read != SaveRead::Damaged) return read;
    Report("Save error: "s + main + " is damaged ("s + why + "); reading "s + guard);
    // The damaged file is kept under a second name, a whole copy so that it stays in place until the
    // safeguard replaces it (no moment leaves the slot without a main file) and the copy never changes
    // with what is written to the main file; one too large to copy is renamed aside.
    KnownWhole().erase(main);
    const std::string aside = SaveFile_Sibling(main, "damaged"s);
    std::optional<SaveAreaPath> asideFile;
    if (!mainFile.path().empty()) asideFile.emplace(LoadSave_ResolveSaveFile(aside.c_str()));
    bool kept = asideFile && LoadSave_CopySaveFile(mainFile, *asideFile, kSetAsideCopyMaxBytes);
    if (kept)
        Report("Save error: the damaged "s + main + " is kept as "s + aside);
    else
        kept = SetAsideAt(main, mainFile, asideFile);
    switch (ReadOneAt(guard, guardFile, family, parsed, json, &why)) {
        case SaveRead::Main:
            // The safeguard takes the damaged file's place at once: a game that ends before its
            // next save still finds this version at the next start, never the defaults.
            if (kept && LoadSave_KeepSaveFileAs(guardFile, mainFile)) RememberWhole(main, mainFile);
            return SaveRead::Safeguard;
        case SaveRead::Missing:
            Report("Save error: "s + guard + " does not exist; the values stay as they are"s);
            return SaveRead::Damaged;
        default:
            Report("Save error: "s + guard + " is damaged too ("s + why + "); the values stay as they are"s);
            return SaveRead::Damaged;
    }
}

bool SaveFile_Shaped(const SaveKey& key, const Value& loaded, const Value& now, Value* use,
                     std::string* note) {
    note->clear();
    *use = loaded;
    switch (key.check) {
        case SaveCheck::Flag:
            return static_cast<bool>(Call(f_is_bool, loaded));
        case SaveCheck::Whole:
            return WholeIn(loaded, key.low, key.high);
        case SaveCheck::Number:
            return NumberIn(loaded, key.low, key.high);
        case SaveCheck::Antialias:
            return IsNumber(loaded) && (loaded == 0 || loaded == 2 || loaded == 4 || loaded == 8);
        case SaveCheck::Numbers:
            return NumbersIn(loaded, 0, key.high) && Call(f_array_length, loaded).Real() >= key.low;
        case SaveCheck::ObjectList:
        case SaveCheck::MedalList:
        case SaveCheck::ItemList: {
            if (!Call(f_is_array, loaded)) return false;
            int dropped = 0;
            *use = PiecesOnly(key.check, loaded, &dropped);
            if (Call(f_array_length, *use).Real() < key.low) return false;
            if (dropped > 0)
                *note = std::to_string(dropped) + (key.check == SaveCheck::MedalList
                                                       ? " entries name no medal and were dropped"s
                                                       : " entries name no piece and were dropped"s);
            return true;
        }
        case SaveCheck::Counters: {
            if (!Call(f_is_struct, loaded)) return false;
            const bool hasNow = static_cast<bool>(Call(f_is_struct, now));
            Value kept = Value::Struct();
            std::string changed;
            const auto tell = [&](const std::string& name) {
                changed += (changed.empty() ? ""s : ", "s) + name;
            };
            const Value names = Call(f_variable_struct_get_names, loaded);
            const int32_t n = Call(f_array_length, names).Int();
            int unnamed = 0;
            for (int32_t i = 0; i < n; ++i) {
                const Value name = names[i];
                // No struct may hold a member without a name: it is no counter of the game's.
                if (name.Text().empty()) {
                    ++unnamed;
                    continue;
                }
                const Value member = Call(f_variable_struct_get, loaded, name);
                const bool known = hasNow && Call(f_variable_struct_exists, now, name);
                const Value was = known ? Call(f_variable_struct_get, now, name) : Value();
                if (CounterFits(was, member, key.high)) {
                    Call(f_variable_struct_set, kept, name, member);
                } else {
                    tell(name.Text());
                    if (known) Call(f_variable_struct_set, kept, name, was);
                }
            }
            // The members the game reads are there, whatever the file lacks.
            const Value own = hasNow ? Call(f_variable_struct_get_names, now) : Value::Array({});
            const int32_t m = Call(f_array_length, own).Int();
            for (int32_t i = 0; i < m; ++i) {
                const Value name = own[i];
                if (Call(f_variable_struct_exists, loaded, name)) continue;
                tell(name.Text());
                Call(f_variable_struct_set, kept, name, Call(f_variable_struct_get, now, name));
            }
            if (unnamed > 0)
                *note = std::to_string(unnamed) + (unnamed == 1 ? " member without a name was dropped"s
                                                                : " members without a name were dropped"s);
            if (!changed.empty())
                *note += (note->empty() ? ""s : "; "s) +
                         "members lacking or out of shape keep what they held: "s + changed;
            *use = kept;
            return true;
        }
    }
    return false;
}

void SaveFile_Apply(const Value& parsed, const SaveKey* keys, size_t count, const std::string& file,
                    bool report, const std::string& guard, const SaveFamily* family) {
    // The safeguard, read once, when a value needs it.
    std::optional<Value> guardValue;
    const auto fromGuard = [&](const SaveKey& k, Value* use) {
        if (guard.empty() || !family) return false;
        if (!guardValue) {
            Value value;
            std::string json, why;
            guardValue.emplace(
                SaveFile_ReadOne(guard, *family, &value, &json, &why) == SaveRead::Main ? value : Value());
        }
        if (!Call(f_is_struct, *guardValue) || !Call(f_variable_struct_exists, *guardValue, k.key.value()))
            return false;
        std::string note;
        return SaveFile_Shaped(k, Call(f_variable_struct_get, *guardValue, k.key.value()), global[*k.global],
                               use, &note) &&
               note.empty();
    };
    bool repaired = false;
    for (size_t i = 0; i < count; ++i) {
        const SaveKey& k = keys[i];
        if (!k.global || !Call(f_variable_struct_exists, parsed, k.key.value())) continue;
        const Value loaded = Call(f_variable_struct_get, parsed, k.key.value());
        Value use;
        std::string note;
        if (SaveFile_Shaped(k, loaded, global[*k.global], &use, &note)) {
            global[*k.global] = use;
            repaired = repaired || !note.empty();
            if (report && !note.empty())
                Report("Save error: "s + file + ": "s + k.key.c_str() + ": "s + SaveFile_Quote(note));
            continue;
        }
        repaired = true;
        const bool guarded = fromGuard(k, &use);
        if (report)
            Report("Save error: "s + file + ": "s + k.key.c_str() + " holds "s +
                   SaveFile_Quote(Call(f_string, loaded).Text()) + ", which is not a value it may hold; "s +
                   (guarded ? "it takes "s + guard + "'s "s : "it keeps "s) +
                   SaveFile_Quote(Call(f_string, guarded ? use : Value(global[*k.global])).Text()));
        if (guarded) global[*k.global] = use;
    }
    if (repaired) {
        KnownWhole().erase(file);
        SaveFileIdentity id;
        if (LoadSave_SaveFileIdentity(LoadSave_ResolveSaveFile(file.c_str()), &id)) Repaired()[file] = id;
    }
}

}  // namespace manager

namespace manager {

std::string SaveFile_Stamp(std::string_view text) {
    // FNV-1a, 64 bits: the same text gives the same stamp in every build.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof(out), "%016" PRIx64, hash);
    return out;
}

}  // namespace manager
