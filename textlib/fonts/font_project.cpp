// The project's fonts become library fonts before the first room: every standard font asset and
// every sprite tagged for MSDF use.
#include <cmath>
#include <utility>
#include <vector>

#include "runner/core/exception/try_scope.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_builtins.h"
#include "textlib/fonts/font_record.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
constexpr int kAssetSprite = 1;
constexpr int kAssetFont = 6;

// Where a project font's glyphs go, and what each glyph's record takes from the font.
struct GlyphTarget {
    bool isKrutidev;
    const Value &bidiMap, &texture, &tw, &th, &grid, &glyphsMap, &kerningMap;
};

// A glyph's members as its info struct holds them, read member by member.
struct StructGlyphFields {
    Value g;
    Value kerning;
    Value Code() const { return g[v_char]; }
    int32_t Pairs() {
        kerning = g[v_kerning];
        return Call(f_is_array, kerning) ? Call(f_array_length, kerning).Int() / 2 : 0;
    }
    Value Other(int32_t p) const { return kerning[2 * p]; }
    Value Amount(int32_t p) const { return kerning[2 * p + 1]; }
    Value X() const { return g[v_x]; }
    Value Y() const { return g[v_y]; }
    Value W() const { return g[v_w]; }
    Value H() const { return g[v_h]; }
    Value Shift() const { return g[v_shift]; }
    Value Offset() const { return g[v_offset]; }
};

// The same members read straight from an image font's glyph.
struct FontGlyphFields {
    const FontInfoGlyph& g;
    Value Code() const { return g.ch; }
    int32_t Pairs() const { return g.pairCount; }
    Value Other(int32_t p) const { return static_cast<double>(g.pairs[p].other); }
    Value Amount(int32_t p) const { return static_cast<double>(g.pairs[p].amount); }
    Value X() const { return g.x; }
    Value Y() const { return g.y; }
    Value W() const { return g.w; }
    Value H() const { return g.h; }
    Value Shift() const { return g.shift; }
    Value Offset() const { return g.offset; }
};

// Column i of the glyph grid, the glyph's map entry and its kerning pairs. The members are read in
// one fixed order, so a glyph struct that lacks one always fails at the same member.
template <class Fields>
void AddGlyph(const GlyphTarget& t, int32_t i, Fields& g) {
    Value code = g.Code();
    Value bidi = Font_BidiClassOf(code, t.bidiMap);
    if (t.isKrutidev && bidi != int64_t{BIDI_WHITESPACE}) {
        bidi = Value(int64_t{BIDI_L2R_DEVANAGARI});
        code = code + 0xFFFF;
    }
    const int32_t pairs = g.Pairs();
    for (int32_t p = 0; p < pairs; ++p) {
        const Value other = g.Other(p);
        if (other > 0)
            Call(f_ds_map_set, t.kerningMap,
                 Value(((code.Int64() & 0xFFFF) << 16) | (other.Int64() & 0xFFFF)), g.Amount(p));
    }
    const Value u0 = g.X() * t.tw;
    const Value v0 = g.Y() * t.th;
    // The rows every glyph holds alike are left to SetSharedRows.
    const std::pair<GlyphRow, Value> cells[] = {{GLYPH_CHARACTER, Call(f_chr, code)},
                                                {GLYPH_CODE_POINT, code},
                                                {GLYPH_BIDI, bidi},
                                                {GLYPH_X_OFFSET, g.Offset()},
                                                {GLYPH_WIDTH, g.W()},
                                                {GLYPH_HEIGHT, g.H()},
                                                {GLYPH_FONT_HEIGHT, g.H()},
                                                {GLYPH_ADVANCE, g.Shift()},
                                                {GLYPH_LEFT_OFFSET, -1 * g.Offset()},
                                                {GLYPH_U0, u0},
                                                {GLYPH_U1, u0 + g.W() * t.tw},
                                                {GLYPH_V0, v0},
                                                {GLYPH_V1, v0 + g.H() * t.th}};
    for (const auto& [row, value] : cells) Font_GridSet(t.grid, i, row, value);
    Call(f_ds_map_set, t.glyphsMap, code, i);
}

// The rows every glyph of a project font holds alike, set at once in the first `columns` columns:
// the scale 1, the font's texture and no MSDF values. The y offset keeps the new grid's 0.
void SetSharedRows(const Value& grid, int32_t columns, const Value& texture) {
    if (columns <= 0) return;
    const std::pair<GlyphRow, Value> rows[] = {{GLYPH_SCALE, 1},
                                               {GLYPH_TEXTURE, texture},
                                               {GLYPH_MSDF_RANGE, Value()},
                                               {GLYPH_MSDF_THICKNESS_OFFSET, Value()},
                                               {GLYPH_BILINEAR, Value()}};
    for (const auto& [row, value] : rows) {
        const auto y = static_cast<int32_t>(row);
        Call(f_ds_grid_set_region, grid, 0, y, columns - 1, y, value);
    }
}

