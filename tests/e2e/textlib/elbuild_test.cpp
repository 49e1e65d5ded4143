// Text elements in the element and model caches of a running game: build, refresh, flush, overwrite,
// template, ignore_command_tags, the null element, the cache-wide scripts and the draw and measure
// wrappers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/function/function.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/element/element.h"
#include "textlib/support/library_script.h"

namespace e2e_elbuild {

using namespace zv;
using namespace zv::textlib;
using namespace textprobe;

namespace {

const char* const kMisuse =
    "Cannot call text element methods using the result from .draw()\nThis can occur in two situations:\n"
    "  1. vevizuri().draw().method();\n  2. t = vevizuri().draw(); t.method()\n\nInstead use:\n"
    "  1. vevizuri().method().draw();\n  2. t = vevizuri(); t.method(); t.draw();";

// A runner built-in by name, as compiled game code calls it.
template <Operand... A>
Value Builtin(const char* name, const A&... args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    return CallWith(
        [&](RValue* result, int32_t argc, RValue** argv) {
            Function_CallByIndex(CurrentSelf(), CurrentOther(), *result, argc, id, argv);
        },
        args...);
}

// A cached element laid out in the fixture font.
Value Element(const std::string& text, const Value& id = Value()) {
    Value e = Call(zvl_Script_vevizuri, text, id);
    SetMember(e, "__starting_font", textfixture::kFont);
    return e;
}

// Vertex buffers that exist now.
int32_t LiveVertexBuffers() {
    int32_t n = 0;
    for (int32_t i = 0; i < VertexBuffer_Count(); ++i) n += VertexBuffer_Get(i) != nullptr;
    return n;
}

Value Cache() {
    return Call(zvl_Script___vevizuri_get_cache_state);
}

int32_t Length(const Value& array) {
    return Call(f_array_length, array).Int();
}

// The live model the model cache holds under a name; undefined when none.
Value CachedModel(const Value& name) {
    Value weak = Call(f_variable_struct_get, Cache()[v___mcache_dict], name);
    if (weak.IsUndefined() || !Call(f_weak_ref_alive, weak)) return Value();
    return weak[v_ref];
}

int Occurrences(Value array, const Value& entry) {
    int n = 0;
    for (int32_t i = 0; i < Length(array); ++i) n += array[i] == entry;
    return n;
}

// Method calls that tests record in place of the real ones: "<method>(<arguments>)", or for refresh
// the element's text.
std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

std::string Describe(const Value& v) {
    return v.IsUndefined() ? "undefined" : v.Text();
}

#define RECORDER(method)                                                                        \
    RValue* Record_##method(CInstance* s, CInstance* o, RValue* r, int argc, RValue** args) {   \
        Script script("recorded " #method, s, o);                                               \
        std::string line = #method "(";                                                         \
        for (int i = 0; i < argc; ++i) line += (i ? "," : "") + Describe(Value::Copy(args[i])); \
        CallLog().push_back(line + ")");                                                        \
        return Return(r, SelfValue());                                                          \
    }
RECORDER(align)
RECORDER(starting_format)
RECORDER(blend)
RECORDER(wrap)
RECORDER(pin_guide_width)
RECORDER(reveal)
RECORDER(draw)
#undef RECORDER

RValue* Record_measure(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("recorded measure", s, o);
    CallLog().push_back("measure()");
    return Return(r, 123.0);
}

RValue* Record_refresh(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("recorded refresh", s, o);
    CallLog().push_back(Member(SelfValue(), "__text").Text());
    return Return(r, SelfValue());
}

void RecordRefresh(const Value& element) {
    SetMember(element, "refresh", MethodOf(Record_refresh));
}

// The draw and measure wrappers' element calls are recorded on the element itself.
void RecordWrapperCalls(const Value& element) {
    SetMember(element, "align", MethodOf(Record_align));
    SetMember(element, "starting_format", MethodOf(Record_starting_format));
    SetMember(element, "blend", MethodOf(Record_blend));
    SetMember(element, "wrap", MethodOf(Record_wrap));
    SetMember(element, "pin_guide_width", MethodOf(Record_pin_guide_width));
    SetMember(element, "reveal", MethodOf(Record_reveal));
    SetMember(element, "draw", MethodOf(Record_draw));
    for (const char* getter : {"get_width", "get_height", "get_glyph_count"})
        SetMember(element, getter, MethodOf(Record_measure));
    CallLog().clear();
}

}  // namespace

TEST(TextElementCaches, ANullElementStopsEveryChainedCallWithTheMisuseMessage) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value a = Element("alpha"), b = Element("beta");
        const Value builtA = Invoke(a, v_build, false);
        const Value builtB = Invoke(b, v_build, false);
        const Value flushedA = Invoke(a, v_flush);
        const Value flushedB = Invoke(b, v_flush);
        // One null element per method, shared by every element.
        EXPECT_TRUE(builtA == builtB);
        EXPECT_TRUE(flushedA == flushedB);
        EXPECT_FALSE(builtA == flushedA);
        EXPECT_EQ(Call(f_instanceof, builtA).Text(), "__vevizuri_class_null_element");
        EXPECT_FALSE(static_cast<bool>(Call(zvl_Script_vevizuri_is_text_element, builtA)));
        EXPECT_TRUE(static_cast<bool>(
            Call(f_is_method, Call(f_variable_global_get, "__vevizuri_class_null_element"))));

