#include "runner/core/function/args.h"
#include "runner/shell/support/release_mode.h"

void F_ZvlReleaseMode(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1) return;
    // Checks stay on only for values below one half: 0.5 and a NaN turn them off.
    Run_SetReleaseMode(!(Arg_GetReal(args, 0) < 0.5));
}