// The glyph rows, kerning and shared rows of an image font's record, read straight from the font;
// written counts the glyph columns done.
void FillImageGlyphs(const GlyphTarget& target, const std::vector<FontInfoGlyph>& glyphs, int32_t* written) {
    const int32_t count = static_cast<int32_t>(glyphs.size());
    for (int32_t i = 0; i < count; ++i) {
        FontGlyphFields fields{glyphs[static_cast<size_t>(i)]};
        AddGlyph(target, i, fields);
        *written = i + 1;
    }
    SetSharedRows(target.grid, *written, target.texture);
}

}  // namespace

namespace zv::textlib {

void Font_EnsureGlyphs(const Value& record) {
    if (record.IsUndefined() || !Call(f_is_struct, record)) return;
    const Value font = record[v___pending_font];
    if (font.IsUndefined()) return;
    // Off first: whatever the reading meets, the record is read once.
    Call(f_variable_struct_remove, record, "__pending_font"_k);
    const Value name = record[v___name];
    Value info;
    Value fontArgument = font;
    std::vector<FontInfoGlyph> glyphs;
    const Value grid = record[v___glyph_data_grid];
    // The runner's font must still be the one the record was made from.
    if (!Call(f_font_exists, font) || Call(f_font_get_name, font) != name ||
        !KKC_FontGetInfoGlyphs(*info.raw(), fontArgument.raw(), &glyphs) ||
        Call(f_ds_grid_width, grid) != static_cast<double>(glyphs.size())) {
        Call(zvl_Script___vevizuri_error, "Font "_k, "\""_k, name, "\""_k,
             " was deleted or replaced before its glyphs were read"_k);
        return;
    }
    const Value texture = Call(f_font_get_texture, Call(f_asset_get_index, name));
    const Value tw = Call(f_texture_get_texel_width, texture);
    const Value th = Call(f_texture_get_texel_height, texture);
    Value glyphData = Call(zvl_Script___vevizuri_get_glyph_data);
    const Value bidiMap = glyphData[v___bidi_map];
    const Value glyphsMap = record[v___glyphs_map];
    const Value kerningMap = record[v___kerning_map];
    int32_t written = 0;
    FillImageGlyphs({false, bidiMap, texture, tw, th, grid, glyphsMap, kerningMap}, glyphs, &written);
    Invoke(record, v___calculate_font_height);
}

}  // namespace zv::textlib

RValue* zvl_Script___vevizuri_font_add_all_from_project(CInstance* s, CInstance* o, RValue* result, int,
                                                        RValue**) {
    Script script(__func__, s, o);
    Line(1);
    for (int32_t i = 0; i < 1000 && Call(f_font_exists, i); ++i) {
        Line(2);
        Value tags = Call(f_asset_get_tags, i, kAssetFont);
        bool skip = false;
        const int32_t tagCount = Call(f_is_array, tags) ? Call(f_array_length, tags).Int() : 0;
        for (int32_t t = 0; t < tagCount && !skip; ++t)
            skip = Call(f_string_lower, tags[t]) == "vevizuri skip"_k;
        if (skip) continue;
        Line(3);
        if (Call(f_string_copy, Call(f_font_get_name, i), 1, 9) == "__newfont"_k) continue;
        Line(4);
        Call(zvl_Script___vevizuri_font_add_from_project, i);
    }
    Line(5);
    Value assets = Value::Array({});
    for (const Value* tag : {&"Vevizuri MSDF"_k, &"vevizuri MSDF"_k, &"Vevizuri msdf"_k, &"vevizuri msdf"_k,
                             &"vevizurimsdf"_k}) {
        const Value tagged = Call(f_tag_get_assets, *tag);
        if (Call(f_is_array, tagged))
            Call(f_array_copy, assets, Call(f_array_length, assets), tagged, 0, Call(f_array_length, tagged));
    }
    Line(6);
    const int32_t count = Call(f_array_length, assets).Int();
    for (int32_t i = 0; i < count; ++i) {
        const Value asset = assets[i];
        if (Call(f_asset_get_type, asset) != kAssetSprite)
            Call(zvl_Script___vevizuri_error, "\""_k, "vevizuri msdf"_k, "\""_k,
                 " tag should only be applied to sprite assets ("_k, "\""_k, asset, "\""_k,
                 " had the tag)"_k);
        else
            Call(zvl_Script___vevizuri_font_add_msdf_from_project, Call(f_asset_get_index, asset));
    }
    return Return(result, Value());
}

