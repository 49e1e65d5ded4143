// The debugger answers' records of live data: values, instances, members, globals, the room's
// instances, data-structure table sizes, the paused and running state, and the game's tables.
#pragma once

#include <cstdint>

class CInstance;
class KKObjectBase;
class PacketWriter;
struct RValue;
struct VMState;

void DebugWrite_Value(PacketWriter* out, const RValue* value);
void DebugWrite_Instance(PacketWriter* out, CInstance* instance);
void DebugWrite_InstanceVariables(PacketWriter* out, CInstance* instance, bool on);
void DebugWrite_StructMembers(PacketWriter* out, KKObjectBase* object, bool on);
// The object's members and those up its prototype chain by name, accessors read through.
void DebugWrite_StructDump(PacketWriter* out, KKObjectBase* object, bool on);
void DebugWrite_Globals(PacketWriter* out, bool on);
void DebugWrite_RoomInstances(PacketWriter* out, bool on);
void DebugWrite_DsCounts(PacketWriter* out);
// A window of a data structure's contents (kind 0 list, 1 map, 2 stack, 3 queue, 4 priority queue,
// 5 grid) from start; u32 0xFFFFFFFF when the index names none of that kind.
void DebugWrite_DsContents(PacketWriter* out, uint32_t kind, int32_t index, int32_t start);
// The IDE's edits: false for a missing structure or a position outside it.
bool DebugSet_ListItem(int32_t index, int32_t position, const RValue* value);
bool DebugSet_MapValue(int32_t index, int32_t position, const RValue* value);
bool DebugSet_StackItem(int32_t index, int32_t position, const RValue* value);
bool DebugSet_QueueItem(int32_t index, int32_t position, const RValue* value);
bool DebugSet_PriorityItem(int32_t index, int32_t position, const RValue* value);
bool DebugSet_GridCell(int32_t index, int32_t column, int32_t row, const RValue* value);
// The arguments of the first frame, then every calling frame out to the outermost interpreter (code
// address, position, self, other, arguments, locals); u32 0xFFFFFFFF when off.
void DebugWrite_CallStack(PacketWriter* out, const VMState* first, bool on);
void DebugWrite_PausedState(PacketWriter* out, int32_t flags);
void DebugWrite_RunningState(PacketWriter* out, int32_t flags);
// The game data answer's sections (after its header).
void Debug_WriteGameData(PacketWriter* out);
