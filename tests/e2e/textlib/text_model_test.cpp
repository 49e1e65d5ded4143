// The text model in a running game: registration in the model cache, rebuilding, flushing and
// resetting, drawing pages, the queries, and the library's shaders at the head of the shader table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/exception/exception.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/graphics/shader/shader.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/model/shaders.h"
#include "textlib/support/library_script.h"
#include "tools/zvpack/lib/tags.h"

namespace e2e_tmodel {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;
using textprobe::CountLines;
using textprobe::ErrorOf;
using textprobe::InLibraryGame;

namespace {

// Pages that log their method calls: "<tag>.<method>(<arguments>)".
std::vector<std::string>& PageLog() {
    static std::vector<std::string> log;
    return log;
}

void LogCall(const char* method, int argc, RValue** args) {
    std::string line = Member(SelfValue(), "tag").Text() + "." + method + "(";
    for (int i = 0; i < argc; ++i) {
        const Value v = Value::Copy(args[i]);
        line += (i ? "," : "") + (v.IsUndefined() ? std::string("undefined") : v.Text());
    }
    PageLog().push_back(line + ")");
}

#define FAKE_PAGE_METHOD(method)                                                                \
    RValue* FakePage_##method(CInstance* s, CInstance* o, RValue* r, int argc, RValue** args) { \
        Script script("fake page " #method, s, o);                                              \
        LogCall(#method, argc, args);                                                           \
        return Return(r, Value());                                                              \
    }
FAKE_PAGE_METHOD(__submit)
FAKE_PAGE_METHOD(__freeze)
FAKE_PAGE_METHOD(__flush)
FAKE_PAGE_METHOD(__finalize_vertex_buffers)
#undef FAKE_PAGE_METHOD

RValue* FakePage_GlyphData(CInstance* s, CInstance* o, RValue* r, int argc, RValue** args) {
    Script script("fake page __get_glyph_data", s, o);
    LogCall("__get_glyph_data", argc, args);
    return Return(r, "glyph");
}

Value FakePage(const char* tag, double minX, double minY, double maxX, double maxY, double lines,
               double glyphs) {
    Value p = Value::Struct();
    SetMember(p, "tag", tag);
    SetMember(p, "__submit", MethodOf(FakePage___submit));
    SetMember(p, "__freeze", MethodOf(FakePage___freeze));
    SetMember(p, "__flush", MethodOf(FakePage___flush));
    SetMember(p, "__finalize_vertex_buffers", MethodOf(FakePage___finalize_vertex_buffers));
    SetMember(p, "__get_glyph_data", MethodOf(FakePage_GlyphData));
    p[v___min_x] = minX;
    p[v___min_y] = minY;
    p[v___max_x] = maxX;
    p[v___max_y] = maxY;
    p[v___line_count] = lines;
    p[v___glyph_count] = glyphs;
    return p;
}

// A model whose layout results and pages are the test's: pages A and B, a box of (-5, -6, 100, 40).
Value ModelWithFakePages(const Value& element, const std::string& name) {
    Value m = TextElement_NewModel(element, name);
    Invoke(m, v___reset);
    m[v___pages_array] =
        Value::Array({FakePage("A", 1, 2, 80, 20, 2, 11), FakePage("B", 3, 4, 90, 30, 1, 6)});
    m[v___pages] = 2;
    m[v___min_x] = -5;
    m[v___min_y] = -6;
    m[v___max_x] = 100;
    m[v___max_y] = 40;
    m[v___width] = 200;
    m[v___height] = 46;
    for (const CompiledNameEntry* flag : {&v___pad_bbox_l, &v___pad_bbox_t, &v___pad_bbox_r, &v___pad_bbox_b})
        m[*flag] = false;
    PageLog().clear();
    return m;
}

// Models are built on the layout fixture's font.
Value Font() {
    return Value(textfixture::kFont);
}

// Pages are drawn here without an element: the text shaders get the plain element's blend (opaque
// white) that the element's uniform setters would send.
void PlainTextShaders() {
    for (const int32_t shader : {kShaderStandard, kShaderMsdf}) {
        Call(f_shader_set, shader);
        Call(f_shader_set_uniform_f, Call(f_shader_get_uniform, shader, "u_vColourBlend"), 1, 1, 1, 1);
    }
    Call(f_shader_reset);
}

}  // namespace

TEST(TextModel, TheLibrarysSixShadersLeadTheShaderTable) {
    E2EOptions o = TextlibProbe_Options();
    o.realGpu = true;
    E2EHarness h(o);
    InLibraryGame(h, [] {
        for (int32_t i = 0; i < kLibraryShaderCount; ++i) {
            SCOPED_TRACE(i);
            const ShaderRecord* record = Shader_Get(i);
            ASSERT_NE(record, nullptr);
            EXPECT_STREQ(record->name, kLibraryShaderNames[i]);
            EXPECT_EQ(record->errorText, nullptr) << record->errorText;
        }
        EXPECT_STREQ(Shader_Get(kShaderMsdf)->name, "shader_vevizuri_msdf");
        EXPECT_STREQ(Shader_Get(kShaderStandard)->name, "shader_vevizuri_standard");
        // The page-level uniforms of the MSDF shader are there to be set.
        for (const char* uniform : {"u_vTexel", "u_fMSDFRange", "u_fMSDFThicknessOffset", "u_fSecondDraw"})
            EXPECT_GE(Shader_GetUniform(Shader_Get(kShaderMsdf), uniform), 0) << uniform;
    });
}

TEST(TextModel, AModelRegistersItselfAndARebuildFlushesTheLiveModelOnce) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        const Value element = TextElement_Minimal("", Font());
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Value dict = cache[v___mcache_dict];
        Value names = cache[v___mcache_name_array];
        auto entry = [&](const char* name) { return Member(dict, name); };
        auto occurrences = [&](const char* name) {
            int n = 0;
            for (int32_t i = 0; i < Call(f_array_length, names).Int(); ++i) n += names[i] == name;
            return n;
        };

