// The extension packages at run time: option values for scripts, and the native libraries behind
// extension functions, found only in the program folder or among the packages built into the
// executable, loaded with the dynamic loader, defined, called and released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct RValue;
class CInstance;
struct GameDataChunk;

// ---- option and version queries (an index outside the table gives undefined) --------------------

void Extension_GetVersionValue(int32_t packageIndex, RValue* out);
void Extension_GetOptionCount(int32_t packageIndex, RValue* out);
void Extension_GetOptionNames(int32_t packageIndex, RValue* out);
void Extension_GetOptions(int32_t packageIndex, RValue* out);
void Extension_GetOptionValue(int32_t packageIndex, const char* optionName, RValue* out);
// Makes out a new array of count cells, each filled by fill(cell, index).
void Extension_MakeArrayValue(RValue* out, int32_t count, const std::function<void(RValue*, int32_t)>& fill);
// The same for a package named by its name.
void Extension_GetOptionValueByName(RValue* out, const char* packageName, const char* optionName);

// ---- packages built into the executable ---------------------------------------------------------

struct ExtensionBuiltinSymbol {
    const char* name;
    void* entry;
};
// Registers a package under a library file name; loading that name finds these symbols instead of a
// file; a name registered again takes the new symbols. The arrays are the caller's and must outlive
// the run.
void Extension_RegisterBuiltinPackage(const char* libraryName, const ExtensionBuiltinSymbol* symbols,
                                      size_t count);
void Extension_ClearBuiltinPackages();

// ---- native functions ---------------------------------------------------------------------------

// A loaded library: a file opened by the dynamic loader, or a built-in package.
struct ExtensionModule;

// Call kinds: how the entry point's symbol was found.
constexpr int32_t kExtensionCallPlain = 0;
constexpr int32_t kExtensionCallDecorated = 1;
constexpr int32_t kExtensionCallBuiltin = 2;

struct DLL_RFunction {
    std::string path;
    ExtensionModule* module = nullptr;  // null once the library was freed
    std::string name;
    void* entry = nullptr;
    int32_t callKind = 0;
    int32_t argCount = 0;
    int32_t argFlags[16] = {};  // 1: text
    bool returnsText = false;
};

// After the EXTN chunk: the function tables, the libraries, their functions and the runner
// interface hand-off.
void Extension_Prepare();
// Resolves a library name (built-in package, or a file in the program folder) and loads it once; the
// resolved path goes to path. Null with a console line when it cannot be loaded or lies elsewhere.
ExtensionModule* Extension_LoadLibrary(const char* name, char* path, size_t size);
// The program-folder path of a library name, or "" when it leads outside that folder (links
// followed).
std::string Extension_ResolveLibraryPath(const char* name);
// Whether a library name names a built-in package or resolves into the program folder.
bool Extension_LibraryAllowed(const char* name);
// Finds the entry point and records it; the native index, or -1. flags may be null.
int32_t Extension_DefineFunction(ExtensionModule* module, const char* path, const char* name,
                                 int32_t* callKind, int32_t argc, const int32_t* flags, bool returnsText);
int32_t Extension_DefineFunctionInLibrary(const char* library, const char* name, int32_t callKind,
                                          int32_t argc, const int32_t* flags, bool returnsText);
// The plain name, "_name@bytes", then the built-in signature's symbol.
void* Extension_FindSymbol(ExtensionModule* module, const char* name, int32_t* callKind, int32_t argc,
                           const int32_t* flags);
void Extension_CallNative(CInstance* self, CInstance* other, int32_t nativeIndex, int32_t argc, RValue* args,
                          RValue* result);
bool Extension_Call(CInstance* self, CInstance* other, int32_t functionId, int32_t argc, RValue* args,
                    RValue* result);
bool Extension_CallById(CInstance* self, CInstance* other, int32_t scriptId, int32_t argc, RValue* args,
                        RValue* result);
void Extension_FreeLibraryByPath(const char* name);
// The script built-ins' names for defining, calling and releasing.
inline int32_t External_Define(const char* library, const char* name, int32_t callKind, int32_t argc,
                               const int32_t* flags, bool returnsText) {
    return Extension_DefineFunctionInLibrary(library, name, callKind, argc, flags, returnsText);
}
inline void External_Call(CInstance* self, CInstance* other, int32_t nativeIndex, int32_t argc, RValue* args,
                          RValue* result) {
    Extension_CallNative(self, other, nativeIndex, argc, args, result);
}
inline void External_Free(const char* library) {
    Extension_FreeLibraryByPath(library);
}
bool Extension_Initialize();
bool Extension_Finalize();
bool Extension_CallFromFileList(const char* fileList, const char* function, const char* argument);
// Explains why a file could not be loaded as a library; empty when nothing wrong was found.
std::string Extension_InspectLibraryFile(const char* path);
const char* Extension_MachineTypeName(uint32_t machine);
DLL_RFunction* Extension_GetNativeFunction(int32_t nativeIndex);
int32_t Extension_NativeFunctionCount();
// The tables' entry for a function id: its native index and kind (-1 when none).
int32_t Extension_NativeIndexOf(int32_t functionId);
int32_t Extension_KindOf(int32_t functionId);

// What the packages' functions need of the objects, installed by the objects' owner.
struct ExtensionHooks {
    // The instance that serves as self and other of the packages' initialisation (an instance of
    // the internal object) and finalisation (of object 0) functions.
    CInstance* (*makeSelfInstance)(bool initialise) = nullptr;
};
extern ExtensionHooks g_ExtensionHooks;

// The process's settings: -ext makes every native call leave its result at 0.
extern bool g_ExtensionNativeCalls;

// The EXTN reader (packages, then Extension_Prepare), the call gateways' hooks and the function-name
// lookup.
bool Extension_ReadChunk(const GameDataChunk& chunk);
void Extension_Install();
// Releases records, tables, packages and libraries (game end, and tests).
void Extension_Shutdown();
