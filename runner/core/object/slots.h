// Internal slots of script objects: numbered cells that hold what an object's kind needs beside its
// named members (an accessor pair's getter and setter, a function's prototype object, the element
// holder of Array and Arguments objects). They are members whose names start with "@@", which the
// text and JSON forms skip, so the collector marks them like any member.
#pragma once

#include <cstdint>

#include "runner/core/gc/object_base.h"

// Whether a member name is a slot's: such members are the object's internals, not its state.
bool JS_IsSlotName(const char* name);
// The cell of slot i (0..3), or null when the object has none.
RValue* JS_FindSlot(KKObjectBase* object, int32_t slot);
// The cell of slot i, made unset when absent.
RValue* JS_SlotCell(KKObjectBase* object, int32_t slot);
// Stores an object value in slot i with the given kind (6 object, 11 accessor) and attributes.
void JS_SetSlotObject(KKObjectBase* object, int32_t slot, KKObjectBase* value, uint32_t kind = VALUE_OBJECT,
                      uint32_t attributes = 0);
// Stores a copy of value in slot i with the given kind word.
void JS_SetSlotValue(KKObjectBase* object, int32_t slot, const RValue* value, uint32_t kind);
// A new element holder with the given number of undefined cells and no elements in use.
KKObjectBase* JS_NewElementHolder(int32_t capacity);
