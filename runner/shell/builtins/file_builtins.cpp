#include "runner/shell/builtins/file_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/builtins/file_find.h"
#include "runner/shell/builtins/ini_builtins.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/files/loadsave_file.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/ini/ini_file.h"
#include "runner/shell/support/csv.h"
#include "runner/shell/support/file_write.h"

namespace {

constexpr int32_t kFileSlots = 32;  // handles 1 .. 31; slot 0 stays unused
constexpr size_t kPathBuffer = 1024;
constexpr size_t kLongPathBuffer = 2048;
constexpr int32_t kMaxParams = 100;

// The script's binary open modes 0 and 1; any other number opens for reading and writing.
enum class BinaryMode : int32_t { Read = 0, Write = 1, ReadWrite = 2 };

struct BinarySlot {
    bool used = false;
    char* path = nullptr;
    BinaryMode mode = BinaryMode::Read;
    LoadSaveFile* file = nullptr;
};

enum TextState : int32_t { TEXT_CLOSED = 0, TEXT_READ = 1, TEXT_WRITE = 2 };

struct TextSlot {
    int32_t state = TEXT_CLOSED;
    char* path = nullptr;
    LoadSaveFile* file = nullptr;
};

BinarySlot g_binary[kFileSlots];
TextSlot g_text[kFileSlots];
FileFindList g_find;
std::vector<std::string> g_params;

// ---- names -----------------------------------------------------------------------------

std::string SavePath(const char* name, size_t size = kPathBuffer) {
    std::vector<char> buffer(size);
    if (LoadSave_ResolveSavePath(buffer.data(), size, name) != 0) return std::string();
    return buffer.data();
}

std::string BundlePath(const char* name) {
    char buffer[kPathBuffer];
    if (LoadSave_ResolveBundlePath(buffer, sizeof(buffer), name) != 0) return std::string();
    return buffer;
}

// The save-area copy when there is one, else the program-folder copy, else "".
std::string ReadPath(const char* name) {
    if (LoadSave_SaveFileExists(name)) return SavePath(name);
    if (LoadSave_BundleFileExists(name)) return BundlePath(name);
    return std::string();
}

bool NameExists(const char* name) {
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

// Moves a memory-manager block read by the save-area layer into out; false for a failed read.
bool TakeBlock(void* block, int32_t size, std::string* out) {
    if (!block) return false;
    out->assign(static_cast<const char*>(block), static_cast<size_t>(size));
    MemoryManager_FreeDefault(block);
    return true;
}

// ---- handles ---------------------------------------------------------------------------

void FreePath(char** path) {
    if (*path) MemoryManager_FreeDefault(*path);
    *path = nullptr;
}

int32_t FreeBinaryHandle() {
    for (int32_t h = 1; h < kFileSlots; ++h)
        if (!g_binary[h].used) return h;
    Error_Raise("Cannot open another file (maximum exceeded).");
    return -1;
}

int32_t FreeTextHandle() {
    for (int32_t h = 1; h < kFileSlots; ++h)
        if (g_text[h].state == TEXT_CLOSED) return h;
    Error_Raise("Cannot open another file (maximum exceeded).");
    return -1;
}

// The open binary slot of argument 0, or null after raising error.
BinarySlot* OpenBinary(RValue* args, const char* error) {
    const int32_t h = Arg_GetInt32(args, 0);
    if (h < 1 || h >= kFileSlots || !g_binary[h].used || !g_binary[h].file) {
        Error_Raise("%s", error);
        return nullptr;
    }
    return &g_binary[h];
}

TextSlot* TextInState(RValue* args, int32_t state, const char* error) {
    const int32_t h = Arg_GetInt32(args, 0);
    if (h < 1 || h >= kFileSlots || g_text[h].state != state || !g_text[h].file) {
        Error_Raise("%s", error);
        return nullptr;
    }
    return &g_text[h];
}

bool CloseBinarySlot(BinarySlot* slot) {
    const bool saved = slot->file ? LoadSave_fclose(slot->file) : false;
    slot->file = nullptr;
    FreePath(&slot->path);
    slot->used = false;
    return saved;
}

bool CloseTextSlot(TextSlot* slot) {
    const bool saved = slot->file ? LoadSave_fclose(slot->file) : false;
    slot->file = nullptr;
    FreePath(&slot->path);
    slot->state = TEXT_CLOSED;
    return saved;
}

// A read-only file over a copy of bytes, never written back.
LoadSaveFile* MemoryFile(const char* bytes, size_t size) {
    auto* file = new LoadSaveFile();
    if (size > 0) {
        file->buffer.data = static_cast<uint8_t*>(MemoryManager_Alloc(size, __FILE__, __LINE__, false));
        std::memcpy(file->buffer.data, bytes, size);
    }
    file->buffer.size = file->buffer.used = file->buffer.capacity = static_cast<int64_t>(size);
    file->textMode = true;
    return file;
}

void ResultText(RValue& result, const std::string& text) {
    RValue_AssignString(&result, text.c_str());
}

// ---- binary files ----------------------------------------------------------------------

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const std::string nameCopy = name ? name : "";
    const int32_t asked = Arg_GetInt32(args, 1);
    const BinaryMode mode = asked == 0   ? BinaryMode::Read
                            : asked == 1 ? BinaryMode::Write
                                         : BinaryMode::ReadWrite;
    AssignReal(&result, -1.0);
    const int32_t h = FreeBinaryHandle();
    if (h < 0) return;
    BinarySlot& slot = g_binary[h];
    if (slot.file) CloseBinarySlot(&slot);
    FreePath(&slot.path);
    const std::string path =
        NameExists(nameCopy.c_str()) ? ReadPath(nameCopy.c_str()) : SavePath(nameCopy.c_str());
    const char* how = mode == BinaryMode::Read ? "rb" : mode == BinaryMode::Write ? "wb" : "rw";
    if (mode != BinaryMode::Read && !path.empty()) File_CreateParentDirectory(path.c_str());
    LoadSaveFile* file = path.empty() ? nullptr : LoadSave_fopen(path.c_str(), how);
    if (!file) {
        MainConsole->Output("Error opening binary file %s\n", nameCopy.c_str());
        return;
    }
    slot.used = true;
    slot.path = String_Duplicate(path.c_str());
    slot.mode = mode;
    slot.file = file;
    AssignReal(&result, h);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    BinarySlot* slot = OpenBinary(args, "Trying to rewrite unopened file.");
    if (!slot) return;
    LoadSave_fclose(slot->file);
    slot->file = LoadSave_fopen(slot->path, "wb+");
    if (slot->file) LoadSave_fseek(slot->file, 0, 0);
    slot->mode = BinaryMode::Write;
}

void F_FileBinClose(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    BinarySlot* slot = OpenBinary(args, "Trying to close unopened file.");
    if (!slot) return;
    AssignReal(&result, CloseBinarySlot(slot) ? 1.0 : 0.0);
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    BinarySlot* slot = OpenBinary(args, "File is not opened.");
    if (!slot) return;
    AssignReal(&result, static_cast<double>(LoadSave_ftell(slot->file)));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    BinarySlot* slot = OpenBinary(args, "File is not opened.");
    if (!slot) return;
    const int64_t position = LoadSave_ftell(slot->file);
    LoadSave_fseek(slot->file, 0, 2);
    const int64_t size = LoadSave_ftell(slot->file);
    LoadSave_fseek(slot->file, position, 0);
    AssignReal(&result, static_cast<double>(size));
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    BinarySlot* slot = OpenBinary(args, "File is not opened.");
    if (!slot) return;
    LoadSave_fseek(slot->file, Arg_GetInt64(args, 1), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    BinarySlot* slot = OpenBinary(args, "File is not opened.");
    if (!slot) return;
    AssignReal(&result, 0.0);
    uint8_t byte = 0;
    if (slot->mode == BinaryMode::Write || LoadSave_fread(&byte, 1, 1, slot->file) != 1) {
        Error_Raise("Error reading byte.");
        return;
    }
    AssignReal(&result, byte);
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    BinarySlot* slot = OpenBinary(args, "File is not opened.");
    if (!slot || slot->mode == BinaryMode::Read) return;
    const uint8_t byte = static_cast<uint8_t>(Arg_GetInt32(args, 1) & 0xFF);
    LoadSave_fwrite(&byte, 1, 1, slot->file);
}

// ---- text files ------------------------------------------------------------------------

void OpenTextResult(RValue& result, int32_t h, const std::string& path, LoadSaveFile* file, int32_t state,
                    const char* failedName) {
    if (!file) {
        MainConsole->Output("ERROR!!! :: Failed to open file: %s\n", failedName);
        AssignReal(&result, -1.0);
        return;
    }
    TextSlot& slot = g_text[h];
    slot.state = state;
    slot.path = String_Duplicate(path.c_str());
    slot.file = file;
    AssignReal(&result, h);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    AssignReal(&result, -1.0);
    const int32_t h = FreeTextHandle();
    if (h < 0) return;
    const std::string path = ReadPath(name.c_str());
    if (path.empty()) {
        MainConsole->Output("ERROR!!! :: Failed to open file: %s\n", name.c_str());
        return;
    }
    OpenTextResult(result, h, path, LoadSave_fopen(path.c_str(), "rt"), TEXT_READ, path.c_str());
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    AssignReal(&result, -1.0);
    const int32_t h = FreeTextHandle();
    if (h < 0) return;
    const std::string path = SavePath(name.c_str());
    if (!path.empty()) File_CreateParentDirectory(path.c_str());
    LoadSaveFile* file = path.empty() ? nullptr : LoadSave_fopen(path.c_str(), "w");
    OpenTextResult(result, h, path, file, TEXT_WRITE, path.c_str());
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    AssignReal(&result, -1.0);
    const int32_t h = FreeTextHandle();
    if (h < 0) return;
    const std::string path = SavePath(name.c_str());
    LoadSaveFile* file = nullptr;
    if (!path.empty()) {
        // Appending to a program-folder file continues a save-area copy of it.
        if (!LoadSave_SaveFileExists(name.c_str()) && LoadSave_BundleFileExists(name.c_str())) {
            int32_t size = 0;
            if (void* block = LoadSave_ReadBundleFile(name.c_str(), &size)) {
                LoadSave_WriteSaveFile(path.c_str(), block, static_cast<size_t>(size));
                MemoryManager_FreeDefault(block);
            }
        }
        File_CreateParentDirectory(path.c_str());
        file = LoadSave_fopen(path.c_str(), "a+");
    }
    OpenTextResult(result, h, path, file, TEXT_WRITE, path.c_str());
}

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, -1.0);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        MainConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int32_t h = FreeTextHandle();
    if (h < 0) return;
    const char* text = RValue_StringText(&args[0]);
    OpenTextResult(result, h, "FileFromString", MemoryFile(text ? text : "", text ? std::strlen(text) : 0),
                   TEXT_READ, "FileFromString");
}

