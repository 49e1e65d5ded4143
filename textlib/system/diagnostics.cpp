// The library's three ways of speaking to the developer: a trace line, the same line in a message
// box, and the fatal error.
#include "runner/core/compiled/toolkit.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// The pieces joined without separators: reals with four decimals, everything else as string().
Value JoinForTrace(const Value& prefix, int argc, RValue** args) {
    Value text = prefix;
    for (int i = 0; i < argc; ++i) {
        const Value piece = Value::Copy(args[i]);
        if (Call(f_is_real, piece))
            text += Call(f_string_format, piece, 0, 4);
        else
            text += Call(f_string, piece);
    }
    return text;
}

}  // namespace

RValue* zvl_Script___vevizuri_trace(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                    RValue** args) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_show_debug_message, JoinForTrace("Vevizuri: "_k, argc, args));
    return Return(result, Value());
}

// The box is modal: the call returns when the player closes it.
RValue* zvl_Script___vevizuri_loud(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                   RValue** args) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    const Value text = JoinForTrace("Vevizuri:\n"_k, argc, args);
    Line(2);
    Call(f_show_debug_message, text);
    Line(3);
    Call(f_show_message, text);
    return Return(result, Value());
}

RValue* zvl_Script___vevizuri_error(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                    RValue** args) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Value message = ""_k;
    for (int i = 0; i < argc; ++i) message += Call(f_string, Value::Copy(args[i]));
    Line(2);
    Call(f_show_debug_message,
         "Vevizuri 8.7.0: "_k + Call(f_string_replace_all, message, "\n"_k, "\n          "_k));
    Line(3);
    Call(f_show_error, "Vevizuri:\n"_k + message + "\n "_k, true);
    return Return(result, Value());
}
