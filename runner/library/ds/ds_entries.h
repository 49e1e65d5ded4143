// Entry points on lists and maps by plain index, for runner code that is not a script: the native
// extension interface, extension options, network events, and compiled scripts' direct ds_map_add.
#pragma once

#include <cstdint>

struct RValue;

// Appends a 64-bit integer; the index is checked as a handle (raising when it names no list).
void DsList_AddInt64(int32_t list, int64_t value);
// Under the lock: appends the map index as a real marked as an owned map.
void DsList_AddMap(int32_t list, int32_t map);
// Under the lock: ds_list_clear.
void DsList_Clear(int32_t list);

// Adds key -> 64-bit integer unless the key exists; false for no map or no key.
bool DsMap_AddInt64(int32_t map, const char* key, int64_t value);
// Adds key -> a copy of the value unless the key exists; the index is checked as a handle.
bool DsMap_AddValue(int32_t map, const char* key, const RValue* value);
// ds_map_add_list: both indices checked as handles.
bool DsMap_AddList(int32_t map, const char* key, int32_t list);
// ds_map_clear; the index is checked as a handle.
void DsMap_Clear(int32_t map);
// ds_map_add for compiled scripts: an index that names no map raises
// "Data structure with index %d, does not exist".
bool KKC_DsMapAdd(int32_t map, const RValue* key, const RValue* value);
