#include "runner/shell/extension/runner_interface.h"
#include "runner/shell/http/http_builtins.h"
#include "runner/shell/http/http_request.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "runner/core/call/call.h"
#include "runner/core/compiled/compiled.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/varnames.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/support/base64.h"
#include "runner/shell/support/support.h"
#include "runner/shell/support/timing.h"

namespace {

void (*g_provider)(KKRunnerInterface*) = nullptr;
int32_t g_reservedWord = 0;

// Texts handed out by the option and version entries stay valid for the whole run; each distinct
// text is kept once.
const char* KeepText(const char* text) {
    static std::mutex lock;
    static std::set<std::string> kept;
    std::lock_guard<std::mutex> guard(lock);
    return kept.insert(text ? text : "").first->c_str();
}

void MainPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0) {
        auto* text = static_cast<char*>(
            MemoryManager_Alloc(static_cast<uint64_t>(length) + 1, __FILE__, __LINE__, false));
        std::vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
        if (MainConsole) MainConsole->Output("%s", text);
        MemoryManager_FreeDefault(text);
    }
    va_end(args);
}

uint32_t GetKind(const RValue* value) {
    return value ? value->kind & VALUE_KIND_MASK : VALUE_UNDEFINED;
}

int32_t SetUndefined(RValue* value) {
    FreeValueIfCounted(value);
    value->bits = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
    return 0;
}

void MakeRealArray(RValue* value, int32_t count, const double* reals) {
    Extension_MakeArrayValue(value, count, [&](RValue* cell, int32_t i) { AssignReal(cell, reals[i]); });
}

bool RunScript(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* args, RValue* result) {
    return Script_Run(index, self, other, argc, result, args);
}

void SleepMicroseconds(int64_t microseconds, bool precise) {
    if (microseconds > 3000000) microseconds = 3000000;
    if (microseconds > 0) Timing_Sleep(microseconds, precise);
}

void* MutexCreate(const char* name) {
    auto* mutex = new (std::nothrow) Mutex();
    if (mutex) mutex->Init(name);
    return mutex;
}
void MutexDestroy(void* mutex) {
    if (!mutex) return;
    static_cast<Mutex*>(mutex)->Destroy();
    delete static_cast<Mutex*>(mutex);
}
bool MutexLock(void* mutex) {
    return static_cast<Mutex*>(mutex)->Lock();
}
void MutexUnlock(void* mutex) {
    static_cast<Mutex*>(mutex)->Unlock();
}

void QueueWithBuffer(int32_t map, int32_t eventNumber, int32_t buffer) {
    Async_QueueEventWithBuffer(map, buffer, eventNumber);
}

bool ResolveBundle(char* destination, int32_t size, const char* name) {
    if (!destination || size <= 0) return false;
    return LoadSave_ResolveBundlePath(destination, static_cast<size_t>(size), name) == 0 && destination[0];
}
bool ResolveSave(char* destination, int32_t size, const char* name) {
    if (!destination || size <= 0) return false;
    return LoadSave_ResolveSavePath(destination, static_cast<size_t>(size), name) == 0 && destination[0];
}

bool Base64Encode(const void* data, size_t length, char* destination, size_t size) {
    if (!destination || size < 4 || size / 4 - 1 < (length + 2) / 3) return false;
    return base64_encode(data, length, destination, size);
}

// A library may widen the sandbox for what it needs: an entry is added unless one already covers
// the path. The answer says whether the path is allowed now.
bool AllowDirectory(FileAllowList* list, const char* path) {
    if (!path || !*path) return false;
    if (!FileAccess_HasAllowedDirectory(list, path)) FileAccess_AddAllowedPath(list, path, true);
    return true;
}
bool AllowFile(FileAllowList* list, const char* path) {
    if (!path || !*path) return false;
    if (!FileAccess_IsPathAllowed(list, path)) FileAccess_AddAllowedPath(list, path, false);
    return true;
}
bool AllowReadDirectory(const char* path) {
    return AllowDirectory(&BundleReadList, path);
}
bool AllowReadFile(const char* path) {
    return AllowFile(&BundleReadList, path);
}
bool AllowWriteDirectory(const char* path) {
    return AllowDirectory(&SaveWriteList, path);
}
bool AllowWriteFile(const char* path) {
    return AllowFile(&SaveWriteList, path);
}
void AddAllowedReadPath(const char* path, bool directory) {
    if (path && *path) FileAccess_AddAllowedPath(&BundleReadList, path, directory);
}

