// The built-ins every structure type shares, and the registration of the group.
#include "runner/library/ds/ds_builtins.h"

#include <iterator>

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

// The group's built-ins in the order they take their indices (the families register them in other
// orders).
const char* const kDsGroupOrder[] = {
    "ds_set_precision",
    "ds_exists",
    "ds_stack_create",
    "ds_stack_destroy",
    "ds_stack_clear",
    "ds_stack_copy",
    "ds_stack_size",
    "ds_stack_empty",
    "ds_stack_push",
    "ds_stack_pop",
    "ds_stack_top",
    "ds_stack_write",
    "ds_stack_read",
    "ds_queue_create",
    "ds_queue_destroy",
    "ds_queue_clear",
    "ds_queue_copy",
    "ds_queue_size",
    "ds_queue_empty",
    "ds_queue_enqueue",
    "ds_queue_dequeue",
    "ds_queue_head",
    "ds_queue_tail",
    "ds_queue_write",
    "ds_queue_read",
    "ds_list_create",
    "ds_list_destroy",
    "ds_list_clear",
    "ds_list_copy",
    "ds_list_size",
    "ds_list_empty",
    "ds_list_add",
    "ds_list_insert",
    "ds_list_replace",
    "ds_list_delete",
    "ds_list_find_index",
    "ds_list_find_value",
    "ds_list_is_map",
    "ds_list_is_list",
    "ds_list_mark_as_list",
    "ds_list_mark_as_map",
    "ds_list_sort",
    "ds_list_shuffle",
    "ds_list_write",
    "ds_list_read",
    "ds_list_set",
    "ds_list_set_post",
    "ds_list_set_pre",
    "ds_map_create",
    "ds_map_destroy",
    "ds_map_clear",
    "ds_map_copy",
    "ds_map_size",
    "ds_map_empty",
    "ds_map_add",
    "ds_map_set",
    "ds_map_set_pre",
    "ds_map_set_post",
    "ds_map_add_list",
    "ds_map_add_map",
    "ds_map_replace",
    "ds_map_replace_list",
    "ds_map_replace_map",
    "ds_map_delete",
    "ds_map_exists",
    "ds_map_keys_to_array",
    "ds_map_values_to_array",
    "ds_map_find_value",
    "ds_map_is_map",
    "ds_map_is_list",
    "ds_map_find_previous",
    "ds_map_find_next",
    "ds_map_find_first",
    "ds_map_find_last",
    "ds_map_write",
    "ds_map_read",
    "ds_map_secure_save",
    "ds_map_secure_load",
    "ds_map_secure_load_buffer",
    "ds_map_secure_save_buffer",
    "ds_priority_create",
    "ds_priority_destroy",
    "ds_priority_clear",
    "ds_priority_copy",
    "ds_priority_size",
    "ds_priority_empty",
    "ds_priority_add",
    "ds_priority_change_priority",
    "ds_priority_find_priority",
    "ds_priority_delete_value",
    "ds_priority_delete_min",
    "ds_priority_find_min",
    "ds_priority_delete_max",
    "ds_priority_find_max",
    "ds_priority_write",
    "ds_priority_read",
    "ds_grid_create",
    "ds_grid_destroy",
    "ds_grid_copy",
    "ds_grid_resize",
    "ds_grid_width",
    "ds_grid_height",
    "ds_grid_clear",
    "ds_grid_set",
    "ds_grid_set_pre",
    "ds_grid_set_post",
    "ds_grid_add",
    "ds_grid_multiply",
    "ds_grid_set_region",
    "ds_grid_add_region",
    "ds_grid_multiply_region",
    "ds_grid_set_disk",
    "ds_grid_add_disk",
    "ds_grid_multiply_disk",
    "ds_grid_set_grid_region",
    "ds_grid_add_grid_region",
    "ds_grid_multiply_grid_region",
    "ds_grid_get",
    "ds_grid_get_sum",
    "ds_grid_get_max",
    "ds_grid_get_min",
    "ds_grid_get_mean",
    "ds_grid_get_disk_sum",
    "ds_grid_get_disk_max",
    "ds_grid_get_disk_min",
    "ds_grid_get_disk_mean",
    "ds_grid_value_exists",
    "ds_grid_value_x",
    "ds_grid_value_y",
    "ds_grid_value_disk_exists",
    "ds_grid_value_disk_x",
    "ds_grid_value_disk_y",
    "ds_grid_shuffle",
    "ds_grid_write",
    "ds_grid_read",
    "ds_grid_sort",
    "ds_grid_to_mp_grid",
};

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

const char* const* Ds_GroupOrder(int32_t* count) {
    *count = static_cast<int32_t>(std::size(kDsGroupOrder));
    return kDsGroupOrder;
}
