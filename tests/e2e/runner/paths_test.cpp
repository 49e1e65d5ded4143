// Paths and motion-planning grids in a running game: an instance follows a path read from a
// zvpack-made PATH chunk, a grid search writes its path into a path resource the instance then
// follows, and grids convert to and from ds_grids.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/path.h"

namespace e2e_paths {

namespace {

const CompiledFunctionTable& kTable = StepProbe_Table();

Val PathRef(int index) {
    return Val::Kind(VALUE_REF, (uint64_t{REFTYPE_PATH} << 32) | static_cast<uint32_t>(index));
}

class Paths : public StepProbeTest {
  protected:
    void SetUp() override {
        ProbeGameSetup setup;
        setup.displayName = "e2e paths";
        setup.roomWidth = 320;
        setup.roomHeight = 320;
        setup.moreChunks = [](DataFileWriter& w) {
            PathInfo line{"pth_line", 0, false, 4, {{10, 20, 100}, {110, 20, 100}}};
            PathInfo planned{"pth_planned", 0, false, 4, {}};
            Zvpack_WritePATH(w, {line, planned});
        };
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
        probe_ = harness_->FirstInstance("obj_probe");
        ASSERT_NE(probe_, nullptr);
    }
    double Var(const char* name) const { return harness_->InstanceReal(probe_, name); }

    CInstance* probe_ = nullptr;
};

}  // namespace

TEST_F(Paths, AnInstanceFollowsAPathFromTheDataFile) {
    // Speed 4 along a 100-pixel path: 4 pixels a step, then the path ends and the instance stays.
    InStep([](CInstance* self) { Call(self, "path_start", {PathRef(0), Val(4), Val(0), Val(1)}); });
    EXPECT_FLOAT_EQ(probe_->x, 14.0f);
    EXPECT_FLOAT_EQ(probe_->y, 20.0f);
    EXPECT_NEAR(Var("path_position"), 0.04, 1e-6);
    harness_->RunFrames(5);
    EXPECT_NEAR(probe_->x, 34.0f, 1e-3);
    EXPECT_NEAR(Var("path_position"), 0.24, 1e-5);
    ASSERT_TRUE(harness_->RunUntil([&] { return probe_->GetPathIndex() < 0; }, 40));
    EXPECT_NEAR(probe_->x, 110.0f, 1e-3);
    EXPECT_FLOAT_EQ(probe_->y, 20.0f);
    harness_->RunFrames(2);
    EXPECT_NEAR(probe_->x, 110.0f, 1e-3);

    // Relative: the path's shape from where the instance stands; path_end stops it at once.
    InStep([](CInstance* self) { Call(self, "path_start", {Val(0), Val(10), Val(0), Val(0)}); });
    EXPECT_NEAR(probe_->x, 120.0f, 1e-3);
    InStep([](CInstance* self) { Call(self, "path_end"); });
    EXPECT_LT(probe_->GetPathIndex(), 0);
    const float stopped = probe_->x;
    harness_->RunFrames(2);
    EXPECT_FLOAT_EQ(probe_->x, stopped);

    InStep([](CInstance* self) {
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "path_start", {Val(7), Val(1), Val(0), Val(0)});
                  }),
                  "path_start argument 1 invalid reference to (path) - requested 7 max is 2");
        // Reference texts name a path only while the path table holds it.
        EXPECT_EQ(Call(self, "typeof", {Call(self, "handle_parse", {Val("ref path 1")})}).Text(), "ref");
        EXPECT_EQ(Call(self, "typeof", {Call(self, "handle_parse", {Val("ref path 7")})}).Text(), "undefined");
    });
}

// At its end a path starts again (1) from its first point, or continues (2) with the path moved on
// by its own extent: a quarter of the 100-pixel line a step, the end met on the fourth step.
TEST_F(Paths, RestartAndContinueEndActionsGoOnPastTheEnd) {
    struct Case {
        int action;
        float xs[6];  // after the start's step, then after each of five more steps
    };
    const Case cases[] = {
        {1, {35, 60, 85, 10, 35, 60}},
        {2, {35, 60, 85, 110, 135, 160}},
    };
    for (const Case& c : cases) {
        InStep([&](CInstance* self) {
            Call(self, "path_start", {PathRef(0), Val(25), Val(c.action), Val(1)});
        });
        EXPECT_NEAR(probe_->x, c.xs[0], 1e-3) << c.action;
        for (int step = 1; step < 6; ++step) {
            harness_->RunFrames(1);
            EXPECT_NEAR(probe_->x, c.xs[step], 1e-3) << "action " << c.action << ", step " << step;
            EXPECT_FLOAT_EQ(probe_->y, 20.0f);
        }
        EXPECT_EQ(probe_->GetPathIndex(), 0) << "still on its path";
        EXPECT_EQ(Var("path_endaction"), c.action);
        InStep([](CInstance* self) { Call(self, "path_end"); });
    }
}

