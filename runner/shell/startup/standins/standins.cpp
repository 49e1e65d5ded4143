// Weak stand-ins for services another area publishes; each one does nothing until the owner's
// definition is linked.
#include "runner/shell/datafile/compiled_table.h"

__attribute__((weak)) const CompiledFunctionTable& Game_CompiledFunctions() {
    static const CompiledFunctionTable empty{};
    return empty;
}
