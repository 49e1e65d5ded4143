// The text element's setters in a running game: which change flags each raises and what it stores,
// repeated chains that raise nothing, the removed methods' errors, colour names, the alignment
// forms, and the model a setter leads to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/exception/exception.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"

namespace e2e_elset {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;
using textprobe::CountLines;
using textprobe::InLibraryGame;

namespace {

// The library's fatal error text without the frame the error box puts around it; empty for none.
std::string LibraryErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const KKZVLException& e) {
        std::string message = Member(Value::Copy(&e.value), "message").Text();
        if (message.rfind("Vevizuri:\n", 0) == 0) message.erase(0, 10);
        if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\n ") == 0)
            message.erase(message.size() - 2);
        return message;
    }
    return "";
}

// element.method(args...) with an argument list made at run time.
Value InvokeWith(Value element, const CompiledNameEntry& method, std::vector<Value> args) {
    std::vector<RValue*> pointers;
    for (Value& a : args) pointers.push_back(a.raw());
    return InvokeValue(element, element[method], static_cast<int32_t>(pointers.size()), pointers.data());
}

const CompiledNameEntry* const kFlags[] = {&v___model_cache_name_dirty, &v___matrix_dirty, &v___bbox_dirty,
                                           &v___scale_to_box_dirty};
constexpr const char* kFlagNames[] = {"__model_cache_name_dirty", "__matrix_dirty", "__bbox_dirty",
                                      "__scale_to_box_dirty"};

void ClearFlags(Value& e) {
    for (const CompiledNameEntry* flag : kFlags) e[*flag] = false;
}

// Which of the four flags are set, as four letters: N(ame), M(atrix), B(box), S(cale to box).
std::string RaisedFlags(Value& e) {
    std::string raised;
    for (size_t i = 0; i < 4; ++i) raised += e[*kFlags[i]] == true ? "NMBS"[i] : '-';
    return raised;
}

// Every real argument moved by less than the comparison epsilon.
std::vector<Value> Nudged(const std::vector<Value>& args) {
    std::vector<Value> moved;
    for (const Value& a : args) moved.push_back(a.Kind() == VALUE_REAL ? Value(a.Real() + 4e-6) : a);
    return moved;
}

std::string Shown(const Value& v) {
    return v.IsUndefined() ? "undefined" : v.Text();
}

Value Numbers(std::initializer_list<double> items) {
    std::vector<Value> values(items.begin(), items.end());
    Value array = Call(f_array_create, 0);
    for (int32_t i = 0; i < static_cast<int32_t>(values.size()); ++i) array[i] = values[i];
    return array;
}

}  // namespace

