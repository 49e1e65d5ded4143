// The ds_map built-ins in a running game: a probe's Step calls them by name as compiled code does,
// and an asynchronous event hands its result map to scripts through async_load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/library/ds/ds_map.h"
#include "runner/shell/platform/random.h"
#include "runner/shell/async/async_queue.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_dsmaps {

namespace {

constexpr int kEventOther = 7;

// What the probe does in its next Step, and what its asynchronous event read.
struct Probe {
    std::vector<std::string> asyncSeen;
    int32_t asyncMapIndex = -2;
};
Probe g_probe;

// An asynchronous save-load result: the map's "status" and "id" read through async_load.
void ProbeAsync(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    ASSERT_EQ(map.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<int32_t>(map.v.bits >> 32), REFTYPE_DS_MAP);
    g_probe.asyncMapIndex = static_cast<int32_t>(map.v.bits);
    g_probe.asyncSeen.push_back(Call(self, "ds_map_find_value", {map, Val("status")}).Text());
    g_probe.asyncSeen.push_back(std::to_string(Call(self, "ds_map_find_value", {map, Val("id")}).Real()));
    g_probe.asyncSeen.push_back(std::to_string(Call(self, "ds_map_size", {map}).Real()));
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_72", AsCompiled(&ProbeAsync)},
};
const CompiledFunctionTable kTable{kDefs, 2};

class DsMaps : public StepProbeTest {
  protected:
    void SetUp() override {
        g_probe = Probe{};
        ProbeGameSetup setup;
        setup.displayName = "e2e ds maps";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{72, 1}};
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
    }
    // Runs f in the probe's next Step, as the probe's own code.
};

TEST_F(DsMaps, StoreFormsAnswerByWhetherTheKeyWasThere) {
    InStep([](CInstance* self) {
        Val map = Call(self, "ds_map_create");
        ASSERT_EQ(map.Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "ds_map_add", {map, Val("k"), Val(1)}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_add", {map, Val("k"), Val(2)}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_map_find_value", {map, Val("k")}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_replace", {map, Val("new"), Val(3)}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_map_replace", {map, Val("new"), Val(4)}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_set_post", {map, Val("post"), Val(5)}).Real(), 5);
        EXPECT_EQ(Call(self, "ds_map_set_post", {map, Val("post"), Val(6)}).Real(), 5);
        EXPECT_EQ(Call(self, "ds_map_set_pre", {map, Val("pre"), Val(7)}).Real(), 7);
        EXPECT_EQ(Call(self, "ds_map_exists", {map, Val("pre")}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_size", {map}).Real(), 4);
        Call(self, "ds_map_delete", {map, Val("pre")});
        Call(self, "ds_map_delete", {map, Val("absent")});
        EXPECT_EQ(Call(self, "ds_map_size", {map}).Real(), 3);
        EXPECT_EQ(Call(self, "ds_map_find_value", {map, Val("absent")}).Kind(), VALUE_UNDEFINED);
        // The real 1 and the int32 1 are one key; 1 and 1.000000001 are not, though they compare equal.
        EXPECT_EQ(Call(self, "ds_map_add", {map, Val(1), Val(0)}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_add", {map, Val::Kind(VALUE_INT32, 1), Val(0)}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_map_add", {map, Val(1.000000001), Val(0)}).Real(), 1);

        Val vec = Val::Kind(VALUE_VEC3, 0x10);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_map_set", {map, vec, Val(1)});
                  }),
                  "Illegal key type for ds_map");
        EXPECT_EQ(Call(self, "ds_map_add", {map, vec, Val(1)}).Real(), 1);
        Call(self, "ds_map_clear", {map});
        EXPECT_EQ(Call(self, "ds_map_empty", {map}).Real(), 1);
    });
}

