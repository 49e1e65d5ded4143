// Sprites whose drawing once worked without bound or drew the wrong vertices, met by a running game:
// a skeleton mesh with more vertices than 16-bit indices reach is refused; a skeleton's clipping
// polygon is cut into triangles once, not at every draw, and one of more corners than a clip may have
// is refused; a nine-slice cell repeated far past its source is stretched with one console line; a
// texture page wider than any texture may be is told in a message box once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/skeleton/skeleton.h"
#include "platform/window/window.h"
#include "runner/graphics/image/image.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "tests/core/file_text.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/skeleton/hero_sprite.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_sprite_limits {

namespace {

std::string HeroPng() {
    const std::vector<uint8_t> bytes = HeroPagePixels();
    std::vector<uint32_t> px(bytes.size() / 4);
    std::memcpy(px.data(), bytes.data(), bytes.size());
    const std::string path = ::testing::TempDir() + "/sprite_limits_hero.png";
    if (!Image_WritePNGFile(path.c_str(), px.data(), 32, 32)) return {};
    return ReadFileText(path);
}

// A skeleton of one slot holding `attachment` (a JSON object) under the name "it".
std::string OneSlotSkeleton(const std::string& attachment) {
    return R"({"bones": [{"name": "root"}],
  "slots": [{"name": "it", "bone": "root", "attachment": "it"}, {"name": "body", "bone": "root", "attachment": "body"}],
  "skins": [{"name": "default", "attachments": {"it": {"it": )" +
           attachment + R"(}, "body": {"body": {"width": 40, "height": 40}}}}],
  "animations": {"still": {}}})";
}

// A mesh over the body region with `n` vertices (three of them in its one triangle).
std::string MeshOf(int n) {
    std::string uvs, vertices;
    for (int i = 0; i < n; ++i) {
        const char* sep = i ? "," : "";
        uvs += std::string(sep) + (i % 2 ? "1,0" : "0,1");
        vertices += std::string(sep) + std::to_string(i % 40 - 20) + "," + std::to_string(i % 17 - 8);
    }
    return R"({"type": "mesh", "path": "body", "uvs": [)" + uvs + R"(], "vertices": [)" + vertices +
           R"(], "triangles": [0, 1, 2]})";
}

// A clipping polygon of `n` corners on a circle of radius 18 ending at the body's slot.
std::string ClipCircle(int n) {
    std::string vertices;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        char corner[64];
        std::snprintf(corner, sizeof corner, "%s%.3f,%.3f", i ? "," : "", 18 * std::cos(a), 18 * std::sin(a));
        vertices += corner;
    }
    return R"({"type": "clipping", "end": "body", "vertexCount": )" + std::to_string(n) +
           R"(, "vertices": [)" + vertices + "]}";
}

const skl::ClippingAttachment* ClipOf(int32_t sprite) {
    CSprite* s = Sprite_Data(sprite);
    if (!s || !s->skeleton || !s->skeleton->data || !s->skeleton->data->defaultSkin) return nullptr;
    const int32_t slot = s->skeleton->data->FindSlotIndex("it");
    return dynamic_cast<const skl::ClippingAttachment*>(
        s->skeleton->data->defaultSkin->GetAttachment(slot, "it"));
}

class SpriteLimits : public ::testing::Test {
  protected:
    void Start(E2EOptions o) {
        StepProbe_Reset();
        DrawProbe_Closure() = nullptr;
        harness_ = std::make_unique<E2EHarness>(std::move(o));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override {
        harness_.reset();
        DrawProbe_Closure() = nullptr;
        StepProbe_Reset();
    }
    static ProbeGameSetup DrawingProbe() {
        ProbeGameSetup setup;
        setup.probeEvents.resize(9);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[8] = {{0, 1}};
        return setup;
    }
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(SpriteLimits, ASkeletonMeshPastSixteenBitIndicesIsRefused) {
    E2EOptions o = ProbeGameOptions(StepDrawProbe_Table(), DrawingProbe());
    o.files = {{"big.json", OneSlotSkeleton(MeshOf(65536))},
               {"big.atlas", HeroFixture("hero.atlas")},
               {"fits.json", OneSlotSkeleton(MeshOf(65535))},
               {"fits.atlas", HeroFixture("hero.atlas")},
               {"hero.png", HeroPng()}};
    Start(std::move(o));
    double big = -9, fits = -9;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        big = Call(self, "sprite_add", {Val("big.json"), Val(1), Val(0), Val(0), Val(0), Val(0)}).Real();
        fits = Call(self, "sprite_add", {Val("fits.json"), Val(1), Val(0), Val(0), Val(0), Val(0)}).Real();
    }));
    EXPECT_EQ(big, -1);
    EXPECT_GE(fits, 0);
    EXPECT_TRUE(harness_->ConsoleHas("a mesh has more than 65535 vertices"));
}

