#include "runner/core/function/args.h"
#include "runner/shell/support/release_mode.h"

void F_ZvlReleaseMode(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1) return;
    Run_SetReleaseMode(Arg_GetBool(args, 0));
}