TEST_F(DsMaps, WalksAndArraysFollowTheBucketOrder) {
    InStep([](CInstance* self) {
        Val map = Call(self, "ds_map_create", {Val(16)});
        for (const char* k : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"})
            Call(self, "ds_map_add", {map, Val(k), Val(k)});
        std::vector<std::string> walked;
        for (Val k = Call(self, "ds_map_find_first", {map}); k.Kind() != VALUE_UNDEFINED;
             k = Call(self, "ds_map_find_next", {map, k}))
            walked.push_back(k.Text());
        ASSERT_EQ(walked.size(), 6u);
        Val keys = Call(self, "ds_map_keys_to_array", {map});
        ASSERT_EQ(keys.Kind(), VALUE_ARRAY);
        ASSERT_EQ(keys.v.arr->length, 6);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(RValue_StringText(&keys.v.arr->items[i]), walked[i]);
        EXPECT_EQ(Call(self, "ds_map_find_last", {map}).Text(), walked.back());
        EXPECT_EQ(Call(self, "ds_map_find_previous", {map, Val(walked[1].c_str())}).Text(), walked[0]);
        EXPECT_EQ(Call(self, "ds_map_find_previous", {map, Val(walked[0].c_str())}).Kind(), VALUE_UNDEFINED);
        // A copy of a map onto itself keeps its entries (releasing them first would leave nothing to copy).
        Val selfCopy = Call(self, "ds_map_create", {Val(1)});
        Call(self, "ds_map_add", {selfCopy, Val("a"), Val(0)});
        Call(self, "ds_map_add", {selfCopy, Val(1), Val(0)});
        Call(self, "ds_map_copy", {selfCopy, selfCopy});
        EXPECT_EQ(Call(self, "ds_map_size", {selfCopy}).Real(), 2);
        EXPECT_EQ(Call(self, "ds_map_find_previous", {selfCopy, Val(1)}).Text(), "a");

        Val two = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {two, Val("x"), Val(1)});
        Call(self, "ds_map_add", {two, Val("y"), Val(2)});
        Val trio = Call(self, "ds_map_create", {Val(1)});
        for (const char* k : {"p", "q", "r"}) Call(self, "ds_map_add", {trio, Val(k), Val(0)});
        Val three = Call(self, "ds_map_keys_to_array", {trio});
        Val five = Call(self, "ds_map_values_to_array", {two, three});
        ASSERT_EQ(five.v.arr->length, 5);
        EXPECT_STREQ(RValue_StringText(&five.v.arr->items[0]), "p");
        EXPECT_STREQ(RValue_StringText(&five.v.arr->items[2]), "r");
        EXPECT_EQ(RValue_ToReal(&five.v.arr->items[3]) + RValue_ToReal(&five.v.arr->items[4]), 3);
        Val number(4);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_map_values_to_array", {two, number});
                  }),
                  std::string("expected array got ") + RValue_KindName(&number.v) + "\n");
    });
}

TEST_F(DsMaps, HandlesAreCheckedAndSlotsReusedLowestFirst) {
    InStep([](CInstance* self) {
        Val a = Call(self, "ds_map_create"), b = Call(self, "ds_map_create"), c = Call(self, "ds_map_create");
        Call(self, "ds_map_destroy", {b});
        Call(self, "ds_map_destroy", {b});  // destroying twice is harmless
        EXPECT_EQ(Call(self, "ds_map_create").Real(), b.Real());
        Call(self, "ds_map_destroy", {c});
        const int32_t length = DsMapTable().length;
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_map_size", {c}); }),
                  "ds_map_size argument 1 invalid reference to (ds_map) - requested " +
                      std::to_string(static_cast<int>(c.Real())) + " max is " + std::to_string(length));
        Val list = Val::Kind(VALUE_REF, (uint64_t{REFTYPE_DS_LIST} << 32) | 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_map_size", {list}); }),
                  "ds_map_size argument 1 incorrect type (ds_list) expecting a ds_map");
        EXPECT_EQ(Call(self, "ds_exists", {a, Val(2)}).Kind(), VALUE_BOOL);
        EXPECT_EQ(Call(self, "ds_exists", {a, Val(2)}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_exists", {a, Val(1)}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_exists", {Val(a.Real()), Val(1)}).Real(), 1);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_map_replace_map", {a, Val("me"), a});
                  }),
                  "Unable to use same map for replace");
        // Fewer arguments than the built-in reads are refused, never read past.
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_map_add", {a}); }), "ds_map_add expects 3 arguments, got 1");
        // The error released the data-structure lock: another thread can take it.
        std::thread other([] { DsMap_Destroy(DsMap_Create()); });
        other.join();
        Call(self, "ds_set_precision", {Val(-0.5)});
        Val m = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {m, Val(1), Val(1)});
        EXPECT_EQ(Call(self, "ds_map_exists", {m, Val(1)}).Real(), 1);
        Call(self, "ds_set_precision", {Val(0.00000001)});
    });
}