TEST_F(Paths, AGridSearchWritesAPathTheInstanceFollows) {
    // A wall in column 1 of a grid of 32-pixel cells: the way from (16, 16) to (80, 16) goes below it.
    InStep([](CInstance* self) {
        Val grid = Call(self, "mp_grid_create", {Val(0), Val(0), Val(10), Val(10), Val(32), Val(32)});
        EXPECT_EQ(grid.Real(), 0);
        Call(self, "mp_grid_add_rectangle", {grid, Val(32), Val(0), Val(63), Val(95)});
        EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(1), Val(2)}).Real(), -1);
        EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(1), Val(3)}).Real(), 0);
        EXPECT_EQ(
            Call(self, "mp_grid_path", {grid, PathRef(1), Val(16), Val(16), Val(80), Val(16), Val(0)}).Real(),
            1);
        // The search leaves no marks behind.
        EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(0), Val(1)}).Real(), 0);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "mp_grid_path", {grid, Val(5), Val(16), Val(16), Val(80), Val(16), Val(0)});
                  }),
                  "Trying to assign to a non-existing path.");
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "mp_grid_create", {Val(0), Val(0), Val(0), Val(4), Val(8), Val(8)});
            }),
            "mp_grid_create :: the grid needs at least one cell and cells of at least 1 x 1 (got 0 x 4 cells "
            "of 8 x 8)");
        // (16,16) (16,48) (16,80) (16,112) (48,112) (80,112) (80,80) (80,48) (80,16): 8 cells of 32.
        Call(self, "path_start", {PathRef(1), Val(32), Val(0), Val(1)});
    });
    EXPECT_FLOAT_EQ(probe_->x, 16.0f);
    EXPECT_FLOAT_EQ(probe_->y, 48.0f);
    harness_->RunFrames(3);
    EXPECT_NEAR(probe_->x, 48.0f, 1e-3);
    EXPECT_NEAR(probe_->y, 112.0f, 1e-3);
    ASSERT_TRUE(harness_->RunUntil([&] { return probe_->GetPathIndex() < 0; }, 20));
    EXPECT_NEAR(probe_->x, 80.0f, 1e-3);
    EXPECT_NEAR(probe_->y, 16.0f, 1e-3);
}

TEST_F(Paths, GridsConvertToAndFromDsGrids) {
    InStep([](CInstance* self) {
        Val grid = Call(self, "mp_grid_create", {Val(0), Val(0), Val(3), Val(2), Val(16), Val(16)});
        Val ds = Call(self, "ds_grid_create", {Val(3), Val(2)});
        Call(self, "ds_grid_set", {ds, Val(1), Val(0), Val(5)});
        Call(self, "ds_grid_set", {ds, Val(2), Val(1), Val("text")});
        Call(self, "ds_grid_to_mp_grid", {ds, grid});
        std::string cells;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                cells += Call(self, "mp_grid_get_cell", {grid, Val(c), Val(r)}).Real() < 0 ? '#' : '.';
        EXPECT_EQ(cells, ".#...#");

        // With a function: max(value, x, y) reads as true everywhere but the top-left cell.
        int32_t maxId = -1;
        ASSERT_TRUE(Function_FindIdByName("max", &maxId));
        Call(self, "ds_grid_clear", {ds, Val(0)});
        Call(self, "ds_grid_to_mp_grid", {ds, grid, Val(maxId)});
        cells.clear();
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                cells += Call(self, "mp_grid_get_cell", {grid, Val(c), Val(r)}).Real() < 0 ? '#' : '.';
        EXPECT_EQ(cells, ".#####");

        Val back = Call(self, "ds_grid_create", {Val(3), Val(2)});
        Call(self, "ds_grid_set", {back, Val(0), Val(0), Val("gone")});
        Call(self, "mp_grid_to_ds_grid", {grid, back});
        EXPECT_EQ(Call(self, "ds_grid_get", {back, Val(0), Val(0)}).Real(), 0);
        EXPECT_EQ(Call(self, "ds_grid_get", {back, Val(2), Val(1)}).Real(), -1);

        Val wrong = Call(self, "ds_grid_create", {Val(2), Val(2)});
        Call(self, "ds_grid_set", {wrong, Val(0), Val(0), Val(1)});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_grid_to_mp_grid", {wrong, grid});
                  }),
                  "ds_grid_to_mp_grid :: Error, grid sizes do not match");
        EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(0), Val(0)}).Real(), 0);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "mp_grid_to_ds_grid", {grid, wrong});
                  }),
                  "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_grid_to_mp_grid", {ds, Val(9)});
                  }),
                  "ds_grid_to_mp_grid :: Invalid source or destination grid");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "mp_grid_to_ds_grid", {Val(9), ds});
                  }),
                  "Invalid source or destination grid");
    });
}

