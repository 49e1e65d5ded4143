#include "runner/shell/extension/extension_main.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/extension/extension_chunk.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/extension/native_call.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/extension/runner_interface.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/platform/random.h"
#include "runner/shell/support/base64.h"

bool g_ExtensionNativeCalls = true;
ExtensionHooks g_ExtensionHooks;

struct ExtensionModule {
    std::string path;
    void* handle = nullptr;                           // from the dynamic loader
    const ExtensionBuiltinSymbol* symbols = nullptr;  // a built-in package
    size_t symbolCount = 0;
};

namespace {

struct BuiltinPackage {
    std::string name;
    const ExtensionBuiltinSymbol* symbols;
    size_t count;
};
std::vector<BuiltinPackage> g_builtinPackages;
std::vector<std::unique_ptr<ExtensionModule>> g_modules;  // loaded, in load order
std::vector<std::unique_ptr<DLL_RFunction>> NativeFunctionArray;

// The tables by function id.
std::vector<int32_t> g_nativeIndex;
std::vector<int32_t> g_kind;
std::vector<CExtensionFunction*> g_functionRecord;
int32_t g_largestId = 0;

// The last library explained, so a library failing again is not inspected again.
std::string g_lastInspectedPath;
std::string g_lastDiagnostic;

// The folder the game's own libraries ship in; the platform package's folder is never loaded from.
constexpr const char kPlatformFolder[] = "KavokoGames";
constexpr uint16_t kGameMachine = 62;  // x86-64
constexpr const char kGameMachineName[] = "x86-64";
constexpr const char kInitialiseSymbol[] = "_Z21KKExtensionInitialisePK17KKRunnerInterfacem";

// ---- option values ------------------------------------------------------------------------------

CExtensionPackage* PackageOrNull(int32_t index) {
    return Extension_PackageAt(index);
}

void SetUndefined(RValue* out) {
    FreeValueIfCounted(out);
    out->bits = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
}

void DecodeOption(const CExtensionOption* option, RValue* out) {
    const char* text = option->GetValue() ? option->GetValue() : "";
    const size_t size = std::strlen(text) * 3 / 4 + 4;
    auto* block = static_cast<char*>(MemoryManager_Alloc(size, "Extension_Main", 1324, true));
    base64_decode(text, size, block, true);
    switch (option->GetKind()) {
        case kExtensionOptionNumber:
            AssignReal(out, std::strtod(block, nullptr));
            break;
        case kExtensionOptionText:
            RValue_AssignString(out, block);
            break;
        case kExtensionOptionBool:
            AssignBool(out, std::strcmp(block, "True") == 0);
            break;
        default:
            SetUndefined(out);
            break;
    }
    MemoryManager_FreeDefault(block);
}

// ---- library paths ------------------------------------------------------------------------------

const BuiltinPackage* FindBuiltin(const char* name) {
    for (const BuiltinPackage& p : g_builtinPackages)
        if (p.name == name) return &p;
    return nullptr;
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

// A file that does not exist resolves to where it would be, so the failed load can say so.
std::string Extension_ResolveLibraryPath(const char* name) {
    if (!name || !*name) return {};
    std::string folder = LoadSave_GetBundlePrefix();
    const std::string path = name[0] == '/' ? std::string(name) : folder + name;
    std::string realFolder = RealPath(folder);
    if (realFolder.empty()) return {};
    if (realFolder.back() != '/') realFolder += '/';
    // The file itself when it exists (links followed), else the folder it would be in.
    std::string real = RealPath(path);
    if (real.empty()) {
        const size_t slash = path.find_last_of('/');
        std::string parent = RealPath(slash == std::string::npos ? "." : path.substr(0, slash + 1));
        if (parent.empty()) return {};
        real = parent + "/" + path.substr(slash + 1);
    }
    if (real.compare(0, realFolder.size(), realFolder) != 0) return {};
    return path;
}

namespace {

ExtensionModule* FindModule(const std::string& path) {
    for (auto& m : g_modules)
        if (m->path == path) return m.get();
    return nullptr;
}

// Loads one candidate name: a built-in package, or a file of the program folder.
ExtensionModule* LoadCandidate(const char* name, std::string* resolved, std::string* failure) {
    if (const BuiltinPackage* builtin = FindBuiltin(name)) {
        *resolved = name;
        if (ExtensionModule* m = FindModule(*resolved)) return m;
        auto module = std::make_unique<ExtensionModule>();
        module->path = *resolved;
        module->symbols = builtin->symbols;
        module->symbolCount = builtin->count;
        g_modules.push_back(std::move(module));
        return g_modules.back().get();
    }
    *resolved = Extension_ResolveLibraryPath(name);
    if (resolved->empty()) {
        *failure = "outside the program folder";
        return nullptr;
    }
    if (ExtensionModule* m = FindModule(*resolved)) return m;
    void* handle = dlopen(resolved->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = dlerror();
        *failure = message ? message : "?";
        return nullptr;
    }
    auto module = std::make_unique<ExtensionModule>();
    module->path = *resolved;
    module->handle = handle;
    g_modules.push_back(std::move(module));
    return g_modules.back().get();
}

void* Lookup(ExtensionModule* module, const char* symbol) {
    if (!module) return nullptr;
    if (module->handle) return dlsym(module->handle, symbol);
    for (size_t i = 0; i < module->symbolCount; ++i)
        if (std::strcmp(module->symbols[i].name, symbol) == 0) return module->symbols[i].entry;
    return nullptr;
}

const char* FileExtension(const char* name) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot ? dot + 1 : nullptr;
}

void CallInitialise(ExtensionModule* module, const std::string& path) {
    int32_t callKind = kExtensionCallPlain;
    const int32_t index =
        Extension_DefineFunction(module, path.c_str(), kInitialiseSymbol, &callKind, 0, nullptr, false);
    DLL_RFunction* record = Extension_GetNativeFunction(index);
    if (!record || !record->entry) return;
    KKRunnerInterface table;
    RunnerInterface_Fill(&table);
    using Initialise = void (*)(const KKRunnerInterface*, size_t);
    reinterpret_cast<Initialise>(record->entry)(&table, sizeof table);
}

// The walk shared by initialisation and finalisation: per file, a script "zvl_Script_<name>" or the
// package's native function of that name, with an internal instance as self and other.
bool RunPackageFunctions(bool initialise) {
    for (int32_t p = 0; p < ExtensionPackageTable.count; ++p) {
        CExtensionPackage* package = Extension_PackageAt(p);
        if (!package) continue;
        for (int32_t f = 0; f < package->GetFileCount(); ++f) {
            const CExtensionFile* file = package->GetFile(f);
            const char* name = initialise ? file->GetInitName() : file->GetFinalName();
            if (!name || !*name) continue;
            CInstance* self =
                g_ExtensionHooks.makeSelfInstance ? g_ExtensionHooks.makeSelfInstance(initialise) : nullptr;
            const std::string scriptName = std::string("zvl_Script_") + name;
            const int32_t script = Script_FindExact(scriptName.c_str());
            if (script >= 0) {
                RValue result{};
                result.kind = VALUE_UNDEFINED;
                const int32_t id = script < kFunctionIdScriptBase ? script + kFunctionIdScriptBase : script;
                const bool ran = Script_RunWithArgs(id, self, self, 0, &result, nullptr);
                FreeValueIfCounted(&result);
                if (!ran) {
                    Error_Raise("%s", Code_LastErrorText());
                    return false;
                }
                continue;
            }
            const CExtensionFunction* function = package->FindFunction(name);
            if (!function) {
                Error_Raise(initialise ? "Could not locate initialization function %s"
                                       : "Could not locate finalization function %s",
                            name);
                return false;
            }
            const int32_t id = function->GetId();
            if (id >= 0 && id <= g_largestId && id < static_cast<int32_t>(g_kind.size()) && g_kind[id] == 0) {
                RValue result{};
                Extension_CallNative(self, self, g_nativeIndex[id], 0, nullptr, &result);
                FreeValueIfCounted(&result);
            }
        }
    }
    return true;
}

}  // namespace

// ---- option and version queries -----------------------------------------------------------------

void Extension_GetVersionValue(int32_t packageIndex, RValue* out) {
    const CExtensionPackage* package = PackageOrNull(packageIndex);
    if (!package) return SetUndefined(out);
    RValue_AssignString(out, package->GetVersion());
}

void Extension_GetOptionCount(int32_t packageIndex, RValue* out) {
    const CExtensionPackage* package = PackageOrNull(packageIndex);
    if (!package) return SetUndefined(out);
    AssignReal(out, package->GetOptionCount());
}

void Extension_GetOptionNames(int32_t packageIndex, RValue* out) {
    const CExtensionPackage* package = PackageOrNull(packageIndex);
    if (!package) return SetUndefined(out);
    Extension_MakeArrayValue(out, package->GetOptionCount(), [&](RValue* cell, int32_t i) {
        RValue_AssignString(cell, package->GetOption(i)->GetName());
    });
}

void Extension_MakeArrayValue(RValue* out, int32_t count, const std::function<void(RValue*, int32_t)>& fill) {
    Array_MakeValue(out, count, fill);
}

void Extension_GetOptions(int32_t packageIndex, RValue* out) {
    const CExtensionPackage* package = PackageOrNull(packageIndex);
    if (!package) return SetUndefined(out);
    FreeValueIfCounted(out);
    KKObjectBase* object = Struct_CreateInValue(out);
    Struct_SetupGenericObjectOn(object);
    for (int32_t i = 0; i < package->GetOptionCount(); ++i) {
        const CExtensionOption* option = package->GetOption(i);
        if (!option->GetName()) continue;
        RValue value{};
        value.kind = VALUE_UNDEFINED;
        DecodeOption(option, &value);
        object->AddValue(option->GetName(), &value, 0);
        FreeValueIfCounted(&value);
    }
}

void Extension_GetOptionValue(int32_t packageIndex, const char* optionName, RValue* out) {
    const CExtensionPackage* package = PackageOrNull(packageIndex);
    const CExtensionOption* option = package ? package->FindOption(optionName) : nullptr;
    if (!option) return SetUndefined(out);
    DecodeOption(option, out);
}

void Extension_GetOptionValueByName(RValue* out, const char* packageName, const char* optionName) {
    Extension_GetOptionValue(Extension_FindPackageIndex(packageName), optionName, out);
}

// ---- built-in packages --------------------------------------------------------------------------

void Extension_RegisterBuiltinPackage(const char* libraryName, const ExtensionBuiltinSymbol* symbols,
                                      size_t count) {
    if (!libraryName) return;
    // Start-up registers again on every pass: the name keeps one entry.
    for (BuiltinPackage& p : g_builtinPackages)
        if (p.name == libraryName) {
            p.symbols = symbols;
            p.count = count;
            return;
        }
    g_builtinPackages.push_back({libraryName, symbols, count});
}

void Extension_ClearBuiltinPackages() {
    g_builtinPackages.clear();
}

// ---- libraries ----------------------------------------------------------------------------------

bool Extension_LibraryAllowed(const char* name) {
    return name && (FindBuiltin(name) || !Extension_ResolveLibraryPath(name).empty());
}

ExtensionModule* Extension_LoadLibrary(const char* name, char* path, size_t size) {
    if (path && size) path[0] = 0;
    if (!name) return nullptr;
    if (g_GameDataSwitches.liveWallpaper) {
        if (MainConsole) MainConsole->Output("Unable to load DLL %s in Live Wallpaper\n", name);
        return nullptr;
    }
    std::string resolved, failure;
    ExtensionModule* module = LoadCandidate(name, &resolved, &failure);
    const std::string firstPath = resolved;
    const std::string firstFailure = failure;
    if (!module) {
        // Other names a library of this base name may ship under.
        const char* dot = std::strrchr(name, '.');
        if (dot) {
            const std::string base(name, static_cast<size_t>(dot - name));
            for (const char* form :
                 {"%s.so", "lib%s.so", "%s_x64.so", "lib%s_x64.so", "%s_arm64.so", "lib%s_arm64.so"}) {
                char candidate[1024];
                std::snprintf(candidate, sizeof candidate, form, base.c_str());
                std::string ignored;
                if ((module = LoadCandidate(candidate, &resolved, &ignored))) break;
            }
        }
    }
    // The records keep the name's own path, so that freeing the name finds them.
    if (path && size) std::snprintf(path, size, "%s", firstPath.empty() ? name : firstPath.c_str());
    if (module) return module;

    if (firstPath.empty()) {
        if (MainConsole)
            MainConsole->Output(
                "Native library \"%s\" refused: libraries load only from the program folder\n", name);
        return nullptr;
    }
    if (firstPath != g_lastInspectedPath) {
        g_lastInspectedPath = firstPath;
        g_lastDiagnostic = Extension_InspectLibraryFile(firstPath.c_str());
    }
    if (MainConsole)
        MainConsole->Output("dlopen(\"%s\") failed (\"%s\")%s%s\n", firstPath.c_str(),
                            firstFailure.empty() ? "?" : firstFailure.c_str(),
                            g_lastDiagnostic.empty() ? "" : ". ", g_lastDiagnostic.c_str());
    return nullptr;
}

void* Extension_FindSymbol(ExtensionModule* module, const char* name, int32_t* callKind, int32_t argc,
                           const int32_t* flags) {
    if (void* entry = Lookup(module, name)) {
        *callKind = kExtensionCallPlain;
        return entry;
    }
    int32_t bytes = 0;
    for (int32_t i = 0; i < argc && i < kNativeMaxArgs; ++i) bytes += flags && flags[i] ? 4 : 8;
    char symbol[1200];
    std::snprintf(symbol, sizeof symbol, "_%s@%d", name, bytes);
    if (void* entry = Lookup(module, symbol)) {
        *callKind = kExtensionCallDecorated;
        return entry;
    }
    // void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
    std::snprintf(symbol, sizeof symbol, "_Z%zu%sR6RValueP9CInstanceS2_iPS_", std::strlen(name), name);
    if (void* entry = Lookup(module, symbol)) {
        *callKind = kExtensionCallBuiltin;
        return entry;
    }
    return nullptr;
}

int32_t Extension_DefineFunction(ExtensionModule* module, const char* path, const char* name,
                                 int32_t* callKind, int32_t argc, const int32_t* flags, bool returnsText) {
    if (!module || !path || !name) return -1;
    int32_t index = -1;
    for (size_t i = 0; i < NativeFunctionArray.size(); ++i) {
        const DLL_RFunction* r = NativeFunctionArray[i].get();
        if (r && r->module && r->path == path && r->name == name) {
            index = static_cast<int32_t>(i);
            break;
        }
    }
    if (index < 0) {
        void* entry = Extension_FindSymbol(module, name, callKind, argc, flags);
        if (*callKind != kExtensionCallBuiltin) {
            if (argc > kNativeMaxArgs) {
                if (DebugConsole)
                    DebugConsole->Output(
                        "ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n", name,
                        argc);
                return -1;
            }
            bool anyText = false;
            for (int32_t i = 0; flags && i < argc; ++i) anyText = anyText || flags[i] != 0;
            if (argc > kNativeMaxMixedArgs && anyText) {
                if (DebugConsole)
                    DebugConsole->Output(
                        "ERROR :: Extension function %s has more than 4 parameters and they are not all "
                        "numbers\n",
                        name);
                return -1;
            }
        }
        if (!entry) {
            if (flags && MainConsole) {
                std::string types;
                for (int32_t i = 0; i < argc && i < kNativeMaxArgs; ++i) {
                    if (i) types += ", ";
                    types += std::to_string(flags[i]);
                }
                MainConsole->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n",
                                    name, path, types.c_str());
            }
            return -1;
        }
        auto record = std::make_unique<DLL_RFunction>();
        record->path = path;
        record->name = name;
        record->module = module;
        record->entry = entry;
        record->callKind = *callKind;
        NativeFunctionArray.push_back(std::move(record));
        index = static_cast<int32_t>(NativeFunctionArray.size() - 1);
    }
    DLL_RFunction* record = NativeFunctionArray[static_cast<size_t>(index)].get();
    record->argCount = argc;
    for (int32_t i = 0; i < kNativeMaxArgs; ++i) record->argFlags[i] = flags && i < argc ? flags[i] : 0;
    record->returnsText = returnsText;
    if (std::strstr(name, "RegisterCallbacks")) {
        KKRunnerInterface table;
        RunnerInterface_Fill(&table);
        using Register = void (*)(void*, void*, void*, void*);
        reinterpret_cast<Register>(record->entry)(reinterpret_cast<void*>(table.Async_QueueEvent),
                                                  reinterpret_cast<void*>(table.DsMap_CreateFromEntries),
                                                  reinterpret_cast<void*>(table.DsMap_AddReal),
                                                  reinterpret_cast<void*>(table.DsMap_AddString));
    }
    return index;
}

