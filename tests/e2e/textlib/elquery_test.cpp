// The text element's queries in a running game on the layout fixture's font (glyphs 10 x 20): its
// boxes under origin, scale and rotation, regions under the pointer, pages and content queries,
// in-text events, and the wrap-box outline on real pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/function/function.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"

namespace e2e_elquery {

using namespace zv;
using namespace zv::textlib;
using namespace textprobe;

namespace {

// The world matrix, set through the runner's own built-in (the library itself never sets it).
void SetWorldMatrix(Value matrix) {
    int32_t id = -1;
    ASSERT_TRUE(Function_FindIdByName("matrix_set", &id));
    Value world = 2, result;
    RValue* args[] = {world.raw(), matrix.raw()};
    Function_CallByIndex(CurrentSelf(), CurrentOther(), *result.raw(), 2, id, args);
}

double Real(const Value& v, const char* member) {
    return Member(v, member).Real();
}

// vevizuri(text) on the fixture font, its box-scaling factor 1 (no box is set).
Value Element(const std::string& text) {
    return TextElement_Made(text, textfixture::kFont);
}

// Changes a transform member as its setter would: the box and the drawing matrix go stale.
void SetTransform(Value& e, const char* member, double value) {
    SetMember(e, member, value);
    SetMember(e, "__bbox_dirty", true);
    SetMember(e, "__matrix_dirty", true);
}

struct Box {
    double left, top, right, bottom, width, height;
    double x[4], y[4];
};

Box BoxOf(const Value& b) {
    Box r{};
    r.left = Real(b, "left");
    r.top = Real(b, "top");
    r.right = Real(b, "right");
    r.bottom = Real(b, "bottom");
    r.width = Real(b, "width");
    r.height = Real(b, "height");
    for (int i = 0; i < 4; ++i) {
        r.x[i] = Real(b, ("x" + std::to_string(i)).c_str());
        r.y[i] = Real(b, ("y" + std::to_string(i)).c_str());
    }
    return r;
}

void ExpectBox(const Box& got, const Box& want) {
    constexpr double kTolerance = 1e-3;
    EXPECT_NEAR(got.left, want.left, kTolerance);
    EXPECT_NEAR(got.top, want.top, kTolerance);
    EXPECT_NEAR(got.right, want.right, kTolerance);
    EXPECT_NEAR(got.bottom, want.bottom, kTolerance);
    EXPECT_NEAR(got.width, want.width, kTolerance);
    EXPECT_NEAR(got.height, want.height, kTolerance);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got.x[i], want.x[i], kTolerance) << "corner " << i;
        EXPECT_NEAR(got.y[i], want.y[i], kTolerance) << "corner " << i;
    }
}

}  // namespace