bool IsReadDirectoryAllowed(const char* path) {
    return path && FileAccess_HasAllowedDirectory(&BundleReadList, path);
}
bool IsWritePathAllowed(const char* path) {
    return path && FileAccess_IsPathAllowed(&SaveWriteList, path);
}

// The system's attribute bits above the low byte (here: a symbolic link is a reparse point),
// bit 0 for a directory; every bit above the low byte for a missing path.
uint32_t FileAttributes(const char* path) {
    constexpr uint32_t kMissing = 0xFFFFFF00u, kReparsePoint = 0x400u, kDirectory = 0x1u;
    struct stat st;
    if (!path || lstat(path, &st) != 0) return kMissing;
    uint32_t attributes = 0;
    if (S_ISLNK(st.st_mode)) {
        attributes |= kReparsePoint;
        if (stat(path, &st) != 0) return attributes;
    }
    if (S_ISDIR(st.st_mode)) attributes |= kDirectory;
    return attributes;
}

void CreateStruct(RValue* out) {
    FreeValueIfCounted(out);
    Struct_SetupGenericObjectOn(Struct_CreateInValue(out));
}

KKObjectBase* HeldStruct(RValue* holder) {
    return holder && GetKind(holder) == VALUE_OBJECT ? holder->obj : nullptr;
}
void AddBool(RValue* holder, const char* name, int32_t value) {
    if (KKObjectBase* o = HeldStruct(holder)) o->AddBool(name, value, 0);
}
void AddNumber(RValue* holder, const char* name, double value) {
    if (KKObjectBase* o = HeldStruct(holder)) o->AddNumber(name, value, 0);
}
void AddInteger(RValue* holder, const char* name, int32_t value) {
    if (KKObjectBase* o = HeldStruct(holder)) o->AddInteger(name, value, 0);
}
void AddValue(RValue* holder, const char* name, const RValue* value) {
    if (KKObjectBase* o = HeldStruct(holder)) o->AddValue(name, value, 0);
}
void AddString(RValue* holder, const char* name, const char* text) {
    if (KKObjectBase* o = HeldStruct(holder)) o->AddString(name, text, 0);
}
void AddInt64(RValue* holder, const char* name, int64_t value) {
    if (KKObjectBase* o = HeldStruct(holder)) o->AddInt64(name, value, 0);
}
RValue* FindMember(RValue* holder, const char* name) {
    KKObjectBase* o = HeldStruct(holder);
    return o && name ? o->FindMember(name) : nullptr;
}

int32_t GetMemberNames(RValue* holder, const char** names, int32_t* count) {
    KKObjectBase* o = HeldStruct(holder);
    const int32_t room = count ? *count : 0;
    if (!o || !o->members) {
        if (count) *count = 0;
        return 0;
    }
    int32_t total = 0, written = 0;
    o->members->ForEach([&](int32_t id, RValue*) {
        ++total;
        if (names && written < room) names[written++] = Variable_GetName(id);
    });
    if (count) *count = written;
    return total;
}

RValue* GetStructValue(RValue* args, int32_t index) {
    RValue* v = &args[index];
    if (GetKind(v) == VALUE_OBJECT && v->obj) return v;
    Error_Raise("%s argument %d incorrect type (%s) expecting a struct (object)",
                Function_EntryName(Function_GetCurrentEntry()), index + 1, RValue_KindName(v));
    return nullptr;
}

const char* OptionText(const char* package, const char* option) {
    RValue value{};
    value.kind = VALUE_UNDEFINED;
    Extension_GetOptionValueByName(&value, package, option);
    const char* text = KeepText(Arg_GetString(&value, 0));
    FreeValueIfCounted(&value);
    return text;
}
double OptionReal(const char* package, const char* option) {
    RValue value{};
    value.kind = VALUE_UNDEFINED;
    Extension_GetOptionValueByName(&value, package, option);
    const double d = GetKind(&value) == VALUE_UNDEFINED ? 0 : RValue_ToReal(&value);
    FreeValueIfCounted(&value);
    return d;
}
const char* VersionText(const char* package) {
    RValue value{};
    value.kind = VALUE_UNDEFINED;
    Extension_GetVersionValue(Extension_FindPackageIndex(package), &value);
    const char* text = KeepText(Arg_GetString(&value, 0));
    FreeValueIfCounted(&value);
    return text;
}

uint8_t OptionFlag16() {
    return (g_GameData.header.windowFlags & kGameFlagExtensionReport) ? 1 : 0;
}

int32_t ArrayLength(const RValue* value) {
    return value && GetKind(value) == VALUE_ARRAY && value->arr ? value->arr->length : -1;
}