int32_t Extension_DefineFunctionInLibrary(const char* library, const char* name, int32_t callKind,
                                          int32_t argc, const int32_t* flags, bool returnsText) {
    char path[1024];
    ExtensionModule* module = Extension_LoadLibrary(library, path, sizeof path);
    return Extension_DefineFunction(module, path, name, &callKind, argc, flags, returnsText);
}

DLL_RFunction* Extension_GetNativeFunction(int32_t nativeIndex) {
    if (nativeIndex < 0 || static_cast<size_t>(nativeIndex) >= NativeFunctionArray.size()) return nullptr;
    return NativeFunctionArray[static_cast<size_t>(nativeIndex)].get();
}

int32_t Extension_NativeFunctionCount() {
    return static_cast<int32_t>(NativeFunctionArray.size());
}

void Extension_CallNative(CInstance* self, CInstance* other, int32_t nativeIndex, int32_t argc, RValue* args,
                          RValue* result) {
    AssignReal(result, 0);
    const DLL_RFunction* record = Extension_GetNativeFunction(nativeIndex);
    if (!record || !record->module || !record->entry) return;
    if (record->callKind == kExtensionCallBuiltin) {
        reinterpret_cast<BuiltinFunction>(record->entry)(*result, self, other, argc, args);
        return;
    }
    if (argc != record->argCount || argc < 0 || argc > kNativeMaxArgs) return;
    double numbers[kNativeMaxArgs] = {};
    const char* texts[kNativeMaxArgs] = {};
    uint32_t textMask = 0;
    for (int32_t i = 0; i < argc; ++i) {
        RValue* v = &args[i];
        switch (RValue_Kind(v)) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
            case VALUE_REF:
                numbers[i] = RValue_ToReal(v);
                break;
            case VALUE_STRING:
                texts[i] = RValue_StringText(v);
                break;
            case VALUE_PTR:
                texts[i] = static_cast<const char*>(v->ptr);
                break;
            default:
                break;
        }
        if (argc <= kNativeMaxMixedArgs && record->argFlags[i]) textMask |= 1u << i;
    }
    if (!g_ExtensionNativeCalls) return;
    NativeCallResult out;
    if (!NativeCall_Invoke(record->entry, argc, textMask, record->returnsText, numbers, texts, &out)) return;
    if (!record->returnsText) return AssignReal(result, out.number);
    if (out.text) return RValue_AssignString(result, out.text);
    FreeValueIfCounted(result);
    result->bits = 0;
    result->flags = 0;
    result->kind = VALUE_STRING;
    // The decorated all-number forms answer a null text with a string record holding no text.
    if (record->callKind == kExtensionCallDecorated && argc > kNativeMaxMixedArgs)
        RValue_InitString(result, nullptr);
}

