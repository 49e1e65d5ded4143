// The built-ins every structure type shares, and the registration of the group.
#include "runner/library/ds/ds_builtins.h"

#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/library/ds/ds_args.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/ds/ds_sequences.h"
#include "runner/library/ds/ds_text.h"

void Ds_MakeHandle(RValue& result, ReferenceType type, int32_t index) {
    FreeValueIfCounted(&result);
    result = MakeRef(type, index);
}

void Ds_SetUndefined(RValue& result) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.bits = 0;
    result.kind = VALUE_UNDEFINED;
}

void Ds_SetCopy(RValue& result, const RValue* value) {
    if (!value) return Ds_SetUndefined(result);
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, value);
}

void Ds_SetHasMark(RValue& result, const RValue* stored, uint32_t mark) {
    const uint32_t marks = stored->kind & DS_MARKS;
    const bool has = mark == DS_MARK_MAP ? (marks & DS_MARK_MAP) != 0 : marks == DS_MARK_LIST;
    FreeValueIfCounted(&result);
    ConstructValueBool(&result, has ? 1 : 0);
}

namespace {

void F_DsSetPrecision(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) DS_SetPrecision(Arg_GetReal(args, 0));
}

template <typename T>
bool Exists(RValue* id, ReferenceType type, const DsTable<T>& table) {
    int32_t index;
    if (RValue_Kind(id) == VALUE_REF) {
        if (static_cast<int32_t>(id->bits >> 32) != type) return false;
        index = static_cast<int32_t>(id->bits & 0xFFFFFFFFu);
    } else {
        index = Arg_GetInt32(id, 0);
    }
    return table.Get(index) != nullptr;
}

void F_DsExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    DsLockScope lock;
    const int32_t type = Arg_GetInt32(args, 1);
    bool exists = false;
    if (type == DS_KIND_MAP)
        exists = Exists(&args[0], REFTYPE_DS_MAP, DsMapTable());
    else if (type == DS_KIND_LIST)
        exists = Exists(&args[0], REFTYPE_DS_LIST, DsListTable());
    else if (type == DS_KIND_GRID)
        exists = Exists(&args[0], REFTYPE_DS_GRID, DsGridTable());
    else if (type == DS_KIND_STACK)
        exists = Exists(&args[0], REFTYPE_DS_STACK, DsStackTable());
    else if (type == DS_KIND_QUEUE)
        exists = Exists(&args[0], REFTYPE_DS_QUEUE, DsQueueTable());
    else if (type == DS_KIND_PRIORITY)
        exists = Exists(&args[0], REFTYPE_DS_PRIORITY, DsPriorityTable());
    ConstructValueBool(&result, exists ? 1 : 0);
}

}  // namespace

void Ds_RegisterFunctions() {
    Function_Register("ds_set_precision", F_DsSetPrecision, 1);
    Function_Register("ds_exists", F_DsExists, 2);
    DsList_RegisterBuiltins();
    DsMap_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
    DsSequences_RegisterBuiltins();
    DsText_RegisterBuiltins();
}