        // Whatever the method and its arguments, the same report; the two region methods stay silent.
        const std::string expected = std::string("Vevizuri:\n") + kMisuse;
        const std::vector<std::pair<std::string, std::function<void()>>> calls = {
            {"draw(1,2) after build", [&] { Invoke(builtA, v_draw, 1, 2); }},
            {"draw() after flush", [&] { Invoke(flushedA, v_draw); }},
            {"draw of three strings", [&] { Invoke(builtA, v_draw, "a", "b", "c"); }},
            {"get_width", [&] { Invoke(flushedA, v_get_width); }},
            {"wrap", [&] { Invoke(builtA, v_wrap, 100); }},
            {"typewriter_pos", [&] { Invoke(builtA, v_get_typewriter_pos); }},
            {"__error", [&] { Invoke(builtA, v___error); }},
        };
        for (const auto& [what, call] : calls) EXPECT_EQ(ErrorOf(call).rfind(expected, 0), 0u) << what;
        EXPECT_EQ(ErrorOf([&] { Invoke(builtA, v_region_detect, 1, 2); }), "");
        EXPECT_EQ(ErrorOf([&] { Invoke(builtA, v_region_set_active, "r"); }), "");
        EXPECT_GE(CountLines(h, "Cannot call text element methods using the result from .draw()"), 7);

        // The element's public methods but four, and none of its internal ones.
        const Value element = Element("gamma");
        int answered = 0;
        for (const char* absent : {"scale", "pre_update_typist", "refresh", "randomize_animation",
                                   "__get_model", "__set_standard_uniforms", "__set_msdf_uniforms",
                                   "__update_scale_to_box_scale", "__update_matrix"}) {
            EXPECT_TRUE(Member(builtA, absent).IsUndefined()) << absent;
            EXPECT_FALSE(Member(element, absent).IsUndefined()) << absent;
        }
#define COUNT_ANSWERED(method, function) \
    answered += static_cast<bool>(Call(f_is_method, Member(builtA, #method)));
        ZV_ELEMENT_METHODS(COUNT_ANSWERED)
#undef COUNT_ANSWERED
        EXPECT_EQ(answered, 83);
        EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Member(builtA, "__error"))));
    });
}

TEST(TextElementCaches, BuildLaysOutNowAndFreezesOnlyAModelItBuilds) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value fresh = Element("frozen text");
        Invoke(fresh, v_build, true);
        EXPECT_TRUE(static_cast<bool>(fresh[v___freeze]));
        Value model = CachedModel(fresh[v___model_cache_name]);
        ASSERT_FALSE(model.IsUndefined());
        Value pages = model[v___pages_array];
        ASSERT_GE(Length(pages), 1);
        EXPECT_TRUE(pages[0].Get()[v___frozen] == true);

        // A model already alive under the name is left as it was.
        Value other = Element("thawed text");
        Invoke(other, v___get_model, true);
        Value existing = CachedModel(other[v___model_cache_name]);
        ASSERT_FALSE(existing.IsUndefined());
        Invoke(other, v_build, true);
        EXPECT_TRUE(CachedModel(other[v___model_cache_name]) == existing);
        Value existingPages = existing[v___pages_array];
        EXPECT_FALSE(existingPages[0].Get()[v___frozen] == true);
        EXPECT_TRUE(static_cast<bool>(other[v___freeze]));
    });
}