bool Extension_Call(CInstance* self, CInstance* other, int32_t functionId, int32_t argc, RValue* args,
                    RValue* result) {
    if (functionId < 0 || functionId > g_largestId || static_cast<size_t>(functionId) >= g_kind.size())
        return false;
    if (g_kind[static_cast<size_t>(functionId)] != 0) return false;
    Extension_CallNative(self, other, g_nativeIndex[static_cast<size_t>(functionId)], argc, args, result);
    return true;
}

bool Extension_CallById(CInstance* self, CInstance* other, int32_t scriptId, int32_t argc, RValue* args,
                        RValue* result) {
    return Extension_Call(self, other, scriptId - kFunctionIdExtensionBase, argc, args, result);
}

int32_t Extension_NativeIndexOf(int32_t functionId) {
    if (functionId < 0 || static_cast<size_t>(functionId) >= g_nativeIndex.size()) return -1;
    return g_nativeIndex[static_cast<size_t>(functionId)];
}

int32_t Extension_KindOf(int32_t functionId) {
    if (functionId < 0 || static_cast<size_t>(functionId) >= g_kind.size()) return -1;
    return g_kind[static_cast<size_t>(functionId)];
}

void Extension_FreeLibraryByPath(const char* name) {
    if (!name) return;
    const std::string path = FindBuiltin(name) ? std::string(name) : Extension_ResolveLibraryPath(name);
    if (path.empty()) return;
    // The module the records of this path use (a library found under another name of the same base
    // included), and the one loaded under the path itself.
    std::vector<ExtensionModule*> released;
    auto release = [&](ExtensionModule* module) {
        if (!module || std::find(released.begin(), released.end(), module) != released.end()) return;
        if (module->handle) dlclose(module->handle);
        module->handle = nullptr;
        released.push_back(module);
    };
    for (auto& record : NativeFunctionArray) {
        if (!record || !record->module || record->path != path) continue;
        release(record->module);
        record->module = nullptr;
    }
    release(FindModule(path));
    // Records of other names that reached the same library lose it too: it is gone.
    for (auto& record : NativeFunctionArray)
        if (record && std::find(released.begin(), released.end(), record->module) != released.end())
            record->module = nullptr;
    // A released library is loaded afresh by the next definition.
    g_modules.erase(std::remove_if(g_modules.begin(), g_modules.end(),
                                   [&](const std::unique_ptr<ExtensionModule>& m) {
                                       return std::find(released.begin(), released.end(), m.get()) !=
                                              released.end();
                                   }),
                    g_modules.end());
}

