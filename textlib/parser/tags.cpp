// Command tags: a tag's name selects a built-in by one map lookup, or is resolved among effects,
// colours, typist events, macros, fonts, sprites, sounds and colour literals, in that order.
#include <string>
#include <utility>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/try_scope.h"
#include "textlib/parser/parser.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int kAssetSprite = 1;
constexpr int kAssetSound = 2;

enum Tag : int32_t {
    TAG_RESET = 0,
    TAG_END_FONT = 1,
    TAG_END_COLOUR = 2,
    TAG_END_ALPHA = 3,
    TAG_END_SCALE = 4,
    TAG_PAGE = 6,
    TAG_SCALE = 7,
    TAG_SCALE_STACK = 8,
    TAG_ALPHA = 10,
    TAG_FA_LEFT = 11,
    TAG_FA_CENTER = 12,
    TAG_FA_RIGHT = 13,
    TAG_FA_TOP = 14,
    TAG_FA_MIDDLE = 15,
    TAG_FA_BOTTOM = 16,
    TAG_PIN_LEFT = 17,
    TAG_PIN_CENTER = 18,
    TAG_PIN_RIGHT = 19,
    TAG_FA_JUSTIFY = 20,
    TAG_NBSP = 21,
    TAG_CYCLE = 22,
    TAG_END_CYCLE = 23,
    TAG_REGULAR = 24,
    TAG_BOLD = 25,
    TAG_ITALIC = 26,
    TAG_BOLD_ITALIC = 27,
    TAG_SURFACE = 28,
    TAG_REGION = 29,
    TAG_END_REGION = 30,
    TAG_ZWSP = 31,
    TAG_TYPIST_SOUND = 32,
    TAG_TYPIST_SOUND_PER_CHAR = 33,
    TAG_R2L = 34,
    TAG_L2R = 35,
    TAG_INDENT = 36,
    TAG_END_INDENT = 37,
};

Value Param(ParserRun& run, int32_t i) {
    return run.params[i];
}

Value Real(const Value& v) {
    return Call(f_real, v);
}

Value NewEvent(const Value& name, const Value& data) {
    return New(zvl_Script___vevizuri_class_event, "__vevizuri_class_event", name, data);
}

// The typist's sound tags carry the whole tag as the event's data.
void TypistSound(ParserRun& run, bool arguments, const Value& event, const Value& misuse) {
    if (!arguments) {
        Call(zvl_Script___vevizuri_error, misuse);
        return;
    }
    run.Control(PC_EVENT, NewEvent(event, run.params));
}

void WriteColour(ParserRun& run) {
    run.Control(PC_COLOUR, Value(run.colour));
}

void ResetColour(ParserRun& run) {
    run.colour = run.startingColour.Int64() | 0xFF000000;
}

void LoadStartingFontUnlessCurrent(ParserRun& run) {
    if (run.fontName != run.startingFont) run.LoadFont(run.startingFont);
}

void StyleChange(ParserRun& run, int32_t tag) {
    static const CompiledNameEntry* const members[] = {&v___style_regular, &v___style_bold, &v___style_italic,
                                                       &v___style_bold_italic};
    static const char* const notSet[] = {"Regular style not set for font \"",
                                         "Bold style not set for font \"", "Italic style not set for font \"",
                                         "Bold-Italic style not set for font \""};
    static const char* const notFound[] = {
        "\" not found (regular style for \"", "\" not found (bold style for \"",
        "\" not found (italic style for \"", "\" not found (bold-italic style for \""};
    const int32_t k = tag - TAG_REGULAR;
    const Value style = run.font[*members[k]];
    if (style.IsUndefined()) {
        Call(zvl_Script___vevizuri_trace, notSet[k], run.fontName, "\""_k);
        return;
    }
    if (!Call(f_ds_map_exists, run.statics[v__font_data_map], style)) {
        Call(zvl_Script___vevizuri_trace, "Font \""_k, style, notFound[k], run.fontName, "\")"_k);
        return;
    }
    run.LoadFont(style);
    if (tag == TAG_REGULAR) run.CloseScaleRun();
}