TEST(TextElementCaches, FlushLeavesTheElementCacheOnceAndVevizuriMakesANewElement) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value cache = Cache();
        Value element = Element("leaving");
        Value neighbour = Element("staying");
        // A second occurrence of the element, with another element between the two.
        Call(f_array_push, cache[v___ecache_array], neighbour);
        Call(f_array_push, cache[v___ecache_array], element);
        const int32_t names = Length(cache[v___ecache_name_array]);
        ASSERT_EQ(Occurrences(cache[v___ecache_array], element), 2);

        const Value null = Invoke(element, v_flush);
        EXPECT_EQ(Call(f_instanceof, null).Text(), "__vevizuri_class_null_element");
        EXPECT_EQ(Occurrences(cache[v___ecache_array], element), 0);
        EXPECT_EQ(Occurrences(cache[v___ecache_array], neighbour), 2);
        EXPECT_TRUE(Member(cache[v___ecache_dict], "leaving:default").IsUndefined());
        EXPECT_EQ(Length(cache[v___ecache_name_array]), names);
        EXPECT_TRUE(static_cast<bool>(element[v___flushed]));
        EXPECT_TRUE(Invoke(element, v___get_model, true).IsUndefined());
        // Nothing to refresh for a flushed element.
        EXPECT_TRUE(Invoke(element, v_refresh) == element);

        // A new element takes the name; a second flush of the old one cannot remove it.
        Value successor = Call(zvl_Script_vevizuri, "leaving", Value());
        EXPECT_FALSE(successor == element);
        EXPECT_TRUE(Invoke(element, v_flush).IsUndefined());
        EXPECT_TRUE(Member(cache[v___ecache_dict], "leaving:default")[v_ref] == successor);
    });
}

TEST(TextElementCaches, OverwriteMovesTheElementToTheCacheNameOfItsNewText) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value cache = Cache();
        auto registered = [&](const char* name, const Value& element) {
            Value weak = Member(cache[v___ecache_dict], name);
            return !weak.IsUndefined() && weak[v_ref] == element;
        };

        // Same text, the id kept: nothing re-registered.
        Value seven = Element("same", 7);
        const int32_t before = Length(cache[v___ecache_array]);
        SetMember(seven, "__model_cache_name_dirty", false);
        EXPECT_TRUE(Invoke(seven, v_overwrite, "same") == seven);
        EXPECT_EQ(seven[v___cache_name].Text(), "same:7");
        EXPECT_EQ(Length(cache[v___ecache_array]), before);
        EXPECT_FALSE(static_cast<bool>(seven[v___model_cache_name_dirty]));

        // A new text: the old name goes, the new one is the element's, the model name is dirty.
        Value moving = Element("before");
        SetMember(moving, "__model_cache_name_dirty", false);
        Invoke(moving, v_overwrite, "after");
        EXPECT_EQ(moving[v___cache_name].Text(), "after:default");
        EXPECT_TRUE(registered("after:default", moving));
        EXPECT_TRUE(Member(cache[v___ecache_dict], "before:default").IsUndefined());
        EXPECT_TRUE(Call(zvl_Script_vevizuri, "after", Value()) == moving);
        EXPECT_TRUE(static_cast<bool>(moving[v___model_cache_name_dirty]));
        EXPECT_EQ(Occurrences(cache[v___ecache_array], moving), 1);
        // The new text is laid out at the next lookup.
        Value model = Invoke(moving, v___get_model, true);
        ASSERT_FALSE(model.IsUndefined());
        EXPECT_EQ(model[v___cache_name].Text().rfind("after:", 0), 0u);

        // The text is stored as given: a number is not made a string, and naming the element by it
        // is the runtime's error.
        EXPECT_NE(ErrorOf([&] { Invoke(moving, v_overwrite, 42, "n"); }), "");
        EXPECT_FALSE(static_cast<bool>(Call(f_is_string, moving[v___text])));
        EXPECT_EQ(moving[v___cache_name].Text(), "after:default");

        // Onto the name of another live element: a warning, and the other one is flushed.
        Value holder = Element("taken", "id");
        Value intruder = Element("free", "id");
        Invoke(intruder, v_overwrite, "taken");
        EXPECT_EQ(
            CountLines(h,
                       "Warning! Flushing element \"taken:id\" due to cache name collision (try choosing a "
                       "different unique ID)"),
            1)
            << Console(h);
        EXPECT_TRUE(static_cast<bool>(holder[v___flushed]));
        EXPECT_TRUE(registered("taken:id", intruder));

        // A flushed element comes back under its new name.
        Value retired = Element("retired");
        Invoke(retired, v_flush);
        Invoke(retired, v_overwrite, "revived");
        EXPECT_FALSE(static_cast<bool>(retired[v___flushed]));
        EXPECT_TRUE(registered("revived:default", retired));
        EXPECT_EQ(Occurrences(cache[v___ecache_array], retired), 1);
    });
}

