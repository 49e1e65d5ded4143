#include "runner/app/extension_wiring.h"

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

#include "runner/app/command_line.h"
#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_entries.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/extension/extension_builtins.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/extension/runner_interface.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/http/http_request.h"
#include "runner/sprites/sprite_load.h"
#include "runner/world/run/run.h"

namespace {

// A library may call from its own threads: every entry checks its index before the data structures
// see it, so a stale index is ignored rather than raised inside the library.
bool MapExists(int32_t map) {
    return DsMap_Get(map) != nullptr;
}
bool ListExists(int32_t list) {
    return DsList_Find(list) != nullptr;
}

int32_t MapFromEntries(int32_t count, ...) {
    std::vector<DsMapTriple> entries(count > 0 ? static_cast<size_t>(count) : 0);
    va_list args;
    va_start(args, count);
    for (DsMapTriple& e : entries) {
        e.key = va_arg(args, const char*);
        e.real = va_arg(args, double);
        e.text = va_arg(args, const char*);
    }
    va_end(args);
    return DsMap_CreateFromEntries(entries.data(), static_cast<int32_t>(entries.size()));
}
void MapAddReal(int32_t map, const char* key, double value) {
    if (key) DsMap_AddReal(map, key, value);
}
void MapAddString(int32_t map, const char* key, const char* text) {
    if (key) DsMap_AddString(map, key, text);
}
bool MapAddInt64(int32_t map, const char* key, int64_t value) {
    DsLockScope lock;
    return key && MapExists(map) && DsMap_AddInt64(map, key, value);
}
void MapAddList(int32_t map, const char* key, int32_t list) {
    DsLockScope lock;
    if (key && MapExists(map) && ListExists(list)) DsMap_AddList(map, key, list);
}
void ListAddMap(int32_t list, int32_t map) {
    DsLockScope lock;
    if (ListExists(list)) DsList_AddMap(list, map);
}
void MapClear(int32_t map) {
    DsLockScope lock;
    if (MapExists(map)) DsMap_Clear(map);
}
void ListClear(int32_t list) {
    DsLockScope lock;
    if (ListExists(list)) DsList_Clear(list);
}
void ListAddInt64(int32_t list, int64_t value) {
    if (ListExists(list)) DsList_AddInt64(list, value);
}
void MapAddBool(int32_t map, const char* key, bool value) {
    DsLockScope lock;
    if (key && MapExists(map)) DsMap_TryAddBool(map, key, value);
}
void MapAddValue(int32_t map, const char* key, const RValue* value) {
    DsLockScope lock;
    if (key && value && MapExists(map)) DsMap_AddValue(map, key, value);
}
void MapDestroy(int32_t map) {
    DsLockScope lock;
    DsMap_Destroy(map);
}

// A library's thread copies a buffer only between frames: the frame holds the lock the buffer
// built-ins share.
bool BufferCopyOut(int32_t index, void** block, int32_t* size) {
    std::lock_guard<std::recursive_mutex> guard(FrameDriver_FrameLock());
    if (block) *block = nullptr;
    if (size) *size = 0;
    CBuffer* buffer = BufferManager_GetBuffer(index);
    if (!buffer) return false;
    if (buffer->usedSize > 0 && buffer->data && block && size) {
        *block = MemoryManager_Alloc(static_cast<uint64_t>(buffer->usedSize), __FILE__, __LINE__, false);
        std::memcpy(*block, buffer->data, static_cast<size_t>(buffer->usedSize));
        *size = static_cast<int32_t>(buffer->usedSize);
    }
    return true;
}

int32_t BufferCopyIn(int32_t index, int32_t offset, const void* data, int32_t size, bool grow, bool wrap) {
    std::lock_guard<std::recursive_mutex> guard(FrameDriver_FrameLock());
    CBuffer* buffer = BufferManager_GetBuffer(index);
    if (!buffer || !data || size < 0) return -1;
    return static_cast<int32_t>(
        CBuffer::CopyFromMemory(buffer, data, size, 0, size, offset, grow, wrap, false));
}

int32_t CreateBuffer(int32_t size, int32_t type, int32_t alignment) {
    return BufferManager_CreateBuffer(size, type, alignment);
}
void* GetBuffer(int32_t index) {
    return BufferManager_GetBuffer(index);
}
int32_t BufferPosition(void* buffer) {
    return buffer ? static_cast<int32_t>(static_cast<CBuffer*>(buffer)->position) : 0;
}
void* BufferData(void* buffer) {
    return buffer ? static_cast<CBuffer*>(buffer)->data : nullptr;
}

// The library hands back the request its completion and clean-up were called with.
int32_t SpriteLoadComplete(void* request, void* spriteRequest, int32_t* map) {
    if (!request) {
        if (map) *map = -1;
        return 0;
    }
    return Sprite_AsyncLoadComplete(static_cast<HTTP_REQ_CONTEXT*>(request), spriteRequest, map);
}
void SpriteLoadRelease(void* request) {
    if (request) Sprite_AsyncLoadRelease(static_cast<HTTP_REQ_CONTEXT*>(request));
}

void ProvideLibraryEntries(KKRunnerInterface* t) {
    t->Sprite_AsyncLoadComplete = SpriteLoadComplete;
    t->Sprite_AsyncLoadRelease = SpriteLoadRelease;
    t->Sprite_AsyncLoadBegin = Sprite_AsyncLoadBegin;
    t->DsMap_CreateFromEntries = MapFromEntries;
    t->DsMap_AddReal = MapAddReal;
    t->DsMap_AddString = MapAddString;
    t->DsMap_AddInt64 = MapAddInt64;
    t->Buffer_CopyOut = BufferCopyOut;
    t->Buffer_CopyIn = BufferCopyIn;
    t->BufferManager_CreateBuffer = CreateBuffer;
    t->DsList_CreateIndex = DsList_Create;
    t->DsMap_AddList = MapAddList;
    t->DsList_AddMap = ListAddMap;
    t->DsMap_ClearIndex = MapClear;
    t->DsList_ClearIndex = ListClear;
    t->DsList_AddInt64 = ListAddInt64;
    t->DsMap_AddBool = MapAddBool;
    t->DsMap_AddValue = MapAddValue;
    t->DsMap_DestroyIndex = MapDestroy;
    t->BufferManager_GetBuffer = GetBuffer;
    t->Buffer_GetPosition = BufferPosition;
    t->Buffer_GetData = BufferData;
}

}  // namespace

void Startup_WireExtensions() {
    Extension_Install();
    RunnerInterface_SetProvider(ProvideLibraryEntries);
    // Not in the object lists: the collector takes the instance once the call is over.
    g_ExtensionHooks.makeSelfInstance = [](bool initialise) {
        return new CInstance(0, 0, 0, initialise ? g_InternalObjectIndex : 0, false);
    };
}

void Extension_RegisterGroup() {
    const bool withheld =
        (g_GameData.header.windowFlags & kGameFlagNoExternalCalls) != 0 || g_CommandLine.steam;
    Extension_RegisterBuiltins(!withheld);
}
