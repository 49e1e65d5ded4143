// The ds_grid, ds_stack, ds_queue and ds_priority built-ins in a running game: a probe's Step calls them
// by name as compiled code does.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "runner/library/ds/ds_builtins.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_sequences.h"
#include "tests/e2e/builtin_order.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_dsmore {

namespace {

const CompiledFunctionTable& kTable = StepProbe_Table();

// The group written out name by name with its declared counts (-1 any), in the group's order.
const std::pair<const char*, int32_t> kDsGroup[] = {
    {"ds_set_precision", 1},
    {"ds_exists", 2},
    {"ds_stack_create", 0},
    {"ds_stack_destroy", 1},
    {"ds_stack_clear", 1},
    {"ds_stack_copy", 2},
    {"ds_stack_size", 1},
    {"ds_stack_empty", 1},
    {"ds_stack_push", -1},
    {"ds_stack_pop", 1},
    {"ds_stack_top", 1},
    {"ds_stack_write", 1},
    {"ds_stack_read", 2},
    {"ds_queue_create", 0},
    {"ds_queue_destroy", 1},
    {"ds_queue_clear", 1},
    {"ds_queue_copy", 2},
    {"ds_queue_size", 1},
    {"ds_queue_empty", 1},
    {"ds_queue_enqueue", -1},
    {"ds_queue_dequeue", 1},
    {"ds_queue_head", 1},
    {"ds_queue_tail", 1},
    {"ds_queue_write", 1},
    {"ds_queue_read", 2},
    {"ds_list_create", 0},
    {"ds_list_destroy", 1},
    {"ds_list_clear", 1},
    {"ds_list_copy", 2},
    {"ds_list_size", 1},
    {"ds_list_empty", 1},
    {"ds_list_add", -1},
    {"ds_list_insert", 3},
    {"ds_list_replace", 3},
    {"ds_list_delete", 2},
    {"ds_list_find_index", 2},
    {"ds_list_find_value", 2},
    {"ds_list_is_map", 2},
    {"ds_list_is_list", 2},
    {"ds_list_mark_as_list", 2},
    {"ds_list_mark_as_map", 2},
    {"ds_list_sort", 2},
    {"ds_list_shuffle", 1},
    {"ds_list_write", 1},
    {"ds_list_read", 2},
    {"ds_list_set", 3},
    {"ds_list_set_post", 3},
    {"ds_list_set_pre", 3},
    {"ds_map_create", 0},
    {"ds_map_destroy", 1},
    {"ds_map_clear", 1},
    {"ds_map_copy", 2},
    {"ds_map_size", 1},
    {"ds_map_empty", 1},
    {"ds_map_add", 3},
    {"ds_map_set", 3},
    {"ds_map_set_pre", 3},
    {"ds_map_set_post", 3},
    {"ds_map_add_list", 3},
    {"ds_map_add_map", 3},
    {"ds_map_replace", 3},
    {"ds_map_replace_list", 3},
    {"ds_map_replace_map", 3},
    {"ds_map_delete", 2},
    {"ds_map_exists", 2},
    {"ds_map_keys_to_array", -1},
    {"ds_map_values_to_array", -1},
    {"ds_map_find_value", 2},
    {"ds_map_is_map", 2},
    {"ds_map_is_list", 2},
    {"ds_map_find_previous", 2},
    {"ds_map_find_next", 2},
    {"ds_map_find_first", 1},
    {"ds_map_find_last", 1},
    {"ds_map_write", 1},
    {"ds_map_read", 2},
    {"ds_map_secure_save", 2},
    {"ds_map_secure_load", 1},
    {"ds_map_secure_load_buffer", 1},
    {"ds_map_secure_save_buffer", 2},
    {"ds_priority_create", 0},
    {"ds_priority_destroy", 1},
    {"ds_priority_clear", 1},
    {"ds_priority_copy", 2},
    {"ds_priority_size", 1},
    {"ds_priority_empty", 1},
    {"ds_priority_add", 3},
    {"ds_priority_change_priority", 3},
    {"ds_priority_find_priority", 2},
    {"ds_priority_delete_value", 2},
    {"ds_priority_delete_min", 1},
    {"ds_priority_find_min", 1},
    {"ds_priority_delete_max", 1},
    {"ds_priority_find_max", 1},
    {"ds_priority_write", 1},
    {"ds_priority_read", 2},
    {"ds_grid_create", 2},
    {"ds_grid_destroy", 1},
    {"ds_grid_copy", 2},
    {"ds_grid_resize", 3},
    {"ds_grid_width", 1},
    {"ds_grid_height", 1},
    {"ds_grid_clear", 2},
    {"ds_grid_set", 4},
    {"ds_grid_set_pre", 4},
    {"ds_grid_set_post", 4},
    {"ds_grid_add", 4},
    {"ds_grid_multiply", 4},
    {"ds_grid_set_region", 6},
    {"ds_grid_add_region", 6},
    {"ds_grid_multiply_region", 6},
    {"ds_grid_set_disk", 5},
    {"ds_grid_add_disk", 5},
    {"ds_grid_multiply_disk", 5},
    {"ds_grid_set_grid_region", 8},
    {"ds_grid_add_grid_region", 8},
    {"ds_grid_multiply_grid_region", 8},
    {"ds_grid_get", 3},
    {"ds_grid_get_sum", 5},
    {"ds_grid_get_max", 5},
    {"ds_grid_get_min", 5},
    {"ds_grid_get_mean", 5},
    {"ds_grid_get_disk_sum", 4},
    {"ds_grid_get_disk_max", 4},
    {"ds_grid_get_disk_min", 4},
    {"ds_grid_get_disk_mean", 4},
    {"ds_grid_value_exists", 6},
    {"ds_grid_value_x", 6},
    {"ds_grid_value_y", 6},
    {"ds_grid_value_disk_exists", 5},
    {"ds_grid_value_disk_x", 5},
    {"ds_grid_value_disk_y", 5},
    {"ds_grid_shuffle", 1},
    {"ds_grid_write", 1},
    {"ds_grid_read", 2},
    {"ds_grid_sort", 3},
    {"ds_grid_to_mp_grid", -1},
};

class DsGridStackQueue : public StepProbeTest {
  protected:
    void SetUp() override {
        ProbeGameSetup setup;
        setup.displayName = "e2e ds more";
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
    }
    // Runs f in the probe's next Step, as the probe's own code.
};

// The data-structure built-ins come from several registration functions yet take consecutive
// indices in the group's own order, the reading built-ins declaring two arguments.
TEST_F(DsGridStackQueue, TheGroupsBuiltinsTakeTheirIndicesInTheGroupsOrder) {
    int32_t count = 0;
    const char* const* order = Ds_GroupOrder(&count);
    ASSERT_EQ(count, 137);
    EXPECT_STREQ(order[0], "ds_set_precision");
    ExpectConsecutiveIndices(order, count);
    const std::pair<const char*, const char*> next[] = {
        {"ds_exists", "ds_stack_create"},       {"ds_stack_read", "ds_queue_create"},
        {"ds_queue_read", "ds_list_create"},    {"ds_list_set_pre", "ds_map_create"},
        {"ds_map_read", "ds_map_secure_save"},  {"ds_map_secure_save_buffer", "ds_priority_create"},
        {"ds_priority_read", "ds_grid_create"},
    };
    for (const auto& [first, second] : next)
        EXPECT_EQ(BuiltinIndex(second), BuiltinIndex(first) + 1) << first << " " << second;
    EXPECT_LT(BuiltinIndex("time_source_create"), BuiltinIndex("ds_set_precision"));
    for (const char* name : {"ds_list_read", "ds_map_read", "ds_grid_read", "ds_stack_read", "ds_queue_read",
                             "ds_priority_read"})
        EXPECT_EQ(BuiltinDeclaredCount(name), 2) << name;
    const int32_t first = BuiltinIndex("ds_set_precision");
    ASSERT_EQ(std::size(kDsGroup), 137u);
    for (size_t i = 0; i < std::size(kDsGroup); ++i) {
        EXPECT_EQ(BuiltinIndex(kDsGroup[i].first), first + static_cast<int32_t>(i)) << kDsGroup[i].first;
        EXPECT_EQ(BuiltinDeclaredCount(kDsGroup[i].first), kDsGroup[i].second) << kDsGroup[i].first;
    }
}

TEST_F(DsGridStackQueue, GridCellsRegionsAndSearches) {
    InStep([](CInstance* self) {
        Val g = Call(self, "ds_grid_create", {Val(4), Val(3)});
        ASSERT_EQ(g.Kind(), VALUE_REF);
        EXPECT_EQ(static_cast<int32_t>(g.v.bits >> 32), REFTYPE_DS_GRID);
        EXPECT_EQ(Call(self, "ds_grid_width", {g}).Real(), 4);
        EXPECT_EQ(Call(self, "ds_grid_height", {g}).Real(), 3);
        EXPECT_EQ(Call(self, "ds_grid_get", {g, Val(3), Val(2)}).Real(), 0);

        Call(self, "ds_grid_set", {g, Val(1), Val(1), Val("ab")});
        Call(self, "ds_grid_add", {g, Val(1), Val(1), Val("cd")});
        EXPECT_EQ(Call(self, "ds_grid_get", {g, Val(1), Val(1)}).Text(), "abcd");
        Call(self, "ds_grid_multiply", {g, Val(1), Val(1), Val(5)});
        EXPECT_EQ(Call(self, "ds_grid_get", {g, Val(1), Val(1)}).Text(), "abcd");
        EXPECT_EQ(Call(self, "ds_grid_set_post", {g, Val(1), Val(1), Val(9)}).Text(), "abcd");
        EXPECT_EQ(Call(self, "ds_grid_set_pre", {g, Val(1), Val(1), Val(12)}).Real(), 12);

        Call(self, "ds_grid_set_region", {g, Val(9), Val(0), Val(2), Val(0), Val(2)});  // cells (2..3, 0)
        Call(self, "ds_grid_add_disk", {g, Val(2), Val(1), Val(1), Val(1)});            // plus sign at (2, 1)
        EXPECT_EQ(Call(self, "ds_grid_get", {g, Val(2), Val(0)}).Real(), 3);
        EXPECT_EQ(Call(self, "ds_grid_get", {g, Val(1), Val(1)}).Real(), 13);
        EXPECT_EQ(Call(self, "ds_grid_get_sum", {g, Val(0), Val(0), Val(3), Val(2)}).Real(),
                  2 + 3 + 13 + 1 + 1 + 1);
        EXPECT_EQ(Call(self, "ds_grid_get_disk_sum", {g, Val(2), Val(1), Val(0)}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_grid_get_max", {g, Val(0), Val(0), Val(3), Val(2)}).Real(), 13);
        EXPECT_EQ(Call(self, "ds_grid_get_disk_min", {g, Val(0), Val(0), Val(0.5)}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_grid_get_mean", {g, Val(2), Val(0), Val(3), Val(0)}).Real(), 2.5);
        EXPECT_EQ(Call(self, "ds_grid_value_x", {g, Val(0), Val(0), Val(3), Val(2), Val(3)}).Real(), 2);
        EXPECT_EQ(Call(self, "ds_grid_value_disk_y", {g, Val(2), Val(1), Val(1), Val(1)}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_grid_value_exists", {g, Val(0), Val(0), Val(3), Val(2), Val(99)}).Real(), 0);

        // A block of the grid onto itself, one column to the right.
        Val row = Call(self, "ds_grid_create", {Val(4), Val(1)});
        for (int x = 0; x < 4; ++x) Call(self, "ds_grid_set", {row, Val(x), Val(0), Val(x)});
        Call(self, "ds_grid_set_grid_region", {row, row, Val(0), Val(0), Val(2), Val(0), Val(1), Val(0)});
        std::string cells;
        for (int x = 0; x < 4; ++x)
            cells +=
                std::to_string(static_cast<int>(Call(self, "ds_grid_get", {row, Val(x), Val(0)}).Real()));
        EXPECT_EQ(cells, "0012");

        // Rows sorted by column 0, descending.
        Val t = Call(self, "ds_grid_create", {Val(2), Val(3)});
        for (int y = 0; y < 3; ++y) {
            Call(self, "ds_grid_set", {t, Val(0), Val(y), Val(y)});
            Call(self, "ds_grid_set", {t, Val(1), Val(y), Val(y * 10)});
        }
        Call(self, "ds_grid_sort", {t, Val(0), Val(0)});
        EXPECT_EQ(Call(self, "ds_grid_get", {t, Val(1), Val(0)}).Real(), 20);
        Call(self, "ds_grid_copy", {row, t});
        EXPECT_EQ(Call(self, "ds_grid_height", {row}).Real(), 3);
        Call(self, "ds_grid_resize", {t, Val(1), Val(4)});
        EXPECT_EQ(Call(self, "ds_grid_get", {t, Val(0), Val(0)}).Real(), 2);
        EXPECT_EQ(Call(self, "ds_grid_get", {t, Val(0), Val(3)}).Real(), 0);
        Call(self, "ds_grid_clear", {t, Val("z")});
        Call(self, "ds_grid_shuffle", {t});
        EXPECT_EQ(Call(self, "ds_grid_get_min", {t, Val(0), Val(0), Val(0), Val(3)}).Text(), "z");
        for (const Val& h : {g, row, t}) Call(self, "ds_grid_destroy", {h});
    });
}

TEST_F(DsGridStackQueue, GridErrorsAndOutOfBoundsCells) {
    InStep([this](CInstance* self) {
        Val g = Call(self, "ds_grid_create", {Val(2), Val(2)});
        const int32_t index = static_cast<int32_t>(g.Real());
        EXPECT_EQ(Call(self, "ds_grid_get", {g, Val(-1), Val(0)}).Kind(), VALUE_UNDEFINED);
        EXPECT_TRUE(harness_->ConsoleHas("Grid " + std::to_string(index) +
                                         ", index out of bounds reading [-1,0] - size is [2,2]"));
        EXPECT_EQ(Call(self, "ds_grid_set_post", {g, Val(2), Val(0), Val(1)}).Kind(), VALUE_UNDEFINED);
        EXPECT_TRUE(harness_->ConsoleHas("Grid " + std::to_string(index) +
                                         ", index out of bounds writing [2,0] - size is [2,2]"));
        Call(self, "ds_grid_add", {g, Val(0), Val(5), Val(1)});
        EXPECT_EQ(Call(self, "ds_grid_get_sum", {g, Val(0), Val(0), Val(1), Val(1)}).Real(), 0);

        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_grid_create", {Val(-1), Val(3)});
                  }),
                  "ds_grid_create :: invalid ds_grid size (-1, 3)");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_grid_create", {Val(65536), Val(65536)});
                  }),
                  "ds_grid_create :: invalid ds_grid size (65536, 65536)");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_grid_resize", {g, Val(3), Val(-2)});
                  }),
                  "ds_grid_resize :: invalid ds_grid size (3, -2)");
        EXPECT_EQ(Call(self, "ds_grid_width", {g}).Real(), 2) << "a refused resize changes nothing";
        Call(self, "ds_grid_set", {g, Val(0), Val(0), Val(1)});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_grid_get_max", {g, Val(0), Val(0), Val(1), Val(1)});
                  }),
                  "<no error>");
        Call(self, "ds_grid_set", {g, Val(1), Val(1), Val("a")});
        Call(self, "ds_grid_get_max", {g, Val(0), Val(0), Val(1), Val(1)});
        EXPECT_TRUE(harness_->ConsoleHas(
            "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values"));
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_grid_get_sum", {g, Val(0), Val(0), Val(1), Val(1)});
                  }) != "<no error>",
                  true)
            << "a string that is no number does not convert";

        EXPECT_EQ(Call(self, "ds_exists", {g, Val(5)}).Real(), 1);
        Val list = Val::Kind(VALUE_REF, (uint64_t{REFTYPE_DS_LIST} << 32) | 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_grid_width", {list}); }),
                  "ds_grid_width argument 1 incorrect type (ds_list) expecting a ds_grid");
        Call(self, "ds_grid_destroy", {g});
        EXPECT_EQ(Call(self, "ds_exists", {g, Val(5)}).Real(), 0);
        const std::string invalid = " argument 1 invalid reference to (ds_grid) - requested " +
                                    std::to_string(index) + " max is " + std::to_string(DsGridTable().length);
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_grid_get", {g, Val(0), Val(0)}); }), "ds_grid_get" + invalid);
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_grid_destroy", {g}); }), "ds_grid_destroy" + invalid);

        // The direct entries of compiled code check the index and the cell too.
        Val made;
        DsGrid_Create(made.v, 3, 1);
        const int32_t direct = static_cast<int32_t>(made.Real());
        const Val r("r"), lost("lost");
        KKC_DsGridSet(direct, 2, 0, &r.v);
        KKC_DsGridSet(direct, 3, 0, &lost.v);
        Val got;
        KKC_DsGridGet(got.v, direct, 2, 0);
        EXPECT_EQ(got.Text(), "r");
        KKC_DsGridGet(got.v, direct, -1, 0);
        EXPECT_EQ(got.Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(ErrorOf([&] { KKC_DsGridGet(got.v, direct + 7, 0, 0); }),
                  "Data structure with index does not exist.");
    });
}

