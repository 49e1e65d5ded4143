// Text elements drawn in a running game: the animation clock and blink state, the calls one draw
// makes, the drawing matrix against reference products, the scale-to-box factor, and the pixels of
// elements drawn at a position, scaled, rotated and on a page past the model's last.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/testgame/testgame.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/world/run/run.h"
#include "tests/e2e/content_game.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"

namespace e2e_eldraw {

using namespace zv;
using namespace zv::textlib;
using namespace textprobe;

namespace {

constexpr int32_t kMatrixWorld = 2;

E2EOptions Options(bool realGpu = false) {
    E2EOptions o = TextFixture_Options();
    o.realGpu = realGpu;
    return o;
}

// The frame pacer's spins lengthen the harness's frames a little; a frame of exactly 16666
// microseconds advances the clock by exactly the animation speed.
void PinFrameDuration() {
    g_Run.frameDelta = 16666;
}

Value Element(const char* text, const Value& id = Value()) {
    Value e = Call(zvl_Script_vevizuri, text, id);
    e[v___starting_font] = textfixture::kFont;
    return e;
}

Value Model(Value& element) {
    return Invoke(element, v___get_model, true);
}

Value State() {
    return Call(zvl_Script___vevizuri_get_state);
}

// Calls the fakes below received: "<method>(<arguments>)".
std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

// The scope a draw hands its uniform setters: the calling code's other.
Value& ExpectedScope() {
    static Value scope;
    return scope;
}

std::string Describe(const Value& v) {
    if (v.IsUndefined()) return "undefined";
    if (v == ExpectedScope()) return "scope";
    if (v.Kind() == VALUE_BOOL) return static_cast<bool>(v) ? "true" : "false";
    if (Call(f_is_struct, v)) return Member(v, "tag").IsUndefined() ? "struct" : Member(v, "tag").Text();
    return v.Text();
}

void Log(const char* method, int argc, RValue** args) {
    std::string line = std::string(method) + "(";
    for (int i = 0; i < argc; ++i) line += (i ? "," : "") + Describe(Value::Copy(args[i]));
    CallLog().push_back(line + ")");
}

#define ELDRAW_FAKE(method)                                                                 \
    RValue* Fake_##method(CInstance* s, CInstance* o, RValue* r, int argc, RValue** args) { \
        Script script("fake " #method, s, o);                                               \
        Log(#method, argc, args);                                                           \
        return Return(r, Value());                                                          \
    }
ELDRAW_FAKE(__set_standard_uniforms)
ELDRAW_FAKE(__set_msdf_uniforms)
ELDRAW_FAKE(__submit)
#undef ELDRAW_FAKE

// The element's uniform setters and its model's submission replaced by loggers.
void LogDrawCalls(Value& element, Value& model) {
    element[v___set_standard_uniforms] = MethodOf(Fake___set_standard_uniforms);
    element[v___set_msdf_uniforms] = MethodOf(Fake___set_msdf_uniforms);
    model[v___submit] = MethodOf(Fake___submit);
    CallLog().clear();
}

std::vector<double> Numbers(Value array) {
    std::vector<double> out;
    for (int32_t i = 0; i < Call(f_array_length, array).Int(); ++i) out.push_back(array[i].Real());
    return out;
}

}  // namespace

// The clock moves by speed x delta_time / 16666 once per library frame, wraps below 16383, and
// the blink state follows it through the shared blink durations.
TEST(TextElementDrawing, TheClockAdvancesOncePerFrameWrapsAndDrivesTheBlinkState) {
    E2EHarness h(Options());
    InLibraryGame(h, [&] {
        PinFrameDuration();
        Value e = Element("Blink");
        Value state = State();
        const Value frames = state[v___frames];

        // Drawn in the frame it was made in: no advance.
        e[v___animation_time] = 7;
        Invoke(e, v_draw, 0, 0);
        EXPECT_EQ(e[v___animation_time].Real(), 7);

        // A frame since the last draw: one step of the speed; a second draw in the frame adds nothing.
        const struct {
            double time, speed, after;
        } steps[] = {{7, 1, 8}, {16382.5, 1, 0.5}, {10, 2.5, 12.5}, {10, 0, 10}, {-3, 1, -2}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.time);
            e[v___animation_time] = step.time;
            e[v___animation_speed] = step.speed;
            e[v___last_drawn] = frames - 1;
            Invoke(e, v_draw, 0, 0);
            EXPECT_DOUBLE_EQ(e[v___animation_time].Real(), step.after);
            EXPECT_TRUE(e[v___last_drawn] == frames);
            Invoke(e, v_draw, 0, 0);
            EXPECT_DOUBLE_EQ(e[v___animation_time].Real(), step.after);
        }

        // Blink phases, recomputed on every draw even when the clock stands still.
        const struct {
            double on, off, offset, time;
            bool blink;
        } phases[] = {{50, 50, 0, 0, true},     {50, 50, 0, 49.9, true}, {50, 50, 0, 50, false},
                      {50, 50, 0, 99.5, false}, {50, 50, 0, 100, true},  {50, 50, 0, 1250, false},
                      {50, 50, 25, 30, false},  {20, 80, 0, 19, true},   {20, 80, 0, 20, false},
                      {0, 0, 0, 50, true},      {0, 0, 0, 0, true}};
        for (const auto& phase : phases) {
            SCOPED_TRACE(phase.time);
            state[v___blink_on_duration] = phase.on;
            state[v___blink_off_duration] = phase.off;
            state[v___blink_time_offset] = phase.offset;
            e[v___animation_time] = phase.time;
            e[v___animation_blink_state] = !phase.blink;
            Invoke(e, v_draw, 0, 0);
            EXPECT_EQ(e[v___animation_blink_state].Get().Kind(), static_cast<uint32_t>(VALUE_BOOL));
            EXPECT_EQ(static_cast<bool>(e[v___animation_blink_state]), phase.blink);
        }
    });
}

// An element drawn twice in every frame's Draw event: the clock moves one step per frame; frames
// in which the element is not drawn do not count.
TEST(TextElementDrawing, TwoDrawsInAFrameAdvanceTheClockOnce) {
    E2EHarness h(Options());
    double start = 0;
    InLibraryGame(h, [&] {
        Value e = Element("Tick");
        Call(f_variable_global_set, "eldraw_element", e);
        start = e[v___animation_time].Real();
    });
    DrawProbe_Closure() = [](CInstance* self) {
        Script script("probe draw", self, self);
        PinFrameDuration();
        Value e = Call(f_variable_global_get, "eldraw_element");
        Invoke(e, v_draw, 10, 10);
        Invoke(e, v_draw, 20, 10);
    };
    h.RunFrames(5);
    DrawProbe_Closure() = nullptr;
    h.RunFrames(3);
    NextFrame(h, [&] {
        Value e = Call(f_variable_global_get, "eldraw_element");
        // Five frames drawn it, twice each.
        EXPECT_DOUBLE_EQ(e[v___animation_time].Real(), std::fmod(start + 5, 16383));
    });
}

// One draw: the uniform setters the model's fonts ask for with the typist and the caller's scope,
// then the current page with the feather and the two-pass flag, under the element's matrix; the
// caller's world matrix comes back unchanged. (A page past a rebuilt model's last is the element's
// to move: the text faults test.)
TEST(TextElementDrawing, ADrawCallsTheSettersItsFontsNeedAndSubmitsTheCurrentPage) {
    E2EHarness h(Options());
    InLibraryGame(h, [&] {
        Value e = Element("Calls");
        Value model = Model(e);
        ASSERT_TRUE(static_cast<bool>(Call(f_is_struct, model))) << Console(h);
        ASSERT_EQ(model[v___pages].Real(), 1);
        Value typist = Value::Struct();
        SetMember(typist, "tag", "typist");
        LogDrawCalls(e, model);
        // The probe's Step calls draw, so the probe instance is the draw's other.
        ExpectedScope() = SelfValue();
        const std::string scope = "scope";

        // clang-format off
        const struct {
            bool standard, msdf;
            double border, shadow;
            bool withTypist;
            std::vector<std::string> calls;
        } cases[] = {
            {true, false, 0, 0, true,
             {"__set_standard_uniforms(typist," + scope + ")", "__submit(0,1,false)"}},
            {false, true, 0, 0.5, false,
             {"__set_msdf_uniforms(undefined," + scope + ")", "__submit(0,1,true)"}},
            {true, true, 2, 0, true,
             {"__set_standard_uniforms(typist," + scope + ")", "__set_msdf_uniforms(typist," + scope + ")",
              "__submit(0,1,true)"}},
            // No font kind: no setter runs, so the typist is not ticked.
            {false, false, 0, 0, true, {"__submit(0,1,false)"}},
        };
        // clang-format on
        for (const auto& c : cases) {
            SCOPED_TRACE(c.calls.back());
            model[v___uses_standard_font] = c.standard;
            model[v___uses_msdf_font] = c.msdf;
            e[v___msdf_border_thickness] = c.border;
            e[v___msdf_shadow_alpha] = c.shadow;
            CallLog().clear();
            if (c.withTypist)
                Invoke(e, v_draw, 5, 6, typist);
            else
                Invoke(e, v_draw, 5, 6);
            EXPECT_EQ(CallLog(), c.calls);
        }
        ExpectedScope() = Value();

        // The world matrix is the element's times the caller's while the page is submitted, and the
        // caller's again afterwards.
        const Value world = Call(f_matrix_build, 7, 8, 0, 0, 0, 0, 2, 2, 1);
        Call(f_matrix_set, kMatrixWorld, world);
        e[v___origin_x] = 1;
        e[v___origin_y] = 2;
        e[v___matrix_dirty] = true;
        Invoke(e, v_draw, 5, 6);
        EXPECT_EQ(Numbers(Call(f_matrix_get, kMatrixWorld)), Numbers(world));
        EXPECT_EQ(Numbers(e[v___matrix]), Numbers(Call(f_matrix_build, 4, 4, 0, 0, 0, 0, 1, 1, 1)));
        Call(f_matrix_set, kMatrixWorld, Call(f_matrix_build, 0, 0, 0, 0, 0, 0, 1, 1, 1));
    });
}

// Without a model (empty text, or flushed) draw answers undefined and changes nothing.
TEST(TextElementDrawing, AnElementWithoutAModelDrawsNothingAndAnswersUndefined) {
    E2EHarness h(Options());
    InLibraryGame(h, [&] {
        const Value world = Call(f_matrix_build, 3, 4, 0, 0, 0, 30, 1, 1, 1);
        Call(f_matrix_set, kMatrixWorld, world);
        Value e = Element("");
        e[v___last_drawn] = State()[v___frames] - 1;
        e[v___animation_time] = 5;
        EXPECT_TRUE(Invoke(e, v_draw, 10, 10).IsUndefined());
        EXPECT_EQ(e[v___animation_time].Real(), 5);
        EXPECT_TRUE(e[v___last_drawn] == State()[v___frames] - 1);
        EXPECT_TRUE(e[v___matrix].Get().IsUndefined());
        EXPECT_EQ(Numbers(Call(f_matrix_get, kMatrixWorld)), Numbers(world));
        Call(f_matrix_set, kMatrixWorld, Call(f_matrix_build, 0, 0, 0, 0, 0, 0, 1, 1, 1));
    });
}

// Every draw of every element answers the one null element, made on the first draw of the game,
// and a method chained after a draw reports the misuse.
TEST(TextElementDrawing, EveryDrawAnswersTheSameNullElement) {
    E2EHarness h(Options());
    InLibraryGame(h, [&] {
        Value first = Element("One");
        Value second = Element("Two");
        const Value a = Invoke(first, v_draw, 0, 0);
        EXPECT_EQ(Call(f_instanceof, a).Text(), "__vevizuri_class_null_element");
        EXPECT_TRUE(Invoke(second, v_draw, 0, 0) == a);
        EXPECT_TRUE(Invoke(first, v_draw, 0, 0) == a);
        const std::string message = ErrorOf([&] { Invoke(a, v_wrap, 100); });
        EXPECT_NE(message.find("Cannot call text element methods using the result from .draw()"),
                  std::string::npos)
            << message;
    });
}

// The drawing matrix against products of the same builds computed once in float32 with numpy (the
// reference program multiplied M1 x (M2 x (M3 x M4)) element by element in float32): the pure
// translation, padding, post-transform, box and fit scales, rotation and z.
TEST(TextElementDrawing, TheDrawingMatrixMatchesTheFloat32References) {
    struct Case {
        const char* name;
        double originX, originY, padL, padT, padR, padB, xscale, yscale, angle, z, boxScale, fitScale, x, y;
        double matrix[16];
    };
    // clang-format off
    const Case cases[] = {
        {"translation", 10, 5, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 100, 50,
         {1, -0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 90, 45, 0, 1}},
        {"padded, scaled and rotated", 10, 5, 8, 4, 2, 6, 2, 0.5, 30, 3, 1, 1, 100, 50,
         {1.73205078, -1, 0, 0, 0.25, 0.433012694, 0, 0, 0, 0, 1, 0, 91.3217926, 50.9689102, 3, 1}},
        {"box and fit scale, negative angle", 3, -7, 0, 0, 0, 0, 1.5, 1.5, -135, 0, 0.75, 0.8, 12.5, 200.25,
         {-0.63639605, 0.63639605, 0, 0, -0.63639605, -0.63639605, 0, 0, 0, 0, 1, 0, 9.95441628, 193.886032, 0, 1}},
        {"near-unit scale", 0, 0, 0, 0, 0, 0, 1.000005, 1, 0, 0, 1, 1, 7, 9,
         {1, -0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 9, 0, 1}},
    };
    // clang-format on
    E2EHarness h(Options());
    InLibraryGame(h, [&] {
        int id = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Value e = Element("Matrix", ++id);
            Value model = Model(e);
            ASSERT_TRUE(static_cast<bool>(Call(f_is_struct, model))) << Console(h);
            for (const CompiledNameEntry* flag :
                 {&v___pad_bbox_l, &v___pad_bbox_t, &v___pad_bbox_r, &v___pad_bbox_b})
                model[*flag] = false;
            model[v___fit_scale] = c.fitScale;
            e[v___origin_x] = c.originX;
            e[v___origin_y] = c.originY;
            e[v___padding_l] = c.padL;
            e[v___padding_t] = c.padT;
            e[v___padding_r] = c.padR;
            e[v___padding_b] = c.padB;
            e[v___post_xscale] = c.xscale;
            e[v___post_yscale] = c.yscale;
            e[v___post_angle] = c.angle;
            e[v___z] = c.z;
            e[v___scale_to_box_dirty] = false;
            e[v___scale_to_box_scale] = c.boxScale;
            const std::vector<double> got = Numbers(Invoke(e, v___update_matrix, model, c.x, c.y));
            ASSERT_EQ(got.size(), 16u);
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(got[i], c.matrix[i], 2e-5 * (1 + std::fabs(c.matrix[i]))) << i;
            EXPECT_FALSE(static_cast<bool>(e[v___matrix_dirty]));
        }
    });
}

