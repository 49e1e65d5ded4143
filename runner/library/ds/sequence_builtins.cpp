// The ds_stack, ds_queue and ds_priority built-ins. None takes the data-structure lock: they run on
// the script thread alone.
#include "runner/core/function/function.h"
#include "runner/library/ds/ds_args.h"
#include "runner/library/ds/ds_sequences.h"
#include "runner/library/ds/ds_types.h"

namespace {

template <typename T>
T* First(int32_t argc, RValue* args, int32_t needed) {
    return Ds_FirstArg(argc, args, needed, DsType<T>::type, DsType<T>::Table());
}

template <typename T>
void F_Create(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Ds_MakeHandle(result, DsType<T>::type, DsType<T>::Table().Add(new T()));
}

template <typename T>
void F_Destroy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    auto& table = DsType<T>::Table();
    const int32_t index = Arg_GetRef(args, 0, DsType<T>::type, table.length, table.Raw(), false, false);
    table.Destroy(index);
}

template <typename T>
void F_Clear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (T* s = First<T>(argc, args, 1)) s->Clear();
}

template <typename T>
void F_Copy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    T* destination = First<T>(argc, args, 2);
    if (!destination) return;
    if (T* source = Ds_HandleArg(args, 1, DsType<T>::type, DsType<T>::Table())) destination->Copy(source);
}

template <typename T>
void F_Size(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (T* s = First<T>(argc, args, 1)) Arg_ResultReal(result, s->Size());
}

template <typename T>
void F_Empty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (T* s = First<T>(argc, args, 1)) Arg_ResultReal(result, s->Size() == 0 ? 1 : 0);
}

// The shared members' names, in registration order (the table keeps the pointers).
struct SharedNames {
    const char *create, *destroy, *clear, *copy, *size, *empty;
};

template <typename T>
void RegisterShared(const SharedNames& n) {
    Function_Register(n.create, F_Create<T>, 0);
    Function_Register(n.destroy, F_Destroy<T>, 1);
    Function_Register(n.clear, F_Clear<T>, 1);
    Function_Register(n.copy, F_Copy<T>, 2);
    Function_Register(n.size, F_Size<T>, 1);
    Function_Register(n.empty, F_Empty<T>, 1);
}

// ---- stack -------------------------------------------------------------------------------------

void F_Push(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_Stack* stack = First<CDS_Stack>(argc, args, 1);
    if (!stack) return;
    for (int32_t i = 1; i < argc; ++i) stack->Push(&args[i]);
}

void F_Pop(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_Stack* stack = First<CDS_Stack>(argc, args, 1);
    if (stack && !stack->Pop(&result)) Ds_SetUndefined(result);
}

void F_Top(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Stack* stack = First<CDS_Stack>(argc, args, 1)) Ds_SetCopy(result, stack->Top());
}

// ---- queue -------------------------------------------------------------------------------------

void F_Enqueue(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_Queue* queue = First<CDS_Queue>(argc, args, 1);
    if (!queue) return;
    for (int32_t i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

void F_Dequeue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CDS_Queue* queue = First<CDS_Queue>(argc, args, 1);
    if (queue && !queue->Dequeue(&result)) Ds_SetUndefined(result);
}

void F_Head(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Queue* queue = First<CDS_Queue>(argc, args, 1)) Ds_SetCopy(result, queue->Head());
}

void F_Tail(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Queue* queue = First<CDS_Queue>(argc, args, 1)) Ds_SetCopy(result, queue->Tail());
}

// ---- priority queue ----------------------------------------------------------------------------

void F_Add(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Priority* p = First<CDS_Priority>(argc, args, 3)) p->Add(&args[1], &args[2]);
}

void F_ChangePriority(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Priority* p = First<CDS_Priority>(argc, args, 3)) p->ChangePriority(&args[1], &args[2]);
}

void F_FindPriority(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Priority* p = First<CDS_Priority>(argc, args, 2)) Ds_SetCopy(result, p->FindPriority(&args[1]));
}

void F_DeleteValue(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Priority* p = First<CDS_Priority>(argc, args, 2)) p->DeleteValue(&args[1]);
}

template <bool Max>
void F_FindExtreme(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Priority* p = First<CDS_Priority>(argc, args, 1)) Ds_SetCopy(result, p->Find(Max));
}

template <bool Max>
void F_DeleteExtreme(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CDS_Priority* p = First<CDS_Priority>(argc, args, 1)) p->Delete(Max, &result);
}

}  // namespace

void DsSequences_RegisterBuiltins() {
    RegisterShared<CDS_Stack>({"ds_stack_create", "ds_stack_destroy", "ds_stack_clear", "ds_stack_copy",
                               "ds_stack_size", "ds_stack_empty"});
    Function_Register("ds_stack_push", F_Push, -1);
    Function_Register("ds_stack_pop", F_Pop, 1);
    Function_Register("ds_stack_top", F_Top, 1);
    RegisterShared<CDS_Queue>({"ds_queue_create", "ds_queue_destroy", "ds_queue_clear", "ds_queue_copy",
                               "ds_queue_size", "ds_queue_empty"});
    Function_Register("ds_queue_enqueue", F_Enqueue, -1);
    Function_Register("ds_queue_dequeue", F_Dequeue, 1);
    Function_Register("ds_queue_head", F_Head, 1);
    Function_Register("ds_queue_tail", F_Tail, 1);
    RegisterShared<CDS_Priority>({"ds_priority_create", "ds_priority_destroy", "ds_priority_clear",
                                  "ds_priority_copy", "ds_priority_size", "ds_priority_empty"});
    Function_Register("ds_priority_add", F_Add, 3);
    Function_Register("ds_priority_change_priority", F_ChangePriority, 3);
    Function_Register("ds_priority_find_priority", F_FindPriority, 2);
    Function_Register("ds_priority_delete_value", F_DeleteValue, 2);
    Function_Register("ds_priority_find_min", F_FindExtreme<false>, 1);
    Function_Register("ds_priority_find_max", F_FindExtreme<true>, 1);
    Function_Register("ds_priority_delete_min", F_DeleteExtreme<false>, 1);
    Function_Register("ds_priority_delete_max", F_DeleteExtreme<true>, 1);
}