TEST_F(DsGridStackQueue, StacksQueuesAndPriorityQueues) {
    InStep([](CInstance* self) {
        Val s = Call(self, "ds_stack_create");
        EXPECT_EQ(static_cast<int32_t>(s.v.bits >> 32), REFTYPE_DS_STACK);
        Call(self, "ds_stack_push", {s, Val(1), Val(2), Val(3)});
        EXPECT_EQ(Call(self, "ds_stack_top", {s}).Real(), 3);
        Val copy = Call(self, "ds_stack_create");
        Call(self, "ds_stack_copy", {copy, s});
        std::string popped;
        for (int i = 0; i < 3; ++i)
            popped += std::to_string(static_cast<int>(Call(self, "ds_stack_pop", {s}).Real()));
        EXPECT_EQ(popped, "321");
        EXPECT_EQ(Call(self, "ds_stack_pop", {s}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(Call(self, "ds_stack_empty", {s}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_stack_size", {copy}).Real(), 3);

        Val q = Call(self, "ds_queue_create");
        Call(self, "ds_queue_enqueue", {q, Val(1), Val(2), Val(3)});
        EXPECT_EQ(Call(self, "ds_queue_head", {q}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_queue_tail", {q}).Real(), 3);
        EXPECT_EQ(Call(self, "ds_queue_size", {q}).Real(), 3);
        for (int i = 4; i <= 40; ++i) Call(self, "ds_queue_enqueue", {q, Val(i)});
        for (int i = 1; i <= 25; ++i) EXPECT_EQ(Call(self, "ds_queue_dequeue", {q}).Real(), i);
        EXPECT_EQ(Call(self, "ds_queue_size", {q}).Real(), 15);
        EXPECT_EQ(Call(self, "ds_queue_head", {q}).Real(), 26);
        Call(self, "ds_queue_clear", {q});
        EXPECT_EQ(Call(self, "ds_queue_dequeue", {q}).Kind(), VALUE_UNDEFINED);

        Val p = Call(self, "ds_priority_create");
        for (const char* v : {"A", "B", "C"}) Call(self, "ds_priority_add", {p, Val(v), Val(1)});
        EXPECT_EQ(Call(self, "ds_priority_find_min", {p}).Text(), "A");
        EXPECT_EQ(Call(self, "ds_priority_delete_min", {p}).Text(), "A");
        EXPECT_EQ(Call(self, "ds_priority_find_min", {p}).Text(), "C");
        Call(self, "ds_priority_change_priority", {p, Val("B"), Val(5)});
        Call(self, "ds_priority_change_priority", {p, Val("Z"), Val(9)});
        EXPECT_EQ(Call(self, "ds_priority_find_max", {p}).Text(), "B");
        EXPECT_EQ(Call(self, "ds_priority_find_priority", {p, Val("B")}).Real(), 5);
        EXPECT_EQ(Call(self, "ds_priority_find_priority", {p, Val("Z")}).Kind(), VALUE_UNDEFINED);
        Call(self, "ds_priority_delete_value", {p, Val("B")});
        EXPECT_EQ(Call(self, "ds_priority_size", {p}).Real(), 1);
        Call(self, "ds_priority_clear", {p});
        EXPECT_EQ(Call(self, "ds_priority_delete_max", {p}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_priority_find_max", {p}).Kind(), VALUE_UNDEFINED);

        // Handles are checked against their own table.
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_queue_size", {s}); }),
                  "ds_queue_size argument 1 incorrect type (ds_stack) expecting a ds_queue");
        EXPECT_EQ(Call(self, "ds_exists", {p, Val(6)}).Real(), 1);
        const int32_t index = static_cast<int32_t>(p.Real());
        Call(self, "ds_priority_destroy", {p});
        EXPECT_EQ(Call(self, "ds_exists", {p, Val(6)}).Real(), 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_priority_destroy", {p}); }),
                  "ds_priority_destroy argument 1 invalid reference to (ds_priority) - requested " +
                      std::to_string(index) + " max is " + std::to_string(DsPriorityTable().length));
        for (const Val& h : {s, copy}) Call(self, "ds_stack_destroy", {h});
        Call(self, "ds_queue_destroy", {q});
    });
}

TEST_F(DsGridStackQueue, TextFormsWriteAndReadBack) {
    InStep([](CInstance* self) {
        Val list = Call(self, "ds_list_create");
        Call(self, "ds_list_add", {list, Val(1), Val("ab")});
        const Val text = Call(self, "ds_list_write", {list});
        EXPECT_EQ(text.Text(), "2F0100000200000000000000000000000000F03F01000000020000006162");
        Val other = Call(self, "ds_list_create");
        Call(self, "ds_list_read", {other, text});
        EXPECT_EQ(Call(self, "ds_list_find_value", {other, Val(1)}).Text(), "ab");
        Call(self, "ds_list_read", {other, Val("3001000000000000")});  // another version: ignored
        EXPECT_EQ(Call(self, "ds_list_size", {other}).Real(), 2);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_list_read", {other, Val("2F010000FFFFFF7F")});
                  }),
                  "ds_list_read :: the text is damaged and was not read");
        EXPECT_EQ(Call(self, "ds_list_size", {other}).Real(), 2);

        Val map = Call(self, "ds_map_create");
        Call(self, "ds_map_read", {map, Val("1:61:3FF0000000000000")});
        EXPECT_EQ(Call(self, "ds_map_find_value", {map, Val("a")}).Real(), 1);
        Val mapCopy = Call(self, "ds_map_create");
        Call(self, "ds_map_read", {mapCopy, Call(self, "ds_map_write", {map})});
        EXPECT_EQ(Call(self, "ds_map_find_value", {mapCopy, Val("a")}).Real(), 1);
        // A damaged text of a known version is refused whole and the map keeps its entries; a text of no
        // known version leaves the map empty.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_map_read", {map, Val("93010000FFFFFF7F")});
                  }),
                  "ds_map_read :: the text is damaged and was not read");
        EXPECT_EQ(Call(self, "ds_map_size", {map}).Real(), 1);
        Call(self, "ds_map_read", {mapCopy, Val("3001000000000000")});
        EXPECT_EQ(Call(self, "ds_map_size", {mapCopy}).Real(), 0);

        Val grid = Call(self, "ds_grid_create", {Val(2), Val(1)});
        Call(self, "ds_grid_set", {grid, Val(1), Val(0), Val(2)});
        Val gridBack = Call(self, "ds_grid_create", {Val(0), Val(0)});
        Call(self, "ds_grid_read", {gridBack, Call(self, "ds_grid_write", {grid})});
        EXPECT_EQ(Call(self, "ds_grid_width", {gridBack}).Real(), 2);
        EXPECT_EQ(Call(self, "ds_grid_get", {gridBack, Val(1), Val(0)}).Real(), 2);

        Val stack = Call(self, "ds_stack_create"), queue = Call(self, "ds_queue_create");
        Val priority = Call(self, "ds_priority_create");
        Call(self, "ds_stack_push", {stack, Val(4)});
        Call(self, "ds_queue_enqueue", {queue, Val(5), Val(6)});
        Call(self, "ds_queue_dequeue", {queue});
        Call(self, "ds_priority_add", {priority, Val("p"), Val(3)});
        Val stack2 = Call(self, "ds_stack_create"), queue2 = Call(self, "ds_queue_create");
        Val priority2 = Call(self, "ds_priority_create");
        Call(self, "ds_stack_read", {stack2, Call(self, "ds_stack_write", {stack})});
        Call(self, "ds_queue_read", {queue2, Call(self, "ds_queue_write", {queue})});
        Call(self, "ds_priority_read", {priority2, Call(self, "ds_priority_write", {priority})});
        EXPECT_EQ(Call(self, "ds_stack_top", {stack2}).Real(), 4);
        EXPECT_EQ(Call(self, "ds_queue_head", {queue2}).Real(), 6);
        EXPECT_EQ(Call(self, "ds_queue_size", {queue2}).Real(), 1);
        EXPECT_EQ(Call(self, "ds_priority_find_priority", {priority2, Val("p")}).Real(), 3);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_queue_read", {queue2, Val("CB000000020000000100000000000000")});
                  }),
                  "ds_queue_read :: the text is damaged and was not read");
    });
}

}  // namespace

}  // namespace e2e_dsmore