// "AB" lays out as the box (0, 0, 20, 20): 21 x 21 counting both edges.
TEST(TextElementQueries, BoxesFollowOriginScaleAndRotation) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Element("AB");
        // clang-format off
        const struct {
            const char* what;
            double originX, originY, xscale, yscale, angle, x, y;
            Box want;
        } cases[] = {
            {"untransformed", 0, 0, 1, 1, 0, 100, 50,
             {100, 50, 120, 70, 21, 21, {100, 120, 100, 120}, {50, 50, 70, 70}}},
            {"origin moves every coordinate", 10, 5, 1, 1, 0, 100, 50,
             {90, 45, 110, 65, 21, 21, {90, 110, 90, 110}, {45, 45, 65, 65}}},
            {"x scale 2 doubles the transformed width only", 0, 0, 2, 1, 0, 0, 0,
             {0, 0, 40, 20, 41, 21, {0, 40, 0, 40}, {0, 0, 20, 20}}},
            {"a scale within the tolerance of 1 is none", 0, 0, 1.000005, 1, 0.000005, 0, 0,
             {0, 0, 20, 20, 21, 21, {0, 20, 0, 20}, {0, 0, 20, 20}}},
            // A quarter turn takes (x, y) to (y, -x): corner 0 stays the image of the top left.
            {"quarter turn", 0, 0, 1, 1, 90, 0, 0,
             {0, -20, 20, 0, 21, 21, {0, 0, 20, 20}, {0, -20, 0, -20}}},
            {"origin, scale and turn about the origin", 10, 0, 2, 3, 90, 100, 100,
             {100, 80, 160, 120, 61, 41, {100, 100, 160, 160}, {120, 80, 120, 80}}},
        };
        // clang-format on
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SetTransform(e, "__origin_x", c.originX);
            SetTransform(e, "__origin_y", c.originY);
            SetTransform(e, "__post_xscale", c.xscale);
            SetTransform(e, "__post_yscale", c.yscale);
            SetTransform(e, "__post_angle", c.angle);
            ExpectBox(BoxOf(Invoke(e, v_get_bbox, c.x, c.y)), c.want);
            EXPECT_EQ(Real(Invoke(e, v_get_bbox, c.x, c.y), "x"), c.x);
            EXPECT_NEAR(Invoke(e, v_get_left, c.x).Real(), c.want.left, 1e-3);
            EXPECT_NEAR(Invoke(e, v_get_top, c.y).Real(), c.want.top, 1e-3);
            EXPECT_NEAR(Invoke(e, v_get_right, c.x).Real(), c.want.right, 1e-3);
            EXPECT_NEAR(Invoke(e, v_get_bottom, c.y).Real(), c.want.bottom, 1e-3);
            // The raw size ignores every transform.
            EXPECT_EQ(Invoke(e, v_get_width).Real(), 21);
            EXPECT_EQ(Invoke(e, v_get_height).Real(), 21);
        }
        // With no transform the corners are the bounds themselves: the box matrix is the bare
        // origin translation.
        SetTransform(e, "__post_xscale", 1);
        SetTransform(e, "__post_yscale", 1);
        SetTransform(e, "__post_angle", 0);
        SetTransform(e, "__origin_x", 0);
        EXPECT_EQ(Invoke(e, v_get_right).Real(), 20);
        // Scale and angle within the comparison tolerance take the same path.
        SetTransform(e, "__post_xscale", 1.000005);
        SetTransform(e, "__post_angle", 0.000005);
        EXPECT_EQ(Invoke(e, v_get_right).Real(), 20);
        Value matrix = Member(e, "__bbox_matrix");
        EXPECT_EQ(matrix[0].Real(), 1.0);
        SetTransform(e, "__post_xscale", 1);
        SetTransform(e, "__post_angle", 0);

        // A missing or undefined position is 0.
        EXPECT_EQ(Invoke(e, v_get_left).Real(), 0);
        EXPECT_EQ(Invoke(e, v_get_left, Value()).Real(), 0);

        // The cache holds until something marks it stale.
        SetMember(e, "__origin_x", 7.0);
        EXPECT_EQ(Invoke(e, v_get_left, 100).Real(), 100);
        SetMember(e, "__bbox_dirty", true);
        EXPECT_EQ(Invoke(e, v_get_left, 100).Real(), 93);

        // Padding widens the model's box, and with it the raw size.
        SetMember(e, "__padding_l", 4.0);
        SetMember(e, "__padding_r", 6.0);
        SetMember(e, "__bbox_dirty", true);
        EXPECT_EQ(Invoke(e, v_get_width).Real(), 31);

        // Scale-to-box and the layout's fit scale multiply the post-scale.
        SetMember(e, "__padding_l", 0.0);
        SetMember(e, "__padding_r", 0.0);
        SetMember(e, "__origin_x", 0.0);
        SetMember(e, "__scale_to_box_scale", 0.5);
        SetMember(e, "__scale_to_box_dirty", false);
        SetTransform(e, "__post_xscale", 4);
        EXPECT_NEAR(Invoke(e, v_get_right, 0).Real(), 40, 1e-3);
        EXPECT_NEAR(Invoke(e, v_get_bottom, 0).Real(), 10, 1e-3);
    });
}

