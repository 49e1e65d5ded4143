// The text element's pages and content queries: the page it shows, and facts about the laid-out text
// read from its model, with a neutral answer when it has none.
#include "textlib/element/element.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// A page argument: missing or undefined means the page the element shows.
Value PageOrCurrent(Value& me, const RValue* argument) {
    Value page = Value::Copy(argument);
    return page.IsUndefined() ? Value(me[v___page]) : page;
}

// A query that forwards to the model (built if needed), or answers `none` without one.
template <class Forward>
RValue* ModelQuery(const char* name, CInstance* s, CInstance* o, RValue* result, const Value& none,
                   Forward forward) {
    Script script(name, s, o);
    Value me = SelfValue();
    Line(1);
    Value model = Invoke(me, v___get_model, true);
    Line(2);
    if (!Call(f_is_struct, model)) return Return(result, none);
    Line(3);
    return Return(result, forward(me, model));
}

// method(page) of the model, the page argument defaulting to the current page.
RValue* PageQuery(const char* name, CInstance* s, CInstance* o, RValue* result, int argc, RValue** args,
                  const CompiledNameEntry& method) {
    ScriptArguments arguments(argc, args, 1);
    return ModelQuery(name, s, o, result, 0, [&](Value& me, Value& model) {
        return Invoke(model, method, PageOrCurrent(me, arguments[0]));
    });
}

}  // namespace

RValue* zv::textlib::Element_Page(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.page", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value requested = PageOrCurrent(me, arguments[0]);
    Line(1);
    const Value old = me[v___page];
    Line(2);
    Value model = Invoke(me, v___get_model, false);
    Line(3);
    if (Call(f_is_struct, model)) {
        const Value count = Invoke(model, v___get_page_count);
        if (requested < 0) {
            Call(zvl_Script___vevizuri_trace, "Warning! Cannot set a text element's page to less than 0"_k);
            me[v___page] = 0;
        } else if (requested > count - 1) {
            me[v___page] = count - 1;
            Call(zvl_Script___vevizuri_trace, "Warning! Page "_k, requested,
                 " is too big. Valid pages are from 0 to "_k, me[v___page], " (pages are 0-indexed)"_k);
        } else {
            me[v___page] = requested;
        }
    } else {
        Line(4);
        me[v___page] = 0;
    }
    Line(5);
    if (me[v___page] != old) me[v___bbox_dirty] = true;
    Line(6);
    return Return(result, me);
}

RValue* zv::textlib::Element_GetPage(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.get_page", s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[v___page]);
}

RValue* zv::textlib::Element_GetPages(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.get_pages", s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error, ".get_pages() has been replaced by .get_page_count()"_k);
    return Return(result, Value());
}

RValue* zv::textlib::Element_GetPageCount(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return ModelQuery("__vevizuri_class_element.get_page_count", s, o, result, 0,
                      [](Value&, Value& model) { return Invoke(model, v___get_page_count); });
}

RValue* zv::textlib::Element_OnLastPage(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.on_last_page", s, o);
    Value me = SelfValue();
    Line(1);
    const Value count = Invoke(me, v_get_page_count);
    const Value page = Invoke(me, v_get_page);
    Line(2);
    if (count.IsUndefined() || page.IsUndefined()) return Return(result, false);
    return Return(result, page >= count - 1);
}

RValue* zv::textlib::Element_GetWrapped(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return ModelQuery("__vevizuri_class_element.get_wrapped", s, o, result, false,
                      [](Value&, Value& model) { return Invoke(model, v___get_wrapped); });
}

RValue* zv::textlib::Element_GetText(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return PageQuery("__vevizuri_class_element.get_text", s, o, result, argc, args, v___get_text);
}

RValue* zv::textlib::Element_GetGlyphData(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    ScriptArguments arguments(argc, args, 2);
    return ModelQuery("__vevizuri_class_element.get_glyph_data", s, o, result, 0,
                      [&](Value& me, Value& model) {
                          return Invoke(model, v___get_glyph_data, Value::Copy(arguments[0]),
                                        PageOrCurrent(me, arguments[1]));
                      });
}

RValue* zv::textlib::Element_GetGlyphCount(CInstance* s, CInstance* o, RValue* result, int argc,
                                           RValue** args) {
    return PageQuery("__vevizuri_class_element.get_glyph_count", s, o, result, argc, args,
                     v___get_glyph_count);
}

RValue* zv::textlib::Element_GetLineCount(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    return PageQuery("__vevizuri_class_element.get_line_count", s, o, result, argc, args, v___get_line_count);
}

RValue* zv::textlib::Element_PreUpdateTypist(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script("__vevizuri_class_element.pre_update_typist", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value typist = Value::Copy(arguments[0]);
    Line(1);
    const Value caller = ObjectValue(Self_AsObject(CurrentOther()));
    Line(2);
    if (Call(f_is_struct, typist)) Invoke(typist, v___tick, me, caller);
    Line(3);
    return Return(result, me);
}
