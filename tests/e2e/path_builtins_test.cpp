// The path built-ins in a running game: a path from the data file and paths made by scripts are
// queried, edited and transformed, their errors raised, and draw_path draws them in the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/path.h"

namespace e2e_path_builtins {

namespace {

Val PathRef(int index) {
    return Val::Kind(VALUE_REF, (uint64_t{REFTYPE_PATH} << 32) | static_cast<uint32_t>(index));
}

class PathBuiltins : public StepProbeTest {
  protected:
    void SetUp() override {
        DrawProbe_Closure() = nullptr;
        ProbeGameSetup setup;
        setup.windowFitsRoom = true;
        setup.displayName = "e2e path built-ins";
        setup.roomWidth = 128;
        setup.roomHeight = 96;
        setup.probeEvents.resize(9);
        setup.probeEvents[3] = {{0, 0}};  // Step
        setup.probeEvents[8] = {{0, 1}};  // Draw
        setup.moreChunks = [](DataFileWriter& w) {
            // Half-pixel coordinates put the drawn lines on pixel centres.
            PathInfo line{"pth_line", 0, false, 4, {{10.5f, 20.5f, 100}, {110.5f, 20.5f, 50}}};
            Zvpack_WritePATH(w, {line});
        };
        E2EOptions o = ProbeGameOptions(StepDrawProbe_Table(), setup);
        o.realGpu = true;
        harness_ = std::make_unique<E2EHarness>(o);
        ASSERT_TRUE(harness_->Start());
        probe_ = harness_->FirstInstance("obj_probe");
        ASSERT_NE(probe_, nullptr);
    }
    void TearDown() override {
        DrawProbe_Closure() = nullptr;
        harness_.reset();
    }

