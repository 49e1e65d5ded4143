// The text model's read-only queries: its box with the element's padding, its size, its pages and the
// per-page counts. The per-glyph getters are switched off in this build of the library.
#include "textlib/model/model.h"

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// The page record at `page`, after the library's range checks; an undefined index passes both and
// fails as an array index.
Value CheckedPage(Value& me, const Value& page) {
    if (page < 0) {
        Call(zvl_Script___vevizuri_error, "Page index "_k, page, " doesn't exist. Minimum page index is 0"_k);
        return Value();
    }
    if (page >= me[v___pages]) {
        Call(zvl_Script___vevizuri_error, "Page index "_k, page, " doesn't exist. Maximum page index is "_k,
             me[v___pages] - 1);
        return Value();
    }
    Value pages = me[v___pages_array];
    return pages[page.Int()];
}

// count(page): the page's `member` less `less`, after the page index check.
RValue* PageCount(const char* name, CInstance* s, CInstance* o, RValue* result, int argc, RValue** args,
                  const CompiledNameEntry& member, int32_t less) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    Value page = CheckedPage(me, Value::Copy(arguments[0]));
    Line(2);
    return Return(result, less == 0 ? Value(page[member]) : page[member] - less);
}

// getter(page): the page index check first, then the error of the switched-off getter.
RValue* SwitchedOffPageGetter(const char* name, CInstance* s, CInstance* o, RValue* result, int argc,
                              RValue** args, const Value& message) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    CheckedPage(me, Value::Copy(arguments[0]));
    Line(2);
    Call(zvl_Script___vevizuri_error, message);
    return Return(result, Value());
}

}  // namespace

namespace zv::textlib {

RValue* Model_GetBbox(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_model.__get_bbox", s, o);
    ScriptArguments arguments(argc, args, 5);
    Value me = SelfValue();
    const Value page = Value::Copy(arguments[0]);
    Value minX, minY, maxX, maxY;
    Line(1);
    if (!page.IsUndefined()) {
        Value record = CheckedPage(me, page);
        minX = record[v___min_x];
        minY = record[v___min_y];
        maxX = record[v___max_x];
        maxY = record[v___max_y];
    } else {
        minX = me[v___min_x];
        minY = me[v___min_y];
        maxX = me[v___max_x];
        maxY = me[v___max_y];
    }
    // Each padding widens the box by its own amount, on its own side or the opposite one.
    Line(2);
    if (me[v___pad_bbox_l]) minX -= Value::Copy(arguments[1]); else maxX += Value::Copy(arguments[1]);
    Line(3);
    if (me[v___pad_bbox_t]) minY -= Value::Copy(arguments[2]); else maxY += Value::Copy(arguments[2]);
    Line(4);
    if (me[v___pad_bbox_r]) maxX += Value::Copy(arguments[3]); else minX -= Value::Copy(arguments[3]);
    Line(5);
    if (me[v___pad_bbox_b]) maxY += Value::Copy(arguments[4]); else minY -= Value::Copy(arguments[4]);
    Line(6);
    Value box = Value::Struct();
    box[v_left] = minX;
    box[v_top] = minY;
    box[v_right] = maxX;
    box[v_bottom] = maxY;
    return Return(result, box);
}

RValue* Model_GetBboxRevealed(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__get_bbox_revealed", s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error,
         "Getting the revealed glyph bounding box requires VEVIZURI_ALLOW_GLYPH_DATA_GETTER to be set to <true>"_k);
    return Return(result, Value());
}

RValue* Model_GetWidth(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__get_width", s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[v___fit_scale] * me[v___width]);
}

RValue* Model_GetHeight(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__get_height", s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[v___fit_scale] * me[v___height]);
}

RValue* Model_GetPageArray(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__get_page_array", s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[v___pages_array]);
}

RValue* Model_GetPageCount(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__get_page_count", s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[v___pages]);
}

RValue* Model_GetText(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return SwitchedOffPageGetter(
        "__vevizuri_class_model.__get_text", s, o, result, argc, args,
        "Cannot get text, VEVIZURI_ALLOW_TEXT_GETTER = <false>\nPlease set VEVIZURI_ALLOW_TEXT_GETTER to <true> to get text"_k);
}

RValue* Model_GetGlyphData(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_model.__get_glyph_data", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Line(1);
    Value page = CheckedPage(me, Value::Copy(arguments[1]));
    Line(2);
    return Return(result, Invoke(page, v___get_glyph_data, Value::Copy(arguments[0])));
}

RValue* Model_GetWrapped(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__get_wrapped", s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[v___wrapped]);
}

RValue* Model_GetLineCount(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return PageCount("__vevizuri_class_model.__get_line_count", s, o, result, argc, args, v___line_count, 0);
}

RValue* Model_GetGlyphCount(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return PageCount("__vevizuri_class_model.__get_glyph_count", s, o, result, argc, args, v___glyph_count, 1);
}

RValue* Model_GetGlyphDataGrid(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return SwitchedOffPageGetter("__vevizuri_class_model.__get_glyph_data_grid", s, o, result, argc, args,
                                 "Getting glyph data requires VEVIZURI_ALLOW_GLYPH_DATA_GETTER to be set to <true>"_k);
}

}  // namespace zv::textlib