TEST(TextElementQueries, AnElementWithoutAModelCollapsesItsBoxOnThePosition) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Element("");
        ExpectBox(BoxOf(Invoke(e, v_get_bbox, 7, 9)), {7, 9, 7, 9, 1, 1, {7, 7, 7, 7}, {9, 9, 9, 9}});
        EXPECT_EQ(Invoke(e, v_get_width).Real(), 1);
        // Without a typist or a reveal the revealed box is get_bbox's, position members included.
        Value revealed = Invoke(e, v_get_bbox_revealed, 7, 9);
        EXPECT_EQ(Real(revealed, "x"), 7);
        ExpectBox(BoxOf(revealed), {7, 9, 7, 9, 1, 1, {7, 7, 7, 7}, {9, 9, 9, 9}});
        // With a reveal but no model: one unit at the position, and no position members.
        SetMember(e, "__tw_reveal", 3.0);
        Value unit = Invoke(e, v_get_bbox_revealed, 7, 9);
        ExpectBox(BoxOf(unit), {7, 9, 7, 9, 1, 1, {7, 7, 7, 7}, {9, 9, 9, 9}});
        EXPECT_TRUE(Member(unit, "x").IsUndefined());
    });
}

TEST(TextElementQueries, TheRevealedBoxNeedsTheSwitchedOffGlyphGetter) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Element("AB");
        ExpectBox(BoxOf(Invoke(e, v_get_bbox_revealed, 3, 4)), BoxOf(Invoke(e, v_get_bbox, 3, 4)));
        Value typist = Value::Struct();
        SetMember(typist, "__window_array", Value::Array({1.0, 2.0}));
        SetMember(typist, "__window_index", 0.0);
        EXPECT_NE(ErrorOf([&] {
                      Invoke(e, v_get_bbox_revealed, 3, 4, typist);
                  }).find("VEVIZURI_ALLOW_GLYPH_DATA_GETTER"),
                  std::string::npos);
    });
}

// Regions "one" over glyphs 2-3 (x 20 to 40) and "two" over 6-7 (x 60 to 80), the line 20 high.
TEST(TextElementQueries, RegionsUnderThePointerThroughScaleRotationAndTheWorldMatrix) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Element("ab[region,one]cd[/region]ef[region,two]gh[/region]");
        auto at = [&](double x, double y) { return Invoke(e, v_region_detect, 200, 100, x, y); };
        auto name = [&](double x, double y) {
            const Value v = at(x, y);
            return v.IsUndefined() ? std::string("undefined") : v.Text();
        };
        // Untransformed: layout (x, y) is the screen (200 + x, 100 + y); edges belong to the box.
        EXPECT_EQ(name(230, 110), "one");
        EXPECT_EQ(name(220, 100), "one");
        EXPECT_EQ(name(240, 120), "one");
        EXPECT_EQ(name(270, 110), "two");
        EXPECT_EQ(name(250, 110), "undefined");
        EXPECT_EQ(name(230, 121), "undefined");

        // The inverse is made once while nothing moves.
        const Value inverse = Member(e, "__matrix_inverse");
        at(230, 110);
        EXPECT_TRUE(Member(e, "__matrix_inverse") == inverse);

        // Scale 2 by 3 and a quarter turn about the origin (10, 0): layout (x, y) lands on
        // (200 + 3y, 100 - 2(x - 10)).
        SetTransform(e, "__origin_x", 10);
        SetTransform(e, "__post_xscale", 2);
        SetTransform(e, "__post_yscale", 3);
        SetTransform(e, "__post_angle", 90);
        EXPECT_EQ(name(230, 60), "one");  // layout (30, 10)
        EXPECT_FALSE(Member(e, "__matrix_inverse") == inverse) << "a rebuilt matrix has a fresh inverse";
        EXPECT_EQ(name(215, -20), "two");  // layout (70, 5)
        EXPECT_EQ(name(230, 110), "undefined");

        // The world matrix moves the text; the cached inverse follows it.
        SetWorldMatrix(Call(f_matrix_build, 1000, 0, 0, 0, 0, 0, 1, 1, 1));
        EXPECT_EQ(name(1230, 60), "one");
        EXPECT_EQ(name(230, 60), "undefined");
        SetWorldMatrix(Call(f_matrix_build, 0, 0, 0, 0, 0, 0, 1, 1, 1));
        EXPECT_EQ(name(230, 60), "one");

        // A text squashed flat has no inverse: nothing is under any point, and nothing fails.
        SetTransform(e, "__post_xscale", 0);
        EXPECT_EQ(name(200, 100), "undefined");

        // No regions on the page, or no model: undefined.
        EXPECT_TRUE(Invoke(Element("plain"), v_region_detect, 0, 0, 5, 5).IsUndefined());
        EXPECT_TRUE(Invoke(Element(""), v_region_detect, 0, 0, 0, 0).IsUndefined());
    });
}

