// Typists in a running game: a typist ticks over a real element's page frame by frame, as the
// element's draw calls it, on the layout fixture's font. The frame's duration the tick reads is the
// test's (the fake clock); current_time runs on the harness's clock. Sounds play on a device that
// the test never mixes, so every instance the typist starts stays there to be read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/audio/runner/runner_audio.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/core/exception/exception.h"
#include "runner/graphics/shader/shader.h"
#include "runner/world/run/run.h"
#include "tests/e2e/audio_game.h"
#include "tests/graphics/textured_glsl.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/model/shaders.h"
#include "textlib/support/library_script.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/sond.h"

namespace e2e_typist {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;
using textprobe::CountLines;
using textprobe::ErrorOf;

namespace {

constexpr int64_t k60Fps = 16666, k30Fps = 33333;
constexpr int32_t kClick = 0, kVoice = 1;  // the game's two sounds
constexpr double kClickSeconds = 0.04, kVoiceSeconds = 3.0;

// ---- the game ------------------------------------------------------------------------------------

// The library's shaders, the two text shaders declaring the typewriter uniforms the typist sets.
const std::vector<ShaderInfo>& TypewriterShaders() {
    static const std::vector<ShaderInfo> shaders = [] {
        std::vector<ShaderInfo> made = TextlibProbe_Shaders();
        const char* pixel = R"(#version 450 core
layout(std140, binding = 16) uniform Typewriter {
  int u_iTypewriterUseLines;
  int u_iTypewriterMethod;
  int u_iTypewriterCharMax;
  float u_fTypewriterSmoothness;
  vec2 u_vTypewriterStartPos;
  vec2 u_vTypewriterStartScale;
  float u_fTypewriterStartRotation;
  float u_fTypewriterAlphaDuration;
  float u_fTypewriterWindowArray[6];
};
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 out_colour;
void main() {
  float k = float(u_iTypewriterUseLines + u_iTypewriterMethod + u_iTypewriterCharMax) + u_fTypewriterSmoothness +
            u_vTypewriterStartPos.x + u_vTypewriterStartScale.y + u_fTypewriterStartRotation +
            u_fTypewriterAlphaDuration + u_fTypewriterWindowArray[5];
  out_colour = texture(zv_BaseTexture, v_uv) * v_colour + vec4(k * 0.0);
}
)";
        std::string error;
        for (int32_t index : {kShaderStandard, kShaderMsdf})
            EXPECT_TRUE(Zvpack_ShaderFromGlsl(kLibraryShaderNames[index], kTexturedVertexGlsl, pixel,
                                              &made[index], &error))
                << error;
        return made;
    }();
    return shaders;
}

// The library game with the fixture font, a click and a longer voice line.
E2EOptions TypistGame() {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e typist";
    setup.texturePages = {TextFixture_Page()};
    setup.probeEvents.resize(9);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[8] = {{0, 1}};
    setup.moreChunks = [](DataFileWriter& w) {
        TextlibProbe_WriteScripts(w);
        Zvpack_WriteSHDR(w, TypewriterShaders());
        TextFixture_Write(w, 0);
        std::vector<std::optional<SoundInfo>> sounds;
        std::vector<std::optional<std::vector<uint8_t>>> blobs;
        for (auto [name, seconds] :
             {std::pair{"snd_click", kClickSeconds}, std::pair{"snd_voice", kVoiceSeconds}}) {
            SoundInfo sound;
            sound.name = name;
            sound.groupSlot = static_cast<int32_t>(sounds.size());
            sound.duration = static_cast<float>(seconds);
            sounds.push_back(sound);
            SynthRecipe recipe;
            recipe.seconds = seconds;
            recipe.rate = 48000;
            blobs.push_back(Zvpack_EncodeWav(Zvpack_SynthesisePcm(recipe), recipe.rate, 1));
        }
        Zvpack_WriteSOND(w, sounds);
        Zvpack_WriteAUDO(w, blobs);
        Zvpack_WriteAGRP(w, {std::string("audiogroup_default")});
    };
    return ProbeGameOptions(TextlibProbe_Table(), setup);
}

// ---- what the game's functions saw ---------------------------------------------------------------

struct Seen {
    std::vector<double> perChar;      // the per-character function's position argument
    int complete = 0;                 // on-complete calls
    Value completeScope;              // the on-complete function's first argument
    std::vector<std::string> events;  // game events: "<name>@<position>:<data>"
    Value eventSelf;                  // self inside the last game event
};
Seen& Saw() {
    static Seen seen;
    return seen;
}

RValue* RecordPerChar(CInstance* s, CInstance* o, RValue* r, int, RValue** args) {
    Script script("test per char", s, o);
    Saw().perChar.push_back(Value::Copy(args[1]).Real());
    return Return(r, Value());
}

RValue* RecordComplete(CInstance* s, CInstance* o, RValue* r, int, RValue** args) {
    Script script("test on complete", s, o);
    ++Saw().complete;
    Saw().completeScope = Value::Copy(args[0]);
    return Return(r, Value());
}

RValue* RecordEvent(CInstance* s, CInstance* o, RValue* r, int, RValue** args) {
    Script script("test event", s, o);
    std::string data;
    Value list = Value::Copy(args[1]);
    for (int32_t i = 0; i < Call(f_array_length, list).Int(); ++i)
        data += (i ? "," : "") + list[i].Get().Text();
    Saw().events.push_back(Call(f_string, Value::Copy(args[2])).Text() + ":" + data);
    Saw().eventSelf = SelfValue();
    return Return(r, Value());
}

// A game event whose handler restarts the typist kept in the game's global.
RValue* RestartTypist(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("test restart", s, o);
    Saw().events.push_back("restart");
    Invoke(Call(f_variable_global_get, "typist_t"), v_reset);
    return Return(r, Value());
}

// The element's event lookup as the typist asks for it: the events of its current page at a
// character (or line) index, an empty array where there are none.
RValue* PageEvents(CInstance* s, CInstance* o, RValue* r, int, RValue** args) {
    Script script("test get_events", s, o);
    Value me = SelfValue();
    Value pages = Invoke(Invoke(me, v___get_model, true), v___get_page_array);
    Value page = pages[me[v___page].Get().Int()];
    const Value table = Value::Copy(args[2]) ? page[v___line_events].Get() : page[v___char_events].Get();
    const Value list = Call(f_variable_struct_get, table, Value::Copy(args[0]));
    return Return(r, Call(f_is_array, list) ? list : Value::Array({}));
}

// ---- the typist under test -----------------------------------------------------------------------

class TypistE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice);
        Saw() = Seen();
    }
    void TearDown() override {
        Saw() = Seen();
        DrawProbe_Closure() = nullptr;
        harness.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }

    void Start(int64_t frameMicroseconds = k60Fps) {
        frame = frameMicroseconds;
        harness = std::make_unique<E2EHarness>(TypistGame());
        ASSERT_TRUE(harness->Start()) << Console(*harness);
    }

    // Runs body as the probe's Step of the next frame.
    void Frame(const std::function<void()>& body) {
        ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
            Script script("probe", self, self);
            body();
        }));
    }

    // An element of the game for text, whose typist the game keeps in its globals.
    static Value Element(const char* text) {
        Value element = Call(zvl_Script_vevizuri, text);
        SetMember(element, "__starting_font", textfixture::kFont);
        // Until the element answers get_events itself, the test's lookup stands in for it.
        if (Invoke(element, v_get_events, 0, Value(), false).IsUndefined())
            SetMember(element, "get_events", MethodOf(PageEvents));
        return element;
    }
    static Value Typist() { return Call(f_variable_global_get, "typist_t"); }
    static Value Text() { return Call(f_variable_global_get, "typist_e"); }

    // A typist over text, set up by setup (which receives the typist) in one frame.
    void Begin(const char* text, const std::function<void(Value&)>& setup, const Value& perLine = Value()) {
        Frame([&] {
            Value typist = Call(zvl_Script_vevizuri_typist, perLine);
            Invoke(typist, v_function_per_char, MethodOf(RecordPerChar));
            Invoke(typist, v_function_on_complete, MethodOf(RecordComplete));
            setup(typist);
            Call(f_variable_global_set, "typist_t", typist);
            Call(f_variable_global_set, "typist_e", Element(text));
        });
    }

    // n frames, each ticking the typist over the element once (as drawing it does); the head after
    // each tick.
    std::vector<double> Ticks(int n, const std::function<void()>& before = nullptr) {
        std::vector<double> heads;
        for (int i = 0; i < n; ++i)
            Frame([&] {
                g_Run.frameDelta = frame;
                if (before) before();
                Invoke(Typist(), v___tick, Text(), Call(f_variable_global_get, "typist_scope"));
                heads.push_back(Invoke(Typist(), v_get_position).Real());
                times.push_back(BuiltinVariable("current_time").Real());
            });
        return heads;
    }
    double Head() { return Ticks(1).back(); }

    template <class F>
    auto Now(F f) {
        decltype(f()) out{};
        Frame([&] { out = f(); });
        return out;
    }
    double Member(const char* name) {
        return Now([&] { return ::Member(Typist(), name).Real(); });
    }
    bool Flag(const char* name) {
        return Now([&] { return static_cast<bool>(::Member(Typist(), name)); });
    }
    void Do(const std::function<void(Value&)>& f) {
        Frame([&] {
            Value t = Typist();
            f(t);
        });
    }

    // The length of the typist's page in its positions.
    double Max() {
        return Now([] {
            Value t = Typist();
            Value pages = Invoke(Invoke(Text(), v___get_model, true), v___get_page_array);
            Value page = pages[::Member(t, "__last_page").Int()];
            return ::Member(page, static_cast<bool>(::Member(t, "__per_line")) ? "__line_count"
                                                                               : "__character_count")
                .Real();
        });
    }

    std::unique_ptr<E2EHarness> harness;
    int64_t frame = k60Fps;
    std::vector<double> times;  // current_time at each tick
};

}  // namespace