namespace {

double Member(const Val& s, const char* name) {
    if (s.Kind() != VALUE_OBJECT || !s.v.obj) return NAN;
    RValue* cell = s.v.obj->FindMember(name);
    return cell ? RValue_ToReal(cell) : NAN;
}

std::string MemberText(const Val& s, const char* name) {
    if (s.Kind() != VALUE_OBJECT || !s.v.obj) return "<no struct>";
    RValue* cell = s.v.obj->FindMember(name);
    if (!cell) return "<missing>";
    return RValue_StringText(cell) ? RValue_StringText(cell) : "<not text>";
}

int MemberCount(const Val& s) {
    return s.Kind() == VALUE_OBJECT && s.v.obj && s.v.obj->members ? s.v.obj->members->used : 0;
}

Val Struct(CInstance* self, const char* json) {
    return Call(self, "json_parse", {Val(json)});
}

}  // namespace

TEST_F(Paths, FlexPanelsLayOutTreesBuiltFromStyles) {
    InStep([](CInstance* self) {
        // Column direction stretches the children across the root's width.
        Val root = Call(self, "flexpanel_create_node", {Val("{\"width\": 100, \"nodes\": [{}, {}]}")});
        ASSERT_EQ(root.Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "flexpanel_node_get_num_children", {root}).Real(), 2);
        Call(self, "flexpanel_calculate_layout", {root, Val(), Val(), Val(1)});
        for (int i = 0; i < 2; ++i) {
            Val child = Call(self, "flexpanel_node_get_child", {root, Val(i)});
            Val at = Call(self, "flexpanel_node_layout_get_position", {child});
            EXPECT_EQ(Member(at, "width"), 100);
        }
        EXPECT_EQ(Call(self, "flexpanel_node_get_child", {root, Val(2)}).Kind(), VALUE_UNDEFINED);

        // A row of a fixed and a growing panel inside padding; positions relative and absolute.
        Val panel = Call(self, "flexpanel_create_node",
                         {Struct(self,
                                 "{\"name\": \"panel\", \"flexDirection\": \"row\", \"width\": 300, "
                                 "\"height\": 100, \"padding\": 10, \"left\": 7, \"nodes\": [{\"width\": "
                                 "\"50px\"}, {\"flexGrow\": 1, \"name\": \"grow\", \"nodes\": "
                                 "[{\"name\": \"inner\", \"height\": \"50%\", \"marginTop\": 5}]}]}")});
        Call(self, "flexpanel_calculate_layout", {panel, Val(), Val(), Val(1)});
        Val grow = Call(self, "flexpanel_node_get_child", {panel, Val("grow")});
        Val at = Call(self, "flexpanel_node_layout_get_position", {grow});
        EXPECT_EQ(Member(at, "left"), 60);
        EXPECT_EQ(Member(at, "top"), 10);
        EXPECT_EQ(Member(at, "width"), 230);
        EXPECT_EQ(Member(at, "height"), 80);
        Val inner = Call(self, "flexpanel_node_get_child", {panel, Val("inner")});
        Val local = Call(self, "flexpanel_node_layout_get_position", {inner, Val(1)});
        EXPECT_EQ(Member(local, "top"), 5);
        EXPECT_EQ(Member(local, "height"), 40);
        Val absolute = Call(self, "flexpanel_node_layout_get_position", {inner, Val(0)});
        EXPECT_EQ(Member(absolute, "left"), 60 + 7);
        EXPECT_EQ(Member(absolute, "top"), 5 + 10);
        EXPECT_EQ(Call(self, "flexpanel_node_get_child", {panel, Val("panel")}).Real(), panel.Real());
        EXPECT_EQ(Call(self, "flexpanel_node_get_parent", {inner}).Real(), grow.Real());
        EXPECT_EQ(Call(self, "flexpanel_node_get_name", {grow}).Text(), "grow");
    });
}