// The matrix is rebuilt when dirty or moved, and each rebuild drops the cached inverse.
TEST(TextElementDrawing, TheMatrixIsRebuiltOnlyWhenDirtyOrMoved) {
    E2EHarness h(Options());
    InLibraryGame(h, [&] {
        Value e = Element("Moves");
        Value model = Model(e);
        e[v___origin_x] = 10;
        e[v___origin_y] = 5;
        Invoke(e, v___update_matrix, model, 100, 50);
        EXPECT_EQ(Numbers(e[v___matrix]), Numbers(Call(f_matrix_build, 90, 45, 0, 0, 0, 0, 1, 1, 1)));
        EXPECT_TRUE(e[v___matrix_x] == 100);
        EXPECT_TRUE(e[v___matrix_y] == 50);

        // clang-format off
        const struct {
            double x, y;
            bool dirty, rebuilt;
        } moves[] = {{100, 50, false, false}, {100.000001, 50, false, false}, {101, 50, false, true},
                     {101, 49, false, true},  {101, 49, true, true}};
        // clang-format on
        for (const auto& m : moves) {
            SCOPED_TRACE(m.x * 1000 + m.y);
            e[v___matrix_inverse] = "kept";
            e[v___matrix_dirty] = m.dirty;
            Invoke(e, v___update_matrix, model, m.x, m.y);
            EXPECT_EQ(e[v___matrix_inverse].Get().IsUndefined(), m.rebuilt);
        }
    });
}