void F_FileTextClose(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t h = Arg_GetInt32(args, 0);
    if (h < 1 || h >= kFileSlots) {
        Error_Raise("Trying to close text file that has not been opened.");
        return;
    }
    AssignReal(&result, CloseTextSlot(&g_text[h]) ? 1.0 : 0.0);
}

constexpr const char* kNotForReading = "File is not opened for reading.";
constexpr const char* kNotForWriting = "File not opened for writing.";

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    TextSlot* slot = TextInState(args, TEXT_READ, kNotForReading);
    if (!slot) return;
    std::string text;
    text.reserve(1024);
    while (!LoadSave_feof(slot->file)) {
        const int32_t c = LoadSave_fgetc(slot->file);
        if (c == '\r' || c == '\n') {
            LoadSave_fseek(slot->file, -1, 1);
            break;
        }
        text += static_cast<char>(c);
    }
    ResultText(result, text);
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    TextSlot* slot = TextInState(args, TEXT_READ, kNotForReading);
    if (!slot) return;
    double value = 0;
    LoadSave_ReadReal(slot->file, &value);
    AssignReal(&result, value);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    TextSlot* slot = TextInState(args, TEXT_READ, kNotForReading);
    if (!slot) return;
    std::string text;
    while (!LoadSave_feof(slot->file)) {
        const int32_t c = LoadSave_fgetc(slot->file);
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    ResultText(result, text);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    TextSlot* slot = TextInState(args, TEXT_READ, kNotForReading);
    if (!slot) return;
    AssignReal(&result, LoadSave_feof(slot->file) ? 1.0 : 0.0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    TextSlot* slot = TextInState(args, TEXT_READ, kNotForReading);
    if (!slot) return;
    AssignReal(&result, LoadSave_IsEndOfLine(slot->file) ? 1.0 : 0.0);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    TextSlot* slot = TextInState(args, TEXT_WRITE, kNotForWriting);
    if (!slot) return;
    LoadSave_fputs(slot->file, Arg_GetString(args, 1));
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    TextSlot* slot = TextInState(args, TEXT_WRITE, kNotForWriting);
    if (!slot) return;
    char text[64];
    std::snprintf(text, sizeof(text), "%g ", Arg_GetReal(args, 1));
    LoadSave_fputs(slot->file, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    TextSlot* slot = TextInState(args, TEXT_WRITE, kNotForWriting);
    if (!slot) return;
    LoadSave_fputs(slot->file, "\n");
}

// ---- whole files, folders and searches -------------------------------------------------

void F_FileExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, NameExists(Arg_GetString(args, 0)) ? 1.0 : 0.0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    AssignReal(&result, LoadSave_SaveFileExists(name) && LoadSave_DeleteSaveFile(name) ? 1.0 : 0.0);
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string from = Arg_GetString(args, 0);
    const std::string to = Arg_GetString(args, 1);
    AssignReal(&result, 0.0);
    if (!LoadSave_SaveFileExists(from.c_str())) return;
    const std::string fromPath = SavePath(from.c_str(), kLongPathBuffer);
    const std::string toPath = SavePath(to.c_str(), kLongPathBuffer);
    if (fromPath.empty() || toPath.empty()) return;
    AssignReal(&result, File_RenameUtf8(fromPath.c_str(), toPath.c_str()) == 0 ? 1.0 : 0.0);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string source = Arg_GetString(args, 0);
    const std::string destination = Arg_GetString(args, 1);
    AssignReal(&result, -1.0);
    const std::string sourcePath = ReadPath(source.c_str());
    const std::string destinationPath = SavePath(destination.c_str());
    if (!destinationPath.empty()) File_CreateParentDirectory(destinationPath.c_str());
    int32_t size = 0;
    void* block = sourcePath.empty() ? nullptr : File_ReadWhole(sourcePath.c_str(), &size);
    if (!block) block = LoadSave_ReadBundleFile(source.c_str(), &size);
    if (!block) {
        MainConsole->Output("Unable to open source file %s\n", source.c_str());
        return;
    }
    // The copy replaces the destination whole, so a failed copy leaves the earlier file intact.
    const bool written = !destinationPath.empty() &&
                         File_WriteWholeAtomic(destinationPath.c_str(), block, static_cast<size_t>(size));
    MemoryManager_FreeDefault(block);
    if (!written) {
        MainConsole->Output("Unable to open destination file %s\n", destination.c_str());
        return;
    }
    AssignReal(&result, 0.0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const bool found = Directory_Exists(SavePath(name).c_str()) || Directory_Exists(BundlePath(name).c_str());
    AssignReal(&result, found ? 1.0 : 0.0);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string path = SavePath(Arg_GetString(args, 0));
    if (!path.empty()) Directory_Create(path.c_str());
    AssignReal(&result, Directory_Exists(path.c_str()) ? 1.0 : 0.0);
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string path = SavePath(Arg_GetString(args, 0));
    if (!path.empty() && Directory_Exists(path.c_str())) Directory_DeleteTree(path.c_str());
}

void NextFound(RValue& result) {
    if (g_find.active && g_find.position < g_find.names.size()) {
        ResultText(result, g_find.names[g_find.position++]);
        return;
    }
    ResultText(result, "");
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string mask = Arg_GetString(args, 0);
    const int32_t attributes = Arg_GetInt32(args, 1);
    g_find.Clear();
    g_find.AddMatches(SavePath(mask.c_str()).c_str(), BundlePath(mask.c_str()).c_str(), attributes);
    g_find.active = !g_find.names.empty();
    NextFound(result);
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    NextFound(result);
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    g_find.Clear();
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    const int32_t wanted = Arg_GetInt32(args, 1);
    int32_t found = File_GetAttributes(SavePath(name.c_str()).c_str());
    if (found == 0) found = File_GetAttributes(BundlePath(name.c_str()).c_str());
    found &= kFileAttrReadOnly | kFileAttrHidden | kFileAttrSystem | kFileAttrDirectory | kFileAttrArchive;
    AssignReal(&result, found & wanted);
}

// ---- file names ------------------------------------------------------------------------

const char* NameArg(int32_t argc, RValue* args) {
    return argc > 0 ? Arg_GetString(args, 0) : nullptr;
}

size_t LastSeparator(const std::string& s) {
    return s.find_last_of("\\/");
}

void ResultOwned(RValue& result, char* text) {
    RValue_AssignString(&result, text ? text : "");
    if (text) MemoryManager_FreeDefault(text);
}

void F_FilenameName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = NameArg(argc, args);
    ResultOwned(result, name ? Filename_Name(name) : nullptr);
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = NameArg(argc, args);
    ResultOwned(result, name ? Filename_Extension(name) : nullptr);
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = NameArg(argc, args);
    ResultOwned(result, name ? Filename_Drive(name) : nullptr);
}

// The resolved path of a name that has no folder part, or "" when it exists nowhere.
std::string ResolvedForFolder(const char* name) {
    return ReadPath(name);
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = NameArg(argc, args);
    if (!name) {
        Error_Raise("null string passed to filename_dir");
        return;
    }
    std::string s(name);
    size_t cut = LastSeparator(s);
    std::string dir = cut == std::string::npos ? std::string() : s.substr(0, cut);
    if (dir.empty()) {
        const std::string resolved = ResolvedForFolder(name);
        cut = LastSeparator(resolved);
        dir = cut == std::string::npos ? std::string() : resolved.substr(0, cut);
    }
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    ResultText(result, dir);
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = NameArg(argc, args);
    if (!name) {
        Error_Raise("null string passed to filename_path");
        return;
    }
    const std::string s(name);
    if (s.empty()) {
        ResultText(result, "");
        return;
    }
    size_t cut = LastSeparator(s);
    if (cut != std::string::npos) {
        ResultText(result, s.substr(0, cut + 1));
        return;
    }
    const std::string resolved = ResolvedForFolder(name);
    cut = LastSeparator(resolved);
    std::string dir = cut == std::string::npos ? std::string() : resolved.substr(0, cut + 1);
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '\\';
    ResultText(result, dir);
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const std::string name = argc > 0 ? Arg_GetString(args, 0) : "";
    const std::string ext = argc > 1 ? Arg_GetString(args, 1) : "";
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        ResultText(result, name.substr(0, dot) + ext);
    } else if (!ext.empty() && ext[0] != '.') {
        ResultText(result, name + "." + ext);
    } else {
        ResultText(result, name + ext);
    }
}

