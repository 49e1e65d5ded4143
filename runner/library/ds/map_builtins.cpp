// The ds_map built-ins. Every one holds the data-structure lock for its whole run: other threads
// build and fill maps too.
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/library/ds/ds_args.h"
#include "runner/library/ds/ds_builtins.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"

namespace {

// The map of argument 0 after checking `needed` arguments; null when a check raised and returned.
CDS_Map* MapArg(int32_t argc, RValue* args, int32_t needed) {
    return Ds_FirstArg(argc, args, needed, REFTYPE_DS_MAP, DsMapTable());
}

// The value with the top four kind bits cleared and one mark set.
RValue Marked(const RValue* value, uint32_t mark) {
    RValue v = *value;
    v.kind = (v.kind & 0x0FFFFFFFu) | mark;
    return v;
}

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    const int32_t buckets = argc >= 1 ? Arg_GetInt32(args, 0) : kDsMapDefaultBuckets;
    Ds_MakeHandle(result, REFTYPE_DS_MAP, DsMap_Create(buckets));
}

void F_Destroy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    DsLockScope lock;
    // A slot destroyed before is accepted and left alone.
    DsMap_Destroy(Arg_GetRef(args, 0, REFTYPE_DS_MAP, DsMapTable().length, nullptr, false, false));
}

void F_Clear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 1)) map->Clear();
}

void F_Copy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    CDS_Map* destination = MapArg(argc, args, 2);
    if (!destination) return;
    if (CDS_Map* source = Ds_HandleArg(args, 1, REFTYPE_DS_MAP, DsMapTable())) destination->Copy(source);
}

void F_Size(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 1)) Arg_ResultReal(result, map->Size());
}

void F_Empty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 1)) Arg_ResultReal(result, map->Empty() ? 1 : 0);
}

void F_Add(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 3)) Arg_ResultReal(result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

void F_Set(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 3)) map->Set(&args[1], &args[2]);
}

void F_SetPre(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = MapArg(argc, args, 3);
    if (!map) return;
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, &args[2]);
    map->Set(&args[1], &args[2]);
}

void F_SetPost(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 3)) map->Set(&args[1], &args[2], &result);
}

template <ReferenceType Type, uint32_t Mark>
void F_AddMarked(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = MapArg(argc, args, 3);
    if (!map) return;
    if (Type == REFTYPE_DS_LIST) {
        if (!Ds_HandleArg(args, 2, REFTYPE_DS_LIST, DsListTable())) return;
    } else if (!Ds_HandleArg(args, 2, REFTYPE_DS_MAP, DsMapTable())) {
        return;
    }
    const RValue value = Marked(&args[2], Mark);
    Arg_ResultReal(result, map->Add(&args[1], &value) ? 1 : 0);
}

void F_Replace(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 3)) Arg_ResultReal(result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

void F_ReplaceList(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = MapArg(argc, args, 3);
    if (!map) return;
    if (!DsListTable().Get(RValue_ToInt32(&args[2]))) return Error_Raise("Invalid list index for value");
    const RValue value = Marked(&args[2], DS_MARK_LIST);
    Arg_ResultReal(result, map->Replace(&args[1], &value) ? 1 : 0);
}

void F_ReplaceMap(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = MapArg(argc, args, 3);
    if (!map) return;
    const int32_t index = RValue_ToInt32(&args[2]);
    if (DsMapTable().Get(index) == map) return Error_Raise("Unable to use same map for replace");
    if (!DsMapTable().Get(index)) return Error_Raise("Invalid map index for value");
    const RValue value = Marked(&args[2], DS_MARK_MAP);
    Arg_ResultReal(result, map->Replace(&args[1], &value) ? 1 : 0);
}

void F_Delete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 2)) map->Delete(&args[1]);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 2)) Arg_ResultReal(result, map->Exists(&args[1]) ? 1 : 0);
}

