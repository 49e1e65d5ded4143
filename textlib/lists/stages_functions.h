// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_STAGES_FUNCTIONS(X)                                   \
    X(zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves)        \
    X(zvl_Script___vevizuri_gen_3_devanagari)                            \
    X(zvl_Script___vevizuri_gen_4_build_words)                           \
    X(zvl_Script___vevizuri_gen_5_finalize_bidi)                         \
    X(zvl_Script___vevizuri_gen_6_build_lines)                           \
    X(zvl_Script___vevizuri_gen_10_set_padding_flags)                    \
    X(zvl_Script___vevizuri_debug_krutidev)                              \
    X(zvl_GlobalScript___vevizuri_gen_1_model_limits_and_bezier_curves)  \
    X(zvl_GlobalScript___vevizuri_gen_3_devanagari)                      \
    X(zvl_GlobalScript___vevizuri_gen_4_build_words)                     \
    X(zvl_GlobalScript___vevizuri_gen_5_finalize_bidi)                   \
    X(zvl_GlobalScript___vevizuri_gen_6_build_lines)                     \
    X(zvl_GlobalScript___vevizuri_gen_10_set_padding_flags)

#define ZV_TEXTLIB_STAGES_CONSTRUCTORS(X)
// clang-format on
