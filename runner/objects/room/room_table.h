// The table of room definitions by room index, their names and the room order of the game.
// The rooms themselves (their records and loading) belong to the world layer, reached by hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runner/core/containers/byte_view.h"

class CRoom;

// Services of the world and graphics layers; null entries do nothing (create answers null).
struct RoomTableHooks {
    CRoom* (*create)() = nullptr;
    void (*destroy)(CRoom* room) = nullptr;
    // Reads everything of a ROOM record but its name; false when the record is damaged.
    bool (*loadFromChunk)(CRoom* room, const ByteView& file, uint32_t recordOffset) = nullptr;
    void (*initDescription)(CRoom* room) = nullptr;
    void (*copyFrom)(CRoom* destination, const CRoom* source, bool copyFlag) = nullptr;
    // Marks the cameras made so far as the loaded rooms' cameras.
    void (*markLoadedCameras)() = nullptr;
    // Puts the GUI display settings back to their start values.
    void (*resetGuiDisplay)() = nullptr;
    // Clears the current room and deletes the live room copies; sets the frame counter to 0.
    void (*freeLiveRooms)() = nullptr;
    // Destroys the cameras of a definition's views (the definition is about to be replaced).
    void (*freeCameras)(CRoom* room) = nullptr;
};
extern RoomTableHooks g_RoomTableHooks;

// The counters the general chunk sets.
extern int32_t g_NextInstanceIdFromData;
extern int32_t g_SecondIdCounter;

void Room_ResetTables();
// The ROOM chunk whose body lies at [bodyOffset, bodyOffset + bodyLength) of the image. False when
// the chunk is damaged: the table is then left empty.
bool Room_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength);
// Reads the room order from the general chunk's body of format version V.
bool Room_LoadOrder(const ByteView& file, size_t bodyOffset, size_t bodyLength, int32_t formatVersion);
void Game_SetNextInstanceId(int32_t value);
void Game_SetSecondIdCounter(int32_t value);
bool Room_Prepare();
CRoom* Room_Get(int32_t index);
bool Room_Exists(int32_t index);
const char* Room_GetName(int32_t index);
int32_t Room_GetCount();
int32_t Room_CountExisting();
int32_t Room_FindByName(const char* name);
void Room_CollectIds(std::vector<int>& out);
int32_t Room_GetFirst();
int32_t Room_GetLast();
int32_t Room_GetNext(int32_t room);
int32_t Room_GetPrevious(int32_t room);
int32_t Room_Add();
int32_t Room_Duplicate(int32_t source);
bool Room_Assign(int32_t destination, int32_t source);
void Room_FreeAll();
// The room order as read (for the built-ins and saved games).
const std::vector<int32_t>& Room_Order();