        // The script file's initialiser bound the constructor as a global function.
        EXPECT_TRUE(
            static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, "__vevizuri_class_model"))));
        Value first = TextElement_NewModel(element, "abc:");
        Value weak = entry("abc:");
        ASSERT_TRUE(static_cast<bool>(Call(f_weak_ref_alive, weak)));
        EXPECT_TRUE(weak[v_ref] == first);
        EXPECT_EQ(occurrences("abc:"), 1);
        EXPECT_EQ(first[v___cache_name].Get().Text(), "abc:");
        EXPECT_FALSE(static_cast<bool>(first[v___flushed]));
        EXPECT_EQ(CountLines(h, "Rebuilding model"), 0);
        // The shared members are the cache state's own containers.
        EXPECT_TRUE(first[v___mcache_dict] == dict);
        EXPECT_TRUE(first[v___mcache_name_array] == names);

        // A second build under the live name: one trace, the older model flushed, the entry moved.
        Value second = TextElement_NewModel(element, "abc:");
        EXPECT_EQ(CountLines(h, "Vevizuri: Warning! Rebuilding model \"abc:\""), 1) << Console(h);
        EXPECT_TRUE(static_cast<bool>(first[v___flushed]));
        EXPECT_EQ(first[v___pages].Real(), 0);
        EXPECT_TRUE(entry("abc:")[v_ref] == second);
        EXPECT_EQ(occurrences("abc:"), 2);

        // Flushing twice: the entry goes once, the name stays for the upkeep to remove.
        Invoke(second, v___flush);
        EXPECT_TRUE(entry("abc:").IsUndefined());
        EXPECT_TRUE(static_cast<bool>(second[v___flushed]));
        Invoke(second, v___flush);
        EXPECT_EQ(occurrences("abc:"), 2);

        // No live model under the name: no trace, no flush.
        Value third = TextElement_NewModel(element, "abc:");
        EXPECT_EQ(CountLines(h, "Rebuilding model"), 1);
        EXPECT_TRUE(entry("abc:")[v_ref] == third);
        EXPECT_EQ(occurrences("abc:"), 3);
        // Models of other names leave each other alone.
        Value other = TextElement_NewModel(element, "xyz:");
        EXPECT_FALSE(static_cast<bool>(third[v___flushed]));
        EXPECT_TRUE(entry("xyz:")[v_ref] == other);
    });
}