TEST(TextElementSetters, EachSetterRaisesItsFlagsStoresItsMembersAndRepeatsQuietly) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        const Value u;
        struct Case {
            const char* what;
            const CompiledNameEntry* method;
            std::vector<Value> args;
            const char* flags;  // after the first call; a repeat raises none
            std::vector<std::pair<const char*, Value>> stored;
        };
        const std::vector<Case> cases = {
            {"starting_format",
             &v_starting_format,
             {"fnt_other", 0x123456},
             "N---",
             {{"__starting_font", "fnt_other"}, {"__starting_colour", 0x123456}}},
            {"starting_format by colour name",
             &v_starting_format,
             {u, "c_red"},
             "N---",
             {{"__starting_colour", 255}}},
            {"align",
             &v_align,
             {"pin_center", 1},
             "N---",
             {{"__starting_halign", 4}, {"__starting_valign", 1}}},
            {"align with one argument",
             &v_align,
             {2},
             "N---",
             {{"__starting_halign", 2}, {"__starting_valign", u}}},
            {"blend", &v_blend, {"c_lime", 0.5}, "----", {{"__blend_colour", 65280}, {"__blend_alpha", 0.5}}},
            {"blend alpha only",
             &v_blend,
             {u, 0.25},
             "----",
             {{"__blend_colour", 0xFFFFFF}, {"__blend_alpha", 0.25}}},
            {"gradient",
             &v_gradient,
             {0x1ABCDEF, 0.75},
             "----",
             {{"__gradient_colour", 0xABCDEF}, {"__gradient_alpha", 0.75}}},
            {"gradient without alpha",
             &v_gradient,
             {"c_red"},
             "----",
             {{"__gradient_colour", 255}, {"__gradient_alpha", u}}},
            {"flash",
             &v_flash,
             {"c_blue", 0.5},
             "----",
             {{"__flash_colour", 0xFF0000}, {"__flash_alpha", 0.5}}},
            {"origin", &v_origin, {0, 4}, "-MB-", {{"__origin_x", 0}, {"__origin_y", 4}}},
            {"transform",
             &v_transform,
             {2},
             "-MB-",
             {{"__post_xscale", 2}, {"__post_yscale", 2}, {"__post_angle", 0}}},
            {"transform with angle",
             &v_transform,
             {1, 3, 45},
             "-MB-",
             {{"__post_xscale", 1}, {"__post_yscale", 3}, {"__post_angle", 45}}},
            {"scale", &v_scale, {1.5}, "N---", {{"__pre_scale", 1.5}}},
            {"skew", &v_skew, {0.25, -0.5}, "----", {{"__skew_x", 0.25}, {"__skew_y", -0.5}}},
            {"scale_to_box",
             &v_scale_to_box,
             {300, 200, true},
             "---S",
             {{"__scale_to_box_width", 300},
              {"__scale_to_box_height", 200},
              {"__scale_to_box_maximise", true}}},
            {"scale_to_box, no limits",
             &v_scale_to_box,
             {-5, u, true},
             "---S",
             {{"__scale_to_box_width", 0}, {"__scale_to_box_height", 0}}},
            {"wrap",
             &v_wrap,
             {300},
             "N-BS",
             {{"__wrap_apply", true},
              {"__wrap_max_width", 300},
              {"__wrap_max_height", -1},
              {"__wrap_per_char", false},
              {"__wrap_no_pages", false},
              {"__wrap_max_scale", 1}}},
            {"wrap with height and per character",
             &v_wrap,
             {100, 60, true},
             "N-BS",
             {{"__wrap_max_height", 60}, {"__wrap_per_char", true}}},
            {"fit_to_box",
             &v_fit_to_box,
             {200},
             "NMBS",
             {{"__wrap_apply", true},
              {"__wrap_max_width", 200},
              {"__wrap_max_height", -1},
              {"__wrap_no_pages", true},
              {"__wrap_max_scale", 1}}},
            {"fit_to_box in full",
             &v_fit_to_box,
             {200, 100, true, 2},
             "NMBS",
             {{"__wrap_max_height", 100}, {"__wrap_per_char", true}, {"__wrap_max_scale", 2}}},
            {"pin_guide_width",
             &v_pin_guide_width,
             {150},
             "N-BS",
             {{"__wrap_apply", false}, {"__wrap_max_width", 150}, {"__wrap_max_height", -1}}},
            {"line_height",
             &v_line_height,
             {10, 30},
             "N---",
             {{"__line_height_min", 10}, {"__line_height_max", 30}}},
            {"line_spacing", &v_line_spacing, {"150%"}, "N---", {{"__line_spacing", "150%"}}},
            {"line_spacing as a number", &v_line_spacing, {24}, "N---", {{"__line_spacing", 24}}},
            {"padding",
             &v_padding,
             {1, 2, 3, 4},
             "NMBS",
             {{"__padding_l", 1}, {"__padding_t", 2}, {"__padding_r", 3}, {"__padding_b", 4}}},
            {"right_to_left", &v_right_to_left, {true}, "N---", {{"__bidi_hint", int64_t{6}}}},
            {"left_to_right", &v_right_to_left, {false}, "N---", {{"__bidi_hint", int64_t{4}}}},
            {"bezier",
             &v_bezier,
             {10, 5, 20, 5, 30, 15, 40, 5},
             "N---",
             {{"__bezier_array", Numbers({10, 0, 20, 10, 30, 0})}, {"__bezier_using", true}}},
            {"reveal",
             &v_reveal,
             {5},
             "----",
             {{"__tw_reveal", 5}, {"__tw_reveal_window_array", Numbers({5, 0, 0, 0, 0, 0})}}},
            {"animation_speed", &v_animation_speed, {2}, "----", {{"__animation_speed", 2}}},
            {"randomize_animation",
             &v_randomize_animation,
             {true},
             "N---",
             {{"__randomize_animation", true}}},
            {"z", &v_z, {10}, "-M--", {{"__z", 10}}},
            {"msdf_shadow",
             &v_msdf_shadow,
             {0xFF, 0.5, 2, 3},
             "----",
             {{"__msdf_shadow_colour", 0xFF},
              {"__msdf_shadow_alpha", 0.5},
              {"__msdf_shadow_xoffset", 2},
              {"__msdf_shadow_yoffset", 3},
              {"__msdf_shadow_softness", 1}}},
            {"msdf_shadow, softness below 0",
             &v_msdf_shadow,
             {0, 0.5, 2, 2, -3},
             "----",
             {{"__msdf_shadow_softness", 0}}},
            {"msdf_shadow, softness 0.25",
             &v_msdf_shadow,
             {0, 0.5, 2, 2, 0.25},
             "----",
             {{"__msdf_shadow_softness", 0.25}}},
            {"msdf_border",
             &v_msdf_border,
             {0xFF00, 2},
             "----",
             {{"__msdf_border_colour", 0xFF00}, {"__msdf_border_thickness", 2}}},
            {"msdf_feather", &v_msdf_feather, {2}, "----", {{"__msdf_feather_thickness", 2}}},
        };
        int id = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Value e = Call(zvl_Script_vevizuri, "setters", ++id);
            ClearFlags(e);
            EXPECT_TRUE(InvokeWith(e, *c.method, c.args) == e) << "the chain goes on with the element";
            EXPECT_EQ(RaisedFlags(e), c.flags);
            for (const auto& [member, expected] : c.stored) {
                const Value got = Member(e, member);
                if (Call(f_is_array, expected))
                    EXPECT_TRUE(static_cast<bool>(Call(f_array_equals, got, expected))) << member;
                else
                    EXPECT_TRUE(got == expected && got.IsUndefined() == expected.IsUndefined())
                        << member << " = " << Shown(got) << ", expected " << Shown(expected);
            }
            // The same call again, numbers moved within the epsilon: nothing to rebuild.
            ClearFlags(e);
            InvokeWith(e, *c.method, Nudged(c.args));
            EXPECT_EQ(RaisedFlags(e), "----") << "on the repeat";
        }

        // Colours are kept as 24-bit integers, not reals.
        Value e = Call(zvl_Script_vevizuri, "setters", "colours");
        Invoke(Invoke(Invoke(Invoke(e, v_starting_format, Value(), 0x7123456), v_blend, 0x7FFFFFF),
                      v_gradient, 1.0, 0),
               v_flash, 0x1000001, 0);
        for (const char* member :
             {"__starting_colour", "__blend_colour", "__gradient_colour", "__flash_colour"})
            EXPECT_EQ(Member(e, member).Kind(), static_cast<uint32_t>(VALUE_INT64)) << member;
        EXPECT_EQ(Member(e, "__starting_colour").Int64(), 0x123456);
        EXPECT_EQ(Member(e, "__blend_colour").Int64(), 0xFFFFFF);
        EXPECT_EQ(Member(e, "__flash_colour").Int64(), 1);
    });
}