int64_t EffectBit(const Value& map, const Value& name) {
    return static_cast<int64_t>(uint64_t{1} << (Call(f_ds_map_find_value, map, name).Int64() & 63));
}

// The macro's result replaces the tag in the text: result and the rest of the string go to the
// spare buffer, which becomes the one being read.
void SpliceMacro(ParserRun& run, const Value& output) {
    if (static_cast<int32_t>(run.macroEnds.size()) >= kParserMacroDepth ||
        run.splices >= kParserMacroSplices) {
        Call(zvl_Script___vevizuri_error, "Macro expansion too deep or too long in \""_k,
             run.element[v___text], "\"\nA macro's output may hold at most "_k, kParserMacroDepth,
             " levels of macros and a text "_k, kParserMacroSplices, " expansions"_k);
        return;
    }
    ++run.splices;
    Value other = run.statics[v__other_string_buffer];
    const int64_t remaining = run.endOffset - run.position;
    const int64_t length = Call(f_string_byte_length, output).Int64();
    run.endOffset = length + remaining;
    if (run.endOffset > Call(f_buffer_get_size, other).Int64()) Call(f_buffer_resize, other, run.endOffset);
    Call(f_buffer_seek, other, 0, 0);
    Call(f_buffer_write, other, 13, output);
    Call(f_buffer_copy, run.buffer, run.position, remaining, other, length);
    Call(f_buffer_seek, other, 0, 0);
    // Open outputs keep their ends relative to the rest of the string, which moved.
    for (int64_t& end : run.macroEnds) end = end - run.position + length;
    run.macroEnds.push_back(length);
    run.statics[v__other_string_buffer] = run.buffer;
    run.statics[v__string_buffer] = other;
    run.buffer = other;
    run.position = 0;
}

// The generator state's members a build sets before and during the parse. A macro that starts a
// build (by drawing or formatting text) resets them before its parse is refused; when the game
// catches that error, this build goes on from its own values.
class BuildMembers {
  public:
    explicit BuildMembers(Value state) : state_(std::move(state)) {
        for (size_t i = 0; i < kCount; ++i) saved_[i] = state_[*kMembers[i]];
    }
    void Restore() {
        for (size_t i = 0; i < kCount; ++i) state_[*kMembers[i]] = saved_[i];
    }

  private:
    static constexpr const CompiledNameEntry* kMembers[] = {
        &v___element,           &v___glyph_count,          &v___control_count,    &v___word_count,
        &v___line_count,        &v___line_height_min,      &v___line_height_max,  &v___model_max_width,
        &v___model_max_height,  &v___overall_bidi,         &v___uses_halign_left, &v___uses_halign_center,
        &v___uses_halign_right, &v___bezier_lengths_array, &v___line_spacing_add, &v___line_spacing_multiply};
    static constexpr size_t kCount = sizeof(kMembers) / sizeof(kMembers[0]);
    Value state_;
    Value saved_[kCount];
};

void CallMacro(ParserRun& run, const Value& function) {
    if (run.parts > 9) {
        Call(zvl_Script___vevizuri_error, "Macro argument count "_k, run.parts, " unsupported"_k);
        return;
    }
    RValue* args[8] = {};
    Value values[8];
    for (int32_t i = 1; i < run.parts; ++i) {
        values[i - 1] = Param(run, i);
        args[i - 1] = values[i - 1].raw();
    }
    Value output;
    BuildMembers members(run.state);
    Method_Call(CurrentSelf(), CurrentOther(), output.raw(), run.parts - 1,
                const_cast<RValue*>(function.raw()), args);
    members.Restore();
    SpliceMacro(run, Call(f_string, output));
}

