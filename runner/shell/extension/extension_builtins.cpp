#include "runner/shell/extension/extension_builtins.h"

#include "runner/core/error/error.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/extension/native_call.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/extension/extension_main.h"

namespace {

// The package named by argument 0 after the count check; -1 (and false) when the count is wrong.
bool PackageArg(int32_t argc, RValue* args, int32_t needed, const char* message, int32_t* package) {
    *package = -1;
    if (argc != needed) {
        Error_Raise("%s", message);
        return false;
    }
    *package = Extension_FindPackageIndex(Arg_GetString(args, 0));
    return true;
}

void F_ExtensionExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t package;
    if (!PackageArg(argc, args, 1, "extension_exists() - requires one argument to be passed in", &package))
        return;
    Arg_ResultReal(result, package >= 0 ? 1 : 0);
}

// extension_get_version, extension_get_options, extension_get_option_count and
// extension_get_option_names: one package argument, one query.
template <void (*Query)(int32_t, RValue*), const char* CountMessage>
void F_PackageQuery(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t package;
    if (PackageArg(argc, args, 1, CountMessage, &package)) Query(package, &result);
}
constexpr char kVersionCount[] = "extension_get_version() - requires one argument to be passed in";
constexpr char kOptionsCount[] = "extension_get_options() - requires one argument to be passed in";
constexpr char kOptionCountCount[] = "extension_get_option_count() - requires one argument to be passed in";
constexpr char kOptionNamesCount[] = "extension_get_option_names() - requires one argument to be passed in";

void F_ExtensionGetOptionValue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t package;
    if (!PackageArg(argc, args, 2, "extension_get_option_value() - requires two arguments to be passed in",
                    &package))
        return;
    Extension_GetOptionValue(package, Arg_GetString(args, 1), &result);
}

bool RefusedInWallpaper(const char* name) {
    return GameData_RefusedInWallpaper(name);
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (RefusedInWallpaper("external_define")) return;
    // Counted in 64 bits: a count near the largest integer must not wrap round to the argument count.
    if (argc < 5 || int64_t{argc} != 5 + int64_t{Arg_GetInt32(args, 4)})
        return Error_Raise("Wrong number of arguments to external_define()");
    const int32_t count = Arg_GetInt32(args, 4);
    if (count > kNativeMaxArgs) return Error_Raise("DLL functions can have at most 16 arguments");
    int32_t flags[kNativeMaxArgs] = {};
    for (int32_t i = 0; i < count; ++i) {
        flags[i] = Arg_GetInt32(args, 5 + i) == kExtensionTypeText ? 1 : 0;
        if (count > kNativeMaxMixedArgs && Arg_GetReal(args, 5 + i) != 0)
            return Error_Raise("DLL functions with more than 4 arguments cannot have string arguments");
    }
    const char* library = Arg_GetString(args, 0);
    if (!Extension_LibraryAllowed(library))
        return Error_Raise(
            "external_define() - library \"%s\" is outside the program folder: native libraries "
            "load only from there",
            library);
    const int32_t id = External_Define(library, Arg_GetString(args, 1), Arg_GetInt32(args, 2), count, flags,
                                       Arg_GetInt32(args, 3) == kExtensionTypeText);
    if (id == -1) return Error_Raise("Error defining an external function.");
    Arg_ResultReal(result, id);
}

void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (RefusedInWallpaper("external_call")) return;
    if (argc < 1) return Arg_ResultReal(result, -1);
    const int32_t id = Arg_GetInt32(args, 0);
    if (id < 0) return Arg_ResultReal(result, -1);
    External_Call(self, other, id, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (RefusedInWallpaper("external_free")) return;
    if (argc >= 1) External_Free(Arg_GetString(args, 0));
}

}  // namespace

void Extension_RegisterBuiltins(bool withExternal) {
    if (withExternal) {
        Function_Register("external_define", F_ExternalDefine, -1);
        Function_Register("external_call", F_ExternalCall, -1);
        Function_Register("external_free", F_ExternalFree, 1);
    }
    Function_Register("extension_exists", F_ExtensionExists, 1);
    Function_Register("extension_get_version", F_PackageQuery<Extension_GetVersionValue, kVersionCount>, 1);
    Function_Register("extension_get_options", F_PackageQuery<Extension_GetOptions, kOptionsCount>, 1);
    Function_Register("extension_get_option_count",
                      F_PackageQuery<Extension_GetOptionCount, kOptionCountCount>, 1);
    Function_Register("extension_get_option_names",
                      F_PackageQuery<Extension_GetOptionNames, kOptionNamesCount>, 1);
    Function_Register("extension_get_option_value", F_ExtensionGetOptionValue, 2);
}