// Stand-ins for the services of higher areas until their provider fills them.
// Libraries see the request record as an opaque pointer; the callbacks are the queue's own.
AsyncProcessFunction AsProcess(InterfaceHttpProcess f) {
    return reinterpret_cast<AsyncProcessFunction>(reinterpret_cast<void*>(f));
}
AsyncRecordFunction AsCleanup(InterfaceHttpCleanup f) {
    return reinterpret_cast<AsyncRecordFunction>(reinterpret_cast<void*>(f));
}
void LibraryHttpGet(const char* url, InterfaceHttpProcess process, InterfaceHttpCleanup cleanup, void* user) {
    HTTP_Get(url, AsProcess(process), AsCleanup(cleanup), user, Http_GetConnectTimeout());
}
void LibraryHttpPost(const char* url, const char* body, InterfaceHttpProcess process,
                     InterfaceHttpCleanup cleanup, void* user) {
    HTTP_Post(url, body, AsProcess(process), AsCleanup(cleanup), user, Http_GetConnectTimeout());
}
void LibraryHttpRequest(const char* url, const char* method, const char* headers, const void* body,
                        InterfaceHttpProcess process, InterfaceHttpCleanup cleanup, void* user,
                        int32_t bodySize) {
    HTTP_Request(url, method, headers, body, AsProcess(process), AsCleanup(cleanup), user,
                 Http_GetConnectTimeout(), bodySize, false);
}
int32_t NoSpriteComplete(void*, void*, int32_t* map) {
    if (map) *map = -1;
    return 0;
}
void NoSpriteRelease(void*) {}
void* NoSpriteBegin(int32_t* sprite, int32_t, int32_t, int32_t, int32_t) {
    if (sprite) *sprite = -1;
    return nullptr;
}
int32_t NoMapFromEntries(int32_t, ...) {
    return -1;
}
void NoMapReal(int32_t, const char*, double) {}
void NoMapString(int32_t, const char*, const char*) {}
bool NoMapInt64(int32_t, const char*, int64_t) {
    return false;
}
bool NoCopyOut(int32_t, void** block, int32_t* size) {
    if (block) *block = nullptr;
    if (size) *size = 0;
    return false;
}
int32_t NoCopyIn(int32_t, int32_t, const void*, int32_t, bool, bool) {
    return -1;
}
int32_t NoCreateBuffer(int32_t, int32_t, int32_t) {
    return -1;
}
int32_t NoList() {
    return -1;
}
void NoMapList(int32_t, const char*, int32_t) {}
void NoIndexPair(int32_t, int32_t) {}
void NoIndex(int32_t) {}
void NoListInt64(int32_t, int64_t) {}
void NoMapBool(int32_t, const char*, bool) {}
void NoMapValue(int32_t, const char*, const RValue*) {}
void* NoBuffer(int32_t) {
    return nullptr;
}
int32_t NoPosition(void*) {
    return 0;
}
void* NoData(void*) {
    return nullptr;
}

}  // namespace

void RunnerInterface_SetProvider(void (*provider)(KKRunnerInterface* table)) {
    g_provider = provider;
}