TEST(TextElementSetters, StartingFormatAndAlignCompareBeforeTheyStore) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Call(zvl_Script_vevizuri, "format");
        ClearFlags(e);
        // Nothing given: nothing changes.
        Invoke(e, v_starting_format, Value(), Value());
        EXPECT_EQ(RaisedFlags(e), "----");
        // A negative colour is ignored without a word; the font still counts.
        Invoke(e, v_starting_format, "fnt_other", -1);
        EXPECT_EQ(RaisedFlags(e), "N---");
        EXPECT_EQ(e[v___starting_font].Text(), "fnt_other");
        EXPECT_EQ(e[v___starting_colour].Get().Int64(), 0xFFFFFF);
        // The colour is compared before it is masked, so a colour above 24 bits never settles.
        for (int i = 0; i < 2; ++i) {
            ClearFlags(e);
            Invoke(e, v_starting_format, Value(), 0x1FFFFFF);
            EXPECT_EQ(RaisedFlags(e), "N---") << i;
            EXPECT_EQ(e[v___starting_colour].Get().Int64(), 0xFFFFFF);
        }
        EXPECT_EQ(
            LibraryErrorOf([&] { Invoke(e, v_starting_format, 12); }),
            "Fonts should be specified using their name as a string\nUse <undefined> to not set a new font");
        EXPECT_NE(LibraryErrorOf([&] {
                      Invoke(e, v_starting_format, Value(), "c_nope");
                  }).find("Colour \"c_nope\" not recognised"),
                  std::string::npos);
        EXPECT_EQ(e[v___starting_font].Text(), "fnt_other");

        // The alignment forms: the pin and justify names map to their codes, everything else
        // passes as it is.
        const std::pair<Value, Value> forms[] = {{"pin_left", 3},           {"pin_centre", 4},
                                                 {"pin_center", 4},         {"pin_right", 5},
                                                 {"fa_justify", 6},         {1, 1},
                                                 {"fa_middle", "fa_middle"}};
        for (const auto& [given, stored] : forms) {
            SCOPED_TRACE(given.Text());
            Invoke(e, v_align, 0, 0);
            ClearFlags(e);
            Invoke(e, v_align, given, 0);
            EXPECT_TRUE(e[v___starting_halign] == stored);
            EXPECT_EQ(RaisedFlags(e), "N---");
            ClearFlags(e);
            Invoke(e, v_align, given, 0);
            EXPECT_EQ(RaisedFlags(e), "----");
        }
        // One argument leaves the vertical alignment undefined, and only the first such call changes it.
        Invoke(e, v_align, 0, 2);
        ClearFlags(e);
        Invoke(e, v_align, 0);
        EXPECT_TRUE(e[v___starting_valign].Get().IsUndefined());
        EXPECT_EQ(RaisedFlags(e), "N---");
        ClearFlags(e);
        Invoke(e, v_align, 0);
        EXPECT_EQ(RaisedFlags(e), "----");
    });
}

