#include "textlib/support/names.h"

#include "textlib/textlib_functions.h"

namespace zv::textlib {
#define ZV_TEXTLIB_BUILTIN_DEFINE(name) ScriptBuiltin f_##name(#name);
ZV_TEXTLIB_BUILTINS(ZV_TEXTLIB_BUILTIN_DEFINE)
#undef ZV_TEXTLIB_BUILTIN_DEFINE
#define ZV_TEXTLIB_VARIABLE_DEFINE(name) CompiledNameEntry v_##name{#name, -1};
ZV_TEXTLIB_VARIABLES(ZV_TEXTLIB_VARIABLE_DEFINE)
#undef ZV_TEXTLIB_VARIABLE_DEFINE
}  // namespace zv::textlib

namespace {
#define ZV_TEXTLIB_BUILTIN_ENTRY(name) &zv::textlib::f_##name.entry,
CompiledNameEntry* const kBuiltins[] = {ZV_TEXTLIB_BUILTINS(ZV_TEXTLIB_BUILTIN_ENTRY) nullptr};
#undef ZV_TEXTLIB_BUILTIN_ENTRY
#define ZV_TEXTLIB_VARIABLE_ENTRY(name) &zv::textlib::v_##name,
CompiledNameEntry* const kVariables[] = {ZV_TEXTLIB_VARIABLES(ZV_TEXTLIB_VARIABLE_ENTRY) nullptr};
#undef ZV_TEXTLIB_VARIABLE_ENTRY
}  // namespace

CompiledNameEntry* const* Textlib_BuiltinNames() {
    return kBuiltins;
}
CompiledNameEntry* const* Textlib_VariableNames() {
    return kVariables;
}
