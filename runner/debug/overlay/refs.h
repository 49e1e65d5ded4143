// Debug references: records naming one script variable, or one element or member of a value reached
// through another reference, held by scripts as handles of reference type dbgref into a table that
// only grows. The overlay's controls read and write through them every frame.
#pragma once

#include <cstdint>
#include <string>

class KKObjectBase;
class CWeakRef;
struct RValue;

struct DBGRef {
  public:
    DBGRef* base = nullptr;
    DBGRef* indexRef = nullptr;
    CWeakRef* target = nullptr;
    int32_t variableId = -1;
    int32_t index = static_cast<int32_t>(0x80000000u);
    std::string name;

    // True and the value when the reference resolves.
    bool GetValue(RValue* out) const;
    // True when it wrote.
    bool SetValue(RValue* value) const;

  private:
    // What the reference addresses now: a member of *object, or (object null) an element of the
    // array in *baseValue; false when it does not resolve.
    bool Resolve(RValue* baseValue, KKObjectBase** object, int32_t* elementIndex) const;
};

int32_t DebugView_RefCount();
int32_t DebugView_RefCapacity();
// The record of a handle, null for a handle the table does not hold.
DBGRef* DebugView_GetRef(int32_t index);
int32_t DebugView_RegisterRef(DBGRef* ref);
// Frees every reference (the views that use them must go first); the game's end calls it.
void DebugView_FreeRefs();

int32_t DebugView_AddNamedRef(const char* name, KKObjectBase* object, int32_t variableId, int32_t index);
int32_t DebugView_AddNamedRefByRef(const char* name, KKObjectBase* object, int32_t variableId,
                                   int32_t indexRef);
int32_t DebugView_AddElementRef(int32_t parent, int32_t index);
int32_t DebugView_AddMemberRef(int32_t parent, int32_t variableId, int32_t index);
int32_t DebugView_AddIndexedRef(int32_t base, int32_t indexRef);

// A dbgref script value for a handle.
void DebugView_MakeRefValue(RValue* result, int32_t index);

void DebugView_RegisterRefBuiltins();
