// The debugger answers' records of live data: values, instances, members, globals, the room's
// instances, data-structure table sizes, the paused and running state, and the game's tables.
#pragma once

#include <cstdint>

class CInstance;
class KKObjectBase;
class PacketWriter;
struct RValue;

void DebugWrite_Value(PacketWriter* out, const RValue* value);
void DebugWrite_Instance(PacketWriter* out, CInstance* instance);
void DebugWrite_InstanceVariables(PacketWriter* out, CInstance* instance, bool on);
void DebugWrite_StructMembers(PacketWriter* out, KKObjectBase* object, bool on);
// The object's members and those up its prototype chain by name, accessors read through.
void DebugWrite_StructDump(PacketWriter* out, KKObjectBase* object, bool on);
void DebugWrite_Globals(PacketWriter* out, bool on);
void DebugWrite_RoomInstances(PacketWriter* out, bool on);
void DebugWrite_DsCounts(PacketWriter* out);
void DebugWrite_PausedState(PacketWriter* out, int32_t flags);
void DebugWrite_RunningState(PacketWriter* out, int32_t flags);
// The game data answer's sections (after its header).
void Debug_WriteGameData(PacketWriter* out);
