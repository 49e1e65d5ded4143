// The layout generator's state for one build, filled as the markup parser fills it, with a
// minimal text element and model: the layout stages' tests and benchmark lay text out on it inside
// a running library game (a script scope must be current).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "textlib/fonts/font_record.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace zv::textlib {

// The members the stages read of a text element and a model, at the element's defaults; a new
// model struct when model is undefined.
inline void LayoutDefaults(Value& element, Value& model) {
    element[v___wrap_max_width] = -1;
    element[v___wrap_max_height] = -1;
    for (const CompiledNameEntry* zero : {&v___padding_l, &v___padding_t, &v___padding_r, &v___padding_b})
        element[*zero] = 0;
    element[v___line_height_min] = -1;
    element[v___line_height_max] = -1;
    element[v___line_spacing] = "100%";
    element[v___bezier_array] = Value::Array({0, 0, 0, 0, 0, 0});
    element[v___wrap_per_char] = false;
    element[v___wrap_apply] = true;
    element[v___wrap_no_pages] = false;
    element[v___wrap_max_scale] = 1;
    if (model.IsUndefined()) {
        model = Value::Struct();
        model[v___has_devanagari] = false;
        model[v___has_r2l] = false;
        model[v___valign] = Value();
    }
    model[v___fit_scale] = 1;
    model[v___wrapped] = false;
    for (const CompiledNameEntry* flag : {&v___pad_bbox_l, &v___pad_bbox_t, &v___pad_bbox_r, &v___pad_bbox_b})
        model[*flag] = false;
}

// The generator state of one build, filled as the parser would fill it, with a minimal element and
// model. Glyph codes take the library's own bidi classes; letters are 10 wide, spaces 5.
class Build {
  public:
    Build() {
        state = Call(zvl_Script___vevizuri_get_generator_state);
        Invoke(state, v___Reset);
        glyphs = state[v___glyph_grid];
        controls = state[v___control_grid];
        words = state[v___word_grid];
        lines = state[v___line_grid];
        bidiMap = Call(zvl_Script___vevizuri_get_glyph_data)[v___bidi_map];
        element = Value::Struct();
        LayoutDefaults(element, model);
        state[v___element] = element;
        Control(6, Value("fnt_fixture"));
        Control(1, 0);
        Control(2, Value(int64_t{0xFF000000}) + 0xFFFFFF);
    }

    void Control(int32_t kind, const Value& data) {
        Call(f_ds_grid_set, controls, controlCount, 0, kind);
        Call(f_ds_grid_set, controls, controlCount, 1, data);
        ++controlCount;
    }
    // One glyph record: metrics as the parser copies them, the control count of this point.
    void Glyph(double code, double bidi, double separation, double fontHeight = 20, double leftOffset = 0) {
        if (glyphCount >= Call(f_ds_grid_width, glyphs).Int())
            Call(f_ds_grid_resize, glyphs, 2 * glyphCount, 23);
        const double row[] = {code,       bidi,       0,          0,          separation,
                              fontHeight, fontHeight, separation, leftOffset, 1};
        for (int32_t f = 0; f < 10; ++f) Call(f_ds_grid_set, glyphs, glyphCount, f, row[f]);
        Call(f_ds_grid_set, glyphs, glyphCount, 18, controlCount);
        ++glyphCount;
    }
    void Text(const std::u32string& text) {
        for (char32_t c : text) {
            if (c == U' ')
                Glyph(32, 0, 5);
            else if (c == U'\n')
                Glyph(10, 2, 0);
            else
                Glyph(c, Font_BidiClassOf(Value(static_cast<double>(c)), bidiMap).Real(), 10);
        }
    }
    // The terminator, then the counters.
    void End(double overall = 4) {
        state[v___overall_bidi] = Value(static_cast<int64_t>(overall));
        Glyph(0, overall, 0, 0);
        state[v___glyph_count] = glyphCount;
        state[v___control_count] = controlCount;
    }
    void Run(std::initializer_list<CompiledFunction> stages) {
        With(model, [&] {
            for (CompiledFunction stage : stages) Call(stage);
        });
    }
    // Stages 1 to 6 as a model build runs them (the parser's part is the test's).
    void Lines() {
        Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves,
             zvl_Script___vevizuri_gen_3_devanagari, zvl_Script___vevizuri_gen_4_build_words,
             zvl_Script___vevizuri_gen_5_finalize_bidi, zvl_Script___vevizuri_gen_6_build_lines});
    }

    Value G(int32_t i, int32_t f) const { return Call(f_ds_grid_get, glyphs, i, f); }
    Value W(int32_t w, int32_t f) const { return Call(f_ds_grid_get, words, w, f); }
    Value L(int32_t l, int32_t f) const { return Call(f_ds_grid_get, lines, l, f); }
    int32_t WordCount() { return state[v___word_count].Int(); }
    int32_t LineCount() { return state[v___line_count].Int(); }
    // Each line's words as first-last pairs, and each word's glyph range.
    std::vector<std::pair<int32_t, int32_t>> LineWords() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t l = 0; l < LineCount(); ++l) out.emplace_back(L(l, 2).Int(), L(l, 3).Int());
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> WordGlyphs() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t w = 0; w < WordCount(); ++w) out.emplace_back(W(w, 2).Int(), W(w, 3).Int());
        return out;
    }
    std::vector<double> Column(const Value& grid, int32_t count, int32_t field) {
        std::vector<double> out;
        for (int32_t i = 0; i < count; ++i) out.push_back(Call(f_ds_grid_get, grid, i, field).Real());
        return out;
    }

    Value state, glyphs, controls, words, lines, bidiMap, element, model;
    int32_t glyphCount = 0, controlCount = 0;
};

}  // namespace zv::textlib
