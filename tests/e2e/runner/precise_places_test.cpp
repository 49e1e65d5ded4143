// Where a precise mask sits for the collision built-ins of a running game: a 4 x 1 sprite whose
// mask is a comb (pixels 0 and 2 set, 1 and 3 clear), asked with collision_point, _rectangle,
// _line and _ellipse at fractional places, in the default mode and in integer-bounds mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_precise_places {

namespace {

constexpr int32_t kComb = 0;
constexpr uint32_t kIntegerBounds = 1u << 27;

E2EOptions CombGame(bool integerBounds) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e precise places";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    OptionsInfo options;
    if (integerBounds) options.flags |= kIntegerBounds;
    Zvpack_WriteOPTN(w, options);
    Zvpack_WriteCompiledCODE(w, StepProbe_Table());
    Zvpack_WriteTXTR(w, {ProbeGame_WhitePage(4)});
    std::vector<uint8_t> pixels(4 * 4, 0xFF);
    pixels[1 * 4 + 3] = 0;  // pixel 1 transparent
    pixels[3 * 4 + 3] = 0;  // pixel 3 transparent
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 4, 1, 0, 0, 4, 1, 4, 1, 0}});
    SpriteInfo comb;
    comb.name = "spr_comb";
    comb.width = 4;
    comb.height = 1;
    comb.bboxRight = 3;
    comb.collisionKind = 1;
    comb.frames = {{"TPAG", at[0]}};
    comb.masks = {Zvpack_PackSpriteMask(pixels.data(), 4, 1, 0, 0, 3, 0)};
    Zvpack_WriteSPRT(w, {comb});
    ObjectInfo object;
    object.name = "obj_comb";
    object.sprite = 0;
    return StepProbe_OneObjectGame(w, object, 10, 0);
}

struct Ask {
    const char* builtin;
    std::vector<double> place;  // the point, or the two corners
    bool hits;
};

// Places the comb at x with the x scale, then asks each question (precise, notme off).
void Check(bool integerBounds, float x, float xscale, const std::vector<Ask>& asks) {
    StepProbe_Reset();
    E2EHarness h(CombGame(integerBounds));
    ASSERT_TRUE(h.Start());
    CInstance* comb = h.FirstInstance("obj_comb");
    ASSERT_NE(comb, nullptr);
    EXPECT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        comb->SetPosition(x, 0);
        comb->SetImageXScale(xscale);
        for (const Ask& a : asks) {
            std::vector<Val> args;
            for (double v : a.place) args.emplace_back(v);
            args.emplace_back(kComb);
            args.emplace_back(1);
            args.emplace_back(0);
            const Val found = Call(self, a.builtin, args);
            std::string where;
            for (double v : a.place) where += " " + std::to_string(v);
            EXPECT_EQ(found.Real() == comb->id, a.hits) << a.builtin << where;
        }
    }));
    StepProbe_Reset();
}

}  // namespace

// The mask sits at the truncated position: at x 10.6 its set pixel 0 covers [10, 11).
TEST(PrecisePlacesE2E, ThePointTestPlacesTheMaskAtTheTruncatedPosition) {
    Check(false, 10.6f, 1.0f,
          {{"collision_point", {10.7, 0.5}, true},
           {"collision_point", {11.2, 0.5}, false},
           {"collision_point", {11.7, 0.5}, false},
           {"collision_point", {12.7, 0.5}, true}});
}

// The ellipse test places the mask at the position rounded halves to even: at x 10.5 the mask starts
// at 10, so the ellipses' middle pixels 13 and 12 meet mask pixels 3 (clear) and 2 (set).
TEST(PrecisePlacesE2E, TheEllipseTestRoundsThePositionHalvesToEven) {
    Check(false, 10.5f, 1.0f,
          {{"collision_ellipse", {11.6, -2, 14.4, 3}, false},
           {"collision_ellipse", {10.6, -2, 13.4, 3}, true}});
}

// Integer-bounds mode samples pixel centres: at half scale the comb's whole pixels 10 and 11 show
// its mask pixels 1 and 3, both clear.
TEST(PrecisePlacesE2E, IntegerBoundsModeSamplesPixelCentres) {
    Check(true, 10.0f, 0.5f,
          {{"collision_point", {10, 0}, false},
           {"collision_point", {11, 0}, false},
           {"collision_rectangle", {10, 0, 11, 0}, false},
           {"collision_line", {10, 0, 11, 0}, false}});
}

}  // namespace e2e_precise_places