// The cache can name a model that the collector's sweep, under way, has already found unreachable:
// its reference still holds the target, but `ref` no longer yields it. A rebuild under that name
// must take it as gone, as after the sweep, not try to flush what `ref` gave.
TEST(TextModel, ARebuildWhileTheSweepHoldsTheOlderModelTakesItAsGone) {
    E2EHarness h(TextFixture_Options());
    ASSERT_TRUE(h.Start()) << Console(h);
    // From here the collector's steps, the frames' own included, are each a few slots long.
    static int64_t now = 0;
    GC_SetClock(+[] { return now += 1; });
    const GCSettings saved = g_GCSettings;
    g_GCSettings.timeBudget = 0;
    g_GCSettings.timeCheckInterval = 1;
    struct Restore {
        GCSettings settings;
        ~Restore() {
            g_GCSettings = settings;
            GC_SetClock(nullptr);
        }
    } restore{saved};
    CWeakRef* watch = nullptr;
    textprobe::NextFrame(h, [&] {
        // Nothing but the cache's weak reference holds the model once the frame ends.
        TextElement_NewModel(TextElement_Minimal("", Font()), "swept:");
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Value weak = Member(cache[v___mcache_dict], "swept:");
        watch = static_cast<CWeakRef*>(weak.raw()->obj);
    });
    ASSERT_NE(watch, nullptr);
    KKObjectBase* older = watch->target;
    ASSERT_NE(older, nullptr);

    // Steps between frames until the sweep has condemned the older model but not yet reached it.
    for (int steps = 0; steps < 200000 && !GC_IsCondemned(older); ++steps) GC_Collect(-1);
    ASSERT_TRUE(GC_IsCondemned(older));
    ASSERT_EQ(watch->target, older);

    std::string error = "not run";
    textprobe::NextFrame(h, [&] {
        ASSERT_TRUE(GC_IsCondemned(older)) << "the frame's own collector step must not reach it";
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Value weak = Member(cache[v___mcache_dict], "swept:");
        EXPECT_FALSE(static_cast<bool>(Call(f_weak_ref_alive, weak)));
        EXPECT_TRUE(Value(weak[v_ref]).IsUndefined());
        error = ErrorOf([&] {
            Value again = TextElement_NewModel(TextElement_Minimal("", Font()), "swept:");
            EXPECT_TRUE(Member(cache[v___mcache_dict], "swept:")[v_ref] == again);
        });
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(CountLines(h, "Rebuilding model"), 0) << Console(h);
}

TEST(TextModel, ResetReleasesThePagesAndClearsOnlyTheLayoutResults) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value m = ModelWithFakePages(TextElement_Minimal("", Font()), "reset:");
        Value oldPages = m[v___pages_array];
        m[v___valign] = 2;
        m[v___fit_scale] = 0.5;
        m[v___wrapped] = true;
        m[v___pad_bbox_l] = true;
        m[v___has_arabic] = true;
        m[v___uses_msdf_font] = true;
        m[v___frozen] = true;
        Invoke(m, v___reset);
        EXPECT_EQ(PageLog(), (std::vector<std::string>{"A.__flush()", "B.__flush()"}));
        for (const CompiledNameEntry* zero :
             {&v___pages, &v___width, &v___height, &v___min_x, &v___min_y, &v___max_x, &v___max_y})
            EXPECT_EQ(m[*zero].Real(), 0) << zero->name;
        EXPECT_TRUE(m[v___valign].Get().IsUndefined());
        EXPECT_EQ(m[v___fit_scale].Real(), 1);
        EXPECT_EQ(Call(f_array_length, m[v___pages_array]).Int(), 0);
        EXPECT_EQ(Call(f_array_length, oldPages).Int(), 2) << "a new array, not the old one emptied";
        for (const CompiledNameEntry* kept :
             {&v___wrapped, &v___pad_bbox_l, &v___has_arabic, &v___uses_msdf_font, &v___frozen})
            EXPECT_TRUE(static_cast<bool>(m[*kept])) << kept->name;
        EXPECT_FALSE(static_cast<bool>(m[v___flushed]));

        // A page made on the emptied model stands at index 0.
        Value page = Invoke(m, v___new_page);
        EXPECT_EQ(m[v___pages].Real(), 1);
        Value pages = m[v___pages_array];
        EXPECT_TRUE(pages[0] == page);
        EXPECT_EQ(Call(f_instanceof, page).Text(), "__vevizuri_class_page");
    });
}

