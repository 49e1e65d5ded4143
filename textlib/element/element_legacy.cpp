// The text element's legacy typewriter methods. The typewriter moved to typists, so each method
// reports that first; when the report returns (errors suppressed), the call is carried over to a
// typist the element keeps for this purpose.
#include "textlib/element/element.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

void ReportLegacy() {
    Call(
        zvl_Script___vevizuri_error,
        ".typewriter_*() methods have been deprecated\nIt is recommend you move to the new \"typist\" system\nPlease visit docs/typists.md in the project's documentation\n \n(Set VEVIZURI_WARNING_LEGACY_TYPEWRITER to <false> to turn off this warning)"_k);
}

// A setter that reports, forwards its arguments to the legacy typist's method and answers the
// element.
template <int32_t N>
RValue* Forward(const char* name, CInstance* s, CInstance* o, RValue* result, int argc, RValue** args,
                const CompiledNameEntry& method) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, N);
    Value me = SelfValue();
    Line(1);
    ReportLegacy();
    Line(2);
    Value typist = me[v___tw_legacy_typist];
    RValue* passed[N > 0 ? N : 1] = {};
    for (int32_t i = 0; i < N; ++i) passed[i] = arguments[i];
    InvokeValue(typist, typist[method], N, passed);
    return Return(result, me);
}

// A getter that reports, then answers the legacy typist's value while it is in use.
RValue* Query(const char* name, CInstance* s, CInstance* o, RValue* result, const CompiledNameEntry& method,
              const Value& unused) {
    Script script(name, s, o);
    Value me = SelfValue();
    Line(1);
    ReportLegacy();
    Line(2);
    if (me[v___tw_legacy_typist_use]) return Return(result, Invoke(me[v___tw_legacy_typist], method));
    return Return(result, unused);
}

}  // namespace

RValue* zv::textlib::Element_TypewriterOff(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.typewriter_off", s, o);
    Value me = SelfValue();
    Line(1);
    ReportLegacy();
    Line(2);
    if (me[v___tw_legacy_typist_use]) Invoke(me[v___tw_legacy_typist], v_reset);
    me[v___tw_legacy_typist_use] = false;
    return Return(result, me);
}

RValue* zv::textlib::Element_TypewriterReset(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.typewriter_reset", s, o);
    Value me = SelfValue();
    Line(1);
    ReportLegacy();
    Line(2);
    me[v___tw_legacy_typist] = Call(zvl_Script_vevizuri_typist, Value());
    Invoke(me[v___tw_legacy_typist], v___associate, me);
    return Return(result, me);
}

RValue* zv::textlib::Element_TypewriterIn(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    Script script("__vevizuri_class_element.typewriter_in", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Line(1);
    ReportLegacy();
    Line(2);
    me[v___tw_legacy_typist_use] = true;
    Invoke(me[v___tw_legacy_typist], v_in, arguments[0], arguments[1]);
    return Return(result, me);
}

RValue* zv::textlib::Element_TypewriterOut(CInstance* s, CInstance* o, RValue* result, int argc,
                                           RValue** args) {
    Script script("__vevizuri_class_element.typewriter_out", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value me = SelfValue();
    Line(1);
    Value backwards = Value::Copy(arguments[2]);
    if (backwards.IsUndefined()) backwards = false;
    Line(2);
    ReportLegacy();
    Line(3);
    me[v___tw_legacy_typist_use] = true;
    Invoke(me[v___tw_legacy_typist], v_out, arguments[0], arguments[1], backwards);
    return Return(result, me);
}

RValue* zv::textlib::Element_TypewriterSkip(CInstance* s, CInstance* o, RValue* result, int argc,
                                            RValue** args) {
    return Forward<0>("__vevizuri_class_element.typewriter_skip", s, o, result, argc, args, v_skip);
}

RValue* zv::textlib::Element_TypewriterSound(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    return Forward<4>("__vevizuri_class_element.typewriter_sound", s, o, result, argc, args, v_sound);
}

RValue* zv::textlib::Element_TypewriterSoundPerChar(CInstance* s, CInstance* o, RValue* result, int argc,
                                                    RValue** args) {
    return Forward<3>("__vevizuri_class_element.typewriter_sound_per_char", s, o, result, argc, args,
                      v_sound_per_char);
}

RValue* zv::textlib::Element_TypewriterFunction(CInstance* s, CInstance* o, RValue* result, int argc,
                                                RValue** args) {
    return Forward<1>("__vevizuri_class_element.typewriter_function", s, o, result, argc, args,
                      v_function_per_char);
}

RValue* zv::textlib::Element_TypewriterPause(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    return Forward<0>("__vevizuri_class_element.typewriter_pause", s, o, result, argc, args, v_pause);
}

RValue* zv::textlib::Element_TypewriterUnpause(CInstance* s, CInstance* o, RValue* result, int argc,
                                               RValue** args) {
    return Forward<0>("__vevizuri_class_element.typewriter_unpause", s, o, result, argc, args, v_unpause);
}

RValue* zv::textlib::Element_TypewriterEase(CInstance* s, CInstance* o, RValue* result, int argc,
                                            RValue** args) {
    return Forward<7>("__vevizuri_class_element.typewriter_ease", s, o, result, argc, args, v_ease);
}

RValue* zv::textlib::Element_GetTypewriterState(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Query("__vevizuri_class_element.get_typewriter_state", s, o, result, v_get_state, 1);
}

RValue* zv::textlib::Element_GetTypewriterPaused(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Query("__vevizuri_class_element.get_typewriter_paused", s, o, result, v_get_paused, false);
}

RValue* zv::textlib::Element_GetTypewriterPos(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Query("__vevizuri_class_element.get_typewriter_pos", s, o, result, v_get_position, 0);
}