namespace {

int g_templateRuns = 0;

RValue* CountingTemplate(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("counting template", s, o);
    ++g_templateRuns;
    // Run with the element as self.
    SelfValue()[v___z] = g_templateRuns;
    return Return(r, Value());
}

RValue* OtherTemplate(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("other template", s, o);
    g_templateRuns += 100;
    return Return(r, Value());
}

}  // namespace

TEST(TextElementCaches, TemplateRunsItsFunctionsOnTheElementOnlyWhenTheyChange) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value element = Element("templated");
        const Value counting = MethodOf(CountingTemplate);
        const Value other = MethodOf(OtherTemplate);
        struct Step {
            const char* what;
            std::function<void()> call;
            int runsAfter;
        };
        Value array = Value::Array({counting, counting});
        const std::vector<Step> steps = {
            {"a function", [&] { Invoke(element, v_template, counting); }, 1},
            {"the same function", [&] { Invoke(element, v_template, counting); }, 1},
            {"the same, every time", [&] { Invoke(element, v_template, counting, false); }, 2},
            {"an array", [&] { Invoke(element, v_template, array); }, 4},
            {"the array unchanged", [&] { Invoke(element, v_template, array); }, 4},
            {"an entry replaced in place",
             [&] {
                 array[1] = other;
                 Invoke(element, v_template, array);
             },
             105},
            {"unchanged again", [&] { Invoke(element, v_template, array); }, 105},
            {"the function again", [&] { Invoke(element, v_template, counting); }, 106},
        };
        g_templateRuns = 0;
        for (const Step& step : steps) {
            step.call();
            EXPECT_EQ(g_templateRuns, step.runsAfter) << step.what;
        }
        EXPECT_EQ(element[v___z].Real(), 106);
        EXPECT_TRUE(Invoke(element, v_template, counting) == element);
        // Not a function: the runtime's error.
        EXPECT_NE(ErrorOf([&] { Invoke(element, v_template, "not a function"); }), "");
    });
}

TEST(TextElementCaches, IgnoredCommandTagsAreLaidOutAsText) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value element = Element("[wave]hi");
        Value tagged = Invoke(element, v___get_model, true);
        ASSERT_FALSE(tagged.IsUndefined());
        // The page counts the text's end as a glyph of its own.
        EXPECT_EQ(tagged[v___pages_array].Get()[0].Get()[v___glyph_count].Int(), 2 + 1);

        EXPECT_TRUE(Invoke(element, v_ignore_command_tags, true) == element);
        EXPECT_TRUE(static_cast<bool>(element[v___model_cache_name_dirty]));
        Value plain = Invoke(element, v___get_model, true);
        ASSERT_FALSE(plain.IsUndefined());
        EXPECT_FALSE(plain == tagged);
        EXPECT_EQ(plain[v___pages_array].Get()[0].Get()[v___glyph_count].Int(), 8 + 1);
        EXPECT_EQ(plain[v___width].Real() - tagged[v___width].Real(), 6 * textfixture::kGlyphWidth);

        // The same state again changes nothing.
        Invoke(element, v_ignore_command_tags, true);
        EXPECT_FALSE(static_cast<bool>(element[v___model_cache_name_dirty]));
    });
}