TEST(TextElementQueries, TheHighlightedRegion) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Element("ab[region,one]cd[/region]ef[/page]g[region,far]h[/region]");
        EXPECT_TRUE(Invoke(e, v_region_set_active, "one", 255, 0.5).IsUndefined());
        EXPECT_EQ(Invoke(e, v_region_get_active).Text(), "one");
        EXPECT_EQ(Real(e, "__region_glyph_start"), 2);
        EXPECT_EQ(Real(e, "__region_glyph_end"), 3);
        EXPECT_EQ(Real(e, "__region_colour"), 255);
        EXPECT_EQ(Real(e, "__region_blend"), 0.5);

        // A region of another page is the library's error, and the highlight stays.
        EXPECT_NE(ErrorOf([&] { Invoke(e, v_region_set_active, "far", 255, 1); }).find("Region \"far\" not found"),
                  std::string::npos);
        EXPECT_EQ(Invoke(e, v_region_get_active).Text(), "one");
        EXPECT_EQ(Real(e, "__region_blend"), 0.5);

        // Anything but a string clears.
        Invoke(e, v_region_set_active, "one", 255, 0.5);
        Invoke(e, v_region_set_active, Value(), 255, 0.5);
        EXPECT_TRUE(Invoke(e, v_region_get_active).IsUndefined());
        for (const char* m :
             {"__region_glyph_start", "__region_glyph_end", "__region_colour", "__region_blend"})
            EXPECT_EQ(Real(e, m), 0) << m;

        // Without a model the call answers undefined and changes nothing.
        Value empty = Element("");
        EXPECT_TRUE(Invoke(empty, v_region_set_active, "one", 255, 1).IsUndefined());
        EXPECT_TRUE(Invoke(empty, v_region_get_active).IsUndefined());
    });
}