// ---- preparation --------------------------------------------------------------------------------

void Extension_Prepare() {
    g_largestId = 0;
    for (int32_t p = 0; p < ExtensionPackageTable.count; ++p) {
        const CExtensionPackage* package = Extension_PackageAt(p);
        if (!package ||
            (package->GetFolderName() && std::strcmp(package->GetFolderName(), kPlatformFolder) == 0))
            continue;
        for (int32_t f = 0; f < package->GetFileCount(); ++f)
            for (int32_t i = 0; i < package->GetFile(f)->GetFunctionCount(); ++i)
                if (package->GetFile(f)->GetFunction(i)->GetId() > g_largestId)
                    g_largestId = package->GetFile(f)->GetFunction(i)->GetId();
    }
    const size_t size = static_cast<size_t>(g_largestId) + 1;
    g_nativeIndex.assign(size, -1);
    g_kind.assign(size, -1);
    g_functionRecord.assign(size, nullptr);

    for (int32_t p = 0; p < ExtensionPackageTable.count; ++p) {
        CExtensionPackage* package = Extension_PackageAt(p);
        if (!package ||
            (package->GetFolderName() && std::strcmp(package->GetFolderName(), kPlatformFolder) == 0))
            continue;
        for (int32_t f = 0; f < package->GetFileCount(); ++f) {
            const CExtensionFile* file = package->GetFile(f);
            const char* extension = FileExtension(file->GetFileName());
            if (!extension || std::strncmp(extension, "zvl", 3) == 0) continue;
            char path[1024];
            ExtensionModule* module = Extension_LoadLibrary(file->GetFileName(), path, sizeof path);
            for (int32_t i = 0; i < file->GetFunctionCount(); ++i) {
                CExtensionFunction* function = file->GetFunction(i);
                const int32_t id = function->GetId();
                if (id < 0) continue;
                function->SetPackage(package);
                g_functionRecord[static_cast<size_t>(id)] = function;
                int32_t flags[17] = {};
                for (int32_t a = 0; a < 16; ++a)
                    flags[a] = function->GetArgType(a) == kExtensionTypeText ? 1 : 0;
                int32_t callKind = function->GetKind() == 12 ? kExtensionCallPlain : kExtensionCallDecorated;
                g_nativeIndex[static_cast<size_t>(id)] = Extension_DefineFunction(
                    module, path, function->GetExternalName() ? function->GetExternalName() : "", &callKind,
                    function->GetArgCount(), flags, function->GetReturnType() == kExtensionTypeText);
                g_kind[static_cast<size_t>(id)] = 0;
            }
            if (module) CallInitialise(module, path);
        }
    }
}