// A page at several speeds and frame rates: the head each tick, one per-character call for every
// position reached, and the one on-complete call, which a whole-number speed reaches on the tick
// that lands on the end.
TEST_F(TypistE2E, TheTickRevealsByFrameTimeAndCompletesOnceAtEverySpeed) {
    const struct {
        int64_t frame;
        double speed, perTick;
    } cases[] = {{k60Fps, 0.5, 0.5}, {k30Fps, 1, 2.00006000240}, {k60Fps, 1, 1}, {k60Fps, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " frame " << c.frame);
        Saw() = Seen();
        Start(c.frame);
        Begin("abcdefghij", [&](Value& t) { Invoke(t, v_in, c.speed, 0); });
        const double max = Max();
        EXPECT_GE(max, 10);
        double expected = 0;
        int tick = 0;
        while (Saw().complete == 0 && tick < 40) {
            ++tick;
            expected = std::min(max, expected + c.perTick);
            EXPECT_NEAR(Head(), expected, 1e-6) << "tick " << tick;
            // Every position the head reached was handled, position 0 without a call.
            EXPECT_EQ(Saw().perChar.size(), std::floor(expected + 1e-5)) << "tick " << tick;
        }
        EXPECT_EQ(expected, max) << "complete on the tick that reached the end";
        EXPECT_EQ(tick, static_cast<int>(std::ceil(max / c.perTick - 1e-9)));
        for (size_t i = 0; i < Saw().perChar.size(); ++i) EXPECT_EQ(Saw().perChar[i], i + 1.0);
        EXPECT_EQ(Now([] { return Invoke(Typist(), v_get_state).Real(); }), 1);
        // Later ticks reach nothing more; with smoothness 0 the tails have caught up.
        Ticks(3);
        EXPECT_EQ(Saw().complete, 1);
        EXPECT_EQ(Saw().perChar.size(), max);
        Frame([&] {
            Value windows = ::Member(Typist(), "__window_array");
            EXPECT_EQ(windows[0].Get().Real(), max);
            EXPECT_EQ(windows[1].Get().Real(), max);
        });
        harness.reset();
    }
}