TEST_F(SpriteLimits, AClippingPolygonIsCutIntoTrianglesOnceNotAtEveryDraw) {
    E2EOptions o = ProbeGameOptions(StepDrawProbe_Table(), DrawingProbe());
    o.files = {{"clip.json", OneSlotSkeleton(ClipCircle(skl::kMaxClipCorners))},
               {"clip.atlas", HeroFixture("hero.atlas")},
               {"past.json", OneSlotSkeleton(ClipCircle(skl::kMaxClipCorners + 1))},
               {"past.atlas", HeroFixture("hero.atlas")},
               {"hero.png", HeroPng()}};
    Start(std::move(o));
    double sprite = -9, past = -9;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        sprite = Call(self, "sprite_add", {Val("clip.json"), Val(1), Val(0), Val(0), Val(0), Val(0)}).Real();
        past = Call(self, "sprite_add", {Val("past.json"), Val(1), Val(0), Val(0), Val(0), Val(0)}).Real();
    }));
    // Past the corners a clip may have, the skeleton is refused as it loads.
    EXPECT_EQ(past, -1);
    EXPECT_TRUE(harness_->ConsoleHas("a clipping polygon may have at most 256 corners, not 257"));
    ASSERT_GE(sprite, 0);
    const skl::ClippingAttachment* clip = ClipOf(static_cast<int32_t>(sprite));
    ASSERT_NE(clip, nullptr);
    DrawProbe_Closure() = [&](CInstance* self) {
        Call(self, "draw_sprite", {Val(sprite), Val(0), Val(60), Val(60)});
    };
    ASSERT_EQ(harness_->RunFrames(1), 1);
    ASSERT_TRUE(clip->triangulated);
    // A convex polygon of n corners is n - 2 triangles.
    EXPECT_EQ(clip->triangles.size(), 3u * (skl::kMaxClipCorners - 2));
    const uint32_t* cut = clip->triangles.data();
    ASSERT_EQ(harness_->RunFrames(3), 3);
    EXPECT_EQ(clip->triangles.data(), cut) << "the polygon was cut again";
}

TEST_F(SpriteLimits, ANineSliceCellRepeatedFarPastItsSourceIsStretchedWithOneLine) {
    ProbeGameSetup setup = DrawingProbe();
    std::vector<uint8_t> px(8 * 8 * 4, 0xFF);
    TexturePageInfo page;
    page.width = page.height = 8;
    page.data = Zvpack_EncodeQoif(px.data(), 8, 8, false);
    setup.texturePages = {page};
    setup.moreChunks = [](DataFileWriter& w) {
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
        SpriteInfo panel;
        panel.name = "spr_panel";
        panel.width = panel.height = 8;
        panel.bboxRight = panel.bboxBottom = 7;
        panel.frames = {{"TPAG", at[0]}};
        panel.nineSlice = SpriteNineSliceInfo{2, 2, 2, 2, true, {1, 1, 1, 1, 1}};
        Zvpack_WriteSPRT(w, {panel});
    };
    Start(ProbeGameOptions(StepDrawProbe_Table(), setup));
    DrawProbe_Closure() = [](CInstance* self) {
        Call(self, "draw_sprite_stretched", {Val(0), Val(0), Val(0), Val(0), Val(1e7), Val(1e7)});
        Call(self, "draw_sprite_stretched", {Val(0), Val(0), Val(0), Val(0), Val(40), Val(40)});
    };
    ASSERT_EQ(harness_->RunFrames(3), 3);
    int lines = 0;
    for (const std::string& line : harness_->ConsoleLines())
        lines += line.find("nine-slice: a cell of") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// A page of 16385 x 1 pixels: the player is told in a message box when it is first needed, and the
// game goes on drawing without telling again.
TEST_F(SpriteLimits, APageWiderThanAnyTextureIsToldInAMessageBoxOnce) {
    ProbeGameSetup setup = DrawingProbe();
    std::vector<uint8_t> px(16385 * 4, 0xFF);
    TexturePageInfo page;
    page.width = 16385;
    page.height = 1;
    page.data = Zvpack_EncodeQoif(px.data(), 16385, 1, false);
    setup.texturePages = {page};
    setup.moreChunks = [](DataFileWriter& w) {
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 1, 0, 0, 8, 1, 8, 1, 0}});
        SpriteInfo strip;
        strip.name = "spr_strip";
        strip.width = 8;
        strip.height = 1;
        strip.bboxRight = 7;
        strip.frames = {{"TPAG", at[0]}};
        Zvpack_WriteSPRT(w, {strip});
    };
    std::vector<std::string> boxes;
    OsWindow_SetMessageBoxHook([&](const std::string&, const std::string& text) {
        boxes.push_back(text);
        return IDOK;
    });
    Start(ProbeGameOptions(StepDrawProbe_Table(), setup));
    DrawProbe_Closure() = [](CInstance* self) {
        Call(self, "draw_sprite", {Val(0), Val(0), Val(0), Val(0)});
    };
    EXPECT_EQ(harness_->RunFrames(3), 3);
    OsWindow_SetMessageBoxHook(nullptr);
    ASSERT_EQ(boxes.size(), 1u) << harness_->ConsoleText();
    EXPECT_EQ(boxes[0],
              "Attempting to create a texture of size 16385 x 1 in SetupD3DTexture, this is bigger than the "
              "maximum allowable dimension (16384)\n");
    EXPECT_FALSE(harness_->ConsoleHas("Attempting to create a texture"));
}

}  // namespace

}  // namespace e2e_sprite_limits