bool Extension_ReadChunk(const GameDataChunk& chunk) {
    if (chunk.length == 0) return true;
    std::string error;
    if (!Extension_LoadChunk(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length,
                             &error))
        return GameData_Fail("%s", error.c_str());
    Extension_Prepare();
    return true;
}

bool Extension_Initialize() {
    return RunPackageFunctions(true);
}

bool Extension_Finalize() {
    return RunPackageFunctions(false);
}

bool Extension_CallFromFileList(const char* fileList, const char* function, const char* argument) {
    if (!fileList || !function) return false;
    std::string list = fileList;
    size_t start = 0;
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        const std::string file = list.substr(start, bar - start);
        start = bar + 1;
        if (file.empty() || !(FindBuiltin(file.c_str()) || LoadSave_BundleFileExists(file.c_str()))) continue;
        char path[1024];
        ExtensionModule* module = Extension_LoadLibrary(file.c_str(), path, sizeof path);
        if (!module) return true;  // the failed load said why
        const int32_t flags[1] = {1};
        int32_t callKind = kExtensionCallPlain;
        void* entry = Extension_FindSymbol(module, function, &callKind, 1, flags);
        if (!entry) {
            if (MainConsole)
                MainConsole->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n",
                                    function, path, "1");
            return true;
        }
        if (callKind == kExtensionCallBuiltin) {
            RValue result{}, arg{};
            RValue_InitString(&arg, argument ? argument : "");
            reinterpret_cast<BuiltinFunction>(entry)(result, nullptr, nullptr, 1, &arg);
            FreeValueIfCounted(&arg);
            FreeValueIfCounted(&result);
        } else {
            reinterpret_cast<double (*)(const char*)>(entry)(argument ? argument : "");
        }
        return true;
    }
    return false;  // the options reader reports the files tried
}