    CInstance* probe_ = nullptr;
};

}  // namespace

TEST_F(PathBuiltins, QueriesEditsAndTransforms) {
    InStep([](CInstance* self) {
        const Val line = PathRef(0);
        EXPECT_EQ(Call(self, "path_exists", {line}).Real(), 1);
        EXPECT_EQ(Call(self, "path_exists", {Val(5)}).Real(), 0);
        EXPECT_EQ(Call(self, "path_exists", {Val()}).Real(), 0);
        EXPECT_EQ(Call(self, "path_get_name", {line}).Text(), "pth_line");
        EXPECT_EQ(Call(self, "path_get_name", {Val(9)}).Text(), "<undefined>");
        EXPECT_FLOAT_EQ(Call(self, "path_get_length", {line}).Real(), 100.0);
        EXPECT_EQ(Call(self, "path_get_number", {line}).Real(), 2);
        EXPECT_EQ(Call(self, "path_get_closed", {line}).Real(), 0);
        EXPECT_FLOAT_EQ(Call(self, "path_get_x", {line, Val(0.25)}).Real(), 35.5);
        EXPECT_FLOAT_EQ(Call(self, "path_get_speed", {line, Val(0.5)}).Real(), 75.0);
        // A point that is not there reads as (0, 0) with speed 1.
        EXPECT_EQ(Call(self, "path_get_point_x", {line, Val(10)}).Real(), 0);
        EXPECT_EQ(Call(self, "path_get_point_speed", {line, Val(10)}).Real(), 1);

        // path_add answers a reference, path_duplicate a plain number; both name the slot by index.
        Val made = Call(self, "path_add");
        ASSERT_EQ(made.Kind(), VALUE_REF);
        EXPECT_EQ(made.Real(), 1);
        EXPECT_EQ(Call(self, "path_get_name", {made}).Text(), "__newpath1");
        Call(self, "path_set_precision", {made, Val(12)});
        EXPECT_EQ(Call(self, "path_get_precision", {made}).Real(), 8);
        Call(self, "path_set_precision", {made, Val(-3)});
        EXPECT_EQ(Call(self, "path_get_precision", {made}).Real(), 0);
        Call(self, "path_set_kind", {made, Val(2)});
        EXPECT_EQ(Call(self, "path_get_kind", {made}).Real(), 0);

        // Points: insert at the count appends, one past it does nothing.
        Call(self, "path_add_point", {made, Val(0), Val(0), Val(100)});
        Call(self, "path_insert_point", {made, Val(1), Val(10), Val(0), Val(100)});
        Call(self, "path_insert_point", {made, Val(3), Val(99), Val(99), Val(100)});
        EXPECT_EQ(Call(self, "path_get_number", {made}).Real(), 2);
        Call(self, "path_rotate", {made, Val(90)});
        EXPECT_NEAR(Call(self, "path_get_point_x", {made, Val(0)}).Real(), 5, 1e-5);
        EXPECT_NEAR(Call(self, "path_get_point_y", {made, Val(0)}).Real(), 5, 1e-5);
        EXPECT_NEAR(Call(self, "path_get_point_x", {made, Val(1)}).Real(), 5, 1e-5);
        EXPECT_NEAR(Call(self, "path_get_point_y", {made, Val(1)}).Real(), -5, 1e-5);
        Call(self, "path_shift", {made, Val(1), Val(2)});
        Call(self, "path_reverse", {made});
        EXPECT_NEAR(Call(self, "path_get_point_y", {made, Val(0)}).Real(), -3, 1e-5);
        Call(self, "path_change_point", {made, Val(0), Val(7), Val(8), Val(9)});
        Call(self, "path_change_point", {made, Val(2), Val(1), Val(1), Val(1)});
        EXPECT_EQ(Call(self, "path_get_point_speed", {made, Val(0)}).Real(), 9);
        Call(self, "path_delete_point", {made, Val(5)});
        Call(self, "path_delete_point", {made, Val(0)});
        EXPECT_EQ(Call(self, "path_get_number", {made}).Real(), 1);

        // Whole paths.
        Val copy = Call(self, "path_duplicate", {line});
        EXPECT_EQ(copy.Kind(), VALUE_REAL);
        EXPECT_EQ(copy.Real(), 2);
        EXPECT_EQ(Call(self, "path_get_name", {copy}).Text(), "__newpath2");
        Call(self, "path_append", {copy, line});
        EXPECT_EQ(Call(self, "path_get_number", {copy}).Real(), 4);
        Call(self, "path_assign", {made, line});
        EXPECT_EQ(Call(self, "path_get_number", {made}).Real(), 2);
        Call(self, "path_mirror", {made});
        EXPECT_FLOAT_EQ(Call(self, "path_get_point_x", {made, Val(0)}).Real(), 110.5);
        Call(self, "path_clear_points", {made});
        EXPECT_EQ(Call(self, "path_get_number", {made}).Real(), 0);
        EXPECT_EQ(Call(self, "path_delete", {copy}).Real(), 1);
        EXPECT_EQ(Call(self, "path_exists", {copy}).Real(), 0);
        // A query on the deleted path gives the missing value.
        EXPECT_EQ(Call(self, "path_get_length", {copy}).Real(), -1);
    });
}

TEST_F(PathBuiltins, ErrorsLeaveThePathsAsTheyWere) {
    InStep([](CInstance* self) {
        const Val line = PathRef(0);
        Val other = Call(self, "path_add");
        Call(self, "path_delete", {other});
        const struct {
            std::function<void()> call;
            const char* message;
        } cases[] = {
            {[&] { Call(self, "path_assign", {line, line}); }, "ERROR: Can not assign a path to itself!"},
            {[&] { Call(self, "path_assign", {line, other}); }, "Error assigning a path."},
            {[&] { Call(self, "path_append", {line, other}); }, "Appending a non-existing path."},
            {[&] { Call(self, "path_append", {other, line}); }, "Appending to non-existing path."},
            {[&] { Call(self, "path_duplicate", {other}); }, "Trying to duplicate non-existing path."},
            {[&] { Call(self, "path_delete", {other}); }, "Trying to delete non-existing path."},
            {[&] { Call(self, "draw_path", {other, Val(0), Val(0), Val(1)}); }, "Trying to drawn non-existing path."},
            {[&] { Call(self, "path_get_length", {Val(40)}); },
             "path_get_length argument 1 invalid reference to (path) - requested 40 max is 2"},
        };
        for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);
        EXPECT_EQ(Call(self, "path_get_number", {line}).Real(), 2);
    });
}

TEST_F(PathBuiltins, DrawPathDrawsALineStripInTheDrawColour) {
    DrawProbe_Closure() = [](CInstance* self) {
        Call(self, "draw_set_colour", {Val(0x0000FF)});
        Call(self, "draw_path", {PathRef(0), Val(0), Val(0), Val(1)});
        // Relative: the start lands on (10.5, 50.5).
        Call(self, "draw_set_colour", {Val(0x00FF00)});
        Call(self, "draw_path", {PathRef(0), Val(10.5), Val(50.5), Val(0)});
    };
    ASSERT_EQ(harness_->RunFrames(2), 2);
    uint32_t onLine = 0, onMoved = 0, between = 0, past = 0;
    ASSERT_TRUE(harness_->Pixel(50, 20, &onLine));
    ASSERT_TRUE(harness_->Pixel(50, 50, &onMoved));
    ASSERT_TRUE(harness_->Pixel(50, 35, &between));
    ASSERT_TRUE(harness_->Pixel(120, 20, &past));
    EXPECT_EQ(onLine, 0xFF0000FFu) << std::hex << onLine;
    EXPECT_EQ(onMoved, 0xFF00FF00u) << std::hex << onMoved;
    EXPECT_NE(between, onLine);
    EXPECT_EQ(between, past);
}

}  // namespace e2e_path_builtins