// Scales a script steps by 0.005 each frame name models of their own; the same scale shares one.
TEST(TextElementCaches, ScalesThatDifferInTheThirdDecimalGetModelsOfTheirOwn) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value half = Element("scaled", "a");
        Value halfAgain = Element("scaled", "b");
        Value more = Element("scaled", "c");
        Invoke(half, v_scale, 0.5);
        Invoke(halfAgain, v_scale, 0.5);
        Invoke(more, v_scale, 0.505);
        const Value model = Invoke(half, v___get_model, true);
        ASSERT_FALSE(model.IsUndefined());
        EXPECT_TRUE(Invoke(halfAgain, v___get_model, true) == model);
        EXPECT_FALSE(Invoke(more, v___get_model, true) == model)
            << half[v___model_cache_name].Get().Text() << " / " << more[v___model_cache_name].Get().Text();
    });
}

TEST(TextElementCaches, RefreshRebuildsLiveModelsOnlyInCacheOrderOncePerElement) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        // Nothing cached: nothing happens.
        Call(zvl_Script_vevizuri_refresh_everything);

        Value built = Element("built");
        Value sharing = Element("built", "twin");
        Value never = Element("never built");
        Value old = Invoke(built, v___get_model, true);
        ASSERT_TRUE(Invoke(sharing, v___get_model, true) == old);
        const Value name = built[v___model_cache_name];

        Call(zvl_Script_vevizuri_refresh_everything);
        Value fresh = CachedModel(name);
        ASSERT_FALSE(fresh.IsUndefined());
        EXPECT_FALSE(fresh == old);
        EXPECT_TRUE(static_cast<bool>(old[v___flushed]));
        EXPECT_TRUE(Invoke(sharing, v___get_model, true) == fresh);
        EXPECT_TRUE(CachedModel(never[v___model_cache_name]).IsUndefined());
        EXPECT_TRUE(never[v___model].Get().IsUndefined());
        EXPECT_TRUE(Invoke(built, v_refresh) == built);

        // Every element once, in the order of the element cache.
        Value cache = Cache();
        Value elements = cache[v___ecache_array];
        std::vector<std::string> order;
        for (int32_t i = 0; i < Length(elements); ++i) {
            RecordRefresh(elements[i]);
            order.push_back(Member(elements[i], "__text").Text());
        }
        CallLog().clear();
        Call(zvl_Script_vevizuri_refresh_everything);
        EXPECT_EQ(CallLog(), order);

        // A changed named colour lays cached text out again; an unchanged one does not.
        const std::vector<std::pair<Value, size_t>> colours = {
            {0x123456, 3}, {0x123456, 0}, {Value(), 3}, {Value(), 0}};
        for (const auto& [colour, refreshes] : colours) {
            CallLog().clear();
            Call(zvl_Script_vevizuri_color_set, "c_elbuild", colour);
            EXPECT_EQ(CallLog().size(), refreshes) << Describe(colour);
        }
    });
}

TEST(TextElementCaches, TheMsdfThicknessOffsetIsTheLibrarysState) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value state = Call(zvl_Script___vevizuri_get_state);
        EXPECT_EQ(state[v___msdf_thickness_offset].Real(), 0);
        Call(zvl_Script_vevizuri_msdf_thickness_offset, 0.25);
        EXPECT_EQ(state[v___msdf_thickness_offset].Real(), 0.25);
        Call(zvl_Script_vevizuri_msdf_thickness_offset, 0);
        EXPECT_EQ(state[v___msdf_thickness_offset].Real(), 0);
        Call(zvl_Script_vevizuri_msdf_thickness_offset);
        EXPECT_TRUE(state[v___msdf_thickness_offset].Get().IsUndefined());
    });
}