TEST(TextElementSetters, BlendGradientAndFlashLookUpColourNamesIncludingOnesAddedLater) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Call(zvl_Script_vevizuri, "colours");
        Invoke(e, v_blend, "c_red", 1);
        // A name added to the shared struct after the first call is found by all three.
        Value colours = Call(zvl_Script___vevizuri_config_colours);
        SetMember(colours, "c_later", 0x345678);
        Invoke(Invoke(Invoke(e, v_blend, "c_later"), v_gradient, "c_later", 1), v_flash, "c_later", 1);
        for (const char* member : {"__blend_colour", "__gradient_colour", "__flash_colour"})
            EXPECT_EQ(Member(e, member).Int64(), 0x345678) << member;
        // An unknown name is an error naming it and changes nothing.
        for (const CompiledNameEntry* method : {&v_blend, &v_gradient, &v_flash}) {
            EXPECT_EQ(LibraryErrorOf([&] {
                          InvokeWith(e, *method, {"c_nope", 0.5});
                      }),
                      "Colour name \"c_nope\" not recognised");
        }
        EXPECT_EQ(e[v___blend_alpha].Get().Real(), 1);
        EXPECT_EQ(e[v___flash_alpha].Get().Real(), 1);
        EXPECT_EQ(e[v___gradient_colour].Get().Int64(), 0x345678);
        // gradient and flash have no colour to skip: undefined fails in the integer conversion.
        EXPECT_NE(LibraryErrorOf([&] { Invoke(e, v_gradient, Value(), 1); }), "");
    });
}