// The scale-to-box factor: the box against the padded model box on each axis that has one, the
// smaller factor, capped at 1 unless enlarging is allowed; factor 1 on an axis whose model box is
// missing or empty.
TEST(TextElementDrawing, TheScaleToBoxFactorTable) {
    struct Case {
        const char* name;
        double boxW, boxH;
        bool maximise;
        double modelW, modelH, padL, padR, padT, padB, factor;
    };
    const Case cases[] = {
        {"width only, padded", 100, 0, false, 180, 60, 10, 10, 0, 0, 0.5},
        {"width only cannot enlarge", 100, 0, true, 40, 60, 0, 0, 0, 0, 1},
        {"both axes, the smaller", 100, 50, false, 180, 60, 0, 0, 0, 0, 100.0 / 180},
        {"capped at 1", 400, 300, false, 100, 50, 0, 0, 0, 0, 1},
        {"enlarged", 400, 300, true, 100, 50, 0, 0, 0, 0, 4},
        {"no box", 0, 0, true, 100, 50, 0, 0, 0, 0, 1},
        {"height, padded", 0, 30, false, 100, 50, 0, 0, 5, 5, 0.5},
        {"empty model box", 100, 100, true, 0, 0, 0, 0, 0, 0, 1},
    };
    E2EHarness h(Options());
    InLibraryGame(h, [&] {
        int id = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Value e = Element("Box", ++id);
            Value model = Model(e);
            model[v___fit_scale] = 1;
            model[v___width] = c.modelW;
            model[v___height] = c.modelH;
            e[v___scale_to_box_width] = c.boxW;
            e[v___scale_to_box_height] = c.boxH;
            e[v___scale_to_box_maximise] = c.maximise;
            e[v___padding_l] = c.padL;
            e[v___padding_r] = c.padR;
            e[v___padding_t] = c.padT;
            e[v___padding_b] = c.padB;
            e[v___scale_to_box_dirty] = true;
            e[v___matrix_dirty] = false;
            e[v___bbox_dirty] = false;
            Invoke(e, v___update_scale_to_box_scale);
            EXPECT_NEAR(e[v___scale_to_box_scale].Real(), c.factor, 1e-9);
            EXPECT_FALSE(static_cast<bool>(e[v___scale_to_box_dirty]));
            // The first factor replaces undefined: both flags go up.
            EXPECT_TRUE(static_cast<bool>(e[v___matrix_dirty]));
            EXPECT_TRUE(static_cast<bool>(e[v___bbox_dirty]));

            // Recomputed to the same factor: the flags stay down; not dirty: nothing is read.
            e[v___matrix_dirty] = false;
            e[v___bbox_dirty] = false;
            e[v___scale_to_box_dirty] = true;
            Invoke(e, v___update_scale_to_box_scale);
            EXPECT_FALSE(static_cast<bool>(e[v___matrix_dirty]));
            model[v___width] = c.modelW * 2 + 1;
            Invoke(e, v___update_scale_to_box_scale);
            EXPECT_NEAR(e[v___scale_to_box_scale].Real(), c.factor, 1e-9);
        }

        // No model (empty text) with a box set: factor 1 instead of reading a missing model.
        Value empty = Element("");
        empty[v___scale_to_box_width] = 100;
        empty[v___scale_to_box_height] = 50;
        Invoke(empty, v___update_scale_to_box_scale);
        EXPECT_EQ(empty[v___scale_to_box_scale].Real(), 1);

        // A changed factor raises the matrix and box flags.
        Value e = Element("Box", 100);
        Value model = Model(e);
        model[v___width] = 180;
        e[v___scale_to_box_width] = 90;
        Invoke(e, v___update_scale_to_box_scale);
        e[v___matrix_dirty] = false;
        e[v___bbox_dirty] = false;
        e[v___scale_to_box_width] = 45;
        e[v___scale_to_box_dirty] = true;
        Invoke(e, v___update_scale_to_box_scale);
        EXPECT_NEAR(e[v___scale_to_box_scale].Real(), 45.0 / (180 * model[v___fit_scale].Real()), 1e-9);
        EXPECT_TRUE(static_cast<bool>(e[v___matrix_dirty]));
        EXPECT_TRUE(static_cast<bool>(e[v___bbox_dirty]));
    });
}