// A second tick in the same frame (drawing twice, or updating then drawing) does nothing more; a
// typist that was never started keeps its windows.
TEST_F(TypistE2E, OneAdvancePerFrameAndNothingBeforeInOrOut) {
    Start();
    Begin("abcdefghij", [](Value&) {});
    const std::vector<double> idle = Ticks(3);
    EXPECT_EQ(idle, std::vector<double>(3, 0.0));
    Frame([] {
        Value windows = ::Member(Typist(), "__window_array");
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(windows[i].Get().Real(), 0);
        // Drawn, but neither in nor out: state 1.
        EXPECT_EQ(Invoke(Typist(), v_get_state).Real(), 1);
        Invoke(Typist(), v_in, 0.5, 0);
    });
    const std::vector<double> heads = Ticks(2, [] { Invoke(Typist(), v___tick, Text(), Value()); });
    EXPECT_EQ(heads, (std::vector<double>{0.5, 1}));
}

// Pauses, delays and speed tags written in the text, at speed 1 and 60 frames per second.
TEST_F(TypistE2E, MarkupPausesDelaysAndSpeedsPaceTheReveal) {
    Start();
    Begin("abcd[pause]efgh[delay,250]ij[speed,2]klmn[/speed]op[delay]qrst",
          [](Value& t) { Invoke(t, v_in, 1, 0); });
    const double max = Max();
    // The pause at 4 stops the head exactly there, with position 4 handled.
    EXPECT_EQ(Ticks(6), (std::vector<double>{1, 2, 3, 4, 4, 4}));
    EXPECT_EQ(Member("__last_character"), 5);
    EXPECT_TRUE(Flag("__paused"));
    EXPECT_LT(Now([] { return Invoke(Typist(), v_get_state).Real(); }), 1);
    // Unpausing opens the next window at the head.
    Do([](Value& t) { Invoke(t, v_unpause); });
    EXPECT_EQ(Member("__window_index"), 2);
    EXPECT_EQ(Ticks(4), (std::vector<double>{5, 6, 7, 8}));
    // The delay of 250 ms from the tick that reached it holds the head at 8; it is no pause.
    EXPECT_EQ(Member("__delay_end"), times.back() + 250);
    Frame([&] {
        EXPECT_TRUE(static_cast<bool>(::Member(Typist(), "__delay_paused")));
        EXPECT_FALSE(static_cast<bool>(Invoke(Typist(), v_get_paused)));
        EXPECT_NEAR(Invoke(Typist(), v_get_state).Real(), 8.0 / max, 1e-9);
    });
    // The head stands while current_time has not passed the end, and moves on the first tick after.
    const auto heldUntil = [&](double head) {
        const double end = Member("__delay_end");
        while (Head() == head && times.size() < 500) EXPECT_LE(times.back(), end);
        EXPECT_GT(times.back(), end);
        EXPECT_LE(times[times.size() - 2], end);
    };
    heldUntil(8);
    EXPECT_EQ(Member("__window_index"), 4);
    // On from 9: 10 at speed 1, then 2 per frame to the [/speed] at 14, then 1 per frame to the
    // default delay of 450 ms at 16.
    EXPECT_EQ(Ticks(5), (std::vector<double>{10, 12, 14, 15, 16}));
    EXPECT_EQ(Member("__delay_end"), times.back() + 450);
    heldUntil(16);
    Ticks(static_cast<int>(max) - 17);
    EXPECT_EQ(Saw().complete, 1);
    EXPECT_EQ(Saw().perChar.size(), max);
    // The fourth window opening reused the first.
    EXPECT_EQ(Member("__window_index"), 0);
}

// skip reveals everything in one tick, over pauses and delays, even when asked before the first
// draw; skip_to_pause stops at a pause, and unpausing goes on at normal speed; ignore_delay.
TEST_F(TypistE2E, SkipSkipToPauseAndIgnoreDelay) {
    Start();
    const char* text = "ab[pause]cd[delay]ef[pause]gh";
    Begin(text, [](Value& t) { Invoke(Invoke(t, v_in, 0.5, 0), v_skip); });
    const double max = Max();
    EXPECT_EQ(Head(), max);
    EXPECT_EQ(Saw().complete, 1);
    EXPECT_EQ(Saw().perChar.size(), max);
    EXPECT_FALSE(Flag("__paused"));
    EXPECT_EQ(Now([] { return Invoke(Typist(), v_get_state).Real(); }), 1);

    Saw() = Seen();
    Begin(text, [](Value& t) { Invoke(Invoke(t, v_in, 1, 0), v_skip_to_pause); });
    EXPECT_EQ(Head(), 2);
    EXPECT_TRUE(Flag("__paused"));
    EXPECT_EQ(Ticks(2), (std::vector<double>{2, 2}));
    Do([](Value& t) { Invoke(t, v_unpause); });
    EXPECT_FALSE(Flag("__skip"));
    EXPECT_EQ(Ticks(2), (std::vector<double>{3, 4}));
    // The delay at 4 holds the head; ignore_delay lets it go at the next tick.
    EXPECT_EQ(Ticks(2), (std::vector<double>{4, 4}));
    Do([](Value& t) { Invoke(t, v_ignore_delay); });
    EXPECT_EQ(Ticks(2), (std::vector<double>{5, 6}));
    EXPECT_EQ(Saw().complete, 0);
}

