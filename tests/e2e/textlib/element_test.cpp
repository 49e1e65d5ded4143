// Text elements in a running game: construction and the element cache behind vevizuri(), and the
// model each element finds under the cache name of its layout settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/exception/exception.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"

namespace e2e_element {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;
using textprobe::CountLines;
using textprobe::InLibraryGame;
using textprobe::ErrorOf;

namespace {

Value Vevizuri(const Value& text) {
    return Call(zvl_Script_vevizuri, text);
}
Value Vevizuri(const Value& text, const Value& id) {
    return Call(zvl_Script_vevizuri, text, id);
}

int32_t Count(Value array, const char* name) {
    int32_t n = 0;
    for (int32_t i = 0; i < Call(f_array_length, array).Int(); ++i) n += array[i] == name;
    return n;
}

bool Holds(Value array, const Value& element) {
    for (int32_t i = 0; i < Call(f_array_length, array).Int(); ++i)
        if (array[i] == element) return true;
    return false;
}

}  // namespace

TEST(ElementE2E, VevizuriCachesElementsByTextAndUniqueId) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        const struct {
            Value text, id;
            const char* name;
        } cases[] = {
            {"abc", Value(), "abc:default"},
            {"abc", 7, "abc:7"},
            {"abc", "x", "abc:x"},
            {12, Value(), "12:default"},
            {"a:b", "c", "a:b:c"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Value e = Vevizuri(c.text, c.id);
            EXPECT_EQ(e[v___cache_name].Get().Text(), c.name);
            EXPECT_EQ(Call(f_instanceof, e).Text(), "__vevizuri_class_element");
            EXPECT_TRUE(Member(cache[v___ecache_dict], c.name)[v_ref] == e);
            EXPECT_TRUE(Holds(cache[v___ecache_array], e));
        }
        // The same pair finds the same element; the id's string form is what counts; names are
        // joined without escaping.
        EXPECT_TRUE(Vevizuri("abc") == Vevizuri("abc", Value()));
        EXPECT_TRUE(Vevizuri("abc") == Vevizuri("abc", "default"));
        EXPECT_TRUE(Vevizuri("abc", 7) == Vevizuri("abc", "7"));
        EXPECT_FALSE(Vevizuri("abc") == Vevizuri("abc", 7));
        EXPECT_TRUE(Vevizuri("a", "b:c") == Vevizuri("a:b", "c"));
        EXPECT_EQ(Vevizuri(12)[v___text].Get().Text(), "12");
        EXPECT_EQ(Count(cache[v___ecache_name_array], "abc:default"), 1);
        EXPECT_EQ(CountLines(h, "Flushing element"), 0);

        // A flushed element is not handed out again.
        Value first = Vevizuri("flushme");
        first[v___flushed] = true;
        EXPECT_FALSE(Vevizuri("flushme") == first);

        // Passing an element where text belongs is the library's error and makes nothing.
        const int32_t before = Call(f_array_length, cache[v___ecache_array]).Int();
        EXPECT_NE(ErrorOf([&] { Vevizuri(Vevizuri("abc")); }).find("should not be used to access/draw text elements"),
                  std::string::npos);
        EXPECT_EQ(Call(f_array_length, cache[v___ecache_array]).Int(), before);
    });
}

TEST(ElementE2E, AFreshElementHasTheStartingStateAndItsOwnArrays) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value a = Vevizuri("one");
        Value b = Vevizuri("two");
        for (const CompiledNameEntry* flag :
             {&v___model_cache_name_dirty, &v___matrix_dirty, &v___scale_to_box_dirty, &v___bbox_dirty})
            EXPECT_TRUE(a[*flag] == true);
        EXPECT_TRUE(a[v___model].Get().IsUndefined());
        EXPECT_TRUE(a[v___matrix].Get().IsUndefined());
        EXPECT_TRUE(a[v___bbox_matrix].Get().IsUndefined());
        EXPECT_EQ(a[v___page].Get().Real(), 0);
        EXPECT_EQ(a[v___line_spacing].Get().Text(), "100%");
        EXPECT_EQ(a[v___starting_colour].Get().Real(), 16777215);
        EXPECT_EQ(a[v___starting_font].Get().Text(), Call(zvl_Script___vevizuri_get_state)[v___default_font].Get().Text());
        EXPECT_EQ(Call(f_array_length, a[v___bezier_array]).Int(), 6);
        Value arr = a[v___bezier_array];
        arr[0] = 5;
        EXPECT_EQ(Value(b[v___bezier_array])[0].Get().Real(), 0);
        EXPECT_FALSE(a[v___tw_reveal_window_array] == b[v___tw_reveal_window_array]);
        // Every method is the class's one, shared by all elements.
        EXPECT_TRUE(static_cast<bool>(Call(f_is_method, a[v_draw])));
        EXPECT_TRUE(static_cast<bool>(Call(f_is_method, a[v_get_typewriter_pos])));
        EXPECT_TRUE(a[v_draw] == b[v_draw]);
    });
}