RValue* zvl_Script___vevizuri_font_add_from_project(CInstance* s, CInstance* o, RValue* result, int argc,
                                                    RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script___vevizuri_font_add_from_project);
    const Value fontMap = Font_DataMapStatic(statics);
    const Value font = Value::Copy(arguments[0]);
    Line(1);
    const Value name = Call(f_font_get_name, font);
    Line(2);
    Font_ReplaceOldAndDefault(fontMap, name, "Warning! A font for "_k,
                              " has already been added. Destroying the old font and creating a new one"_k);
    Line(4);
    // Glyph columns written so far; the shared rows follow them once the glyphs are read, or as far
    // as they got when reading fails.
    Value grid, texture;
    int32_t written = 0;
    bool sharedRowsSet = false;
    ScriptTry guard;
    try {
        const Value isKrutidev = Call(zvl_Script___vevizuri_asset_is_krutidev, font, kAssetFont);
        // An image font's glyphs wait until the library first hands the record out (most of a
        // project's fonts are never drawn in a run's first frames). The font is read at once where
        // start-up has more to say of it: a Devanagari font, no space, or a scale to fix.
        {
            Value summarised = font;
            int32_t glyphs = 0;
            double size = 0, spaceHeight = 0;
            if (!isKrutidev && KKC_FontGlyphSummary(summarised.raw(), &glyphs, &size, &spaceHeight)) {
                const double factor = size / spaceHeight;
                if (!(factor > 1 && std::isfinite(factor))) {
                    Value record =
                        New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", name, glyphs, false);
                    record[v___pending_font] = font;
                    return Return(result, Value());
                }
            }
        }
        Value glyphData = Call(zvl_Script___vevizuri_get_glyph_data);
        const Value bidiMap = glyphData[v___bidi_map];
        // An image font's glyphs are read straight from the font; any other goes through its info
        // struct, whose reading raises what such a font's glyph lacks.
        Value info;
        Value fontArgument = font;
        std::vector<FontInfoGlyph> direct;
        const bool listed = KKC_FontGetInfoGlyphs(*info.raw(), fontArgument.raw(), &direct);
        if (!listed) info = Call(f_font_get_info, font);
        const Value infoGlyphs = listed ? Value() : Value(info[v_glyphs]);
        const Value names = listed ? Value() : Call(f_variable_struct_get_names, infoGlyphs);
        const int32_t count =
            listed ? static_cast<int32_t>(direct.size()) : Call(f_array_length, names).Int();
        texture = Call(f_font_get_texture, Call(f_asset_get_index, name));
        const Value tw = Call(f_texture_get_texel_width, texture);
        const Value th = Call(f_texture_get_texel_height, texture);
        Value record = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", name, count, false);
        grid = record[v___glyph_data_grid];
        const Value glyphsMap = record[v___glyphs_map];
        const Value kerningMap = record[v___kerning_map];
        if (isKrutidev) record[v___is_krutidev] = true;
        Line(5);
        const GlyphTarget target{static_cast<bool>(isKrutidev), bidiMap, texture, tw, th, grid, glyphsMap,
                                 kerningMap};
        if (listed) {
            FillImageGlyphs(target, direct, &written);
        } else {
            for (int32_t i = 0; i < count; ++i) {
                StructGlyphFields fields{Call(f_variable_struct_get, infoGlyphs, names[i]), Value()};
                AddGlyph(target, i, fields);
                written = i + 1;
            }
            SetSharedRows(grid, written, texture);
        }
        sharedRowsSet = true;
        Line(6);
        Invoke(record, v___calculate_font_height);
        Line(7);
        const Value spaceHeight = Call(f_ds_grid_get, grid, Call(f_ds_map_find_value, glyphsMap, 32),
                                       static_cast<int32_t>(GLYPH_HEIGHT));
        const Value factor = info[v_size] / spaceHeight;
        Line(8);
        // A space of no height gives no factor to scale by (an infinite one would wreck every metric).
        if (factor > 1 && std::isfinite(factor.Real())) {
            Call(zvl_Script___vevizuri_trace, "Warning! Font "_k, "\""_k, name, "\""_k,
                 " may have been scaled during compilation (font size = "_k, info[v_size],
                 ", space height = "_k, spaceHeight, ", scaling factor = "_k, factor,
                 "). Check that the font is rendering correctly. If it is not, try setting "_k
                 "VEVIZURI_ATTEMPT_FONT_SCALING_FIX to <false>"_k);
            Call(zvl_Script_vevizuri_font_scale, name, Call(f_ceil, factor));
        }
    } catch (const KKZVLException& e) {
        Value caught;
        guard.Catch(e, caught.raw());
        if (!sharedRowsSet) SetSharedRows(grid, written, texture);
        Call(zvl_Script___vevizuri_trace, caught);
        Call(zvl_Script___vevizuri_error, "There was an error whilst reading "_k, "\""_k, name, "\""_k,
             "\n"_k, "Please reimport the font into Zorvant and reset character ranges"_k, "\n"_k,
             "If this issue persists, please report it"_k);
    }
    return Return(result, Value());
}