// ---- program and environment -----------------------------------------------------------

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, Param_Count());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultOwned(result, Param_Get(Arg_GetInt32(args, 0)));
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* value = std::getenv(Arg_GetString(args, 0));
    ResultText(result, value ? value : "");
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, -1.0);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Raise("load_csv - parameter should be a filename");
        return;
    }
    const char* name = RValue_StringText(&args[0]);
    if (!name || !NameExists(name)) return;
    AssignReal(&result, Csv_LoadToGrid(name));
}

}  // namespace

void File_CreateParentDirectory(const char* path) {
    if (!path) return;
    const std::string p(path);
    size_t cut = p.rfind('\\');
    if (cut == std::string::npos) cut = p.rfind('/');
    if (cut == std::string::npos || cut == 0) return;
    Directory_Create(p.substr(0, cut).c_str());
}

void File_CloseAllBinary() {
    for (BinarySlot& slot : g_binary)
        if (slot.file || slot.used) CloseBinarySlot(&slot);
}

void File_ResetTables() {
    for (BinarySlot& slot : g_binary) {
        if (slot.file) {
            // Dropped unwritten: not a writer any more.
            slot.file->writable = false;
            LoadSave_fclose(slot.file);
        }
        slot.file = nullptr;
        FreePath(&slot.path);
        slot.used = false;
    }
    for (TextSlot& slot : g_text) {
        if (slot.file) {
            slot.file->writable = false;
            LoadSave_fclose(slot.file);
        }
        slot.file = nullptr;
        FreePath(&slot.path);
        slot.state = TEXT_CLOSED;
    }
    g_find.Clear();
}