TEST(TextModel, SubmitHandsThePageItsDrawAndAFlushedModelDrawsNothing) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value m = ModelWithFakePages(TextElement_Minimal("", Font()), "submit:");
        // The second pass only for Arabic or Thai text, and only when asked for.
        const struct {
            bool arabic, thai;
            Value asked;
            const char* page;
        } cases[] = {{false, false, true, "A.__submit(0.75,0)"},
                     {true, false, true, "A.__submit(0.75,1)"},
                     {false, true, true, "A.__submit(0.75,1)"},
                     {true, true, false, "A.__submit(0.75,0)"},
                     {true, false, Value(), "A.__submit(0.75,0)"}};
        for (const auto& c : cases) {
            PageLog().clear();
            m[v___has_arabic] = c.arabic;
            m[v___has_thai] = c.thai;
            if (c.asked.IsUndefined())
                Invoke(m, v___submit, 0, 0.75);
            else
                EXPECT_TRUE(Invoke(m, v___submit, 0, 0.75, c.asked).IsUndefined());
            EXPECT_EQ(PageLog(), std::vector<std::string>{c.page}) << c.arabic << c.thai;
        }
        PageLog().clear();
        Invoke(m, v___submit, 1, 2, false);
        EXPECT_EQ(PageLog(), std::vector<std::string>{"B.__submit(2,0)"});
        EXPECT_NE(ErrorOf([&] { Invoke(m, v___submit, 2, 1, false); }), "");
        EXPECT_NE(ErrorOf([&] { Invoke(m, v___submit, Value(), 1, false); }), "");

        // Freezing: every page once, in order, and never again.
        PageLog().clear();
        Invoke(m, v___freeze);
        Invoke(m, v___freeze);
        EXPECT_EQ(PageLog(), (std::vector<std::string>{"A.__freeze()", "B.__freeze()"}));
        EXPECT_TRUE(m[v___frozen] == true);

        // Finalising passes its argument through unchanged, a missing one as undefined.
        PageLog().clear();
        Invoke(m, v___finalize_vertex_buffers, true);
        Invoke(m, v___finalize_vertex_buffers);
        EXPECT_EQ(PageLog(),
                  (std::vector<std::string>{
                      "A.__finalize_vertex_buffers(1)", "B.__finalize_vertex_buffers(1)",
                      "A.__finalize_vertex_buffers(undefined)", "B.__finalize_vertex_buffers(undefined)"}));

        PageLog().clear();
        Invoke(m, v___flush);
        EXPECT_EQ(PageLog(), (std::vector<std::string>{"A.__flush()", "B.__flush()"}));
        PageLog().clear();
        EXPECT_TRUE(Invoke(m, v___submit, 0, 1, true).IsUndefined());
        EXPECT_TRUE(Invoke(m, v___submit, 7, 1, true).IsUndefined()) << "no page is looked up";
        EXPECT_TRUE(PageLog().empty());
        EXPECT_EQ(Invoke(m, v___get_page_count).Real(), 0);
        EXPECT_EQ(Call(f_array_length, Invoke(m, v___get_page_array)).Int(), 0);
    });
}

