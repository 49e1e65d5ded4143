#include "runner/core/compiled/builtin_call.h"

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"

ScriptBuiltin::ScriptBuiltin(const char* name) : entry{name, -1} {
    // Before the table is filled (a static object) loading binds the entry; later it binds now.
    if (Function_Count() > 0) Function_FindIdByName(name, &entry.id);
}

RValue* Script_CallBuiltin(const ScriptBuiltin& builtin, CInstance* self, CInstance* other, RValue* result,
                           std::initializer_list<RValue*> args) {
    // The list's pointers are the caller's own values; the call only borrows them.
    return Script_CallBuiltinArgs(builtin, self, other, result, static_cast<int32_t>(args.size()),
                                  const_cast<RValue**>(args.begin()));
}

RValue* Script_CallBuiltinArgs(const ScriptBuiltin& builtin, CInstance* self, CInstance* other,
                               RValue* result, int32_t argc, RValue** args) {
    // A name the data file declares in an extension package is called through the package.
    if (builtin.entry.id >= kFunctionIdExtensionBase) {
        FreeValueIfCounted(result);
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        Extension_CallByIndex(self, other, *result, argc, builtin.entry.id, args);
        return result;
    }
    const int32_t index = builtin.Index();
    if (index < 0) [[unlikely]] {
        FreeValueIfCounted(result);
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        Error_Raise("function %s is not a built-in of this runner", builtin.Name());
        return result;
    }
    Function_CallByIndex(self, other, *result, argc, index, args);
    return result;
}