// Hiding moves the head by speed without events or calls; backwards; skip hides at once. The state
// runs from 1 to 2.
TEST_F(TypistE2E, HidingCountsFromOneToTwo) {
    Start();
    Begin("ab[pause]cdefghij", [](Value& t) { Invoke(t, v_out, 0.5, 0); });
    EXPECT_EQ(Ticks(3), (std::vector<double>{0.5, 1, 1.5}));
    const double max = Max();
    EXPECT_NEAR(Now([] { return Invoke(Typist(), v_get_state).Real(); }), 1 + 1.5 / max, 1e-9);
    EXPECT_FALSE(Flag("__backwards"));
    EXPECT_FALSE(Flag("__paused"));
    EXPECT_EQ(Ticks(3), (std::vector<double>{2, 2.5, 3}));
    EXPECT_TRUE(Saw().perChar.empty());
    Do([](Value& t) { Invoke(t, v_skip); });
    EXPECT_EQ(Head(), max);
    EXPECT_EQ(Now([] { return Invoke(Typist(), v_get_state).Real(); }), 2);
    EXPECT_EQ(Saw().complete, 0);
    // in after out restarts from the start of the page.
    Do([](Value& t) { Invoke(t, v_in, 1, 0); });
    EXPECT_EQ(Now([] { return Invoke(Typist(), v_get_position).Real(); }), 0);
    EXPECT_EQ(Ticks(3), (std::vector<double>{1, 2, 2}));
    EXPECT_TRUE(Flag("__paused"));
}

// get_state: never drawn 0; revealing with smoothness (head and tail over max + smoothness), the
// cap while a delay runs; a model that is gone answers 2.
TEST_F(TypistE2E, StateQueryFollowsHeadTailAndWaits) {
    Start();
    Frame([] {
        Value t = Call(zvl_Script_vevizuri_typist);
        Invoke(t, v_in, 1, 3);
        EXPECT_EQ(Invoke(t, v_get_state).Real(), 0);
        EXPECT_EQ(Invoke(t, v_get_position).Real(), 0);
        EXPECT_TRUE(Invoke(t, v_get_text_element).IsUndefined());
        Value windows = ::Member(t, "__window_array");
        EXPECT_EQ(windows[0].Get().Real(), 0);
        for (int32_t i = 1; i < 6; ++i) EXPECT_EQ(windows[i].Get().Real(), -3);
    });
    Begin("abcdefghij", [](Value& t) { Invoke(t, v_in, 1, 3); });
    Ticks(5);
    const double max = Max();
    Frame([&] {
        Value t = Typist();
        Value windows = ::Member(t, "__window_array");
        EXPECT_EQ(windows[0].Get().Real(), 5);
        EXPECT_EQ(windows[1].Get().Real(), 2);
        EXPECT_NEAR(Invoke(t, v_get_state).Real(), 5.0 / (max + 3), 1e-12);
        EXPECT_TRUE(Invoke(t, v_get_text_element)[v_ref] == Text());
    });
    Ticks(static_cast<int>(max) + 3 - 5);
    Frame([] {
        Value t = Typist();
        EXPECT_EQ(Invoke(t, v_get_state).Real(), 1);
        SetMember(t, "__delay_paused", true);
        EXPECT_NEAR(Invoke(t, v_get_state).Real(), 1 - 2 * Call(f_math_get_epsilon).Real(), 1e-15);
        // An event still waiting caps it the same way; a page past the model's reads as shown.
        SetMember(t, "__delay_paused", false);
        SetMember(t, "__event_stack", Value::Array({Value::Struct()}));
        EXPECT_NEAR(Invoke(t, v_get_state).Real(), 1 - 2 * Call(f_math_get_epsilon).Real(), 1e-15);
        SetMember(t, "__event_stack", Value::Array({}));
        SetMember(t, "__last_page", 3);
        SetMember(t, "__in", false);
        EXPECT_EQ(Invoke(t, v_get_state).Real(), 1);
        SetMember(t, "__last_page", 0);
        EXPECT_EQ(Invoke(t, v_get_state).Real(), 2);
        // An element whose text is gone has no model.
        SetMember(Text(), "__text", "");
        EXPECT_EQ(Invoke(t, v_get_state).Real(), 2);
    });
}

// Drawing with another element, or the element turning the page, restarts the typist; a skip asked
// for before the new page's first draw carries over.
TEST_F(TypistE2E, AnotherElementOrPageRestartsTheReveal) {
    Start();
    Begin("abc[/page]defg", [](Value& t) { Invoke(t, v_in, 1, 0); });
    EXPECT_EQ(Ticks(2), (std::vector<double>{1, 2}));
    Frame([] { Call(f_variable_global_set, "typist_other", Element("xyz")); });
    const auto drawOther = [&] {
        g_Run.frameDelta = frame;
        Invoke(Typist(), v___tick, Call(f_variable_global_get, "typist_other"), Value());
    };
    Frame(drawOther);
    Frame([] { EXPECT_EQ(Invoke(Typist(), v_get_position).Real(), 1); });
    EXPECT_EQ(Ticks(1), (std::vector<double>{1}));  // back on the first element: from the start again
    Frame([] {
        SetMember(Text(), "__page", 1);
        Invoke(Typist(), v_skip);
    });
    const double head = Ticks(1)[0];
    EXPECT_EQ(Member("__last_page"), 1);
    EXPECT_EQ(head, Max());
    EXPECT_EQ(Saw().complete, 1);
}