TEST(TextElementCaches, FlushingEverythingDeletesEachBufferOnceAndEmptiesTheCaches) {
    E2EHarness h(TextFixture_Options());
    ASSERT_TRUE(h.Start()) << Console(h);
    // Emptying empty caches deletes nothing.
    NextFrame(h, [&] { Call(zvl_Script_vevizuri_flush_everything); });
    Value kept, keptModel;
    int32_t buffersBefore = 0;
    NextFrame(h, [&] {
        buffersBefore = LiveVertexBuffers();
        kept = Element("kept model");
        keptModel = Invoke(kept, v___get_model, true);
        Invoke(Element("second model"), v___get_model, true);
    });
    NextFrame(h, [&] {
        Value cache = Cache();
        ASSERT_EQ(Length(cache[v___gc_vbuff_ids]), 2);
        EXPECT_EQ(LiveVertexBuffers(), buffersBefore + 2);
        Call(zvl_Script_vevizuri_flush_everything);
        EXPECT_EQ(LiveVertexBuffers(), buffersBefore);
        EXPECT_TRUE(static_cast<bool>(kept[v___flushed]));
        for (const CompiledNameEntry* array : {&v___ecache_array, &v___ecache_name_array,
                                               &v___mcache_name_array, &v___gc_vbuff_refs, &v___gc_vbuff_ids})
            EXPECT_EQ(Length(cache[*array]), 0);
        EXPECT_EQ(Length(Call(f_variable_struct_get_names, cache[v___ecache_dict])), 0);
        EXPECT_EQ(Length(Call(f_variable_struct_get_names, cache[v___mcache_dict])), 0);
        // The same text makes a new element, which lays out again (its buffer may take a freed slot).
        Value again = Element("kept model");
        EXPECT_FALSE(again == kept);
        EXPECT_FALSE(Invoke(again, v___get_model, true).IsUndefined());
        EXPECT_TRUE(Invoke(kept, v___get_model, true).IsUndefined());
        // A later flush of a model that outlived the caches deletes nothing twice.
        EXPECT_EQ(ErrorOf([&] { Invoke(keptModel, v___flush); }), "");
        EXPECT_EQ(LiveVertexBuffers(), buffersBefore + 1);
        // A second flush right away.
        Call(zvl_Script_vevizuri_flush_everything);
        Call(zvl_Script_vevizuri_flush_everything);
        EXPECT_EQ(LiveVertexBuffers(), buffersBefore);
    });
    // The upkeep finds nothing left to free.
    h.RunFrames(5);
    EXPECT_EQ(CountLines(h, "Invalid vertex buffer"), 0) << Console(h);
}

TEST(TextElementCaches, AThousandFramesOfChangingTextKeepTheCachesBounded) {
    E2EHarness h(TextFixture_Options());
    ASSERT_TRUE(h.Start()) << Console(h);
    int32_t buffersAtStart = 0;
    NextFrame(h, [&] { buffersAtStart = LiveVertexBuffers(); });
    int32_t most = 0, mostModels = 0, mostBuffers = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        NextFrame(h, [&] {
            Value element = Element("score " + std::to_string(frame));
            Invoke(element, v_build, false);
            Value cache = Cache();
            most = std::max(most, Length(cache[v___ecache_array]));
            mostModels = std::max(mostModels, Length(cache[v___mcache_name_array]));
            mostBuffers = std::max(mostBuffers, Length(cache[v___gc_vbuff_ids]));
        });
    }
    // Elements not drawn for ten frames leave the cache; their models and buffers follow once the
    // runner's own collections have taken them (about 13, 37 and 37 at most here, up to about 130 on a
    // machine so busy that the collector's thread lags). A cache that kept them would hold a thousand.
    EXPECT_LE(most, 20);
    EXPECT_LE(mostModels, 250);
    EXPECT_LE(mostBuffers, 250);
    // The last elements expire, their models are collected, and the upkeep frees what is left.
    h.RunFrames(20);
    NextFrame(h, [&] { Call(f_gc_collect); });
    h.RunFrames(50);
    NextFrame(h, [&] {
        Value cache = Cache();
        EXPECT_EQ(Length(cache[v___ecache_array]), 0);
        // The layout keeps the last element it laid out until the next layout, and so its model.
        EXPECT_LE(Length(cache[v___gc_vbuff_ids]), 1);
        EXPECT_LE(LiveVertexBuffers(), buffersAtStart + 1);
    });
}

