// Extension packages: their files, each file's functions (the names scripts call and the library's
// symbols), and the packages' options. Function ids run over every package's functions in listing
// order.
#include <set>

#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

namespace {

int32_t ValueType(const std::string& type) {
    return type == "text" ? 1 : 2;
}

}  // namespace

void ReadExtensions(Game* game) {
    int32_t nextId = 0;
    std::set<std::string> packages, functions;
    for (const Source& source : game->sources)
        ForEach(ArrayMember(source.root, "extensions", source.file + ":"), [&](json_object* e, size_t i) {
            const std::string where = At(At(source.file + ":", "extensions"), i);
            Keys(e, where, {"name", "folder", "version", "files", "options"});
            ExtensionPackageInfo package;
            package.name = Text(e, "name", where);
            if (!packages.insert(package.name).second)
                FailAt(At(where, "name"), "\"%s\" names another extension too", package.name.c_str());
            package.folderName = OptionalText(e, "folder", where).value_or(package.name);
            package.version = OptionalText(e, "version", where).value_or("1.0.0");
            ForEach(ArrayMember(e, "files", where), [&](json_object* f, size_t k) {
                const std::string at = At(At(where, "files"), k);
                Keys(f, at, {"file", "init", "final", "functions"});
                ExtensionFileInfo file;
                file.fileName = Text(f, "file", at);
                file.initName = OptionalText(f, "init", at).value_or("");
                file.finalName = OptionalText(f, "final", at).value_or("");
                ForEach(ArrayMember(f, "functions", at), [&](json_object* fn, size_t n) {
                    const std::string here = At(At(at, "functions"), n);
                    Keys(fn, here, {"name", "external", "returns", "arguments", "call"});
                    ExtensionFunctionInfo function;
                    function.name = Text(fn, "name", here);
                    if (!functions.insert(function.name).second)
                        FailAt(At(here, "name"), "\"%s\" names another extension function too",
                               function.name.c_str());
                    function.externalName = OptionalText(fn, "external", here).value_or(function.name);
                    function.id = nextId++;
                    function.kind = Choice(fn, "call", {"plain", "decorated"}, here) == "plain" ? 12 : 11;
                    function.returnType = ValueType(Choice(fn, "returns", {"number", "text"}, here));
                    json_object* args = ArrayMember(fn, "arguments", here);
                    ForEach(args, [&](json_object* a, size_t k2) {
                        const std::string arg = At(At(here, "arguments"), k2);
                        const char* type =
                            json_object_is_type(a, json_type_string) ? json_object_get_string(a) : "";
                        if (std::strcmp(type, "number") != 0 && std::strcmp(type, "text") != 0)
                            FailAt(arg, "must be \"number\" or \"text\"");
                        function.argTypes.push_back(ValueType(type));
                    });
                    if (function.argTypes.size() > 16) FailAt(At(here, "arguments"), "at most 16 arguments");
                    file.functions.push_back(std::move(function));
                });
                package.files.push_back(std::move(file));
            });
            ForEach(ArrayMember(e, "options", where), [&](json_object* o, size_t k) {
                const std::string at = At(At(where, "options"), k);
                Keys(o, at, {"name", "value"});
                ExtensionOptionInfo option;
                option.name = Text(o, "name", at);
                json_object* value = Member(o, "value");
                if (!value) FailAt(At(at, "value"), "is missing");
                if (json_object_is_type(value, json_type_boolean)) {
                    option.kind = 0;
                    option.value = json_object_get_boolean(value) ? "True" : "False";
                } else if (json_object_is_type(value, json_type_int) ||
                           json_object_is_type(value, json_type_double)) {
                    option.kind = 1;
                    option.value = json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
                } else if (json_object_is_type(value, json_type_string)) {
                    option.kind = 2;
                    option.value = json_object_get_string(value);
                } else {
                    FailAt(At(at, "value"), "must be a bool, a number or a text");
                }
                package.options.push_back(std::move(option));
            });
            game->extensions.push_back(std::move(package));
        });
}

}  // namespace zvpack_content
