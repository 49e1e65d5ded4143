#include "runner/core/function/args.h"
#include "runner/shell/support/release_mode.h"

void F_ZvlReleaseMode(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1) return;
    // Release mode follows the script's own truth rule: only values above one half turn it on, so
    // 0.5 and a NaN leave the checks on.
    Run_SetReleaseMode(Arg_GetReal(args, 0) > 0.5);
}
