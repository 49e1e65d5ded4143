// Argument plumbing shared by the data-structure built-ins: handle results, handle arguments checked
// against a table, and the count of arguments a built-in reads.
#pragma once

#include <cstdint>

#include "runner/core/function/args.h"
#include "runner/library/ds/ds_core.h"

// A handle value: the type key in the high word, the index in the low word.
void Ds_MakeHandle(RValue& result, ReferenceType type, int32_t index);

// Argument i checked as a handle of the table's type: the structure, or null after a raise that
// did not unwind.
template <typename T>
T* Ds_HandleArg(RValue* args, int32_t i, ReferenceType type, DsTable<T>& table) {
    const int32_t index = Arg_GetRef(args, i, type, table.length, table.Raw(), false, false);
    return table.Get(index);
}

// The structure of argument 0 once `needed` arguments are known to be there.
template <typename T>
T* Ds_FirstArg(int32_t argc, RValue* args, int32_t needed, ReferenceType type, DsTable<T>& table) {
    if (!Arg_HasCount(argc, needed)) return nullptr;
    return Ds_HandleArg(args, 0, type, table);
}

void Ds_SetUndefined(RValue& result);
// A copy of the value, or undefined for none.
void Ds_SetCopy(RValue& result, const RValue* value);
// The answer of the is_list and is_map built-ins: a value carrying both marks counts as a map.
void Ds_SetHasMark(RValue& result, const RValue* stored, uint32_t mark);