TEST(TextElementCaches, DrawWrappersGiveTheCachedElementTheDrawState) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        const Value fixtureFont = Call(f_asset_get_index, textfixture::kFont);
        Builtin("draw_set_font", fixtureFont);
        Builtin("draw_set_halign", 1);
        Builtin("draw_set_valign", 2);
        Builtin("draw_set_colour", 255);
        Builtin("draw_set_alpha", 0.5);
        Value element = Call(zvl_Script_vevizuri, "wrapped", "__draw_text_vevizuri__");
        RecordWrapperCalls(element);

        EXPECT_TRUE(Call(zvl_Script_draw_text_vevizuri_ext, 10, 20, "wrapped", 150, 3) == element);
        const std::vector<std::string> ext = {"align(1,2)",      "starting_format(fnt_fixture,16777215)",
                                              "blend(255,0.50)", "wrap(150)",
                                              "reveal(3)",       "draw(10,20)"};
        EXPECT_EQ(CallLog(), ext);

        // The plain form shares the element and leaves its wrap and reveal alone; a reveal it is
        // given it passes on.
        CallLog().clear();
        Builtin("draw_set_font", -1);
        EXPECT_TRUE(Call(zvl_Script_draw_text_vevizuri, 1, 2, "wrapped") == element);
        const std::vector<std::string> plain = {
            "align(1,2)", "starting_format(vevizuri_fallback_font,16777215)", "blend(255,0.50)", "draw(1,2)"};
        EXPECT_EQ(CallLog(), plain);
        CallLog().clear();
        Call(zvl_Script_draw_text_vevizuri, 1, 2, "wrapped", 4);
        EXPECT_EQ(CallLog().size(), 5u);
        EXPECT_EQ(CallLog()[3], "reveal(4)");

        // Without a reveal the extended form keeps the element's.
        CallLog().clear();
        Call(zvl_Script_draw_text_vevizuri_ext, 0, 0, "wrapped", -1);
        EXPECT_EQ(CallLog().size(), 5u);
        EXPECT_EQ(CallLog()[3], "wrap(-1)");

        // A font the engine has but the library does not stops the game before any element call.
        Call(zvl_Script_vevizuri_font_delete, textfixture::kFont);
        Builtin("draw_set_font", fixtureFont);
        CallLog().clear();
        EXPECT_EQ(ErrorOf([&] { Call(zvl_Script_draw_text_vevizuri, 0, 0, "wrapped"); })
                      .rfind("Vevizuri:\nFont \"fnt_fixture\" does not exist in Vevizuri\n(Fonts added with "
                             "font_add() are "
                             "not supported)",
                             0),
                  0u);
        EXPECT_TRUE(CallLog().empty());
    });
}

TEST(TextElementCaches, MeasuringWrappersAskTheDefaultCachedElement) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Builtin("draw_set_font", Call(f_asset_get_index, textfixture::kFont));
        Value element = Call(zvl_Script_vevizuri, 42, Value());
        RecordWrapperCalls(element);
        struct Case {
            CompiledFunction script;
            bool width;
            std::vector<std::string> calls;
        };
        const std::string format = "starting_format(fnt_fixture,16777215)";
        const std::vector<Case> cases = {
            {zvl_Script_string_height_vevizuri_ext, true, {format, "wrap(80)", "measure()"}},
            {zvl_Script_string_height_vevizuri, false, {format, "measure()"}},
            {zvl_Script_string_width_vevizuri_ext, true, {format, "wrap(80)", "measure()"}},
            {zvl_Script_string_width_vevizuri, false, {format, "measure()"}},
            {zvl_Script_string_length_vevizuri, false, {"measure()"}},
        };
        for (const Case& c : cases) {
            CallLog().clear();
            // The number and its text share the element.
            const Value answer = c.width ? Call(c.script, "42", 80) : Call(c.script, 42);
            EXPECT_EQ(answer.Real(), 123);
            EXPECT_EQ(CallLog(), c.calls);
        }
        // Without an engine font the library's default font.
        Builtin("draw_set_font", -1);
        CallLog().clear();
        Call(zvl_Script_string_width_vevizuri, 42);
        ASSERT_FALSE(CallLog().empty());
        EXPECT_EQ(CallLog()[0], "starting_format(vevizuri_fallback_font,16777215)");
    });
}

TEST(TextElementCaches, TheScriptsAreGlobalFunctionsOfTheGame) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        for (const char* name :
             {"vevizuri_refresh_everything", "vevizuri_msdf_thickness_offset", "vevizuri_flush_everything",
              "draw_text_vevizuri", "draw_text_vevizuri_ext", "string_height_vevizuri_ext",
              "string_height_vevizuri", "string_width_vevizuri_ext", "string_width_vevizuri",
              "string_length_vevizuri"})
            EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, name)))) << name;
    });
}

