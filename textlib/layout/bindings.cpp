// Each layout stage's script file binds its scripts as global functions when the game starts.
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_gen_1_model_limits_and_bezier_curves,
                            ZV_TEXTLIB_BINDING(__vevizuri_gen_1_model_limits_and_bezier_curves))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_gen_3_devanagari, ZV_TEXTLIB_BINDING(__vevizuri_gen_3_devanagari),
                            ZV_TEXTLIB_BINDING(__vevizuri_debug_krutidev))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_gen_4_build_words, ZV_TEXTLIB_BINDING(__vevizuri_gen_4_build_words))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_gen_5_finalize_bidi,
                            ZV_TEXTLIB_BINDING(__vevizuri_gen_5_finalize_bidi))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_gen_6_build_lines, ZV_TEXTLIB_BINDING(__vevizuri_gen_6_build_lines))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_gen_10_set_padding_flags,
                            ZV_TEXTLIB_BINDING(__vevizuri_gen_10_set_padding_flags))