TEST_F(Paths, FlexPanelStyleGrammarAndStructForm) {
    InStep([](CInstance* self) {
        auto dimension = [&](const char* getter, const Val& node) {
            Val d = Call(self, getter, {node});
            return std::to_string(Member(d, "value")) + "/" +
                   std::to_string(static_cast<int>(Member(d, "unit")));
        };
        Val a =
            Call(self, "flexpanel_create_node",
                 {Struct(self,
                         "{\"width\": \"50%\", \"height\": \"auto\", \"margin\": 8, \"minWidth\": \"auto\", "
                         "\"maxWidth\": \"12px\", \"minHeight\": \"%\", \"maxHeight\": \"abc\", "
                         "\"flexDirection\": \"Row\"}")});
        EXPECT_EQ(dimension("flexpanel_node_style_get_width", a), "50.000000/2");
        EXPECT_EQ(Member(Call(self, "flexpanel_node_style_get_height", {a}), "unit"), 3);
        EXPECT_EQ(Member(Call(self, "flexpanel_node_style_get_margin", {a, Val(8)}), "value"), 8);
        EXPECT_EQ(dimension("flexpanel_node_style_get_min_width", a), "0.000000/1");
        EXPECT_EQ(dimension("flexpanel_node_style_get_max_width", a), "12.000000/1");
        EXPECT_EQ(dimension("flexpanel_node_style_get_min_height", a), "0.000000/2");
        EXPECT_EQ(dimension("flexpanel_node_style_get_max_height", a), "0.000000/1");
        // Enumerations come back as integers, lengths and factors as reals.
        const Val direction = Call(self, "flexpanel_node_style_get_flex_direction", {a});
        EXPECT_EQ(direction.Kind(), VALUE_INT32);
        EXPECT_EQ(direction.Real(), 0);
        for (const char* getter :
             {"flexpanel_node_style_get_align_content", "flexpanel_node_style_get_align_items",
              "flexpanel_node_style_get_align_self", "flexpanel_node_style_get_display",
              "flexpanel_node_style_get_flex_wrap", "flexpanel_node_style_get_justify_content",
              "flexpanel_node_style_get_direction", "flexpanel_node_style_get_position_type"})
            EXPECT_EQ(Call(self, getter, {a}).Kind(), VALUE_INT32) << getter;
        EXPECT_EQ(Call(self, "flexpanel_node_style_get_flex_grow", {a}).Kind(), VALUE_REAL);

        // An unknown key is reported; the others are still applied.
        Val made;
        EXPECT_EQ(ErrorOf([&] {
                      made = Call(self, "flexpanel_create_node",
                                  {Struct(self, "{\"colour\": 1, \"flexGrow\": 2}")});
                  }),
                  "unknown flexpanel style key colour");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "flexpanel_create_node", {Val("{width: ")});
                  }).rfind("json parsing error - ", 0),
                  0u);

        // The struct form writes only what differs from the defaults.
        Val fresh = Call(self, "flexpanel_create_node");
        EXPECT_EQ(MemberCount(Call(self, "flexpanel_node_get_struct", {fresh})), 0);
        Call(self, "flexpanel_node_style_set_position_type", {fresh, Val(2)});
        Val s = Call(self, "flexpanel_node_get_struct", {fresh});
        EXPECT_EQ(MemberCount(s), 1);
        EXPECT_EQ(MemberText(s, "positionType"), "absolute");
        Val padded = Call(self, "flexpanel_create_node",
                          {Struct(self, "{\"padding\": \"10%\", \"paddingLeft\": \"12.5%\"}")});
        s = Call(self, "flexpanel_node_get_struct", {padded});
        EXPECT_EQ(MemberText(s, "padding"), "10%");
        EXPECT_EQ(MemberText(s, "paddingLeft"), "12.50%");
        Val tree = Call(self, "flexpanel_create_node",
                        {Struct(self, "{\"nodes\": [{\"name\": \"b\"}], \"justifyContent\": \"center\"}")});
        s = Call(self, "flexpanel_node_get_struct", {tree});
        EXPECT_EQ(MemberText(s, "justifyContent"), "center");
        EXPECT_EQ(Call(self, "flexpanel_node_style_get_justify_content", {tree}).Real(), 1);

        // Unit 0: auto for the width, nothing for the minimum width.
        Call(self, "flexpanel_node_style_set_width", {a, Val(30), Val(0)});
        EXPECT_EQ(Member(Call(self, "flexpanel_node_style_get_width", {a}), "unit"), 3);
        Call(self, "flexpanel_node_style_set_min_width", {a, Val(30), Val(0)});
        EXPECT_EQ(dimension("flexpanel_node_style_get_min_width", a), "0.000000/1");
        // Values outside an enumeration or the edges change nothing.
        Call(self, "flexpanel_node_style_set_align_items", {a, Val(99)});
        EXPECT_EQ(Call(self, "flexpanel_node_style_get_align_items", {a}).Real(), 4);
        Call(self, "flexpanel_node_style_set_margin", {a, Val(40), Val(1)});
        EXPECT_EQ(Call(self, "flexpanel_node_style_get_margin", {a, Val(40)}).Kind(), VALUE_UNDEFINED);

        Val data = Call(self, "flexpanel_node_get_data", {a});
        ASSERT_EQ(data.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Call(self, "flexpanel_node_get_data", {a}).v.obj, data.v.obj);
    });
}