// The wrappers through the element's own setters and queries, nothing standing in: the draw state
// reaches the model, a wrap splits the lines, and the measures are the element's.
TEST(TextElementCaches, WrappersDrawAndMeasureThroughTheRealElement) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Builtin("draw_set_font", Call(f_asset_get_index, textfixture::kFont));
        Builtin("draw_set_halign", 0);
        Builtin("draw_set_valign", 0);
        // One line unwrapped: the measures are the drawn element's own.
        const Value plain = Call(zvl_Script_draw_text_vevizuri, 0, 0, "aaa bbb ccc");
        EXPECT_EQ(Member(plain, "__starting_font").Text(), textfixture::kFont);
        EXPECT_EQ(Invoke(plain, v_get_line_count).Real(), 1);
        const double width = Call(zvl_Script_string_width_vevizuri, "aaa bbb ccc").Real();
        const double height = Call(zvl_Script_string_height_vevizuri, "aaa bbb ccc").Real();
        EXPECT_GE(width, 100);  // 9 glyphs of 10 and two spaces of 5
        EXPECT_GE(height, textfixture::kGlyphHeight);
        EXPECT_EQ(Call(zvl_Script_string_length_vevizuri, "aaa bbb ccc").Real(), 11);
        // Wrapped at 40 px: three lines, narrower and three times as tall.
        const Value wrapped = Call(zvl_Script_draw_text_vevizuri_ext, 0, 0, "aaa bbb ccc", 40);
        EXPECT_EQ(Invoke(wrapped, v_get_line_count).Real(), 3);
        const double wrappedWidth = Call(zvl_Script_string_width_vevizuri_ext, "aaa bbb ccc", 40).Real();
        const double wrappedHeight = Call(zvl_Script_string_height_vevizuri_ext, "aaa bbb ccc", 40).Real();
        EXPECT_LE(wrappedWidth, 40);
        EXPECT_LT(wrappedWidth, width);
        EXPECT_GE(wrappedHeight, 3 * textfixture::kGlyphHeight);
        // The plain form draws the element the extended form wrapped, with the wrap and the reveal it
        // was given.
        Call(zvl_Script_draw_text_vevizuri_ext, 0, 0, "aaa bbb ccc", 40, 5);
        const Value again = Call(zvl_Script_draw_text_vevizuri, 0, 0, "aaa bbb ccc");
        EXPECT_TRUE(again == wrapped);
        EXPECT_EQ(Invoke(again, v_get_line_count).Real(), 3);
        EXPECT_EQ(Invoke(again, v_get_reveal).Real(), 5);
    });
}

// A drawn text wraps before the first word that does not fit: a number ends its line when its unit
// does not fit, and no line is wider than the wrap, whether shrunk to fit or not.
TEST(TextElementCaches, AWrappedTextBreaksBeforeTheWordThatDoesNotFit) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Builtin("draw_set_font", Call(f_asset_get_index, textfixture::kFont));
        Builtin("draw_set_halign", 0);
        Builtin("draw_set_valign", 0);
        // The measured widths: a widest line of 70 and of 110 pixels, as the measures read it.
        struct Case {
            const char* text;
            double wrap, width;
        } cases[] = {{"Level 5 apples", 80, 71}, {"ab 1 aaaaaaaaaaa", 120, 111}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const Value drawn = Call(zvl_Script_draw_text_vevizuri_ext, 0, 0, c.text, c.wrap);
            EXPECT_EQ(Invoke(drawn, v_get_line_count).Real(), 2);
            EXPECT_EQ(Call(zvl_Script_string_width_vevizuri_ext, c.text, c.wrap).Real(), c.width);
            // Fitted to a box of the wrap width, the text needs no shrinking.
            const Value fitted = Call(zvl_Script_vevizuri, c.text);
            Invoke(fitted, v_fit_to_box, c.wrap, 1000);
            EXPECT_EQ(Invoke(fitted, v_get_width).Real(), c.width);
        }
    });
}

}  // namespace e2e_elbuild