TEST(TextModel, QueriesReadTheBoxSizesAndPages) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value m = ModelWithFakePages(TextElement_Minimal("", Font()), "queries:");
        auto box = [&](const Value& page) {
            Value b = Invoke(m, v___get_bbox, page, 1, 2, 3, 4);
            return std::vector<double>{b[v_left].Real(), b[v_top].Real(), b[v_right].Real(),
                                       b[v_bottom].Real()};
        };
        // Each padding widens the box on its own side when its flag is true, else on the other.
        EXPECT_EQ(box(Value()), (std::vector<double>{-5 - 3, -6 - 4, 100 + 1, 40 + 2}));
        for (const CompiledNameEntry* flag :
             {&v___pad_bbox_l, &v___pad_bbox_t, &v___pad_bbox_r, &v___pad_bbox_b})
            m[*flag] = true;
        EXPECT_EQ(box(Value()), (std::vector<double>{-5 - 1, -6 - 2, 100 + 3, 40 + 4}));
        EXPECT_EQ(box(1), (std::vector<double>{3 - 1, 4 - 2, 90 + 3, 30 + 4}));
        Value zero = Invoke(m, v___get_bbox, Value(), 0, 0, 0, 0);
        EXPECT_EQ(zero[v_left].Real(), -5);
        EXPECT_EQ(zero[v_bottom].Real(), 40);

        m[v___fit_scale] = 0.5;
        EXPECT_EQ(Invoke(m, v___get_width).Real(), 100);
        EXPECT_EQ(Invoke(m, v___get_height).Real(), 23);
        EXPECT_EQ(Invoke(m, v___get_page_count).Real(), 2);
        EXPECT_TRUE(Invoke(m, v___get_page_array) == m[v___pages_array]) << "the array itself";
        EXPECT_EQ(Invoke(m, v___get_line_count, 0).Real(), 2);
        EXPECT_EQ(Invoke(m, v___get_glyph_count, 0).Real(), 10);
        EXPECT_EQ(Invoke(m, v___get_glyph_count, 1).Real(), 5);
        m[v___wrapped] = true;
        EXPECT_TRUE(Invoke(m, v___get_wrapped) == true);
        PageLog().clear();
        EXPECT_EQ(Invoke(m, v___get_glyph_data, 7, 1).Text(), "glyph");
        EXPECT_EQ(PageLog(), std::vector<std::string>{"B.__get_glyph_data(7)"});
    });
}