void SpriteGlyph(ParserRun& run, const Value& name) {
    const Value sprite = Call(f_asset_get_index, name);
    const Value width = Call(f_sprite_get_width, sprite);
    const Value height = Call(f_sprite_get_height, sprite);
    Value index = 0, speed = 1;
    if (run.parts == 2) {
        index = Real(Param(run, 1));
        speed = 0;
    } else if (run.parts >= 3) {
        index = Real(Param(run, 1));
        speed = Real(Param(run, 2));
    }
    speed = speed * Call(zvl_Script___vevizuri_image_speed_get, sprite);
    if (speed != 0 && Call(f_sprite_get_number, sprite) > 1) run.model[v___has_animation] = true;
    const int32_t x = run.glyphCount;
    run.WriteBuiltRecord(-1, 1, width, height);
    run.Glyph(x, PG_SCALE, 1);
    run.Glyph(x, PG_FONT_16, Value());
    run.Glyph(x, PG_FONT_18, Value());
    run.Glyph(x, PG_SPRITE, sprite);
    run.Glyph(x, PG_IMAGE, index);
    run.Glyph(x, PG_IMAGE_SPEED, speed);
}

void SurfaceGlyph(ParserRun& run) {
    const Value surface = Real(Param(run, 1));
    const Value width = Call(f_surface_get_width, surface);
    const Value height = Call(f_surface_get_height, surface);
    const int32_t x = run.glyphCount;
    run.WriteBuiltRecord(-2, 1, width, height);
    const Value cells[] = {1, Call(f_surface_get_texture, surface), 0, 1, 0, 1, Value()};
    for (int32_t i = 0; i < 7; ++i) run.Glyph(x, PG_SCALE + i, cells[i]);
    run.Glyph(x, PG_FONT_18, Value());
}

// `real` reads "0x" and the hexadecimal digits that follow and stops at the first other character, so
// digits that are not all hexadecimal are refused here as a conversion that fails.
void RequireHexDigits(const Value& digits) {
    const std::string text = digits.Text();
    const bool hex = !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!hex) Error_Raise("unable to convert string \"0x%s\" to number", text.c_str());
}

// The most spaces one [nbsp] tag writes.
constexpr int32_t kMaxNbspRun = 10000;

// A hexadecimal ($ or #) or decimal (d$ or d#) colour; false when the name is neither.
bool ColourLiteral(ParserRun& run, const Value& name) {
    const int32_t length = Call(f_string_length, name).Int();
    const Value c1 = Call(f_string_char_at, name, 1);
    const Value c2 = Call(f_string_char_at, name, 2);
    const bool hex = length <= 7 && (c1 == "$"_k || c1 == "#"_k);
    const bool decimal = !hex && (c1 == "d"_k || c1 == "D"_k) && (c2 == "$"_k || c2 == "#"_k);
    if (!hex && !decimal) return false;
    const Value digits = Call(f_string_copy, name, hex ? 2 : 3, length);
    Value value;
    ScriptTry guard;
    try {
        if (hex) RequireHexDigits(digits);
        value = hex ? Call(zvl_Script_vevizuri_rgb_to_bgr, Real("0x"_k + digits)) : Real(digits);
    } catch (const KKZVLException& e) {
        Value caught;
        guard.Catch(e, caught.raw());
        Call(zvl_Script___vevizuri_trace, caught);
        Call(zvl_Script___vevizuri_trace, "Error! \""_k, digits,
             hex ? "\" could not be converted into a hexcode"_k
                 : "\" could not be converted into a decimal"_k);
        value = run.startingColour;
    }
    run.colour = (run.colour & 0xFF000000) | (value.Int64() & 0xFFFFFF);
    WriteColour(run);
    return true;
}