// The element's text replaced by a shorter one while a typist reveals its second page: drawing with
// the typist, as a game does, moves the element to the new text's only page and the typist starts it
// over and reveals it to the end, instead of waiting for a page that is gone.
TEST_F(TypistE2E, ATypistOnAPageTheNewTextLacksRevealsTheLastPage) {
    Start();
    Begin("abc[/page]defg", [](Value& t) { Invoke(t, v_in, 1, 0); });
    Frame([] { Invoke(Text(), v_page, 1); });
    const auto draw = [&] {
        double head = 0;
        Frame([&] {
            g_Run.frameDelta = frame;
            Invoke(Text(), v_draw, 0, 0, Typist());
            head = Invoke(Typist(), v_get_position).Real();
        });
        return head;
    };
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(draw(), 2);
    Frame([] { Invoke(Text(), v_overwrite, "xyz"); });
    EXPECT_EQ(draw(), 1) << "from the start of the page";
    EXPECT_EQ(Member("__last_page"), 0);
    EXPECT_EQ(Now([] { return Invoke(Text(), v_get_page).Real(); }), 0);
    const double max = Max();
    EXPECT_GE(max, 3);
    for (double expected = 2; expected <= max; ++expected) EXPECT_EQ(draw(), expected);
    EXPECT_EQ(Saw().complete, 1);
    EXPECT_EQ(Now([] { return Invoke(Typist(), v_get_state).Real(); }), 1);
}

// One sound at a time: a click of 40 ms every third frame at speed 1 (overlap 0), its
// pitch drawn between the bounds from the library's generator; per character: a sound on each tick
// that enters a whole position.
TEST_F(TypistE2E, TypingSoundsOneAtATimeAndPerCharacter) {
    Start();
    const auto seed = [] {
        Value statics = Statics(zvl_Script___vevizuri_random);
        statics[v__once] = true;
        statics[v__lcg] = 12345;
    };
    double lcg = 12345;
    const auto next = [&] {
        lcg = std::fmod(48271.0 * lcg, 2147483647.0);
        return lcg / 2147483648.0;
    };
    int32_t before = 0;
    Begin("abcdefghijklmnopqrst", [&](Value& t) {
        seed();
        before = Call(f_audio_play_sound, kVoice, 0, false).Int();
        Invoke(t, v_in, 1, 0);
        Invoke(t, v_sound, kClick, 0, 0.9, 1.1, 0.5);
    });
    Ticks(12);
    // Sounds start at ticks 1, 4, 7, 10: each may start when the last has ended (40 ms, 3 frames).
    std::vector<double> pitches;
    for (int32_t h = before + 1; Audio_SoundExists(h); ++h) {
        pitches.push_back(Audio_SoundGetPitch(h));
        EXPECT_EQ(Audio_SoundGetAsset(h), kClick);
        EXPECT_NEAR(Audio_SoundGetGain(h), 0.5, 1e-6);
    }
    ASSERT_EQ(pitches.size(), 4u);
    for (double pitch : pitches) {
        next();  // the choice among the one sound
        EXPECT_NEAR(pitch, 0.9 + 0.2 * next(), 1e-6);
    }

    Begin("abcdefghijklmnopqrst", [&](Value& t) {
        before = Call(f_audio_play_sound, kVoice, 0, false).Int();
        Invoke(t, v_in, 0.5, 0);
        Invoke(t, v_sound_per_char, Value::Array({kClick, kClick}), 1, 1);
    });
    std::vector<int32_t> counts;
    for (int i = 0; i < 6; ++i) {
        Ticks(1);
        int32_t n = 0;
        for (int32_t h = before + 1; Audio_SoundExists(h); ++h) ++n;
        counts.push_back(n);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 1, 1, 2, 2, 3}));
    // A sound named in the text plays from its event.
    Begin("a[snd_voice]b", [&](Value& t) {
        before = Call(f_audio_play_sound, kClick, 0, false).Int();
        Invoke(t, v_in, 1, 0);
    });
    Ticks(2);
    EXPECT_TRUE(Audio_SoundExists(before + 1));
    EXPECT_EQ(Audio_SoundGetAsset(before + 1), kVoice);
}