// "AB" on page 0 and "CDE" on page 1.
TEST(TextElementQueries, PagesAreClampedWithATraceAndTheQueriesAnswerPerPage) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        // Before the model exists a page request is dropped.
        Value unbuilt = Call(zvl_Script_vevizuri, "XY[/page]Z");
        SetMember(unbuilt, "__page", 1.0);
        Invoke(unbuilt, v_page, 1);
        EXPECT_EQ(Invoke(unbuilt, v_get_page).Real(), 0);
        EXPECT_TRUE(Member(unbuilt, "__model").IsUndefined());

        Value e = Element("AB[/page]CDE");
        EXPECT_EQ(Invoke(e, v_get_page_count).Real(), 2);
        EXPECT_FALSE(static_cast<bool>(Invoke(e, v_get_wrapped)));
        const struct {
            double requested, page;
            const char* trace;
        } cases[] = {{-1, 0, "Vevizuri: Warning! Cannot set a text element's page to less than 0"},
                     {5, 1,
                      "Vevizuri: Warning! Page 5.0000 is too big. Valid pages are from 0 to 1.0000 (pages "
                      "are 0-indexed)"},
                     {1, 1, nullptr},
                     {0.5, 0.5, nullptr}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.requested);
            const size_t lines = h.ConsoleLines().size();
            EXPECT_TRUE(Invoke(e, v_page, c.requested) == e) << "page chains";
            EXPECT_EQ(Invoke(e, v_get_page).Real(), c.page);
            if (c.trace)
                EXPECT_EQ(CountLines(h, c.trace), 1) << Console(h);
            else
                EXPECT_EQ(h.ConsoleLines().size(), lines) << Console(h);
        }

        // Only a change of page makes the box stale.
        Invoke(e, v_page, 1);
        Invoke(e, v_get_bbox);
        Invoke(e, v_page, 1);
        EXPECT_FALSE(static_cast<bool>(Member(e, "__bbox_dirty")));
        EXPECT_EQ(Invoke(e, v_get_width).Real(), 31) << "page 1 holds three glyphs";
        Invoke(e, v_page, 0);
        EXPECT_TRUE(static_cast<bool>(Member(e, "__bbox_dirty")));
        EXPECT_EQ(Invoke(e, v_get_width).Real(), 21);

        // The counts read the current page unless given one.
        EXPECT_FALSE(static_cast<bool>(Invoke(e, v_on_last_page)));
        EXPECT_EQ(Invoke(e, v_get_glyph_count).Real(), 2);
        EXPECT_EQ(Invoke(e, v_get_glyph_count, Value()).Real(), 2);
        EXPECT_EQ(Invoke(e, v_get_glyph_count, 1).Real(), 3);
        EXPECT_EQ(Invoke(e, v_get_line_count, 1).Real(), 1);
        Invoke(e, v_page, 1);
        EXPECT_TRUE(static_cast<bool>(Invoke(e, v_on_last_page)));
        EXPECT_EQ(Invoke(e, v_get_glyph_count).Real(), 3);
        // The element hands its page on unchecked: one past the model's (written directly, as no
        // method leaves one) is the model's page error, not another page's count.
        SetMember(e, "__page", 5.0);
        EXPECT_NE(ErrorOf([&] {
                      Invoke(e, v_get_glyph_count);
                  }).find("Page index 5 doesn't exist. Maximum page index is 1"),
                  std::string::npos);
        SetMember(e, "__page", 1.0);

        // The text and glyph getters are switched off in this build: the model's errors.
        EXPECT_NE(ErrorOf([&] { Invoke(e, v_get_text); }).find("VEVIZURI_ALLOW_TEXT_GETTER"),
                  std::string::npos);
        EXPECT_NE(ErrorOf([&] { Invoke(e, v_get_glyph_data, 0); }).find("VEVIZURI_ALLOW_GLYPH_DATA_GETTER"),
                  std::string::npos);
        EXPECT_NE(ErrorOf([&] {
                      Invoke(e, v_get_pages);
                  }).find(".get_pages() has been replaced by .get_page_count()"),
                  std::string::npos);

        // Without a model: the neutral answers.
        Value empty = Element("");
        Invoke(empty, v_page, 3);
        EXPECT_EQ(Invoke(empty, v_get_page).Real(), 0);
        EXPECT_EQ(Invoke(empty, v_get_page_count).Real(), 0);
        EXPECT_TRUE(static_cast<bool>(Invoke(empty, v_on_last_page)));
        EXPECT_FALSE(static_cast<bool>(Invoke(empty, v_get_wrapped)));
        for (const CompiledNameEntry* query :
             {&v_get_text, &v_get_glyph_data, &v_get_glyph_count, &v_get_line_count}) {
            const Value answer = Invoke(empty, *query);
            EXPECT_TRUE(static_cast<bool>(Call(f_is_real, answer)));
            EXPECT_EQ(answer.Real(), 0);
        }
    });
}

namespace {

std::vector<std::string>& TickLog() {
    static std::vector<std::string> log;
    return log;
}

RValue* RecordingTick(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("test typist.__tick", s, o);
    std::string line = Member(SelfValue(), "tag").Text() + " ticks";
    for (int i = 0; i < argc; ++i) {
        const Value v = Value::Copy(args[i]);
        line += " " + (Call(f_is_struct, v) ? Member(v, "tag").Text() : v.Text());
    }
    TickLog().push_back(line);
    return Return(result, Value());
}

}  // namespace

TEST(TextElementQueries, PreUpdateTypistTicksAStructTypistWithTheElementAndTheCaller) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        TickLog().clear();
        Value e = Element("AB");
        SetMember(e, "tag", "element");
        Value typist = Value::Struct();
        SetMember(typist, "tag", "typist");
        SetMember(typist, "__tick", MethodOf(RecordingTick));
        Value caller = Value::Struct();
        SetMember(caller, "tag", "caller");
        Value got;
        With(caller, [&] { got = Invoke(e, v_pre_update_typist, typist); });
        EXPECT_TRUE(got == e);
        ASSERT_EQ(TickLog().size(), 1u);
        EXPECT_EQ(TickLog()[0], "typist ticks element caller");
        EXPECT_TRUE(Invoke(e, v_pre_update_typist, 12) == e);
        EXPECT_EQ(TickLog().size(), 1u);
    });
}