// The library's fatal error: its message on the debug output, then the game's error, caught here.
TEST(TextModel, BadPageIndicesAndTheSwitchedOffGettersAreTheLibrarysErrors) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value m = ModelWithFakePages(TextElement_Minimal("", Font()), "errors:");
        const struct {
            std::function<void()> call;
            const char* message;
        } cases[] = {
            {[&] { Invoke(m, v___get_bbox, 2, 0, 0, 0, 0); },
             "Page index 2 doesn't exist. Maximum page index is 1"},
            {[&] { Invoke(m, v___get_bbox, -1, 0, 0, 0, 0); },
             "Page index -1 doesn't exist. Minimum page index is 0"},
            {[&] { Invoke(m, v___get_line_count, 5); },
             "Page index 5 doesn't exist. Maximum page index is 1"},
            {[&] { Invoke(m, v___get_glyph_count, 2); },
             "Page index 2 doesn't exist. Maximum page index is 1"},
            {[&] { Invoke(m, v___get_glyph_data, 0, 9); },
             "Page index 9 doesn't exist. Maximum page index is 1"},
            {[&] { Invoke(m, v___get_text, 5); }, "Page index 5 doesn't exist. Maximum page index is 1"},
            {[&] { Invoke(m, v___get_text, 0); },
             "Cannot get text, VEVIZURI_ALLOW_TEXT_GETTER = <false>\nPlease set VEVIZURI_ALLOW_TEXT_GETTER "
             "to "
             "<true> to get text"},
            {[&] { Invoke(m, v___get_glyph_data_grid, 1); },
             "Getting glyph data requires VEVIZURI_ALLOW_GLYPH_DATA_GETTER to be set to <true>"},
            {[&] { Invoke(m, v___get_bbox_revealed, 0, 0, 10, 0, 0, 0, 0); },
             "Getting the revealed glyph bounding box requires VEVIZURI_ALLOW_GLYPH_DATA_GETTER to be set to "
             "<true>"},
        };
        for (const auto& c : cases) {
            EXPECT_NE(ErrorOf(c.call).find(c.message), std::string::npos) << c.message;
        }
        // An undefined page passes both checks and fails as an index.
        const std::string undefinedPage = ErrorOf([&] { Invoke(m, v___get_line_count, Value()); });
        EXPECT_NE(undefinedPage, "");
        EXPECT_EQ(undefinedPage.find("Page index"), std::string::npos) << undefinedPage;
        // A model without pages names -1 as the largest index.
        Invoke(m, v___reset);
        EXPECT_NE(ErrorOf([&] {
                      Invoke(m, v___get_line_count, 0);
                  }).find("Page index 0 doesn't exist. Maximum page index is -1"),
                  std::string::npos);
    });
    EXPECT_TRUE(h.ConsoleHas("Vevizuri 8.7.0: Page index 2 doesn't exist. Maximum page index is 1"))
        << Console(h);
}

namespace {

// A macro that builds text while the layout that called it runs.
RValue* NestedBuildMacro(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("nested build macro", s, o);
    TextElement_NewModel(TextElement_Minimal("inner", textfixture::kFont), "inner:");
    return Return(r, "x");
}

bool CacheHas(const char* name) {
    Value cache = Call(zvl_Script___vevizuri_get_cache_state);
    Value names = cache[v___mcache_name_array];
    for (int32_t i = 0; i < Call(f_array_length, names).Int(); ++i)
        if (names[i] == name) return true;
    return !Member(cache[v___mcache_dict], name).IsUndefined();
}

}  // namespace