TEST(TextElementSetters, WrappingModesShareTheirMembersAndTheLastSetterWins) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Call(zvl_Script_vevizuri, "wrapping");
        // A negative width leaves wrapping off, so the early return never applies.
        for (int i = 0; i < 2; ++i) {
            ClearFlags(e);
            Invoke(e, v_wrap, -1);
            EXPECT_EQ(RaisedFlags(e), "N-BS") << i;
            EXPECT_TRUE(e[v___wrap_apply] == false);
        }
        // An infinite width is kept, with wrapping off.
        Invoke(e, v_wrap, std::numeric_limits<double>::infinity());
        EXPECT_TRUE(e[v___wrap_apply] == false);
        EXPECT_TRUE(std::isinf(e[v___wrap_max_width].Real()));
        Invoke(e, v_wrap, 200, 100);
        // The same box to fit is another mode, and it also moves the matrix.
        ClearFlags(e);
        Invoke(e, v_fit_to_box, 200, 100);
        EXPECT_EQ(RaisedFlags(e), "NMBS");
        EXPECT_TRUE(e[v___wrap_no_pages] == true);
        // A fit without a height asks for no page limit, repeatable without a rebuild.
        ClearFlags(e);
        Invoke(e, v_fit_to_box, 200);
        EXPECT_EQ(RaisedFlags(e), "NMBS");
        EXPECT_EQ(e[v___wrap_max_height].Get().Real(), -1);
        ClearFlags(e);
        Invoke(e, v_fit_to_box, 200, -1);
        EXPECT_EQ(RaisedFlags(e), "----");
        // A pin guide switches wrapping off and resets the rest.
        Invoke(e, v_fit_to_box, 200, 100, true, 3);
        Invoke(e, v_pin_guide_width, 120);
        EXPECT_TRUE(e[v___wrap_apply] == false);
        EXPECT_EQ(e[v___wrap_max_width].Get().Real(), 120);
        EXPECT_EQ(e[v___wrap_max_height].Get().Real(), -1);
        EXPECT_TRUE(e[v___wrap_per_char] == false);
        EXPECT_TRUE(e[v___wrap_no_pages] == false);
        EXPECT_EQ(e[v___wrap_max_scale].Get().Real(), 1);

        // line_height writes only the bound that changed; padding writes all four sides.
        Invoke(e, v_line_height, 10, 20);
        ClearFlags(e);
        Invoke(e, v_line_height, 10, 30);
        EXPECT_EQ(RaisedFlags(e), "N---");
        EXPECT_EQ(e[v___line_height_max].Get().Real(), 30);
        Invoke(e, v_padding, 1, 2, 3, 4);
        Invoke(e, v_padding, 1, 2, 3, 5);
        EXPECT_EQ(e[v___padding_b].Get().Real(), 5);
        // right_to_left with undefined goes back to detection, once.
        Invoke(e, v_right_to_left, true);
        ClearFlags(e);
        Invoke(e, v_right_to_left, Value());
        EXPECT_EQ(RaisedFlags(e), "N---");
        EXPECT_TRUE(e[v___bidi_hint].Get().IsUndefined());
        ClearFlags(e);
        Invoke(e, v_right_to_left, Value());
        EXPECT_EQ(RaisedFlags(e), "----");
        // scale_to_box with nothing given has no limits and changes only what differs.
        Invoke(e, v_scale_to_box, 10, 10);
        ClearFlags(e);
        Invoke(e, v_scale_to_box);
        EXPECT_EQ(RaisedFlags(e), "---S");
        EXPECT_EQ(e[v___scale_to_box_width].Get().Real(), 0);
        EXPECT_EQ(e[v___scale_to_box_height].Get().Real(), 0);
        EXPECT_TRUE(e[v___scale_to_box_maximise] == false);
    });
}