// Synchronised to a playing voice line, "sync" events wait for its track position; a sync without a
// time is traced and skipped; delays are ignored; a stopped sound ends the synchronisation.
TEST_F(TypistE2E, SyncToASoundWaitsForItsTrackPosition) {
    Start();
    int32_t voice = 0;
    Begin("ab[sync,0.5]cd[delay]ef[sync]gh[sync,2]ij", [&](Value& t) {
        voice = Call(f_audio_play_sound, kVoice, 0, false).Int();
        Invoke(Invoke(t, v_in, 1, 0), v_sync_to_sound, voice);
    });
    EXPECT_TRUE(Flag("__sync_started"));
    EXPECT_EQ(Ticks(4), (std::vector<double>{1, 2, 2, 2}));
    EXPECT_TRUE(Flag("__sync_paused"));
    Audio_SoundSetTrackPosition(voice, 0.6f);
    // Past 0.5 s: on to the delay (ignored) and the sync without a time (skipped with a trace).
    EXPECT_EQ(Ticks(6), (std::vector<double>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(CountLines(*harness, "[sync] command without a time"), 1) << Console(*harness);
    EXPECT_EQ(Ticks(2), (std::vector<double>{8, 8}));
    // The voice stops: the synchronisation ends and the reveal runs on.
    Audio_StopSound(voice);
    EXPECT_EQ(Ticks(2), (std::vector<double>{9, 10}));
    EXPECT_FALSE(Flag("__sync_started"));

    Frame([&] {
        Value t = Typist();
        EXPECT_EQ(
            ErrorOf([&] { Invoke(t, v_sync_to_sound, kVoice); }),
            "Vevizuri:\nCannot synchronise to a sound asset. Please provide a sound instance (as returned by "
            "audio_play_sound())\n ");
        EXPECT_EQ(ErrorOf([&] { Invoke(t, v_sync_to_sound, voice); }),
                  "Vevizuri:\nSound instance " + std::to_string(voice) +
                      " is not playing\nCannot sync to a stopped sound instance\n ");
    });
}

// The game's own events run inside the execution scope with (element, data, position); per line the
// position counts lines; a handler that restarts the typist ends the event loop without harm.
TEST_F(TypistE2E, GameEventsRunInTheirScopeAndMayRestartTheTypist) {
    Start();
    Frame([] {
        Call(zvl_Script_vevizuri_typists_add_event, "ping", MethodOf(RecordEvent));
        Call(zvl_Script_vevizuri_typists_add_event, "restart", MethodOf(RestartTypist));
        Call(f_variable_global_set, "typist_scope", Value::Struct());
        SetMember(Call(f_variable_global_get, "typist_scope"), "tag", "scope");
    });
    Frame(
        [] { Call(f_ds_map_set, Call(zvl_Script___vevizuri_get_typewriter_events_map), "unknown_evt", -1); });
    Begin("ab[ping,x,y]cd[unknown_evt]e", [](Value& t) { Invoke(t, v_in, 1, 0); });
    Ticks(static_cast<int>(Max()));
    EXPECT_EQ(Saw().events, (std::vector<std::string>{"2:x,y"}));
    EXPECT_EQ(::Member(Saw().eventSelf, "tag").Text(), "scope");
    EXPECT_EQ(Saw().complete, 1);
    EXPECT_TRUE(Saw().completeScope == Call(f_variable_global_get, "typist_scope"));
    EXPECT_EQ(CountLines(*harness, "Warning! Event [unknown_evt] not recognised"), 1);

    // Per line: the second line's event is at line position 1.
    Saw() = Seen();
    Begin(
        "ab\ncd[ping]\nef", [](Value& t) { Invoke(t, v_in, 1, 0); }, true);
    Ticks(4);
    EXPECT_EQ(Saw().events, (std::vector<std::string>{"2:"}));

    Saw() = Seen();
    Begin("ab[restart][ping]cd", [](Value& t) { Invoke(t, v_in, 1, 0); });
    EXPECT_EQ(Ticks(3), (std::vector<double>{1, 0, 1}));
    EXPECT_EQ(Saw().events, (std::vector<std::string>{"restart"}));
}

// What the typist hands the text shaders, read back from the program's uniform store.
namespace {

const uint8_t* Stored(int32_t shader, const char* name) {
    ShaderRecord* r = Shader_Get(shader);
    CompiledShader* s = CompiledShader_Get(r->compiled);
    const int32_t h = Shader_GetUniform(r, name);
    EXPECT_GE(h, 0) << name;
    const ShaderUniform& u = s->uniforms[h];
    return s->buffers[u.buffer].cpu.data() + u.offset;
}
int32_t StoredInt(int32_t shader, const char* name) {
    int32_t i;
    std::memcpy(&i, Stored(shader, name), 4);
    return i;
}
std::vector<float> StoredFloats(int32_t shader, const char* name, int32_t n) {
    std::vector<float> f(static_cast<size_t>(n));
    std::memcpy(f.data(), Stored(shader, name), 4 * static_cast<size_t>(n));
    return f;
}

}  // namespace

TEST_F(TypistE2E, TheUniformsTellTheShaderTheWindowsAndTheEase) {
    Start();
    Begin("abcdefghij", [](Value& t) { Invoke(t, v_in, 1, 2); });
    Ticks(3);
    const int32_t characters = static_cast<int32_t>(Max());
    const struct {
        const char* what;
        std::function<void(Value&)> setup;  // on the ticked typist
        int32_t method, charMax, useLines;
        std::vector<float> ease;  // smoothness, x, y, xscale, yscale, rotation, alpha duration
    } cases[] = {
        {"revealing", [](Value&) {}, 1, 0, 0, {2, 0, 0, 1, 1, 0, 1}},
        {"eased",
         [](Value& t) { Invoke(t, v_ease, 3, 5, 6, 0.5, 0.25, 45, 2); },
         3,
         0,
         0,
         {2, 5, 6, 0.5f, 0.25f, 45, 2}},
        {"hiding", [](Value& t) { Invoke(t, v_out, 1, 0); }, 18, 0, 0, {0, 5, 6, 0.5f, 0.25f, 45, 2}},
        {"hiding backwards",
         [](Value& t) { Invoke(t, v_out, 1, 0, true); },
         18,
         characters,
         0,
         {0, 5, 6, 0.5f, 0.25f, 45, 2}},
        {"per line backwards",
         [](Value& t) { SetMember(t, "__per_line", true); },
         18,
         1,
         1,
         {0, 5, 6, 0.5f, 0.25f, 45, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame([&] {
            Value t = Typist();
            c.setup(t);
            Invoke(t, v___tick, Text(), Value());
            for (int32_t shader : {kShaderStandard, kShaderMsdf}) {
                Call(f_shader_set, shader);
                Invoke(t, shader == kShaderStandard ? v___set_shader_uniforms : v___set_msdf_shader_uniforms);
                EXPECT_EQ(StoredInt(shader, "u_iTypewriterMethod"), c.method);
                EXPECT_EQ(StoredInt(shader, "u_iTypewriterCharMax"), c.charMax);
                EXPECT_EQ(StoredInt(shader, "u_iTypewriterUseLines"), c.useLines);
                const std::vector<float> ease = {StoredFloats(shader, "u_fTypewriterSmoothness", 1)[0],
                                                 StoredFloats(shader, "u_vTypewriterStartPos", 2)[0],
                                                 StoredFloats(shader, "u_vTypewriterStartPos", 2)[1],
                                                 StoredFloats(shader, "u_vTypewriterStartScale", 2)[0],
                                                 StoredFloats(shader, "u_vTypewriterStartScale", 2)[1],
                                                 StoredFloats(shader, "u_fTypewriterStartRotation", 1)[0],
                                                 StoredFloats(shader, "u_fTypewriterAlphaDuration", 1)[0]};
                EXPECT_EQ(ease, c.ease);
                // The windows the tick of this frame has just moved.
                Value windows = ::Member(t, "__window_array");
                // std140 gives each array element its own 16 bytes.
                const std::vector<float> sent = StoredFloats(shader, "u_fTypewriterWindowArray", 24);
                for (int32_t i = 0; i < 6; ++i)
                    EXPECT_EQ(sent[4 * i], static_cast<float>(windows[i].Get().Real())) << i;
            }
            Call(f_shader_reset);
        });
    }
    // A typist with no direction sends only the method, 0; the rest keep what they had.
    Frame([] {
        Value fresh = Call(zvl_Script_vevizuri_typist);
        Invoke(fresh, v___tick, Text(), Value());
        Call(f_shader_set, kShaderStandard);
        Invoke(fresh, v___set_shader_uniforms);
        Call(f_shader_reset);
        EXPECT_EQ(StoredInt(kShaderStandard, "u_iTypewriterMethod"), 0);
        EXPECT_EQ(StoredInt(kShaderStandard, "u_iTypewriterCharMax"), 1);
        EXPECT_EQ(StoredFloats(kShaderStandard, "u_fTypewriterStartRotation", 1)[0], 45);
    });
    // Hiding backwards past the element's pages: the trace, and character maximum 0.
    Frame([] {
        Value t = Typist();
        SetMember(t, "__last_page", 3);
        Call(f_shader_set, kShaderStandard);
        Invoke(t, v___set_shader_uniforms);
        Call(f_shader_reset);
        EXPECT_EQ(StoredInt(kShaderStandard, "u_iTypewriterCharMax"), 0);
    });
    EXPECT_EQ(CountLines(*harness, "Warning! Typist page (3"), 1) << Console(*harness);
}

// Registration of the game's typist events with every message, the typist's own errors, the public
// scripts of the older interface, and the flag of vevizuri_typist.
TEST_F(TypistE2E, EventRegistrationAndMisuseGiveTheirMessages) {
    Start();
    Frame([&] {
        Value events = Call(zvl_Script___vevizuri_get_typewriter_events_map);
        const auto add = [](const Value& name, const Value& function) {
            return ErrorOf([&] { Call(zvl_Script_vevizuri_typists_add_event, name, function); });
        };
        const struct {
            Value name, function;
            const char* error;
        } errors[] = {
            {5, MethodOf(RecordEvent),
             "Vevizuri:\nEvent names should be strings.\n(Input to script was \"5\")\n "},
            {"e1", "text", "Vevizuri:\nInvalid function provided\n(Input datatype was \"string\")\n "},
            {"e2", 4321, "Vevizuri:\nScript with asset index 4321 doesn't exist\n \n "},
            {"e3", -1, "Vevizuri:\nScript with asset index -1 doesn't exist\n \n "},
        };
        for (const auto& e : errors) EXPECT_EQ(add(e.name, e.function), e.error);
        Call(zvl_Script_vevizuri_add_macro, "mac", MethodOf(RecordEvent));
        for (const char* clash : {"c_red", "wave", "mac"}) EXPECT_EQ(add(clash, MethodOf(RecordEvent)), "");
        for (const char* name : {"e1", "e2", "e3", "c_red", "wave", "mac"})
            EXPECT_FALSE(static_cast<bool>(Call(f_ds_map_exists, events, name))) << name;
        EXPECT_EQ(add("pause", MethodOf(RecordEvent)), "");
        EXPECT_EQ(add("ping2", MethodOf(RecordEvent)), "");
        EXPECT_EQ(add("ping2", MethodOf(RestartTypist)), "");
        EXPECT_TRUE(Call(f_ds_map_find_value, events, "ping2") == Call(f_ds_map_find_value, events, "ping2"));
        Call(f_ds_map_set, events, "odd", -3);
        EXPECT_EQ(add("odd", MethodOf(RecordEvent)), "");
        for (const char* name : {"delay", "sync", "speed", "/speed"}) Call(f_ds_map_set, events, name, 7);
        Call(zvl_Script___vevizuri_typewrite_events_map_initialize);
        for (const char* name : {"pause", "delay", "sync", "speed", "/speed"}) {
            EXPECT_TRUE(static_cast<bool>(Call(f_ds_map_exists, events, name))) << name;
            EXPECT_TRUE(Call(f_ds_map_find_value, events, name).IsUndefined()) << name;
        }
        EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Call(f_ds_map_find_value, events, "ping2"))));

        // The older interface, with any arguments.
        const std::string moved =
            "Vevizuri:\nvevizuri_typewriter_add_character_delay() has been moved to a typist method\nPlease "
            "use "
            "<typist>.character_delay_add() instead\nAdditioanlly, VEVIZURI_ALLOW_GLYPH_DATA_GETTER must be "
            "set to "
            "<true> to use per-character delay\n ";
        EXPECT_EQ(ErrorOf([] { Call(zvl_Script_vevizuri_typewriter_add_character_delay); }), moved);
        EXPECT_EQ(ErrorOf([] { Call(zvl_Script_vevizuri_typewriter_add_character_delay, "a", 1, 2); }),
                  moved);
        EXPECT_EQ(ErrorOf([] { Call(zvl_Script_vevizuri_typewriter_add_event, "x"); }),
                  "Vevizuri:\nvevizuri_typewriter_add_event() has been replaced by "
                  "vevizuri_typists_add_event()\n ");

        // The per-line flag; the constructor's methods are shared.
        for (const auto& [given, stored] : {std::pair{Value(), false}, std::pair{Value(true), true}}) {
            Value t = Call(zvl_Script_vevizuri_typist, given);
            EXPECT_EQ(static_cast<bool>(::Member(t, "__per_line")), stored);
        }
        // Made by the constructor itself without a flag: per character too.
        EXPECT_FALSE(static_cast<bool>(
            ::Member(New(zvl_Script___vevizuri_class_typist, "__vevizuri_class_typist"), "__per_line")));
        Value a = Call(zvl_Script_vevizuri_typist), b = Call(zvl_Script_vevizuri_typist, true);
        EXPECT_TRUE(a[v_in] == b[v_in]);
        EXPECT_TRUE(
            static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, "__vevizuri_class_typist"))));
        EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, "vevizuri_typist"))));

        // The typist's own fatal errors and the controls around them.
        EXPECT_EQ(ErrorOf([&] { Invoke(a, v_character_delay_add, "a", 100); }),
                  "Vevizuri:\nVEVIZURI_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use per-character "
                  "delay\n ");
        EXPECT_EQ(
            ErrorOf([&] { Invoke(a, v_sound_per_char, kClick, 1, 1, "abc"); }),
            "Vevizuri:\nVEVIZURI_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use sound-per-character "
            "exceptions\n ");
        Invoke(a, v_sound, kClick, 0, 1, 1);
        EXPECT_EQ(Call(f_array_length, ::Member(a, "__sound_array")).Int(), 1);
        EXPECT_EQ(::Member(a, "__sound_gain").Real(), 1);
        EXPECT_TRUE(Invoke(Invoke(a, v_character_delay_remove, "ab"), v_character_delay_clear) == a);
        EXPECT_FALSE(static_cast<bool>(::Member(a, "__character_delay")));
        Invoke(a, v_skip, false);
        EXPECT_FALSE(static_cast<bool>(::Member(a, "__skip")));
        EXPECT_TRUE(static_cast<bool>(::Member(a, "__skip_paused")));
    });
    EXPECT_EQ(CountLines(*harness, "Warning! Event name \"c_red\" has already been defined as a colour"), 1);
    EXPECT_EQ(CountLines(*harness, "Warning! Event name \"wave\" has already been defined as an effect"), 1);
    EXPECT_EQ(CountLines(*harness, "Warning! Macro name \"mac\" has already been defined as a macro"), 1);
    EXPECT_EQ(CountLines(*harness, "Warning! Overwriting event [pause]"), 0);
    EXPECT_EQ(CountLines(*harness, "Warning! Overwriting event [ping2] tied to \""), 1) << Console(*harness);
    EXPECT_EQ(CountLines(*harness, "Warning! Overwriting event [odd] tied to <invalid script>"), 1);
}