// Pixels of elements drawn by the probe's Draw event (in a window of 160 x 120) on the fixture font,
// whose glyphs are solid 10 x 20 quads, so "Hello" is one white bar of 50 x 20 at the draw position.
TEST(TextElementDrawing, DrawnTextLandsWhereItsPlacementSays) {
    struct Probe {
        int x, y;
        bool ink;
    };
    struct Placement {
        const char* name;
        double originX, originY, xscale, angle, page, x, y;
        std::vector<Probe> probes;
    };
    // clang-format off
    const Placement placements[] = {
        {"at the position", 0, 0, 1, 0, 0, 40, 30,
         {{42, 32, true}, {87, 47, true}, {60, 40, true}, {37, 40, false}, {93, 40, false}, {60, 27, false},
          {60, 53, false}}},
        {"about its origin", 25, 10, 1, 0, 0, 100, 100,
         {{77, 92, true}, {122, 108, true}, {72, 100, false}, {128, 100, false}, {100, 87, false},
          {100, 113, false}}},
        {"twice as wide", 0, 0, 2, 0, 0, 40, 30, {{42, 40, true}, {137, 40, true}, {143, 40, false}}},
        // A quarter turn: the line runs upwards from the position, its height to the right.
        {"rotated", 0, 0, 1, 90, 0, 100, 110,
         {{102, 108, true}, {117, 63, true}, {110, 113, false}, {110, 57, false}, {97, 85, false},
          {123, 85, false}}},
        // The page shown is past the model's only page: its last page is drawn.
        {"page past the last", 0, 0, 1, 0, 3, 40, 30, {{42, 32, true}, {87, 47, true}, {93, 40, false}}},
    };
    // clang-format on
    E2EHarness h(Options(true));
    ASSERT_TRUE(h.Start()) << Console(h);
    h.RunFrames(1);
    uint32_t background = 0;
    ASSERT_TRUE(h.Pixel(2, 2, &background));
    ASSERT_NE(background & 0xFFFFFF, 0xFFFFFFu) << "the white glyphs must stand out";
    int id = 0;
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        NextFrame(h, [&] {
            Value e = Element("Hello", ++id);
            e[v___origin_x] = p.originX;
            e[v___origin_y] = p.originY;
            e[v___post_xscale] = p.xscale;
            e[v___post_angle] = p.angle;
            e[v___page] = p.page;
            Call(f_variable_global_set, "eldraw_element", e);
        });
        DrawProbe_Closure() = [&](CInstance* self) {
            Script script("probe draw", self, self);
            Invoke(Call(f_variable_global_get, "eldraw_element"), v_draw, p.x, p.y);
        };
        h.RunFrames(2);
        DrawProbe_Closure() = nullptr;
        for (const Probe& probe : p.probes) {
            uint32_t got = 0;
            ASSERT_TRUE(h.Pixel(probe.x, probe.y, &got));
            if (probe.ink)
                EXPECT_EQ(got & 0xFFFFFF, 0xFFFFFFu) << probe.x << "," << probe.y << " 0x" << std::hex << got;
            else
                EXPECT_EQ(got, background) << probe.x << "," << probe.y << " 0x" << std::hex << got;
        }
    }
    if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s", Console(h).c_str());
}