TEST(TextElementSetters, BezierTakesNoneOrEightPointsAndWarnsAboutNonNumbers) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Call(zvl_Script_vevizuri, "curve");
        const Value zeros = Numbers({0, 0, 0, 0, 0, 0});
        // No curve given on an element that never had one: nothing changes.
        ClearFlags(e);
        Invoke(e, v_bezier);
        EXPECT_EQ(RaisedFlags(e), "----");
        EXPECT_TRUE(e[v___bezier_using] == false);
        // Eight equal points make six zeros; a change back still marks the curve in use.
        Invoke(e, v_bezier, 0, 0, 5, 5, 10, 0, 15, 5);
        e[v___bezier_using] = false;
        ClearFlags(e);
        Invoke(e, v_bezier, 7, 7, 7, 7, 7, 7, 7, 7);
        EXPECT_EQ(RaisedFlags(e), "N---");
        EXPECT_TRUE(static_cast<bool>(Call(f_array_equals, e[v___bezier_array], zeros)));
        EXPECT_TRUE(e[v___bezier_using] == true);
        // A non-number among the eight: a warning, then the curve of zeros.
        Invoke(e, v_bezier, 0, 0, 5, 5, 10, 0, 15, 5);
        Invoke(e, v_bezier, 0, 0, "x", 5, 10, 0, 15, 5);
        EXPECT_EQ(CountLines(h,
                             "Vevizuri: Warning! One or more Bezier parameters were not numeric (0, 0, x, 5, "
                             "10, 0, 15, 5)"),
                  1)
            << Console(h);
        EXPECT_TRUE(static_cast<bool>(Call(f_array_equals, e[v___bezier_array], zeros)));
        // Any other count is an error.
        EXPECT_EQ(LibraryErrorOf([&] { Invoke(e, v_bezier, 1, 2, 3); }),
                  "Wrong number of arguments (3) provided\nExpecting 0 or 8");
    });
}

TEST(TextElementSetters, RevealAnimationAndZSettings) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Call(zvl_Script_vevizuri, "reveal");
        Value window = e[v___tw_reveal_window_array];
        // Undefined on a fresh element: both undefined, nothing written.
        Invoke(e, v_reveal, Value());
        EXPECT_EQ(window[0].Get().Real(), 0);
        Invoke(e, v_reveal, 5);
        EXPECT_EQ(Invoke(e, v_get_reveal).Real(), 5);
        // The element's own array, changed in place.
        EXPECT_TRUE(e[v___tw_reveal_window_array] == window);
        EXPECT_EQ(window[0].Get().Real(), 5);
        Invoke(e, v_reveal, 5.000001);
        EXPECT_EQ(window[0].Get().Real(), 5);
        Invoke(e, v_reveal, Value());
        EXPECT_TRUE(Invoke(e, v_get_reveal).IsUndefined());
        EXPECT_TRUE(window[0].Get().IsUndefined());
        EXPECT_EQ(window[1].Get().Real(), 0);

        EXPECT_EQ(Invoke(e, v_get_animation_speed).Real(), 1);
        Invoke(e, v_animation_speed, 0);
        EXPECT_EQ(Invoke(e, v_get_animation_speed).Real(), 0);
        EXPECT_EQ(Invoke(e, v_get_z).Real(), 0);
        ClearFlags(e);
        Invoke(e, v_z, 0);
        EXPECT_EQ(RaisedFlags(e), "----");
        Invoke(e, v_z, -3);
        EXPECT_EQ(RaisedFlags(e), "-M--");
        EXPECT_EQ(Invoke(e, v_get_z).Real(), -3);
        ClearFlags(e);
        Invoke(e, v_randomize_animation, false);
        EXPECT_EQ(RaisedFlags(e), "----");
    });
}