TEST_F(DsMaps, OwnedMapsGoWithTheirOwnerAndACopySharesThem) {
    InStep([](CInstance* self) {
        Val outer = Call(self, "ds_map_create"), inner = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {inner, Val("leaf"), Val(1)});
        EXPECT_EQ(Call(self, "ds_map_add_map", {outer, Val("child"), inner}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_is_map", {outer, Val("child")}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_is_list", {outer, Val("child")}).Real(), 0);
        Val found = Call(self, "ds_map_find_value", {outer, Val("child")});
        EXPECT_EQ(found.v.kind, static_cast<uint32_t>(VALUE_REF)) << "marks never reach scripts";
        Val values = Call(self, "ds_map_values_to_array", {outer});
        EXPECT_EQ(values.v.arr->items[0].kind, static_cast<uint32_t>(VALUE_REF)) << "nor arrays";

        // A copy holds the same marked child: the nested map is shared, not copied.
        Val copy = Call(self, "ds_map_create");
        Call(self, "ds_map_copy", {copy, outer});
        EXPECT_EQ(Call(self, "ds_map_find_value", {copy, Val("child")}).Real(), inner.Real());
        EXPECT_EQ(Call(self, "ds_map_is_map", {copy, Val("child")}).Real(), 1);
        Call(self, "ds_map_add", {inner, Val("added"), Val(2)});
        Call(self, "ds_map_destroy", {copy});
        EXPECT_EQ(Call(self, "ds_exists", {inner, Val(1)}).Real(), 0) << "the copy owned the child too";

        // The original finds the child's slot empty and destroys nothing else.
        Call(self, "ds_map_destroy", {outer});
        EXPECT_EQ(Call(self, "ds_exists", {outer, Val(1)}).Real(), 0);
        EXPECT_NE(ErrorOf([&] { Call(self, "ds_map_size", {inner}); }), "<no error>");
    });
}

// The items of a list as text, numbers in %g.
std::string Items(CInstance* self, const Val& list) {
    std::string all;
    const int n = static_cast<int>(Call(self, "ds_list_size", {list}).Real());
    for (int i = 0; i < n; ++i) {
        Val item = Call(self, "ds_list_find_value", {list, Val(i)});
        char text[32] = "";
        if (item.Kind() != VALUE_STRING) std::snprintf(text, sizeof text, "%g", item.Real());
        all += (item.Kind() == VALUE_STRING ? item.Text() : std::string(text)) + (i + 1 < n ? "," : "");
    }
    return all;
}

