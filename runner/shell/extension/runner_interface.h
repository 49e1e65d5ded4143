// The table of runner services handed to a native library's initialise entry point: 100 pointer
// entries in a fixed order that libraries rely on (98 functions and two addresses of runner words).
// Entries of areas above the shell are filled by the start-up wiring through a provider; until then
// they are harmless stand-ins.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;
class KKObjectBase;
struct HttpRequestInfo;

using InterfaceHttpProcess = int32_t (*)(void* request, void* user, int32_t* map);
using InterfaceHttpCleanup = void (*)(void* request);

struct KKRunnerInterface {
    void (*Console_DebugPrintf)(const char* format, ...);
    void (*Console_MainPrintf)(const char* format, ...);
    int (*Platform_ShowMessage)(const char* text);
    void (*Error_Raise)(const char* format, ...);
    void* (*Code_Alloc)(size_t size);
    void* (*Code_Realloc)(void* block, size_t size);
    void (*MemoryManager_FreeDefault)(void* block);
    char* (*String_Duplicate)(const char* text);
    bool (*Arg_GetBool)(RValue* args, int32_t index);
    float (*Arg_GetFloat)(RValue* args, int32_t index);
    double (*Arg_GetReal)(RValue* args, int32_t index);
    int32_t (*Arg_GetInt32)(RValue* args, int32_t index);
    uint32_t (*Arg_GetUInt32)(RValue* args, int32_t index);
    int64_t (*Arg_GetInt64)(RValue* args, int32_t index);
    void* (*Arg_GetPointer)(RValue* args, int32_t index);
    int64_t (*Arg_GetPtrOrNumber)(RValue* args, int32_t index);
    const char* (*Arg_GetString)(RValue* args, int32_t index);
    bool (*RValue_ToBool)(const RValue* value);
    double (*ValueAsReal)(const RValue* value);
    intptr_t (*RValue_ToPointer)(const RValue* value);
    int64_t (*RValue_ToInt64)(const RValue* value);
    int32_t (*RValue_ToInt32)(const RValue* value);
    uint32_t (*RValue_Hash32)(const RValue* value);
    void (*Array_SetElementInValue)(RValue* target, RValue* source, CInstance* self, int32_t index);
    bool (*Variable_GetIndexed)(RValue* result, RValue* value, CInstance* self, int32_t index, bool forWrite,
                                bool grow);
    void (*RValue_Assign)(RValue* destination, const RValue* source);
    uint32_t (*RValue_GetKind)(const RValue* value);
    int32_t (*RValue_SetUndefined)(RValue* value);
    void (*RValue_AssignString)(RValue* value, const char* text);
    void (*RValue_MakeRealArrayFrom)(RValue* value, int32_t count, const double* reals);
    int32_t (*Script_FindIndexByName)(const char* name);
    bool (*Script_Run)(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                       RValue* result);
    bool (*Function_FindIdByName)(const char* name, int32_t* id);
    void (*HTTP_Get)(const char* url, InterfaceHttpProcess process, InterfaceHttpCleanup cleanup, void* user);
    void (*HTTP_Post)(const char* url, const char* body, InterfaceHttpProcess process,
                      InterfaceHttpCleanup cleanup, void* user);
    void (*HTTP_Request)(const char* url, const char* method, const char* headers, const void* body,
                         InterfaceHttpProcess process, InterfaceHttpCleanup cleanup, void* user,
                         int32_t bodySize);
    int32_t (*Sprite_AsyncLoadComplete)(void* request, void* spriteRequest, int32_t* map);
    void (*Sprite_AsyncLoadRelease)(void* request);
    void* (*Sprite_AsyncLoadBegin)(int32_t* spriteIndex, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                                   int32_t flags);
    int64_t (*Timing_GetMicroseconds)();
    void (*Timing_SleepMicroseconds)(int64_t microseconds, bool precise);
    void* (*Extension_MutexCreate)(const char* name);
    void (*Extension_MutexDestroy)(void* mutex);
    bool (*Extension_MutexLock)(void* mutex);
    void (*Extension_MutexUnlock)(void* mutex);
    void (*Async_QueueEvent)(int32_t map, int32_t eventNumber);
    void (*Async_QueueEventWithBuffer)(int32_t map, int32_t eventNumber, int32_t buffer);
    int32_t (*DsMap_CreateFromEntries)(int32_t count, ...);
    void (*DsMap_AddReal)(int32_t map, const char* key, double value);
    void (*DsMap_AddString)(int32_t map, const char* key, const char* text);
    bool (*DsMap_AddInt64)(int32_t map, const char* key, int64_t value);
    bool (*Buffer_CopyOut)(int32_t buffer, void** block, int32_t* size);
    int32_t (*Buffer_CopyIn)(int32_t buffer, int32_t offset, const void* data, int32_t size, bool grow,
                             bool wrap);
    int32_t (*BufferManager_CreateBuffer)(int32_t size, int32_t type, int32_t alignment);
    int32_t* reservedWord;
    int32_t* asyncRequestCounter;
    int32_t (*DsList_CreateIndex)();
    void (*DsMap_AddList)(int32_t map, const char* key, int32_t list);
    void (*DsList_AddMap)(int32_t list, int32_t map);
    void (*DsMap_ClearIndex)(int32_t map);
    void (*DsList_ClearIndex)(int32_t list);
    bool (*LoadSave_BundleFileExists)(const char* name);
    bool (*Extension_ResolveBundlePath)(char* destination, int32_t size, const char* name);
    bool (*LoadSave_SaveFileExists)(const char* name);
    bool (*Extension_ResolveSavePath)(char* destination, int32_t size, const char* name);
    bool (*Extension_Base64Encode)(const void* data, size_t length, char* destination, size_t size);
    void (*DsList_AddInt64)(int32_t list, int64_t value);
    bool (*Extension_AllowReadDirectory)(const char* path);
    bool (*Extension_AllowReadFile)(const char* path);
    bool (*Extension_AllowWriteDirectory)(const char* path);
    bool (*Extension_AllowWriteFile)(const char* path);
    const char* (*RValue_KindName)(const RValue* value);
    void (*DsMap_AddBool)(int32_t map, const char* key, bool value);
    void (*DsMap_AddValue)(int32_t map, const char* key, const RValue* value);
    void (*DsMap_DestroyIndex)(int32_t map);
    void (*Struct_CreateValue)(RValue* out);
    void (*Struct_AddBool)(RValue* holder, const char* name, int32_t value);
    void (*Struct_AddNumber)(RValue* holder, const char* name, double value);
    void (*Struct_AddInteger)(RValue* holder, const char* name, int32_t value);
    void (*Struct_AddValue)(RValue* holder, const char* name, const RValue* value);
    void (*Struct_AddString)(RValue* holder, const char* name, const char* text);
    bool (*Extension_IsReadDirectoryAllowed)(const char* path);
    bool (*Extension_IsWritePathAllowed)(const char* path);
    void (*FileAccess_AddAllowedPath)(const char* path, bool isDirectory);
    uint32_t (*File_GetAttributesUtf8)(const char* path);
    void* (*BufferManager_GetBuffer)(int32_t buffer);
    int32_t (*Buffer_GetPosition)(void* buffer);
    void* (*Buffer_GetData)(void* buffer);
    const char* (*SaveArea_GetPrefix)();
    void (*Struct_AddInteger2)(RValue* holder, const char* name, int32_t value);
    void (*Struct_AddInt64)(RValue* holder, const char* name, int64_t value);
    RValue* (*Struct_FindMember)(RValue* holder, const char* name);
    int32_t (*Struct_GetMemberNames)(RValue* holder, const char** names, int32_t* count);
    RValue* (*Arg_GetStructValue)(RValue* args, int32_t index);
    void (*Extension_GetOptionByName)(RValue* out, const char* package, const char* option);
    const char* (*Extension_GetOptionText)(const char* package, const char* option);
    double (*Extension_GetOptionReal)(const char* package, const char* option);
    uint8_t (*Game_GetOptionFlag16)();
    int32_t (*Array_GetLengthOrMinusOne)(const RValue* value);
    const char* (*Extension_GetVersionText)(const char* package);
};
static_assert(sizeof(KKRunnerInterface) == 800, "the table holds 100 pointer entries");

// Fills every entry: the core and shell ones here, then the provider's.
void RunnerInterface_Fill(KKRunnerInterface* table);
// Installed by the start-up wiring: fills the entries of the asynchronous sprite load, the data
// structures and the buffers over the stand-ins.
void RunnerInterface_SetProvider(void (*provider)(KKRunnerInterface* table));