TEST(TextElementSetters, RemovedMethodsEndInTheirErrorAndChangeNothing) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Call(zvl_Script_vevizuri, "removed");
        ClearFlags(e);
        const std::pair<const CompiledNameEntry*, const char*> removed[] = {
            {&v_fog, ".fog() has been replaced by .flash()"},
            {&v_animation_tick_speed, ".animation_tick_speed() has been replaced by .animation_speed()"},
            {&v_animation_sync,
             ".animation_sync() has been removed\nPlease get in touch if this feature is essential for your "
             "project"},
            {&v_animation_wave, ".animation_wave() has been replaced by vevizuri_anim_wave()"},
            {&v_animation_shake, ".animation_shake() has been replaced by vevizuri_anim_shake()"},
            {&v_animation_rainbow, ".animation_rainbow() has been replaced by vevizuri_anim_rainbow()"},
            {&v_animation_wobble, ".animation_wobble() has been replaced by vevizuri_anim_wobble()"},
            {&v_animation_pulse, ".animation_pulse() has been replaced by vevizuri_anim_pulse()"},
            {&v_animation_wheel, ".animation_wheel() has been replaced by vevizuri_anim_wheel()"},
            {&v_animation_cycle, ".animation_cycle() has been replaced by vevizuri_anim_cycle()"},
            {&v_animation_jitter, ".animation_jitter() has been replaced by vevizuri_anim_jitter()"},
            {&v_animation_blink, ".animation_blink() has been replaced by vevizuri_anim_blink()"},
        };
        for (const auto& [method, message] : removed) {
            EXPECT_EQ(LibraryErrorOf([&] { InvokeWith(e, *method, {1, "two", 3}); }), message);
        }
        EXPECT_EQ(RaisedFlags(e), "----");
        EXPECT_EQ(e[v___animation_speed].Get().Real(), 1);
        EXPECT_EQ(
            CountLines(h, "Vevizuri 8.7.0: .animation_shake() has been replaced by vevizuri_anim_shake()"), 1)
            << Console(h);
    });
}

TEST(TextElementSetters, SettersShapeTheModelTheElementFinds) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        const auto lines = [](Value e) {
            Value model = Invoke(e, v___get_model, true);
            return Invoke(model, v___get_line_count, 0).Int();
        };
        // Words 30 wide with 5 between them: one line unwrapped, one word a line at 40.
        Value e =
            Invoke(Call(zvl_Script_vevizuri, "aaa bbb ccc", "lines"), v_starting_format, textfixture::kFont);
        EXPECT_EQ(lines(e), 1);
        const Value unwrapped = e[v___model];
        Invoke(e, v_wrap, 40);
        EXPECT_EQ(lines(e), 3);
        EXPECT_FALSE(e[v___model] == unwrapped);
        // Wrapping at a width the words fit in: one line again.
        Invoke(e, v_wrap, 1000);
        EXPECT_EQ(lines(e), 1);
        // The same chain repeated keeps the model and its name.
        const Value wrapped = e[v___model];
        Invoke(Invoke(e, v_wrap, 1000), v_starting_format, textfixture::kFont);
        EXPECT_TRUE(e[v___model_cache_name_dirty] == false);
        EXPECT_TRUE(Invoke(e, v___get_model, true) == wrapped);

        // Padding narrows the wrap: 200 less 10 and 10 shares the model of 180.
        Value padded = Invoke(
            Invoke(Call(zvl_Script_vevizuri, "aaa bbb ccc", "padded"), v_starting_format, textfixture::kFont),
            v_wrap, 200);
        Invoke(padded, v_padding, 10, 0, 10, 0);
        Value plain = Invoke(
            Invoke(Call(zvl_Script_vevizuri, "aaa bbb ccc", "plain"), v_starting_format, textfixture::kFont),
            v_wrap, 180);
        EXPECT_TRUE(Invoke(padded, v___get_model, true) == Invoke(plain, v___get_model, true));

        // randomize_animation names another model; is_animated answers for the text's tags.
        Invoke(plain, v_randomize_animation, true);
        EXPECT_FALSE(Invoke(plain, v___get_model, true) == padded[v___model]);
        Value still =
            Invoke(Call(zvl_Script_vevizuri, "[c_red]still"), v_starting_format, textfixture::kFont);
        Value waving =
            Invoke(Call(zvl_Script_vevizuri, "[wave]waving"), v_starting_format, textfixture::kFont);
        EXPECT_TRUE(Invoke(still, v_is_animated) == false);
        EXPECT_TRUE(Invoke(waving, v_is_animated) == true);
        // Empty text has no model to build and is not animated.
        Value empty = Call(zvl_Script_vevizuri, "");
        EXPECT_TRUE(Invoke(empty, v_is_animated) == false);
        EXPECT_TRUE(empty[v___model].Get().IsUndefined());
    });
}

}  // namespace e2e_elset