// The whole chain in the running game: the probe builds a model of two lines on the fixture font,
// its Draw hands page 0 to the model every frame, and the frame shows the glyphs.
TEST(TextModel, AnObjectBuildsAModelAndDrawsPageZero) {
    using namespace textfixture;
    E2EOptions o = TextFixture_Options();
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start()) << Console(h);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        Value model =
            TextElement_NewModel(TextElement_Minimal("Hello world\nAV", kFont), "Hello world\nAV:e2e");
        // The game's global keeps the model alive from frame to frame, as an element would.
        Call(f_variable_global_set, "tmodel_model", model);
        ASSERT_EQ(Invoke(model, v___get_page_count).Real(), 1) << Console(h);
        EXPECT_EQ(Invoke(model, v___get_line_count, 0).Real(), 2);
        // "Hello world" is 10 letters of 10 and a space of 5; "AV" kerns by -2; two lines of 20. The
        // size counts both edges.
        EXPECT_EQ(Invoke(model, v___get_width).Real(), 106);
        EXPECT_EQ(Invoke(model, v___get_height).Real(), 41);
        Value box = Invoke(model, v___get_bbox, Value(), 0, 0, 0, 0);
        EXPECT_EQ(box[v_left].Real(), 0);
        EXPECT_EQ(box[v_top].Real(), 0);
        EXPECT_EQ(box[v_right].Real(), 105);
        EXPECT_EQ(box[v_bottom].Real(), 40);
        EXPECT_TRUE(model[v___valign] == 0) << "the starting alignment, none being given in the text";
        EXPECT_TRUE(static_cast<bool>(model[v___uses_standard_font]));
        EXPECT_FALSE(static_cast<bool>(model[v___uses_msdf_font]));
        EXPECT_FALSE(static_cast<bool>(model[v___wrapped]));
        // One texture, so one buffer: six vertices for each of the 12 visible glyphs.
        Value pages = Invoke(model, v___get_page_array);
        Value page = pages[0];
        Value buffers = Member(page, "__vertex_buffer_array");
        ASSERT_EQ(Call(f_array_length, buffers).Int(), 1);
        Value entry = buffers[0];
        EXPECT_EQ(Call(f_vertex_get_number, entry[0]).Int(), 72);
    }));
    DrawProbe_Closure() = [](CInstance* self) {
        Script script("probe draw", self, self);
        PlainTextShaders();
        Invoke(Call(f_variable_global_get, "tmodel_model"), v___submit, 0, 1, false);
    };
    h.RunFrames(2);
    uint32_t background = 0;
    ASSERT_TRUE(h.Pixel(150, 110, &background));
    ASSERT_NE(background & 0xFFFFFF, 0xFFFFFFu) << "the white glyphs must stand out";
    const struct {
        int x, y;
        bool ink;
        const char* what;
    } probes[] = {{5, 10, true, "H"},           {95, 10, true, "d"},
                  {52, 10, false, "the space"}, {108, 10, false, "past the line"},
                  {5, 30, true, "A"},           {15, 30, true, "V"},
                  {22, 30, false, "past AV"},   {5, 45, false, "below the text"}};
    for (const auto& p : probes) {
        uint32_t got = 0;
        ASSERT_TRUE(h.Pixel(p.x, p.y, &got));
        if (p.ink)
            EXPECT_EQ(got & 0xFFFFFF, 0xFFFFFFu) << p.what << " 0x" << std::hex << got;
        else
            EXPECT_EQ(got, background) << p.what << " 0x" << std::hex << got;
    }

    // Rebuilt under the same name: one trace, the drawn model flushed, so the next frames draw nothing.
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        Value again =
            TextElement_NewModel(TextElement_Minimal("Hello world\nAV", kFont), "Hello world\nAV:e2e");
        Value drawn = Call(f_variable_global_get, "tmodel_model");
        EXPECT_TRUE(static_cast<bool>(drawn[v___flushed]));
        EXPECT_EQ(Invoke(drawn, v___get_page_count).Real(), 0);
        EXPECT_EQ(Invoke(again, v___get_page_count).Real(), 1);
    }));
    // The cache name's line break splits the trace over two console lines.
    EXPECT_EQ(CountLines(h, "Vevizuri: Warning! Rebuilding model \"Hello world"), 1) << Console(h);
    h.RunFrames(2);
    DrawProbe_Closure() = nullptr;
    uint32_t got = 0;
    ASSERT_TRUE(h.Pixel(5, 10, &got));
    EXPECT_EQ(got, background);
}

// A macro that builds text during a layout: the library's error, and the inner build touched neither
// the cache nor the generator state; the next build runs normally.
TEST(TextModel, ABuildStartedInsideABuildIsTheLibrarysErrorAndTouchesNothing) {
    using namespace textfixture;
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Call(f_ds_map_set, Call(zvl_Script___vevizuri_get_macros_map), "nested", MethodOf(NestedBuildMacro));
        const Value outer = TextElement_Minimal("a[nested]b", kFont);
        const std::string message = ErrorOf([&] { TextElement_NewModel(outer, "outer:"); });
        EXPECT_NE(message.find("Cannot build text \"inner:\" while other text is being laid out"),
                  std::string::npos)
            << message << Console(h);
        EXPECT_FALSE(CacheHas("inner:"));
        EXPECT_TRUE(CacheHas("outer:"));
        Value state = Call(zvl_Script___vevizuri_get_generator_state);
        EXPECT_TRUE(state[v___element] == outer);

        Value after = TextElement_NewModel(TextElement_Minimal("b", kFont), "after:");
        EXPECT_EQ(Invoke(after, v___get_page_count).Real(), 1);
        EXPECT_TRUE(CacheHas("after:"));
    });
}

