// Scripts and the code run at game start, from the compiled-function names; each script takes the
// index the catalogue gave its name.
#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

void ReadFunctions(const ContentNames& functions, Game* game) {
    static const char kScript[] = "zvl_Script_";
    static const char kGlobalScript[] = "zvl_GlobalScript_";
    game->scripts.resize(game->catalogue.Count(kKindScript));
    for (size_t i = 0; i < functions.count; ++i) {
        const char* name = functions.names[i];
        if (!name || !*name) Fail("compiled function %zu has no name", i);
        if (!game->codeIndices.emplace(name, static_cast<int32_t>(i)).second)
            Fail("compiled function %s is listed twice", name);
        if (std::strncmp(name, kScript, sizeof kScript - 1) == 0) {
            bool constructor = false;
            for (size_t c = 0; c < functions.constructorCount; ++c)
                constructor = constructor || std::strcmp(functions.constructors[c], name) == 0;
            const int32_t index = game->catalogue.Find(kKindScript, name + sizeof kScript - 1);
            game->scripts[static_cast<size_t>(index)] =
                ScriptInfo{name + sizeof kScript - 1, static_cast<int32_t>(i), constructor};
        } else if (std::strncmp(name, kGlobalScript, sizeof kGlobalScript - 1) == 0) {
            game->globalScripts.push_back(static_cast<int32_t>(i));
        }
    }
}

}  // namespace zvpack_content