TEST(ElementE2E, ACacheNameCollisionTracesOnceAndRegistersTheNewerElement) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Value first = New(zvl_Script___vevizuri_class_element, "__vevizuri_class_element", "abc", Value());
        Value second = New(zvl_Script___vevizuri_class_element, "__vevizuri_class_element", "abc", Value());
        EXPECT_EQ(CountLines(h, "Vevizuri: Warning! Flushing element \"abc:default\" due to cache name collision"), 1)
            << Console(h);
        EXPECT_TRUE(Member(cache[v___ecache_dict], "abc:default")[v_ref] == second);
        EXPECT_EQ(Count(cache[v___ecache_name_array], "abc:default"), 2);
        // A flushed older element raises no trace.
        second[v___flushed] = true;
        New(zvl_Script___vevizuri_class_element, "__vevizuri_class_element", "abc", Value());
        EXPECT_EQ(CountLines(h, "Flushing element"), 1);
        // Text beginning with "@@" (the runtime's own member names) is a text like any other: it is
        // registered, found again, and kept apart from the same text behind the escape character.
        const int32_t before = Call(f_array_length, cache[v___ecache_array]).Int();
        Value internal;
        EXPECT_EQ(ErrorOf([&] { internal = Vevizuri("@@x"); }), "");
        EXPECT_EQ(Call(f_array_length, cache[v___ecache_array]).Int(), before + 1);
        EXPECT_TRUE(Vevizuri("@@x") == internal);
        Value escaped;
        EXPECT_EQ(ErrorOf([&] { escaped = Vevizuri("\\@@x"); }), "");
        EXPECT_FALSE(escaped == internal);
        EXPECT_TRUE(Vevizuri("\\@@x") == escaped);
    });
}

TEST(ElementE2E, ElementsWithEqualLayoutSettingsShareOneModel) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        const auto name = [](Value e) {
            Invoke(e, v___get_model, true);
            return e[v___model_cache_name].Get().Text();
        };
        Value a = Vevizuri("Hello", 1);
        a[v___starting_font] = textfixture::kFont;
        a[v___model_cache_name_dirty] = true;
        Value model = Invoke(a, v___get_model, true);
        ASSERT_EQ(Call(f_instanceof, model).Text(), "__vevizuri_class_model");
        EXPECT_TRUE(a[v___model] == model);
        EXPECT_EQ(a[v___model_cache_name].Get().Text(),
                  std::string("Hello:") + textfixture::kFont + ":16777215:0:0:1:-1:-1:100%:0:-1:-1:0:0:1:0,0,0,0,0,0:undefined:0:0:");
        EXPECT_TRUE(a[v___model_cache_name_dirty] == false);

        // A second element with the same settings finds the same model.
        Value b = Vevizuri("Hello", 2);
        b[v___starting_font] = textfixture::kFont;
        EXPECT_TRUE(Invoke(b, v___get_model, true) == model);

        // The wrap box counts without its padding: 200 - 10 - 10 names the same model as 180.
        a[v___wrap_max_width] = 200;
        a[v___padding_l] = 10;
        a[v___padding_r] = 10;
        a[v___model_cache_name_dirty] = true;
        b[v___wrap_max_width] = 180;
        b[v___model_cache_name_dirty] = true;
        EXPECT_EQ(name(a), name(b));
        EXPECT_TRUE(a[v___model] == b[v___model]);
        EXPECT_FALSE(a[v___model] == model);

        // Settings that act at draw time change no name while the flag stays clear.
        a[v___blend_colour] = 255;
        EXPECT_TRUE(Invoke(a, v___get_model, true) == b[v___model]);

        // A flushed model: looked up only, nothing; allowed, a new one.
        Value shared = a[v___model];
        Invoke(shared, v___flush);
        EXPECT_TRUE(Invoke(a, v___get_model, false).IsUndefined());
        Value rebuilt = Invoke(a, v___get_model, true);
        EXPECT_EQ(Call(f_instanceof, rebuilt).Text(), "__vevizuri_class_model");
        EXPECT_FALSE(rebuilt == shared);

        // Empty text and flushed elements have no model and keep their name as it was.
        Value empty = Vevizuri("");
        EXPECT_TRUE(Invoke(empty, v___get_model, true).IsUndefined());
        EXPECT_TRUE(empty[v___model_cache_name].Get().IsUndefined());
        EXPECT_TRUE(empty[v___model_cache_name_dirty] == true);
        b[v___flushed] = true;
        EXPECT_TRUE(Invoke(b, v___get_model, true).IsUndefined());
    });
}

}  // namespace e2e_element