TEST_F(Paths, FlexPanelTreeEditsAndDeletedNodes) {
    InStep([](CInstance* self) {
        Val root = Call(self, "flexpanel_create_node");
        Val child = Call(self, "flexpanel_create_node");
        Val other = Call(self, "flexpanel_create_node");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "flexpanel_node_insert_child", {root, child, Val(1)});
                  }),
                  "cannot insert child at index 1, only 0 children in this node");
        Call(self, "flexpanel_node_insert_child", {root, child, Val(0)});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "flexpanel_node_insert_child", {other, child, Val(0)});
                  }),
                  "cannot insert child that is already added to another flexpanel node");
        // A root put under its own descendant would never finish laying out.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "flexpanel_node_insert_child", {child, root, Val(0)});
                  }),
                  "cannot insert a flexpanel node into its own subtree");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "flexpanel_node_insert_child", {root, root, Val(0)});
                  }),
                  "cannot insert a flexpanel node into its own subtree");
        Call(self, "flexpanel_calculate_layout", {root, Val(10), Val(10), Val(1)});

        Call(self, "flexpanel_delete_node", {root, Val(1)});
        const int id = static_cast<int>(child.Real());
        EXPECT_EQ(ErrorOf([&] { Call(self, "flexpanel_node_get_name", {child}); }),
                  "flexpanel_node_get_name argument 1 invalid reference to (flexpanel) - requested " +
                      std::to_string(id) + " max is 3");
        EXPECT_EQ(ErrorOf([&] { Call(self, "flexpanel_delete_node", {child}); }),
                  "Flexpanel node has already been deleted");
        Val next = Call(self, "flexpanel_create_node");
        EXPECT_EQ(next.Real(), 3);  // ids are never reused
    });
}

namespace {

int g_pathEnds = 0;

// The probe's path-end event makes a mover, whose Create gives it a speed of 5 to the right.
void ProbePathEnded(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_pathEnds;
    Call(self, "instance_create_depth", {Val(0), Val(50), Val(0), Val(1)});
}
void MoverCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    self->SetHSpeed(5);
}

const CompiledFunctionDef kMotionDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_8", AsCompiled(&ProbePathEnded)},
    {"zvl_Object_obj_mover_Create_0", AsCompiled(&MoverCreate)},
};
const CompiledFunctionTable kMotionTable{kMotionDefs, 3};

using MotionStage = StepProbeTest;

}  // namespace

// An instance made by a path-end event in the motion stage moves in that stage (only a path-end event
// of its own would be withheld there).
TEST_F(MotionStage, InstancesMadeInTheMotionStageMoveThatFrame) {
    g_pathEnds = 0;
    ProbeGameSetup setup;
    setup.displayName = "e2e motion stage";
    setup.probeEvents = {{}, {}, {}, {{0, 0}}, {}, {}, {}, {{8, 1}}};  // Step; Other 8, path end
    ObjectInfo mover;
    mover.name = "obj_mover";
    mover.events = {{{0, 2}}};  // Create
    setup.moreObjects = {mover};
    setup.moreChunks = [](DataFileWriter& w) {
        Zvpack_WritePATH(w, {PathInfo{"pth_line", 0, false, 4, {{10, 20, 100}, {110, 20, 100}}}});
    };
    harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kMotionTable, setup));
    ASSERT_TRUE(harness_->Start());
    // Speed 200 along the 100-pixel path: it ends in the first step.
    InStep([](CInstance* self) { Call(self, "path_start", {PathRef(0), Val(200), Val(0), Val(1)}); });
    EXPECT_EQ(g_pathEnds, 1);
    CInstance* moved = harness_->FirstInstance("obj_mover");
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved->x, 5.0f);
    harness_->RunFrames(1);
    EXPECT_FLOAT_EQ(moved->x, 10.0f);
    EXPECT_EQ(g_pathEnds, 1);
}

}  // namespace e2e_paths
