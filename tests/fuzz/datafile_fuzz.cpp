// Fuzz target for the data file loader: any input must end in a clean refusal or a loaded game,
// never a crash. Built only with clang (libFuzzer); the corpus in tests/fixtures/fuzz/datafile is
// replayed by the shell tests on every build.
#include <cstddef>
#include <cstdint>

#include "runner/core/function/function.h"
#include "runner/core/variable/varnames.h"
#include "runner/shell/datafile/debug_file.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/fuzz/quiet_consoles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        Fuzz_QuietConsoles();
        // A name the FUNC chunk can resolve, so the reference chains are walked too.
        Function_Register("show_debug_message", nullptr, -1);
        return true;
    }();
    (void)once;
    GameData_ClearError();
    if (GameData_LoadImage(data, size) && GameData_ReadHeaderChunks()) GameData_ProcessChunks();
    DebugFile_Load(data, size);
    for (int32_t i = 0; i < 4; ++i) DebugInfo_FindForCode(i);
    GameData_Release();
    Variable_FreeNameTables();
    return 0;
}