TEST_F(DsMaps, ListPositionsGrowInsertAndRefuseAsScriptsExpect) {
    InStep([this](CInstance* self) {
        Val list = Call(self, "ds_list_create");
        Call(self, "ds_list_set", {list, Val(3), Val("x")});
        EXPECT_EQ(Items(self, list), "0,0,0,x");
        Call(self, "ds_list_set", {list, Val(-1), Val("y")});
        EXPECT_TRUE(harness_->ConsoleHas("LIST " + std::to_string(static_cast<int>(list.Real())) +
                                         " index is negative (-1)"));
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_list_set_post", {list, Val(-1), Val(1)});
                  }),
                  "DS_LIST index is negative (-1)\n");
        EXPECT_EQ(Items(self, list), "0,0,0,x");
        // A position past the largest list is refused whole, by every set form.
        for (const char* set : {"ds_list_set", "ds_list_set_pre", "ds_list_set_post"})
            EXPECT_EQ(ErrorOf([&] {
                          Call(self, set, {list, Val(2147483647), Val("z")});
                      }),
                      "DS_LIST cannot grow to 2147483648 items (a list holds at most 67108864)\n")
                << set;
        EXPECT_EQ(Items(self, list), "0,0,0,x");

        Val two = Call(self, "ds_list_create");
        Call(self, "ds_list_add", {two, Val(1), Val(2)});
        EXPECT_EQ(Call(self, "ds_list_set_post", {two, Val(5), Val(9)}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_list_size", {two}).Real(), 6);
        EXPECT_EQ(Call(self, "ds_list_set_pre", {two, Val(0), Val(8)}).Real(), 8);
        Call(self, "ds_list_insert", {two, Val(6), Val(7)});
        Call(self, "ds_list_insert", {two, Val(8), Val(7)});
        EXPECT_EQ(Items(self, two), "8,2,0,0,0,9,7");
        Call(self, "ds_list_delete", {two, Val(1)});
        Call(self, "ds_list_delete", {two, Val(10)});
        EXPECT_EQ(Items(self, two), "8,0,0,0,9,7");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_list_replace", {two, Val(6), Val(1)});
                  }),
                  "ds_list_replace :: Trying to access an out-of-bounds index [| 6]");
        EXPECT_EQ(Call(self, "ds_list_find_value", {two, Val(6)}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(Call(self, "ds_list_mark_as_map", {two, Val(6)}).Real(), -1);
        EXPECT_EQ(Call(self, "ds_list_is_map", {two, Val(6)}).Kind(), VALUE_UNDEFINED);

        Val ones = Call(self, "ds_list_create");
        Call(self, "ds_list_add", {ones, Val(3), Val(1), Val("b"), Val(2)});
        EXPECT_EQ(Call(self, "ds_list_find_index", {ones, Val(1.000000001)}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_list_find_index", {ones, Val(5)}).Real(), -1);
        Call(self, "ds_list_delete", {ones, Val(2)});
        Call(self, "ds_list_sort", {ones, Val(1)});
        EXPECT_EQ(Items(self, ones), "1,2,3");
        Call(self, "ds_list_sort", {ones, Val(0)});
        EXPECT_EQ(Items(self, ones), "3,2,1");

        // A seeded shuffle repeats itself.
        std::string shuffled[2];
        for (std::string& order : shuffled) {
            Val deck = Call(self, "ds_list_create");
            for (int i = 0; i < 10; ++i) Call(self, "ds_list_add", {deck, Val(i)});
            Random_SetSeed(42);
            Call(self, "ds_list_shuffle", {deck});
            order = Items(self, deck);
        }
        EXPECT_EQ(shuffled[0], shuffled[1]);
        EXPECT_NE(shuffled[0], "0,1,2,3,4,5,6,7,8,9");
    });
}

TEST_F(DsMaps, ListsOwnTheStructuresTheyMarkAndCopiesShareThem) {
    InStep([](CInstance* self) {
        Val a = Call(self, "ds_list_create"), b = Call(self, "ds_list_create"),
            c = Call(self, "ds_list_create");
        Call(self, "ds_list_destroy", {b});
        Call(self, "ds_list_destroy", {b});
        EXPECT_EQ(Call(self, "ds_list_create").Real(), b.Real());
        EXPECT_EQ(Call(self, "ds_exists", {Val(c.Real()), Val(2)}).Real(), 1);

        Val map = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {map, Val("k"), Val(1)});
        Call(self, "ds_list_add", {a, map});
        EXPECT_EQ(Call(self, "ds_list_mark_as_map", {a, Val(0)}).Real(), map.Real());
        EXPECT_EQ(Call(self, "ds_list_is_map", {a, Val(0)}).Real(), 1);

        // A copy shares the marked map: clearing the copy destroys it for both lists.
        Val copy = Call(self, "ds_list_create");
        Call(self, "ds_list_copy", {copy, a});
        EXPECT_EQ(Call(self, "ds_list_find_value", {copy, Val(0)}).Real(), map.Real());
        EXPECT_EQ(Call(self, "ds_list_is_map", {copy, Val(0)}).Real(), 1);
        Call(self, "ds_list_clear", {copy});
        EXPECT_EQ(Call(self, "ds_exists", {map, Val(1)}).Real(), 0)
            << "clearing the copy destroys the shared map";
        EXPECT_EQ(Call(self, "ds_list_is_map", {a, Val(0)}).Real(), 1);

        // A marked text owns nothing: clearing and destroying release it without an error.
        Call(self, "ds_list_add", {a, Val("text")});
        Call(self, "ds_list_mark_as_list", {a, Val(1)});
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_list_clear", {a}); }), "<no error>");
        EXPECT_EQ(Call(self, "ds_exists", {map, Val(1)}).Real(), 0);
        EXPECT_NE(ErrorOf([&] { Call(self, "ds_map_size", {map}); }), "<no error>");
    });
}

