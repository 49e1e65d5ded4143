// Scripts given as bytecode in the assembler's text form, beside the compiled ones: each becomes a
// CODE entry after the compiled functions' and a script of that name.
#include <fstream>
#include <sstream>

#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

void ReadBytecodeScripts(const ContentNames& functions, Game* game) {
    for (const Listed* listed : game->catalogue.Entries(kKindScript, "bytecode_scripts")) {
        json_object* s = listed->entry;
        const std::string& where = listed->where;
        Keys(s, where, {"name", "index", "code", "file", "arguments", "locals"});
        BytecodeEntryInfo entry;
        entry.name = "zvl_Script_" + listed->name;
        if (Member(s, "code") == nullptr && Member(s, "file") == nullptr)
            FailAt(where, "a bytecode script has its \"code\" or a \"file\"");
        if (Member(s, "code") && Member(s, "file"))
            FailAt(At(where, "file"), "a bytecode script has one source");
        const char* sourceKey = Member(s, "code") ? "code" : "file";
        if (Member(s, "code")) {
            entry.source = Text(s, "code", where);
        } else {
            const std::string file = Text(s, "file", where);
            std::string why;
            if (!Zvpack_ReadContentFile(InFolder(*game, file, At(where, "file")), &entry.source, &why))
                FailAt(At(where, "file"), "%s", Zvpack_ReadFault("\"" + file + "\"", why).c_str());
        }
        entry.argumentCount = static_cast<uint16_t>(Int(s, "arguments", 0, 0, 65535, where));
        entry.localsCount = static_cast<uint16_t>(Int(s, "locals", 0, 0, 65535, where));
        // Assembled once here for the place of a fault; the writer assembles it again.
        std::vector<std::string> strings;
        BytecodeAssembly assembly;
        std::string why;
        if (!Zvpack_AssembleBytecode(entry.source, &strings, &assembly, &why))
            FailAt(At(where, sourceKey), "%s", why.c_str());
        game->scripts[static_cast<size_t>(listed->index)] =
            ScriptInfo{listed->name, static_cast<int32_t>(functions.count + game->bytecode.size()), false};
        game->bytecode.push_back(std::move(entry));
    }
}

}  // namespace zvpack_content
