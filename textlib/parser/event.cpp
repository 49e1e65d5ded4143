// The in-text event record: a named action with its arguments, placed by layout at a position of
// the text, that a typist runs when its reveal gets there.
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

RValue* zvl_Script___vevizuri_class_event(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Line(1);
    me[v_name] = Value::Copy(arguments[0]);
    me[v_data] = Value::Copy(arguments[1]);
    Line(2);
    me[v_position] = Value();
    me[v_character_index] = Value();
    me[v_line_index] = Value();
    return Return(result, Value());
}

RValue* zvl_GlobalScript___vevizuri_class_event(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Line(1);
    BindGlobals({{"__vevizuri_class_event", zvl_Script___vevizuri_class_event}});
    return Return(result, Value());
}

RValue* zvl_GlobalScript___vevizuri_gen_2_parser(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Line(1);
    BindGlobals({{"__vevizuri_gen_2_parser", zvl_Script___vevizuri_gen_2_parser}});
    return Return(result, Value());
}