void ResolveName(ParserRun& run, const Value& name) {
    Value& statics = run.statics;
    if (Call(f_ds_map_exists, statics[v__effects_map], name)) {
        run.effects |= EffectBit(statics[v__effects_map], name);
        run.Control(PC_EFFECTS, Value(run.effects));
        run.model[v___has_animation] = true;
        return;
    }
    if (Call(f_ds_map_exists, statics[v__effects_slash_map], name)) {
        run.effects &= ~EffectBit(statics[v__effects_slash_map], name);
        run.Control(PC_EFFECTS, Value(run.effects));
        return;
    }
    if (Call(f_variable_struct_exists, statics[v__colors_struct], name)) {
        const int64_t named = Call(f_variable_struct_get, statics[v__colors_struct], name).Int64();
        run.colour = (run.colour & 0xFF000000) | (named & 0xFFFFFF);
        WriteColour(run);
        return;
    }
    if (Call(f_ds_map_exists, statics[v__typewriter_events_map], name)) {
        Call(f_array_delete, run.params, 0, 1);
        run.Control(PC_EVENT, NewEvent(name, run.params));
        return;
    }
    if (Call(f_ds_map_exists, statics[v__macros_map], name)) {
        CallMacro(run, Call(f_ds_map_find_value, statics[v__macros_map], name));
        return;
    }
    if (Call(f_ds_map_exists, statics[v__font_data_map], name)) {
        run.LoadFont(name);
        return;
    }
    const Value type = Call(f_asset_get_type, name);
    if (type == kAssetSprite) {
        SpriteGlyph(run, name);
        return;
    }
    if (type == kAssetSound) {
        run.Control(PC_EVENT, NewEvent("__vevizuri_audio_playback__"_k, run.params));
        return;
    }
    if (Call(f_ds_map_exists, statics[v__external_sound_map], name)) {
        const Value sound = Call(f_ds_map_find_value, statics[v__external_sound_map], name);
        run.Control(PC_EVENT, NewEvent("__vevizuri_audio_playback__"_k, Value::Array({sound})));
        return;
    }
    if (ColourLiteral(run, name)) return;
    Value words = "Warning! Unrecognised command tag ["_k + name;
    for (int32_t i = 1; i < run.parts; ++i) words += ","_k + Call(f_string, Param(run, i));
    Call(zvl_Script___vevizuri_trace, words + "]"_k);
}

}  // namespace