// Events "ping" and "pong" registered as typist events: "a[ping]b[ping,7][pong]c[/page]d[ping]e".
TEST(TextElementQueries, EventsAtAPositionOrOnALine) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value events = Call(zvl_Script___vevizuri_get_typewriter_events_map);
        Call(f_ds_map_set, events, "ping", true);
        Call(f_ds_map_set, events, "pong", true);

        // Empty text: the shared empty array, and no model built for it.
        Value empty = Element("");
        const Value none = Invoke(empty, v_get_events, 0);
        ASSERT_TRUE(static_cast<bool>(Call(f_is_array, none)));
        EXPECT_EQ(Call(f_array_length, none).Real(), 0);
        EXPECT_TRUE(Invoke(empty, v_get_events, 0) == none);
        EXPECT_TRUE(Member(empty, "__model").IsUndefined());

        Value e = Element("a[ping]b[ping,7][pong]c[/page]d[ping]e");
        Value two = Invoke(e, v_get_events, 2);
        ASSERT_EQ(Call(f_array_length, two).Int(), 2) << Console(h);
        EXPECT_EQ(Member(two[0], "name").Text(), "ping");
        EXPECT_EQ(Member(two[1], "name").Text(), "pong");
        EXPECT_TRUE(Invoke(e, v_get_events, 2) == two) << "the page's own array";
        EXPECT_EQ(Call(f_array_length, Invoke(e, v_get_events, 1)).Int(), 1);
        EXPECT_TRUE(Invoke(e, v_get_events, 0) == none) << "no events: the shared empty array";

        // By line: the layout files events past a line's first character under its index plus 1.
        EXPECT_EQ(Call(f_array_length, Invoke(e, v_get_events, 1, 0, true)).Int(), 3);
        EXPECT_TRUE(Invoke(e, v_get_events, 0, 0, true) == none);
        // Another page, given or as the current page.
        EXPECT_EQ(Call(f_array_length, Invoke(e, v_get_events, 1, 1)).Int(), 1);
        Invoke(e, v_page, 1);
        EXPECT_EQ(Call(f_array_length, Invoke(e, v_get_events, 1)).Int(), 1);
        EXPECT_EQ(Call(f_array_length, Invoke(e, v_get_events, 2)).Int(), 0);
    });
}

TEST(TextElementQueries, TheWrapBoxOutlineIsRedAndTheDrawColourComesBack) {
    E2EOptions o = TextFixture_Options();
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start()) << Console(h);
    double colourAfter = -1;
    DrawProbe_Closure() = [&](CInstance* self) {
        Script script("probe draw", self, self);
        Value e = Element("AB");
        SetMember(e, "__wrap_max_width", 100.0);
        SetMember(e, "__wrap_max_height", 60.0);
        SetMember(e, "__starting_halign", 1.0);
        SetMember(e, "__starting_valign", 1.0);
        Call(f_draw_set_colour, 0xFF0000);
        EXPECT_TRUE(Invoke(e, v_debug_draw_bbox, 60, 50) == e);
        colourAfter = Call(f_draw_get_colour).Real();
        // Left and top alignment: the frame starts at the position.
        Value left = Element("CD");
        SetMember(left, "__wrap_max_width", 30.0);
        SetMember(left, "__wrap_max_height", 20.0);
        Invoke(left, v_debug_draw_bbox, 120, 90);
    };
    h.RunFrames(2);
    DrawProbe_Closure() = nullptr;
    EXPECT_EQ(colourAfter, 0xFF0000);
    // An outline on a pixel boundary lands on either side of it: each edge is looked for within a
    // pixel of its two lines, with clear space three pixels either side.
    auto redAcross = [&](int x, int y, int dx, int dy) {
        int n = 0;
        for (int k = -1; k <= 2; ++k) {
            uint32_t px = 0;
            EXPECT_TRUE(h.Pixel(x + k * dx, y + k * dy, &px));
            n += (px & 0xFFFFFF) == 0x0000FF;
        }
        return n;
    };
    auto clear = [&](int x, int y) {
        uint32_t px = 0;
        EXPECT_TRUE(h.Pixel(x, y, &px));
        return (px & 0xFFFFFF) != 0x0000FF;
    };
    const struct {
        const char* edge;
        int x, y, dx, dy;  // the outer line, and the step inwards
    } edges[] = {{"left", 10, 50, 1, 0},
                 {"right", 110, 50, -1, 0},
                 {"top", 60, 20, 0, 1},
                 {"bottom", 60, 80, 0, -1},
                 {"second's left", 120, 100, 1, 0},
                 {"second's top", 135, 90, 0, 1},
                 {"second's right", 150, 100, -1, 0},
                 {"second's bottom", 135, 110, 0, -1}};
    for (const auto& e : edges) {
        SCOPED_TRACE(e.edge);
        EXPECT_GE(redAcross(e.x, e.y, e.dx, e.dy), 2) << "two pixels thick";
        EXPECT_TRUE(clear(e.x - 3 * e.dx, e.y - 3 * e.dy)) << "outside";
        EXPECT_TRUE(clear(e.x + 4 * e.dx, e.y + 4 * e.dy)) << "inside";
    }
}

