#include "runner/objects/room/room_table.h"

#include <cstdio>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"

RoomTableHooks g_RoomTableHooks;
int32_t g_NextInstanceIdFromData = 0;
int32_t g_SecondIdCounter = 0;

namespace {

std::vector<CRoom*> g_Rooms;
std::vector<char*> g_RoomNames;
std::vector<int32_t> g_RoomOrder;

void DestroyRoom(CRoom* room) {
    if (room && g_RoomTableHooks.destroy) g_RoomTableHooks.destroy(room);
}

void ClearRoomsAndNames() {
    for (CRoom* r : g_Rooms) DestroyRoom(r);
    g_Rooms.clear();
    for (char* n : g_RoomNames) MemoryManager_Free(n, false);
    g_RoomNames.clear();
}

int32_t AppendRoom(CRoom* room) {
    const int32_t index = static_cast<int32_t>(g_RoomNames.size());
    char text[128];
    std::snprintf(text, sizeof text, "__newroom%d", index);
    g_RoomNames.push_back(MemoryManager_StrDup(text));
    g_Rooms.resize(g_RoomNames.size(), nullptr);
    g_Rooms[index] = room;
    return index;
}

}  // namespace

void Room_ResetTables() {
    ClearRoomsAndNames();
    g_RoomOrder.clear();
    if (g_RoomTableHooks.resetGuiDisplay) g_RoomTableHooks.resetGuiDisplay();
}

bool Room_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength) {
    uint32_t n = 0;
    if (bodyLength < 4 || !file.Has(bodyOffset, bodyLength) || !file.Read(bodyOffset, &n) ||
        (bodyLength - 4) / 4 < n) {
        if (DebugConsole) DebugConsole->Output("ROOM chunk is damaged\n");
        return false;
    }
    // Every record is read before the tables change, so a damaged chunk loses nothing.
    std::vector<CRoom*> rooms(n, nullptr);
    std::vector<char*> names(n, nullptr);
    auto discard = [&](uint32_t k) {
        for (CRoom* r : rooms) DestroyRoom(r);
        for (char* name : names) MemoryManager_Free(name, false);
        if (DebugConsole) DebugConsole->Output("ROOM record %u is damaged\n", k);
        return false;
    };
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t record = 0, nameOffset = 0;
        file.Read(bodyOffset + 4 + 4 * k, &record);
        if (record == 0) continue;
        if (!file.Read(record, &nameOffset)) return discard(k);
        CRoom* room = g_RoomTableHooks.create ? g_RoomTableHooks.create() : nullptr;
        if (room && g_RoomTableHooks.loadFromChunk && !g_RoomTableHooks.loadFromChunk(room, file, record)) {
            DestroyRoom(room);
            return discard(k);
        }
        const char* name = file.Text(nameOffset);
        rooms[k] = room;
        names[k] = name ? MemoryManager_StrDup(name) : nullptr;
    }
    ClearRoomsAndNames();
    g_Rooms = std::move(rooms);
    g_RoomNames = std::move(names);
    if (g_RoomTableHooks.markLoadedCameras) g_RoomTableHooks.markLoadedCameras();
    return true;
}

bool Room_LoadOrder(const ByteView& file, size_t bodyOffset, size_t bodyLength, int32_t formatVersion) {
    size_t at;
    if (formatVersion < 8)
        at = 44;
    else if (formatVersion <= 9)
        at = 100;
    else if (formatVersion == 10)
        at = 104;
    else if (formatVersion == 11)
        at = 112;
    else if (formatVersion == 12)
        at = 120;
    else if (formatVersion == 13)
        at = 124;
    else
        at = 128;
    uint32_t count = 0;
    g_RoomOrder.clear();
    if (bodyLength < at + 4 || !file.Has(bodyOffset, bodyLength) || !file.Read(bodyOffset + at, &count) ||
        (bodyLength - at - 4) / 4 < count)
        return false;
    g_RoomOrder.resize(count);
    for (uint32_t i = 0; i < count; ++i) file.Read(bodyOffset + at + 4 + 4 * i, &g_RoomOrder[i]);
    return true;
}

