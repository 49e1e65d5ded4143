// The markup parser run as a model's build runs it, from a test's or benchmark's code inside a
// started library game: a model-like self with the flags the parser sets and an element-like
// struct with the members it reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/fixture_font.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace parseprobe {
using namespace zv;
using namespace zv::textlib;

// What one parse left: the glyph records' codes, the controls, the direction and the model.
struct Parsed {
    std::vector<std::vector<double>> glyphs;  // per record: its code
    std::vector<std::pair<int, Value>> controls;
    int64_t direction = 0;
    Value model;
    Value glyphGrid;
    double Field(int32_t record, int32_t field) const {
        return Call(f_ds_grid_get, glyphGrid, record, field).Real();
    }
    std::vector<double> Codes() const {
        std::vector<double> codes;
        for (const auto& g : glyphs) codes.push_back(g[0]);
        return codes;
    }
    std::vector<int> ControlKinds() const {
        std::vector<int> kinds;
        for (const auto& c : controls) kinds.push_back(c.first);
        return kinds;
    }
};

struct ElementSetup {
    bool ignoreTags = false;
    Value hint;  // the element's direction hint; undefined: the parser decides
    double preScale = 1;
    Value startingFont = textfixture::kFont;
};

// The model's build as far as the parser; answers the model.
inline Value RunParser(const std::string& text, const ElementSetup& setup = {}) {
    Value element = Value::Struct();
    element[v___text] = text;
    element[v___starting_colour] = 0xFFFFFF;
    element[v___starting_halign] = 0;
    element[v___starting_valign] = 0;
    element[v___ignore_command_tags] = setup.ignoreTags;
    element[v___pre_scale] = setup.preScale;
    element[v___starting_font] = setup.startingFont;
    Value model = Value::Struct();
    model[v___valign] = Value();
    for (const CompiledNameEntry* flag : {&v___has_devanagari, &v___has_arabic, &v___has_thai,
                                          &v___has_hebrew, &v___has_r2l, &v___has_animation})
        model[*flag] = false;
    Value state = Call(zvl_Script___vevizuri_get_generator_state);
    Invoke(state, v___Reset);
    state[v___element] = element;
    state[v___overall_bidi] = setup.hint;
    With(model, [] { Call(zvl_Script___vevizuri_gen_2_parser); });
    return model;
}

inline Parsed Parse(const std::string& text, const ElementSetup& setup = {}) {
    Parsed p;
    p.model = RunParser(text, setup);
    Value state = Call(zvl_Script___vevizuri_get_generator_state);
    p.glyphGrid = state[v___glyph_grid];
    const int32_t glyphs = state[v___glyph_count].Int();
    for (int32_t i = 0; i < glyphs; ++i) p.glyphs.push_back({Call(f_ds_grid_get, p.glyphGrid, i, 0).Real()});
    const Value controls = state[v___control_grid];
    for (int32_t i = 0; i < state[v___control_count].Int(); ++i)
        p.controls.push_back(
            {Call(f_ds_grid_get, controls, i, 0).Int(), Call(f_ds_grid_get, controls, i, 1)});
    p.direction = Value(state[v___overall_bidi]).Int64();
    return p;
}

}  // namespace parseprobe