// A model of an MSDF font draws through the MSDF text shader: a white atlas is inside every glyph,
// so the quad of "A" comes out solid.
TEST(TextModel, AnMsdfFontsModelDrawsWithTheMsdfShader) {
    TexturePageInfo atlas;
    atlas.width = atlas.height = 64;
    const std::vector<uint8_t> white(64 * 64 * 4, 255);
    atlas.data = Zvpack_EncodeQoif(white.data(), 64, 64, false);
    E2EOptions o = TextlibProbe_Options(
        [](DataFileWriter& w) {
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0}});
            SpriteInfo sprite;
            sprite.name = "spr_msdf";
            sprite.width = sprite.height = 64;
            sprite.bboxRight = sprite.bboxBottom = 63;
            sprite.collisionKind = 0;
            sprite.frames = {{"TPAG", at[0]}};
            Zvpack_WriteSPRT(w, {sprite});
            Zvpack_WriteTAGS(w, {{1, 0, {"vevizuri msdf"}}});
        },
        {atlas});
    // "A" is 20 by 30 atlas pixels at size 32: a quad of 20 x 30 at (0, 2).
    o.files["spr_msdf.json"] = R"({"atlas": {"size": 32, "distanceRange": 4, "width": 64, "height": 64},
        "metrics": {"lineHeight": 1.0},
        "glyphs": [{"unicode": 65, "advance": 0.7,
                    "planeBounds": {"left": 0, "top": 0.9375, "right": 0.625, "bottom": 0},
                    "atlasBounds": {"left": 2, "top": 32, "right": 22, "bottom": 2}}], "kerning": []})";
    o.realGpu = true;
    E2EHarness h(o);
    InLibraryGame(h, [&] {
        Value model = TextElement_NewModel(TextElement_Minimal("A", "spr_msdf"), "A:msdf");
        Call(f_variable_global_set, "tmodel_model", model);
        EXPECT_TRUE(static_cast<bool>(model[v___uses_msdf_font]));
        EXPECT_FALSE(static_cast<bool>(model[v___uses_standard_font]));
        Value box = Invoke(model, v___get_bbox, Value(), 0, 0, 0, 0);
        EXPECT_LT(box[v_left].Real(), 10) << Console(h);
        EXPECT_GT(box[v_right].Real(), 10);
        Value pages = Invoke(model, v___get_page_array);
        Value page = pages[0];
        Value buffers = Member(page, "__vertex_buffer_array");
        ASSERT_EQ(Call(f_array_length, buffers).Int(), 1);
        Value entry = buffers[0];
        EXPECT_EQ(entry[6].Real(), kShaderMsdf);
        EXPECT_EQ(Call(f_vertex_get_number, entry[0]).Int(), 6);
    });
    DrawProbe_Closure() = [](CInstance* self) {
        Script script("probe draw", self, self);
        PlainTextShaders();
        Invoke(Call(f_variable_global_get, "tmodel_model"), v___submit, 0, 1, false);
    };
    h.RunFrames(2);
    DrawProbe_Closure() = nullptr;
    uint32_t inside = 0, outside = 0;
    ASSERT_TRUE(h.Pixel(10, 20, &inside));
    ASSERT_TRUE(h.Pixel(150, 110, &outside));
    EXPECT_EQ(inside & 0xFFFFFF, 0xFFFFFFu) << std::hex << inside;
    EXPECT_NE(outside & 0xFFFFFF, 0xFFFFFFu) << std::hex << outside;
}

}  // namespace e2e_tmodel
