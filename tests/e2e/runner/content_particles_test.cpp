// Particle emitters of a content folder whose particles make others when they die: a short-lived
// yellow burst leaves cyan particles of another system's emitter where it died.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_content_particles {

namespace {

const char kScene[] = R"({
  "general": {"width": 64, "height": 64},
  "particle_systems": [
    {"name": "ps_flash", "emitters": [{"mode": "burst", "number": 30, "region": "ellipse", "size": [20, 20],
      "shape": "pixel", "scale": [2, 2], "colours": ["#FFFF00"], "life": 2,
      "death": {"emitter": "ember", "number": 1}}]},
    {"name": "ps_embers", "emitters": [{"name": "ember", "number": 0, "shape": "pixel", "scale": [2, 2],
      "colours": ["#00FFFF"], "life": 1000}]}
  ],
  "rooms": [{"name": "rm", "width": 64, "height": 64, "colour": "#000000", "layers": [
    {"name": "Fx", "type": "assets", "particle_systems": [{"system": "ps_flash", "x": 32, "y": 32}]}]}]
})";

TEST(ContentParticlesE2E, ParticlesThatDieMakeTheirDeathType) {
    E2EOptions o;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(kScene, ContentNames{}, &o.dataFile, &error)) << error;
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(6), 6);
    int cyan = 0, yellow = 0;
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) {
            uint32_t px = 0;
            ASSERT_TRUE(h.Pixel(x, y, &px));
            cyan += (px & 0xFFFFFF) == 0xFFFF00;
            yellow += (px & 0xFFFFFF) == 0x00FFFF;
        }
    EXPECT_GT(cyan, 20);
    EXPECT_EQ(yellow, 0);
}

}  // namespace

}  // namespace e2e_content_particles