void Param_Set(int32_t count, const char* const* tokens) {
    g_params.clear();
    for (int32_t i = 0; i < count && i < kMaxParams; ++i) g_params.emplace_back(tokens[i] ? tokens[i] : "");
}

int32_t Param_Count() {
    return static_cast<int32_t>(g_params.size());
}

char* Param_Get(int32_t index) {
    if (index < 0 || index >= Param_Count()) return nullptr;
    return String_Duplicate(g_params[static_cast<size_t>(index)].c_str());
}

bool File_ReadFromAreas(const char* name, std::string* out) {
    int32_t size = 0;
    void* block = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                                : LoadSave_ReadBundleFile(name, &size);
    return TakeBlock(block, size, out);
}

void File_RegisterBuiltins() {
    File_ResetTables();

    Function_Register("file_bin_open", F_FileBinOpen, 2);
    Function_Register("file_bin_rewrite", F_FileBinRewrite, 1);
    Function_Register("file_bin_close", F_FileBinClose, 1);
    Function_Register("file_bin_position", F_FileBinPosition, 1);
    Function_Register("file_bin_size", F_FileBinSize, 1);
    Function_Register("file_bin_seek", F_FileBinSeek, 2);
    Function_Register("file_bin_read_byte", F_FileBinReadByte, 1);
    Function_Register("file_bin_write_byte", F_FileBinWriteByte, 2);

    Function_Register("file_text_open_read", F_FileTextOpenRead, 1);
    Function_Register("file_text_open_write", F_FileTextOpenWrite, 1);
    Function_Register("file_text_open_append", F_FileTextOpenAppend, 1);
    Function_Register("file_text_open_from_string", F_FileTextOpenFromString, 1);
    Function_Register("file_text_close", F_FileTextClose, 1);
    Function_Register("file_text_read_string", F_FileTextReadString, 1);
    Function_Register("file_text_read_real", F_FileTextReadReal, 1);
    Function_Register("file_text_readln", F_FileTextReadln, 1);
    Function_Register("file_text_eof", F_FileTextEof, 1);
    Function_Register("file_text_eoln", F_FileTextEoln, 1);
    Function_Register("file_text_write_string", F_FileTextWriteString, 2);
    Function_Register("file_text_write_real", F_FileTextWriteReal, 2);
    Function_Register("file_text_writeln", F_FileTextWriteln, 1);

    Function_Register("file_exists", F_FileExists, 1);
    Function_Register("file_delete", F_FileDelete, 1);
    Function_Register("file_rename", F_FileRename, 2);
    Function_Register("file_copy", F_FileCopy, 2);
    Function_Register("directory_exists", F_DirectoryExists, 1);
    Function_Register("directory_create", F_DirectoryCreate, 1);
    Function_Register("directory_destroy", F_DirectoryDestroy, 1);
    Function_Register("file_find_first", F_FileFindFirst, 2);
    Function_Register("file_find_next", F_FileFindNext, 0);
    Function_Register("file_find_close", F_FileFindClose, 0);
    Function_Register("file_attributes", F_FileAttributes, 2);

    Function_Register("filename_name", F_FilenameName, 1);
    Function_Register("filename_path", F_FilenamePath, 1);
    Function_Register("filename_dir", F_FilenameDir, 1);
    Function_Register("filename_drive", F_FilenameDrive, 1);
    Function_Register("filename_ext", F_FilenameExt, 1);
    Function_Register("filename_change_ext", F_FilenameChangeExt, 2);

    Function_Register("parameter_count", F_ParameterCount, 0);
    Function_Register("parameter_string", F_ParameterString, 1);
    Function_Register("environment_get_variable", F_EnvironmentGetVariable, 1);
    Function_Register("load_csv", F_LoadCsv, 1);

    Ini_RegisterBuiltins();
}