// ---- explaining a failed load -------------------------------------------------------------------

const char* Extension_MachineTypeName(uint32_t machine) {
    switch (machine) {
        case 3:
            return "x86/I386";
        case 8:
            return "MIPS";
        case 20:
            return "POWERPC";
        case 21:
            return "POWERPC64";
        case 40:
            return "ARM";
        case 50:
            return "IA64";
        case 62:
            return "x86-64";
        case 183:
            return "ARM64";
        case 243:
            return "RISCV";
        default:
            return "Unknown";
    }
}

std::string Extension_InspectLibraryFile(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return "File doesn't exist.";
    if (S_ISDIR(st.st_mode)) return "Path points to a directory, not a file.";
    FILE* f = std::fopen(path, "rb");
    if (!f) return "Couldn't open the file for inspection.";
    std::unique_ptr<FILE, int (*)(FILE*)> closer(f, std::fclose);
    if (st.st_size == 0) return "The file is empty.";
    if (st.st_size <= 64) return "The file is too small to be a valid shared library.";
    uint8_t head[20] = {};
    if (std::fread(head, 1, sizeof head, f) != sizeof head)
        return "Couldn't check the ELF signature for the file.";
    uint32_t magic = 0;
    std::memcpy(&magic, head, 4);
    if (magic != 0x464C457Fu) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The file is not a valid shared library (expected a 0x464c457f signature, got 0x%08x).",
                      magic);
        std::string out = text;
        const uint16_t low = static_cast<uint16_t>(magic), high = static_cast<uint16_t>(magic >> 16);
        if (low == 0x5A4D)
            out += " Looks like a Windows binary (PE).";
        else if (((low == 0xFACE || low == 0xFACF) && high == 0xFEED) || (low == 0xFECA && high == 0xBEBA))
            out += " Looks like a Mac binary (DyLib).";
        return out;
    }
    uint16_t machine = 0;
    std::memcpy(&machine, head + 18, 2);
    if (machine == kGameMachine) return "";
    char text[200];
    std::snprintf(
        text, sizeof text, "%s mismatch - library is type %u (%s), game is type %u (%s).",
        std::strcmp(Extension_MachineTypeName(machine), "Unknown") ? "Machine type" : "Possible machine type",
        machine, Extension_MachineTypeName(machine), kGameMachine, kGameMachineName);
    return text;
}

// ---- start-up and shutdown ----------------------------------------------------------------------

void Extension_Install() {
    ExtensionCallHooks hooks;
    hooks.kindOf = Extension_KindOf;
    hooks.nativeIndexOf = Extension_NativeIndexOf;
    hooks.callNative = Extension_CallNative;
    Extension_SetCallHooks(hooks);
    Extension_SetFolderNumberSource(Random_IntBelow);
    // The packages' functions are known in the header pass, so that FUNC binds their names.
    GameData_SetChunkReader(GameDataPass::Header, GameData_ChunkId("EXTN"), Extension_ReadChunk);
}

void Extension_Shutdown() {
    NativeFunctionArray.clear();
    for (auto& m : g_modules)
        if (m->handle) dlclose(m->handle);
    g_modules.clear();
    g_nativeIndex.clear();
    g_kind.clear();
    g_functionRecord.clear();
    g_largestId = 0;
    g_lastInspectedPath.clear();
    g_lastDiagnostic.clear();
    Extension_FreePackages();
}