// The element's legacy typewriter methods: each one is the library's fatal error, pointing to the
// project's documentation, and changes nothing on the element.
TEST_F(TypistE2E, LegacyTypewriterMethodsReportTheirReplacement) {
    Start();
    Frame([] {
        Value e = Element("abcdefghij");
        const std::string message =
            "Vevizuri:\n.typewriter_*() methods have been deprecated\nIt is recommend you move to the new "
            "\"typist\" "
            "system\nPlease visit docs/typists.md in the project's documentation\n \n(Set "
            "VEVIZURI_WARNING_LEGACY_TYPEWRITER to <false> to turn off this warning)\n ";
        const CompiledNameEntry* methods[] = {&v_typewriter_off,
                                              &v_typewriter_reset,
                                              &v_typewriter_in,
                                              &v_typewriter_out,
                                              &v_typewriter_skip,
                                              &v_typewriter_sound,
                                              &v_typewriter_sound_per_char,
                                              &v_typewriter_function,
                                              &v_typewriter_pause,
                                              &v_typewriter_unpause,
                                              &v_typewriter_ease,
                                              &v_get_typewriter_state,
                                              &v_get_typewriter_paused,
                                              &v_get_typewriter_pos};
        for (const CompiledNameEntry* method : methods) {
            EXPECT_EQ(ErrorOf([&] { Invoke(e, *method, 1, 0); }), message) << method->name;
            EXPECT_FALSE(static_cast<bool>(Call(f_variable_struct_exists, e, "__tw_legacy_typist")));
            EXPECT_FALSE(static_cast<bool>(Call(f_variable_struct_exists, e, "__tw_legacy_typist_use")));
        }
    });
}

}  // namespace e2e_typist