TEST_F(DsMaps, JsonDecodesIntoOwnedMapsAndListsAndEncodesThemBack) {
    InStep([](CInstance* self) {
        Val map = Call(self, "json_decode", {Val("{\"name\":\"zed\",\"tags\":[1,2],\"pos\":{\"x\":3}}")});
        ASSERT_EQ(Call(self, "ds_exists", {map, Val(1)}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_find_value", {map, Val("name")}).Text(), "zed");
        EXPECT_EQ(Call(self, "ds_map_is_list", {map, Val("tags")}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_map_is_map", {map, Val("pos")}).Real(), 1);
        Val tags = Call(self, "ds_map_find_value", {map, Val("tags")});
        EXPECT_EQ(Call(self, "ds_list_size", {tags}).Real(), 2);
        Val pos = Call(self, "ds_map_find_value", {map, Val("pos")});
        EXPECT_EQ(Call(self, "ds_map_find_value", {pos, Val("x")}).Real(), 3);

        Val again = Call(self, "json_decode", {Call(self, "json_encode", {map})});
        Val againPos = Call(self, "ds_map_find_value", {again, Val("pos")});
        EXPECT_EQ(Call(self, "ds_map_find_value", {againPos, Val("x")}).Real(), 3);

        Call(self, "ds_map_destroy", {map});
        EXPECT_EQ(Call(self, "ds_exists", {tags, Val(2)}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_exists", {pos, Val(1)}).Real(), 0);
    });
}

TEST_F(DsMaps, AsyncLoadIsTheEventsMapAndTheMapGoesAfterTheEvent) {
    const DsMapTriple entries[] = {{"status", 0, "done"}, {"id", 7, nullptr}, {"status", 0, "ignored"}};
    Async_QueueEvent(DsMap_CreateFromEntries(entries, 3), ASYNC_SAVE_LOAD);
    harness_->RunFrames(1);
    EXPECT_EQ(g_probe.asyncSeen,
              (std::vector<std::string>{"done", std::to_string(7.0), std::to_string(2.0)}));
    ASSERT_GE(g_probe.asyncMapIndex, 0);
    EXPECT_EQ(DsMap_Get(g_probe.asyncMapIndex), nullptr);

    // Ending the game destroys every map left.
    InStep([](CInstance* self) { Call(self, "ds_map_create"); });
    harness_.reset();
    int32_t highest = 0, length = 0;
    EXPECT_EQ(DsMap_Stats(&highest, &length), 0);
}

}  // namespace

}  // namespace e2e_dsmaps