void F_FindValue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = MapArg(argc, args, 2);
    if (!map) return;
    if (DsMapEntry* e = map->Find(&args[1])) DS_CopyOut(&result, &e->value);
}

template <uint32_t Mark>
void F_IsMarked(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = MapArg(argc, args, 2);
    if (!map) return;
    if (DsMapEntry* e = map->Find(&args[1])) Ds_SetHasMark(result, &e->value, Mark);
}

void KeyOut(RValue& result, const DsMapEntry* e) {
    if (e) DS_CopyOut(&result, &e->key);
}

void F_FindFirst(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 1)) KeyOut(result, map->FirstEntry());
}

void F_FindLast(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 1)) KeyOut(result, map->LastEntry());
}

void F_FindNext(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 2)) KeyOut(result, map->NextEntry(&args[1]));
}

void F_FindPrevious(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = MapArg(argc, args, 2)) KeyOut(result, map->PreviousEntry(&args[1]));
}

// Keys or values appended, in walk order, to the given array or to a new one.
template <bool Keys>
void F_ToArray(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = MapArg(argc, args, 1);
    if (!map) return;
    RValue array;
    array.flags = 0;
    if (argc >= 2) {
        if (RValue_Kind(&args[1]) != VALUE_ARRAY || !args[1].arr)
            return Error_Raise("expected array got %s\n", RValue_KindName(&args[1]));
        ConstructValueCopy(&array, &args[1]);
    } else {
        array.arr = Array_Create();
        array.kind = VALUE_ARRAY;
    }
    ValueReleaseGuard guard{&array};
    int32_t next = array.arr->length;
    map->ForEach([&](DsMapEntry* e) {
        RValue* cell = Array_ElementForWrite(&array, next++);
        if (!cell) return;
        WriteOwnerScope owner(array.arr->holder);
        AssignValue(cell, Keys ? &e->key : &e->value);
        cell->kind &= 0x00FFFFFFu;  // ownership marks stay with the map
    });
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, &array);
}

}  // namespace

void DsMap_RegisterBuiltins() {
    Function_Register("ds_map_create", F_Create, 0);
    Function_Register("ds_map_destroy", F_Destroy, 1);
    Function_Register("ds_map_clear", F_Clear, 1);
    Function_Register("ds_map_copy", F_Copy, 2);
    Function_Register("ds_map_size", F_Size, 1);
    Function_Register("ds_map_empty", F_Empty, 1);
    Function_Register("ds_map_add", F_Add, 3);
    Function_Register("ds_map_set", F_Set, 3);
    Function_Register("ds_map_set_pre", F_SetPre, 3);
    Function_Register("ds_map_set_post", F_SetPost, 3);
    Function_Register("ds_map_add_list", F_AddMarked<REFTYPE_DS_LIST, DS_MARK_LIST>, 3);
    Function_Register("ds_map_add_map", F_AddMarked<REFTYPE_DS_MAP, DS_MARK_MAP>, 3);
    Function_Register("ds_map_replace", F_Replace, 3);
    Function_Register("ds_map_replace_list", F_ReplaceList, 3);
    Function_Register("ds_map_replace_map", F_ReplaceMap, 3);
    Function_Register("ds_map_delete", F_Delete, 2);
    Function_Register("ds_map_exists", F_Exists, 2);
    Function_Register("ds_map_keys_to_array", F_ToArray<true>, -1);
    Function_Register("ds_map_values_to_array", F_ToArray<false>, -1);
    Function_Register("ds_map_find_value", F_FindValue, 2);
    Function_Register("ds_map_is_map", F_IsMarked<DS_MARK_MAP>, 2);
    Function_Register("ds_map_is_list", F_IsMarked<DS_MARK_LIST>, 2);
    Function_Register("ds_map_find_previous", F_FindPrevious, 2);
    Function_Register("ds_map_find_next", F_FindNext, 2);
    Function_Register("ds_map_find_first", F_FindFirst, 1);
    Function_Register("ds_map_find_last", F_FindLast, 1);
}