// The test game's first room draws its library text: the named gold and the hexadecimal pink of
// the first line, the bold line under it, and the paragraph wrapped to its width with a centred line.
TEST(EldrawGame, TheTestGameDrawsLibraryTextInItsColours) {
    E2EHarness h(ContentGame_Options(ContentGame_Folder("testgame"), true));
    ASSERT_TRUE(h.Start()) << Console(h);
    h.RunFrames(2);
    CInstance* text = h.FirstInstance("obj_library_text");
    ASSERT_NE(text, nullptr);
    const int x = static_cast<int>(h.InstanceReal(text, "x")),
              y = static_cast<int>(h.InstanceReal(text, "y"));
    const auto count = [&](int top, int bottom, int left, int right,
                           const std::function<bool(int, int, int)>& like) {
        int n = 0;
        for (int py = top; py < bottom; ++py)
            for (int px = left; px < right; ++px) {
                uint32_t p = 0;
                if (h.Pixel(px, py, &p) && like(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF)) ++n;
            }
        return n;
    };
    // c_gold is #FFCF40.
    const auto gold = [](int r, int g, int b) { return r > 0xE8 && g > 0xB8 && g < 0xE0 && b < 0x70; };
    const auto pink = [](int r, int g, int b) { return r > 0xE8 && g > 0x9C && g < 0xC8 && b > 0xE0; };
    const auto white = [](int r, int g, int b) { return r > 0xE0 && g > 0xE0 && b > 0xE0; };
    EXPECT_GT(count(y, y + 16, x, x + 260, gold), 15) << "gold";
    EXPECT_GT(count(y, y + 16, x, x + 260, pink), 15) << "pink";
    EXPECT_GT(count(y + 18, y + 34, x, x + 40, white), 30) << "the bold word";
    const auto any = [](int r, int g, int b) { return r > 0x80 || g > 0x80 || b > 0x80; };
    EXPECT_EQ(count(y, y + 16, x + 240, 320, any), 0) << "nothing past the first line";
    // The paragraph wraps within its width onto a second line; its last line is centred in that width.
    EXPECT_GT(count(y + 54, y + 66, x, x + testgame::kLibraryWrapWidth, white), 30)
        << "the paragraph's second line";
    EXPECT_EQ(count(y + 36, y + 82, x + testgame::kLibraryWrapWidth + 5, 320, any), 0)
        << "nothing past the width";
    const int middle = x + testgame::kLibraryWrapWidth / 2;
    EXPECT_GT(count(y + 70, y + 82, middle - 30, middle + 30, white), 20) << "the centred line";
    EXPECT_EQ(count(y + 70, y + 82, x, middle - 60, any), 0) << "nothing left of the centred line";
}

}  // namespace e2e_eldraw
