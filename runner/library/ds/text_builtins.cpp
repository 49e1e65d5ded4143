// The ds_*_write and ds_*_read built-ins of every structure type.
#include <type_traits>

#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/library/ds/ds_args.h"
#include "runner/library/ds/ds_builtins.h"
#include "runner/library/ds/ds_text.h"
#include "runner/library/ds/ds_types.h"

namespace {

template <typename T>
void F_Write(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // Lists and maps are also reached from other threads' producers; the lock keeps them still.
    DsLockScope lock;
    T* s = Ds_FirstArg(argc, args, 1, DsType<T>::type, DsType<T>::Table());
    if (!s) return;
    const std::string text = DsText_Write(*s);
    FreeValueIfCounted(&result);
    RValue_InitString(&result, text.c_str());
}

// Stacks, queues, lists and grids take an integer flag above 0; priority queues a boolean.
template <typename T>
bool LegacyFlag(int32_t argc, RValue* args) {
    if (argc < 3) return false;
    if constexpr (std::is_same_v<T, CDS_Priority>) return Arg_GetBool(args, 2);
    return Arg_GetInt32(args, 2) > 0;
}

template <typename T>
void F_Read(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    DsLockScope lock;
    T* s = Ds_FirstArg(argc, args, 2, DsType<T>::type, DsType<T>::Table());
    if (!s) return;
    const char* text = Arg_GetString(args, 1);
    DsReadResult read;
    if constexpr (std::is_same_v<T, CDS_Map>)
        read = DsText_Read(*s, text);
    else
        read = DsText_Read(*s, text, LegacyFlag<T>(argc, args));
    if (read == DsReadResult::Damaged)
        Error_Raise("%s :: the text is damaged and was not read",
                    Function_EntryName(Function_GetCurrentEntry()));
}

}  // namespace

void DsText_RegisterBuiltins() {
    Function_Register("ds_list_write", F_Write<CDS_List>, 1);
    Function_Register("ds_list_read", F_Read<CDS_List>, 2);
    Function_Register("ds_map_write", F_Write<CDS_Map>, 1);
    Function_Register("ds_map_read", F_Read<CDS_Map>, 2);
    Function_Register("ds_grid_write", F_Write<CDS_Grid>, 1);
    Function_Register("ds_grid_read", F_Read<CDS_Grid>, 2);
    Function_Register("ds_stack_write", F_Write<CDS_Stack>, 1);
    Function_Register("ds_stack_read", F_Read<CDS_Stack>, 2);
    Function_Register("ds_queue_write", F_Write<CDS_Queue>, 1);
    Function_Register("ds_queue_read", F_Read<CDS_Queue>, 2);
    Function_Register("ds_priority_write", F_Write<CDS_Priority>, 1);
    Function_Register("ds_priority_read", F_Read<CDS_Priority>, 2);
}
