// Animation curves in a running game: curves from a zvpack-made ACRV chunk found, their channels
// found and evaluated, curves built by scripts from new channels and points, and destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/acrv.h"

namespace e2e_animcurves {

namespace {

std::unique_ptr<E2EHarness> CurveGame(std::function<void(DataFileWriter&)> curves) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e curves";
    setup.moreChunks = curves;
    return std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), setup));
}

void TwoCurves(DataFileWriter& w) {
    AnimCurveInfo fade{"ac_fade",
                       {{"alpha", 0, 16, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
                        {"x", 1, 8, {{0.0f, 0.0f}, {0.5f, 10.0f}, {1.0f, 0.0f}}}}};
    AnimCurveInfo other{"ac_other", {}};
    Zvpack_WriteACRV(w, {fade, std::nullopt, other});
}

Val Member(CInstance* self, const Val& s, const char* name) {
    return Call(self, "variable_struct_get", {s, Val(name)});
}

}  // namespace

TEST(AnimCurvesE2E, CurvesFromTheDataFileAreFoundAndEvaluated) {
    auto h = CurveGame(TwoCurves);
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val ref = Call(self, "asset_get_index", {Val("ac_fade")});
        ASSERT_EQ(ref.Kind(), VALUE_REF);
        Val curve = Call(self, "animcurve_get", {ref});
        ASSERT_EQ(curve.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Member(self, curve, "name").Text(), "ac_fade");
        EXPECT_EQ(Call(self, "animcurve_get_channel_index", {curve, Val("x")}).Real(), 1);
        EXPECT_EQ(Call(self, "animcurve_get_channel_index", {curve, Val("nope")}).Real(), -1);
        // A channel is looked up by its name only: a number is refused.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "animcurve_get_channel_index", {curve, Val(1)});
                  }),
                  "animcurve_get_channel_index() - specified channel name is not a string");

        // Linear: the position is clamped to 0..1.
        Val alpha = Call(self, "animcurve_get_channel", {curve, Val("alpha")});
        const struct {
            double at, want;
        } linear[] = {{0.25, 0.25}, {-1, 0}, {2, 1}};
        for (const auto& c : linear)
            EXPECT_NEAR(Call(self, "animcurve_channel_evaluate", {alpha, Val(c.at)}).Real(), c.want, 1e-6) << c.at;
        // Smooth: through the points, symmetric here, above the straight line between them.
        Val x = Call(self, "animcurve_get_channel", {Val(0), Val(1)});
        EXPECT_NEAR(Call(self, "animcurve_channel_evaluate", {x, Val(0.5)}).Real(), 10, 1e-4);
        const double quarter = Call(self, "animcurve_channel_evaluate", {x, Val(0.25)}).Real();
        EXPECT_NEAR(Call(self, "animcurve_channel_evaluate", {x, Val(0.75)}).Real(), quarter, 1e-3);
        EXPECT_GT(quarter, 5.0);

        EXPECT_EQ(Call(self, "animcurve_get_channel", {curve, Val("nope")}).Real(), -1);
        EXPECT_EQ(Call(self, "animcurve_get_channel", {Val(1), Val(0)}).Real(), -1);  // an empty slot
        const struct {
            std::function<void()> call;
            const char* message;
        } errors[] = {
            {[&] { Call(self, "animcurve_get_channel", {curve, Val(5)}); },
             "animcurve_get_channel() - specified channel index out of range"},
            {[&] { Call(self, "animcurve_get", {Val(1)}); }, "animcurve_get() - specified curve not valid"},
            {[&] { Call(self, "animcurve_destroy", {curve}); },
             "animcurve_destroy() - can't delete a curve created in the IDE"},
            {[&] { Call(self, "animcurve_channel_evaluate", {curve, Val(0)}); },
             "animcurvechannel_evaluate() - first parameter is not valid animation curve channel"},
            {[&] { Call(self, "animcurve_get", {Val(9)}); },
             "animcurve_get argument 1 invalid reference to (animcurve) - requested 9 max is 3"},
        };
        for (const auto& e : errors) EXPECT_EQ(ErrorOf(e.call), e.message);
        EXPECT_EQ(Call(self, "animcurve_exists", {curve}).Real(), 1);
        EXPECT_EQ(Call(self, "animcurve_exists", {alpha}).Real(), 0);
        EXPECT_EQ(Call(self, "animcurve_exists", {Val()}).Real(), 0);
    }));
}

TEST(AnimCurvesE2E, ScriptsBuildCurvesAndDestroyThem) {
    auto h = CurveGame(TwoCurves);
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        // The new curve takes the empty slot 1.
        Val curve = Call(self, "animcurve_create");
        ASSERT_EQ(curve.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Call(self, "animcurve_exists", {Val(1)}).Real(), 1);
        Val channel = Call(self, "animcurve_channel_new");
        Call(self, "variable_struct_set", {channel, Val("name"), Val("made")});
        Val points = Call(self, "array_create", {Val(0)});
        for (const auto& [px, value] : {std::pair{0.0, 5.0}, std::pair{1.0, 7.0}}) {
            Val p = Call(self, "animcurve_point_new");
            Call(self, "variable_struct_set", {p, Val("posx"), Val(px)});
            Call(self, "variable_struct_set", {p, Val("value"), Val(value)});
            Call(self, "array_push", {points, p});
        }
        Call(self, "variable_struct_set", {channel, Val("points"), points});
        Call(self, "variable_struct_set", {curve, Val("channels"), Call(self, "array_create", {Val(1), channel})});
        Val found = Call(self, "animcurve_get_channel", {curve, Val("made")});
        EXPECT_NEAR(Call(self, "animcurve_channel_evaluate", {found, Val(0.5)}).Real(), 6, 1e-6);

        Call(self, "animcurve_destroy", {curve});
        EXPECT_EQ(Call(self, "animcurve_exists", {curve}).Real(), 0);
        EXPECT_EQ(Call(self, "animcurve_exists", {Val(1)}).Real(), 0);
        // A second destroy of the old struct is refused and leaves the curve now in its slot alone.
        Val next = Call(self, "animcurve_create");
        EXPECT_EQ(ErrorOf([&] { Call(self, "animcurve_destroy", {curve}); }),
                  "animcurve_destroy() - specified curve not valid");
        EXPECT_EQ(Call(self, "animcurve_exists", {next}).Real(), 1);
        // The struct still evaluates for whoever holds its channel.
        EXPECT_NEAR(Call(self, "animcurve_channel_evaluate", {found, Val(1)}).Real(), 7, 1e-6);
    }));
    // A collection with the destroyed curve unreferenced frees it without harm.
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) { Call(self, "gc_collect"); }));
    h->RunFrames(2);
}

TEST(AnimCurvesE2E, ADamagedChunkStopsTheLoadWithAReason) {
    auto h = CurveGame([](DataFileWriter& w) {
        ChunkBuilder& c = w.Chunk("ACRV");
        c.U32(1);
        c.U32(1);
        c.U32(0xFFFFFF0u);  // a record far outside the chunk
    });
    EXPECT_FALSE(h->Start());
    EXPECT_TRUE(h->ConsoleHas("ACRV chunk is damaged"));
}

}  // namespace e2e_animcurves