namespace zv::textlib {

void Parser_FillTagMap(const Value& map) {
    static const struct {
        const char* name;
        int32_t tag;
    } names[] = {{"", TAG_RESET},
                 {"/", TAG_RESET},
                 {"/font", TAG_END_FONT},
                 {"/f", TAG_END_FONT},
                 {"/colour", TAG_END_COLOUR},
                 {"/color", TAG_END_COLOUR},
                 {"/c", TAG_END_COLOUR},
                 {"/alpha", TAG_END_ALPHA},
                 {"/a", TAG_END_ALPHA},
                 {"/scale", TAG_END_SCALE},
                 {"/s", TAG_END_SCALE},
                 {"/page", TAG_PAGE},
                 {"scale", TAG_SCALE},
                 {"scaleStack", TAG_SCALE_STACK},
                 {"alpha", TAG_ALPHA},
                 {"fa_left", TAG_FA_LEFT},
                 {"fa_center", TAG_FA_CENTER},
                 {"fa_centre", TAG_FA_CENTER},
                 {"fa_right", TAG_FA_RIGHT},
                 {"fa_top", TAG_FA_TOP},
                 {"fa_middle", TAG_FA_MIDDLE},
                 {"fa_bottom", TAG_FA_BOTTOM},
                 {"pin_left", TAG_PIN_LEFT},
                 {"pin_center", TAG_PIN_CENTER},
                 {"pin_centre", TAG_PIN_CENTER},
                 {"pin_right", TAG_PIN_RIGHT},
                 {"fa_justify", TAG_FA_JUSTIFY},
                 {"nbsp", TAG_NBSP},
                 {"&nbsp", TAG_NBSP},
                 {"nbsp;", TAG_NBSP},
                 {"&nbsp;", TAG_NBSP},
                 {"cycle", TAG_CYCLE},
                 {"/cycle", TAG_END_CYCLE},
                 {"r", TAG_REGULAR},
                 {"/b", TAG_REGULAR},
                 {"/i", TAG_REGULAR},
                 {"/bi", TAG_REGULAR},
                 {"b", TAG_BOLD},
                 {"i", TAG_ITALIC},
                 {"bi", TAG_BOLD_ITALIC},
                 {"surface", TAG_SURFACE},
                 {"region", TAG_REGION},
                 {"/region", TAG_END_REGION},
                 {"zwsp", TAG_ZWSP},
                 {"typistSound", TAG_TYPIST_SOUND},
                 {"typistSoundPerChar", TAG_TYPIST_SOUND_PER_CHAR},
                 {"r2l", TAG_R2L},
                 {"l2r", TAG_L2R},
                 {"indent", TAG_INDENT},
                 {"/indent", TAG_END_INDENT}};
    for (const auto& n : names) Call(f_ds_map_set, map, n.name, n.tag);
}

void Parser_DispatchTag(ParserRun& run) {
    run.pendingHalign = Value();
    run.pendingValign = Value();
    const Value name = Param(run, 0);
    const Value number = Call(f_ds_map_find_value, run.statics[v__command_tag_lookup_accelerator_map], name);
    if (number.IsUndefined()) {
        ResolveName(run, name);
        return;
    }
    const int32_t tag = number.Int();
    switch (tag) {
        case TAG_RESET:
            run.CloseScaleRun();
            LoadStartingFontUnlessCurrent(run);
            run.effects = 0;
            run.scale = run.preScale;
            ResetColour(run);
            run.Control(PC_EFFECTS, Value(int64_t{0}));
            WriteColour(run);
            break;
        case TAG_END_FONT:
            LoadStartingFontUnlessCurrent(run);
            break;
        case TAG_END_COLOUR:
            run.colour = (run.colour & 0xFF000000) | run.startingColour.Int64();
            WriteColour(run);
            break;
        case TAG_END_ALPHA:
            run.colour |= 0xFF000000;
            WriteColour(run);
            break;
        case TAG_END_SCALE:
            run.CloseScaleRun();
            run.scale = run.preScale;
            break;
        case TAG_PAGE:
            run.WriteBuiltRecord(0, 2, 0, run.fontHeight);
            break;
        case TAG_SCALE:
        case TAG_SCALE_STACK:
            if (run.parts < 2) {
                Call(zvl_Script___vevizuri_trace, tag == TAG_SCALE
                                                      ? "Not enough parameters for [scale] tag!"_k
                                                      : "Not enough parameters for [scaleStack] tag!"_k);
                break;
            }
            run.CloseScaleRun();
            run.scale = (tag == TAG_SCALE ? run.preScale : run.scale) * Real(Param(run, 1));
            break;
        case TAG_ALPHA: {
            const int64_t a = Call(f_floor, 255 * Call(f_clamp, Real(Param(run, 1)), 0, 1)).Int64();
            run.colour = (run.colour & 0xFFFFFF) | (a << 24);
            WriteColour(run);
            break;
        }
        case TAG_FA_LEFT:
        case TAG_FA_CENTER:
        case TAG_FA_RIGHT:
            run.pendingHalign = tag - TAG_FA_LEFT;
            break;
        case TAG_FA_TOP:
        case TAG_FA_MIDDLE:
        case TAG_FA_BOTTOM:
            run.pendingValign = tag - TAG_FA_TOP;
            break;
        case TAG_PIN_LEFT:
        case TAG_PIN_CENTER:
        case TAG_PIN_RIGHT:
            run.pendingHalign = 3 + tag - TAG_PIN_LEFT;
            break;
        case TAG_FA_JUSTIFY:
            run.pendingHalign = 6;
            break;
        case TAG_NBSP: {
            int64_t n = run.parts == 2 ? Real(Param(run, 1)).Int64() : 1;
            // Each space is a glyph record: a huge count would fill memory.
            if (n > kMaxNbspRun) {
                Call(zvl_Script___vevizuri_trace, "Warning! [nbsp,"_k, Param(run, 1),
                     "] asks for more than 10000 spaces; 10000 are written"_k);
                n = kMaxNbspRun;
            }
            for (int64_t i = 0; i < n; ++i) run.WriteBuiltRecord(160, 1, run.spaceWidth, run.fontHeight);
            break;
        }
        case TAG_CYCLE: {
            uint64_t word = 0;
            for (int32_t k = 1; k <= 4; ++k) {
                const int64_t p = run.parts > k ? Call(f_max, 1, Real(Param(run, k))).Int64() : 0;
                word |= static_cast<uint64_t>(p) << (8 * (k - 1));
            }
            run.effects |= EffectBit(run.statics[v__effects_map], "cycle"_k);
            run.Control(PC_EFFECTS, Value(run.effects));
            run.Control(PC_CYCLE, Value(static_cast<int64_t>(word)));
            run.model[v___has_animation] = true;
            break;
        }
        case TAG_END_CYCLE:
            run.effects &= ~EffectBit(run.statics[v__effects_slash_map], "/cycle"_k);
            run.Control(PC_EFFECTS, Value(run.effects));
            run.Control(PC_CYCLE, Value());
            break;
        case TAG_REGULAR:
        case TAG_BOLD:
        case TAG_ITALIC:
        case TAG_BOLD_ITALIC:
            StyleChange(run, tag);
            break;
        case TAG_SURFACE:
            SurfaceGlyph(run);
            break;
        case TAG_REGION:
            if (run.parts != 2) {
                Call(zvl_Script___vevizuri_error,
                     "[region] tags must contain a name e.g. [region,This is a region]"_k);
                break;
            }
            run.Control(PC_REGION, Param(run, 1));
            break;
        case TAG_END_REGION:
            run.Control(PC_REGION, Value());
            break;
        case TAG_ZWSP:
            run.WriteBuiltRecord(8203, 0, 0, run.fontHeight);
            break;
        case TAG_TYPIST_SOUND:
            TypistSound(run, run.parts == 5, "__vevizuri_typist_sound__"_k,
                        "[typistSound] tags must use the same arguments as .sound()"_k);
            break;
        case TAG_TYPIST_SOUND_PER_CHAR:
            TypistSound(run, run.parts == 4 || run.parts == 5, "__vevizuri_typist_sound_per_char__"_k,
                        "[typistSoundPerChar] tags must use the same arguments as .sound_per_char()"_k);
            break;
        case TAG_R2L:
            run.WriteBuiltRecord(8207, 6, 0, run.fontHeight);
            break;
        case TAG_L2R:
            run.WriteBuiltRecord(8206, 4, 0, run.fontHeight);
            break;
        case TAG_INDENT:
            run.Control(PC_INDENT_START, Value());
            break;
        case TAG_END_INDENT:
            run.Control(PC_INDENT_END, Value());
            break;
        default:
            break;
    }
}

void Parser_AfterTag(ParserRun& run) {
    if (!run.pendingHalign.IsUndefined() && run.pendingHalign != run.halign) {
        run.halign = run.pendingHalign;
        run.Control(PC_HALIGN, run.halign);
        if (run.glyphCount > 0) {
            if (run.last != 0 && run.last != 10)
                run.WriteBuiltRecord(10, 2, 0, run.fontHeight);
            else
                run.Glyph(run.glyphCount - 1, PG_CONTROLS,
                          run.GlyphField(run.glyphCount - 1, PG_CONTROLS) + 1);
        }
    }
    if (!run.pendingValign.IsUndefined()) {
        const Value current = run.model[v___valign];
        if (current.IsUndefined())
            run.model[v___valign] = run.pendingValign;
        else if (current != run.pendingValign)
            Call(zvl_Script___vevizuri_error, "In-line vertical alignment cannot be set more than once"_k);
        run.pendingValign = Value();
    }
}

}  // namespace zv::textlib