// Where the text is drawn is where its box says: "AB" turned, scaled and moved off its origin is
// inked inside its oriented box and nowhere past its axis-aligned box. The element's own draw is
// used when the game has it; otherwise the model's page is submitted under the box's matrix.
TEST(TextElementQueries, TheBoxesHoldTheDrawnText) {
    E2EOptions o = TextFixture_Options();
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start()) << Console(h);
    constexpr double kX = 80, kY = 60;
    Box box{};
    bool byElement = false;
    DrawProbe_Closure() = [&](CInstance* self) {
        Script script("probe draw", self, self);
        Value e = Element("AB");
        SetTransform(e, "__origin_x", 10);
        SetTransform(e, "__origin_y", 10);
        SetTransform(e, "__post_xscale", 2);
        SetTransform(e, "__post_yscale", 1.5);
        SetTransform(e, "__post_angle", 30);
        box = BoxOf(Invoke(e, v_get_bbox, kX, kY));
        byElement = static_cast<bool>(Call(f_is_struct, Invoke(e, v_draw, kX, kY)));
        if (byElement) return;
        const Value place = Call(f_matrix_build, kX, kY, 0, 0, 0, 0, 1, 1, 1);
        SetWorldMatrix(Call(f_matrix_multiply, Member(e, "__bbox_matrix"), place));
        Invoke(Member(e, "__model"), v___submit, 0, 1, false);
        SetWorldMatrix(Call(f_matrix_build, 0, 0, 0, 0, 0, 0, 1, 1, 1));
    };
    h.RunFrames(2);
    DrawProbe_Closure() = nullptr;
    SCOPED_TRACE(byElement ? "drawn by the element" : "drawn by the model under the box's matrix");
    auto ink = [&](double x, double y) {
        uint32_t px = 0;
        EXPECT_TRUE(h.Pixel(static_cast<int>(x), static_cast<int>(y), &px));
        return (px & 0xFFFFFF) == 0xFFFFFF;
    };
    // The box turned: neither axis-aligned nor collapsed.
    ASSERT_GT(box.width, 41);
    ASSERT_GT(box.height, 31);
    double cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) cx += box.x[i] / 4, cy += box.y[i] / 4;
    EXPECT_TRUE(ink(cx, cy));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A tenth of the way in from each corner is still text.
        EXPECT_TRUE(ink(box.x[i] + (cx - box.x[i]) / 10, box.y[i] + (cy - box.y[i]) / 10));
    }
    // Three pixels out past each corner, and past each side of the axis-aligned box, is clear.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double dx = box.x[i] - cx, dy = box.y[i] - cy, d = std::sqrt(dx * dx + dy * dy);
        EXPECT_FALSE(ink(box.x[i] + 3 * dx / d, box.y[i] + 3 * dy / d));
    }
    EXPECT_FALSE(ink(box.left - 2, cy));
    EXPECT_FALSE(ink(box.right + 2, cy));
    EXPECT_FALSE(ink(cx, box.top - 2));
    EXPECT_FALSE(ink(cx, box.bottom + 2));
}

}  // namespace e2e_elquery
