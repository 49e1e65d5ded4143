// The ds_list built-ins. Only creating and clearing take the data-structure lock (clearing may
// destroy maps); the rest run on the script thread alone.
#include "runner/core/error/console.h"
#include "runner/core/function/function.h"
#include "runner/library/ds/ds_args.h"
#include "runner/library/ds/ds_builtins.h"
#include "runner/library/ds/ds_list.h"

namespace {

CDS_List* ListArg(int32_t argc, RValue* args, int32_t needed) {
    return Ds_FirstArg(argc, args, needed, REFTYPE_DS_LIST, DsListTable());
}

void F_Create(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Ds_MakeHandle(result, REFTYPE_DS_LIST, DsList_Create());
}

void F_Destroy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    // A slot destroyed before is accepted and left alone.
    DsList_Destroy(Arg_GetRef(args, 0, REFTYPE_DS_LIST, DsListTable().length, nullptr, false, false));
}

void F_Clear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    if (CDS_List* list = ListArg(argc, args, 1)) list->Clear();
}

void F_Copy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_List* destination = ListArg(argc, args, 2);
    if (!destination) return;
    if (CDS_List* source = Ds_HandleArg(args, 1, REFTYPE_DS_LIST, DsListTable())) destination->Copy(source);
}

void F_Size(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 1)) Arg_ResultReal(result, list->Size());
}

void F_Empty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 1)) Arg_ResultReal(result, list->Empty() ? 1 : 0);
}

void F_Add(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_List* list = ListArg(argc, args, 1);
    if (!list) return;
    for (int32_t i = 1; i < argc; ++i) list->Add(&args[i]);
}

void F_Insert(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 3)) list->Insert(Arg_GetInt32(args, 1), &args[2]);
}

void F_Replace(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 3)) list->Replace(Arg_GetInt32(args, 1), &args[2]);
}

void F_Delete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 2)) list->Delete(Arg_GetInt32(args, 1));
}

void F_FindIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 2)) Arg_ResultReal(result, list->FindIndex(&args[1]));
}

void F_FindValue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_List* list = ListArg(argc, args, 2);
    if (!list) return;
    if (RValue* item = list->GetItem(Arg_GetInt32(args, 1))) DS_CopyOut(&result, item);
}

template <uint32_t Mark>
void F_IsMarked(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_List* list = ListArg(argc, args, 2);
    if (!list) return;
    if (RValue* item = list->GetItem(Arg_GetInt32(args, 1))) Ds_SetHasMark(result, item, Mark);
}

template <uint32_t Mark>
void F_MarkAs(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_List* list = ListArg(argc, args, 2);
    if (!list) return;
    RValue* item = list->GetItem(Arg_GetInt32(args, 1));
    if (!item) return Arg_ResultReal(result, -1);
    item->kind |= Mark;
    DS_CopyOut(&result, item);
}

void F_Sort(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 2)) list->Sort(Arg_GetBool(args, 1));
}

void F_Shuffle(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 1)) list->Shuffle();
}

void F_Set(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_List* list = ListArg(argc, args, 3);
    if (!list) return;
    const int32_t pos = Arg_GetInt32(args, 1);
    if (pos < 0) {
        const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_DS_LIST, true));
        MainConsole->Output("LIST %d index is negative (%d)\n", index, pos);
        return;
    }
    list->Set(pos, &args[2]);
}

void F_SetPost(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args, 3)) list->Set(Arg_GetInt32(args, 1), &args[2], &result);
}

void F_SetPre(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_List* list = ListArg(argc, args, 3);
    if (!list) return;
    list->Set(Arg_GetInt32(args, 1), &args[2]);
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, &args[2]);
}

}  // namespace

void DsList_RegisterBuiltins() {
    Function_Register("ds_list_create", F_Create, 0);
    Function_Register("ds_list_destroy", F_Destroy, 1);
    Function_Register("ds_list_clear", F_Clear, 1);
    Function_Register("ds_list_copy", F_Copy, 2);
    Function_Register("ds_list_size", F_Size, 1);
    Function_Register("ds_list_empty", F_Empty, 1);
    Function_Register("ds_list_add", F_Add, -1);
    Function_Register("ds_list_insert", F_Insert, 3);
    Function_Register("ds_list_replace", F_Replace, 3);
    Function_Register("ds_list_delete", F_Delete, 2);
    Function_Register("ds_list_find_index", F_FindIndex, 2);
    Function_Register("ds_list_find_value", F_FindValue, 2);
    Function_Register("ds_list_is_map", F_IsMarked<DS_MARK_MAP>, 2);
    Function_Register("ds_list_is_list", F_IsMarked<DS_MARK_LIST>, 2);
    Function_Register("ds_list_mark_as_list", F_MarkAs<DS_MARK_LIST>, 2);
    Function_Register("ds_list_mark_as_map", F_MarkAs<DS_MARK_MAP>, 2);
    Function_Register("ds_list_sort", F_Sort, 2);
    Function_Register("ds_list_shuffle", F_Shuffle, 1);
    Function_Register("ds_list_set", F_Set, 3);
    Function_Register("ds_list_set_post", F_SetPost, 3);
    Function_Register("ds_list_set_pre", F_SetPre, 3);
}