void RunnerInterface_Fill(KKRunnerInterface* t) {
    *t = KKRunnerInterface{};
    t->Console_DebugPrintf = Console_DebugPrintf;
    t->Console_MainPrintf = MainPrintf;
    t->Platform_ShowMessage = Platform_ShowMessage;
    t->Error_Raise = Error_Raise;
    t->Code_Alloc = Code_Alloc;
    t->Code_Realloc = Code_Realloc;
    t->MemoryManager_FreeDefault = MemoryManager_FreeDefault;
    t->String_Duplicate = String_Duplicate;
    t->Arg_GetBool = Arg_GetBool;
    t->Arg_GetFloat = Arg_GetFloat;
    t->Arg_GetReal = Arg_GetReal;
    t->Arg_GetInt32 = Arg_GetInt32;
    t->Arg_GetUInt32 = Arg_GetUInt32;
    t->Arg_GetInt64 = Arg_GetInt64;
    t->Arg_GetPointer = Arg_GetPointer;
    t->Arg_GetPtrOrNumber = Arg_GetPtrOrNumber;
    t->Arg_GetString = Arg_GetString;
    t->RValue_ToBool = RValue_ToBool;
    t->ValueAsReal = ValueAsReal;
    t->RValue_ToPointer = RValue_ToPointer;
    t->RValue_ToInt64 = RValue_ToInt64;
    t->RValue_ToInt32 = RValue_ToInt32;
    t->RValue_Hash32 = RValue_Hash32;
    t->Array_SetElementInValue = Array_SetElementInValue;
    t->Variable_GetIndexed = Variable_GetIndexed;
    t->RValue_Assign = AssignValue;
    t->RValue_GetKind = GetKind;
    t->RValue_SetUndefined = SetUndefined;
    t->RValue_AssignString = RValue_AssignString;
    t->RValue_MakeRealArrayFrom = MakeRealArray;
    t->Script_FindIndexByName = Script_FindIndexByName;
    t->Script_Run = RunScript;
    t->Function_FindIdByName = Function_FindIdByName;
    t->HTTP_Get = LibraryHttpGet;
    t->HTTP_Post = LibraryHttpPost;
    t->HTTP_Request = LibraryHttpRequest;
    t->Sprite_AsyncLoadComplete = NoSpriteComplete;
    t->Sprite_AsyncLoadRelease = NoSpriteRelease;
    t->Sprite_AsyncLoadBegin = NoSpriteBegin;
    t->Timing_GetMicroseconds = Timing_GetMicroseconds;
    t->Timing_SleepMicroseconds = SleepMicroseconds;
    t->Extension_MutexCreate = MutexCreate;
    t->Extension_MutexDestroy = MutexDestroy;
    t->Extension_MutexLock = MutexLock;
    t->Extension_MutexUnlock = MutexUnlock;
    t->Async_QueueEvent = Async_QueueEvent;
    t->Async_QueueEventWithBuffer = QueueWithBuffer;
    t->DsMap_CreateFromEntries = NoMapFromEntries;
    t->DsMap_AddReal = NoMapReal;
    t->DsMap_AddString = NoMapString;
    t->DsMap_AddInt64 = NoMapInt64;
    t->Buffer_CopyOut = NoCopyOut;
    t->Buffer_CopyIn = NoCopyIn;
    t->BufferManager_CreateBuffer = NoCreateBuffer;
    t->reservedWord = &g_reservedWord;
    t->asyncRequestCounter = Async_NextIdCounter();
    t->DsList_CreateIndex = NoList;
    t->DsMap_AddList = NoMapList;
    t->DsList_AddMap = NoIndexPair;
    t->DsMap_ClearIndex = NoIndex;
    t->DsList_ClearIndex = NoIndex;
    t->LoadSave_BundleFileExists = LoadSave_BundleFileExists;
    t->Extension_ResolveBundlePath = ResolveBundle;
    t->LoadSave_SaveFileExists = LoadSave_SaveFileExists;
    t->Extension_ResolveSavePath = ResolveSave;
    t->Extension_Base64Encode = Base64Encode;
    t->DsList_AddInt64 = NoListInt64;
    t->Extension_AllowReadDirectory = AllowReadDirectory;
    t->Extension_AllowReadFile = AllowReadFile;
    t->Extension_AllowWriteDirectory = AllowWriteDirectory;
    t->Extension_AllowWriteFile = AllowWriteFile;
    t->RValue_KindName = RValue_KindName;
    t->DsMap_AddBool = NoMapBool;
    t->DsMap_AddValue = NoMapValue;
    t->DsMap_DestroyIndex = NoIndex;
    t->Struct_CreateValue = CreateStruct;
    t->Struct_AddBool = AddBool;
    t->Struct_AddNumber = AddNumber;
    t->Struct_AddInteger = AddInteger;
    t->Struct_AddValue = AddValue;
    t->Struct_AddString = AddString;
    t->Extension_IsReadDirectoryAllowed = IsReadDirectoryAllowed;
    t->Extension_IsWritePathAllowed = IsWritePathAllowed;
    t->FileAccess_AddAllowedPath = AddAllowedReadPath;
    t->File_GetAttributesUtf8 = FileAttributes;
    t->BufferManager_GetBuffer = NoBuffer;
    t->Buffer_GetPosition = NoPosition;
    t->Buffer_GetData = NoData;
    t->SaveArea_GetPrefix = SaveArea_GetPrefix;
    t->Struct_AddInteger2 = AddInteger;
    t->Struct_AddInt64 = AddInt64;
    t->Struct_FindMember = FindMember;
    t->Struct_GetMemberNames = GetMemberNames;
    t->Arg_GetStructValue = GetStructValue;
    t->Extension_GetOptionByName = Extension_GetOptionValueByName;
    t->Extension_GetOptionText = OptionText;
    t->Extension_GetOptionReal = OptionReal;
    t->Game_GetOptionFlag16 = OptionFlag16;
    t->Array_GetLengthOrMinusOne = ArrayLength;
    t->Extension_GetVersionText = VersionText;
    if (g_provider) g_provider(t);
}