void Game_SetNextInstanceId(int32_t value) {
    g_NextInstanceIdFromData = value;
}

void Game_SetSecondIdCounter(int32_t value) {
    g_SecondIdCounter = value;
}

bool Room_Prepare() {
    return true;
}

CRoom* Room_Get(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Rooms.size())) return nullptr;
    return g_Rooms[index];
}

bool Room_Exists(int32_t index) {
    return Room_Get(index) != nullptr;
}

const char* Room_GetName(int32_t index) {
    if (!Room_Exists(index)) return "<undefined>";
    const char* name = index < static_cast<int32_t>(g_RoomNames.size()) ? g_RoomNames[index] : nullptr;
    return name ? name : "<undefined>";
}

int32_t Room_GetCount() {
    return static_cast<int32_t>(g_Rooms.size());
}

int32_t Room_CountExisting() {
    int32_t n = 0;
    for (CRoom* r : g_Rooms) n += r != nullptr;
    return n;
}

int32_t Room_FindByName(const char* name) {
    if (!name) return -1;
    for (size_t k = 0; k < g_Rooms.size(); ++k)
        if (g_Rooms[k] && k < g_RoomNames.size() && g_RoomNames[k] && std::strcmp(g_RoomNames[k], name) == 0)
            return static_cast<int32_t>(k);
    return -1;
}

void Room_CollectIds(std::vector<int>& out) {
    for (size_t k = 0; k < g_Rooms.size(); ++k)
        if (g_Rooms[k]) out.push_back(static_cast<int>(k));
}

int32_t Room_GetFirst() {
    return g_RoomOrder.empty() ? -1 : g_RoomOrder.front();
}

int32_t Room_GetLast() {
    return g_RoomOrder.empty() ? -1 : g_RoomOrder.back();
}

int32_t Room_GetNext(int32_t room) {
    const int32_t n = static_cast<int32_t>(g_RoomOrder.size());
    for (int32_t p = n - 2; p >= 0; --p)
        if (g_RoomOrder[p] == room) return g_RoomOrder[p + 1];
    return -1;
}

int32_t Room_GetPrevious(int32_t room) {
    const int32_t n = static_cast<int32_t>(g_RoomOrder.size());
    for (int32_t p = 1; p < n; ++p)
        if (g_RoomOrder[p] == room) return g_RoomOrder[p - 1];
    return -1;
}

int32_t Room_Add() {
    CRoom* room = g_RoomTableHooks.create ? g_RoomTableHooks.create() : nullptr;
    if (room && g_RoomTableHooks.initDescription) g_RoomTableHooks.initDescription(room);
    return AppendRoom(room);
}

int32_t Room_Duplicate(int32_t source) {
    const CRoom* from = Room_Get(source);
    if (!from) return -1;
    CRoom* room = g_RoomTableHooks.create ? g_RoomTableHooks.create() : nullptr;
    if (room && g_RoomTableHooks.copyFrom) g_RoomTableHooks.copyFrom(room, from, false);
    return AppendRoom(room);
}

bool Room_Assign(int32_t destination, int32_t source) {
    const CRoom* from = Room_Get(source);
    if (!from || !Room_Get(destination)) return false;
    CRoom* room = g_RoomTableHooks.create ? g_RoomTableHooks.create() : nullptr;
    if (!room) return false;
    if (g_RoomTableHooks.copyFrom) g_RoomTableHooks.copyFrom(room, from, true);
    // The replaced definition's cameras would otherwise outlive it, named by nothing.
    if (g_RoomTableHooks.freeCameras) g_RoomTableHooks.freeCameras(g_Rooms[destination]);
    DestroyRoom(g_Rooms[destination]);
    g_Rooms[destination] = room;
    return true;
}

void Room_FreeAll() {
    if (g_RoomTableHooks.freeLiveRooms) g_RoomTableHooks.freeLiveRooms();
    ClearRoomsAndNames();
    g_RoomOrder.clear();
}

const std::vector<int32_t>& Room_Order() {
    return g_RoomOrder;
}
