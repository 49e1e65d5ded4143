// Sequence elements drawn by the layer walk in a running game, on sequences of a zvpack-made SEQN
// chunk: a graphic track's sprite at the element's transform and at the sequence's end, a nested
// sequence from its key's start at its own speed, an image-index parameter clamped to the frames,
// clip masks (subject only where the mask has alpha, the stencil left as found), a text track, and a
// particle track's system kept while its key's asset stays and replaced when it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runner/graphics/draw/sequence_draw.h"
#include "runner/graphics/state/render_state.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/sequences/sequence.h"
#include "runner/sprites/particles/particle.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/e2e/block_font.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/shdr.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/psys.h"
#include "tools/zvpack/lib/seqn.h"

namespace e2e_seqdraw {

namespace {

// 0xAABBGGRR as read back.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kYellow = 0xFF00FFFF,
                   kCyan = 0xFFFFFF00;

// Sprites: 0 spr_frames (three 8 x 8 frames: red, green, blue; one frame per sequence frame),
// 1 spr_mask_left and 2 spr_mask_right (16 x 16, opaque in one half), 3 spr_yellow, 4 spr_cyan.
enum Sprite { kFrames, kMaskLeft, kMaskRight, kYellowSquare, kCyanSquare };

// Sequences, by index.
enum Seq {
    kGraphic,
    kInner,
    kOuter,
    kOverride,
    kClipLeft,
    kClipRight,
    kText,
    kParticles,
    kInstances,
    kBlockText,
    kSdfText,
    kSdfShadowText
};

// Font 1: an SDF "H" of a TrueType face, whose effects only show when something turns them on.
constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Font 0: "H" a solid 4 x 8 block (tests/e2e/block_font.h); lines 12 high, ascender 8.
RasterisedFont BlockFont() {
    RasterisedFont block = BlockFont_Make('H');
    block.info.lineHeight = 12;
    block.info.ascender = 8;
    return block;
}

void WriteSprites(DataFileWriter& w) {
    constexpr int kW = 88, kH = 16;
    std::vector<uint8_t> rgba(size_t{kW} * kH * 4, 0);
    auto fill = [&](int x0, int x1, int y1, uint32_t abgr) {
        for (int y = 0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 4; ++c)
                    rgba[(size_t{static_cast<size_t>(y)} * kW + x) * 4 + c] = (abgr >> (8 * c)) & 0xFF;
    };
    fill(0, 8, 8, kRed);
    fill(8, 16, 8, kGreen);
    fill(16, 24, 8, kBlue);
    fill(24, 32, 16, 0xFFFFFFFF);  // left mask: x 24..39, opaque on the left
    fill(48, 56, 16, 0xFFFFFFFF);  // right mask: x 40..55, opaque on the right
    fill(56, 72, 16, kYellow);
    fill(72, 88, 16, kCyan);
    TexturePageInfo page;
    page.width = kW;
    page.height = kH;
    page.data = Zvpack_EncodeQoif(rgba.data(), kW, kH, false);
    RasterisedFont sdf;
    std::string error;
    EXPECT_TRUE(Zvpack_RasteriseFont(kFace, 24, 'H', 'H', 6, &sdf, &error)) << error;
    std::vector<ShaderInfo> shaders;
    EXPECT_TRUE(Zvpack_SdfShaders(&shaders, &error)) << error;
    Zvpack_WriteSHDR(w, shaders);
    Zvpack_WriteTXTR(w, {page, Zvpack_FontPage(BlockFont()), Zvpack_FontPage(sdf)});
    auto entry = [](int16_t x, int16_t size) {
        return TexturePageEntry{x, 0, size, size, 0, 0, size, size, size, size, 0};
    };
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, {entry(0, 8), entry(8, 8), entry(16, 8), entry(24, 16),
                                                        entry(40, 16), entry(56, 16), entry(72, 16)});
    auto sprite = [](const char* name, int32_t size, std::vector<size_t> places) {
        SpriteInfo s;
        s.name = name;
        s.width = s.height = size;
        s.bboxRight = s.bboxBottom = size - 1;
        s.collisionKind = 0;
        s.playbackSpeed = 1;
        s.playbackSpeedType = 1;
        for (size_t p : places) s.frames.push_back({"TPAG", p});
        return s;
    };
    Zvpack_WriteSPRT(w, {sprite("spr_frames", 8, {at[0], at[1], at[2]}), sprite("spr_mask_left", 16, {at[3]}),
                         sprite("spr_mask_right", 16, {at[4]}), sprite("spr_yellow", 16, {at[5]}),
                         sprite("spr_cyan", 16, {at[6]})});
    RasterisedFont font = BlockFont();
    font.info.name = "fnt_block";
    const std::vector<size_t> fontAt =
        Zvpack_WriteTPAG(w, {Zvpack_FontPageEntry(font, 1), Zvpack_FontPageEntry(sdf, 2)});
    font.info.entry = {"TPAG", fontAt[0]};
    sdf.info.name = "fnt_sdf";
    sdf.info.entry = {"TPAG", fontAt[1]};
    Zvpack_WriteFONT(w, 17, {font.info, sdf.info});
}

SequenceTrackInfo Graphic(int32_t sprite, float length, std::vector<SequenceTrackInfo> params = {}) {
    return {1, "graphic", {{0, length, sprite}}, std::move(params)};
}

SequenceTrackInfo ClipMask(Sprite mask, Sprite subject) {
    return {
        8, "clip", {}, {{9, "mask", {}, {Graphic(mask, 20)}}, {10, "subject", {}, {Graphic(subject, 20)}}}};
}

void WriteSequences(DataFileWriter& w) {
    SequenceTrackInfo imageIndex{3, "image_index", {{0, 20, -1, "", 7.0f}}, {}};
    SequenceTrackInfo text{17, "text", {{0, 20, -1, "HH"}}, {}};
    SequenceTrackInfo particles{18, "particles", {{0, 10, 0}, {10, 10, 0}, {20, 10, 1}}, {}};
    SequenceTrackInfo blockText{17, "text", {{0, 20, 0, "H"}}, {}};
    SequenceTrackInfo sdfText{17, "text", {{0, 20, 1, "H"}}, {}};
    // A red drop shadow 12 pixels to the right, from the track's own parameters.
    SequenceTrackInfo sdfShadowText = sdfText;
    for (const auto& [name, value] : {std::pair<const char*, float>{"effectsEnabled", 1},
                                      {"dropShadowEnable", 1},
                                      {"dropShadowOffsetX", 12},
                                      {"dropShadowColour", 255}})
        sdfShadowText.tracks.push_back({3, name, {{0, 20, -1, "", value}}, {}});
    Zvpack_WriteSEQN(w, {SequenceInfo{"seq_graphic", 0, 1, 1, 20, {Graphic(kFrames, 20)}},
                         SequenceInfo{"seq_inner", 0, 2, 1, 10, {Graphic(kFrames, 10)}},
                         SequenceInfo{"seq_outer", 0, 1, 1, 30, {{7, "nested", {{10, 20, kInner}}, {}}}},
                         SequenceInfo{"seq_override", 0, 1, 1, 20, {Graphic(kFrames, 20, {imageIndex})}},
                         SequenceInfo{"seq_clip_left", 0, 1, 1, 20, {ClipMask(kMaskLeft, kYellowSquare)}},
                         SequenceInfo{"seq_clip_right", 0, 1, 1, 20, {ClipMask(kMaskRight, kCyanSquare)}},
                         SequenceInfo{"seq_text", 0, 1, 1, 20, {text}},
                         SequenceInfo{"seq_particles", 0, 1, 1, 30, {particles}},
                         SequenceInfo{"seq_instances", 0, 1, 1, 20, {{14, "placing", {{0, 20, 1}}, {}}}},
                         SequenceInfo{"seq_block_text", 0, 1, 1, 20, {blockText}},
                         SequenceInfo{"seq_sdf_text", 0, 1, 1, 20, {sdfText}},
                         SequenceInfo{"seq_sdf_shadow_text", 0, 1, 1, 20, {sdfShadowText}}});
    ParticleEmitterInfo emitter;
    emitter.name = "burst";
    emitter.mode = 1;
    emitter.number = 4;
    Zvpack_WritePSEM(w, {emitter});
    ParticleSystemInfo first, second;
    first.name = "ps_first";
    second.name = "ps_second";
    first.emitters = second.emitters = {0};
    Zvpack_WritePSYS(w, {first, second});
}

E2EOptions Game() {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e sequence drawing";
    setup.windowFitsRoom = true;
    ObjectInfo square;
    square.name = "obj_square";
    square.sprite = kYellowSquare;
    setup.moreObjects = {square};
    setup.moreChunks = [](DataFileWriter& w) {
        WriteSprites(w);
        WriteSequences(w);
    };
    E2EOptions o = ProbeGameOptions(StepProbe_Table(), setup);
    o.realGpu = true;
    return o;
}

class SeqdrawE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        h = std::make_unique<E2EHarness>(Game());
        ASSERT_TRUE(h->Start());
        ASSERT_TRUE(h->RunFrames(1) == 1);
        ASSERT_TRUE(h->Pixel(150, 110, &background));
    }

    // A paused element of the sequence on the probe's layer, its head at `head`; its element id.
    int32_t Show(Seq seq, float x, float y, float head, float xscale = 1) {
        int32_t id = -1;
        EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
            Val element = Call(self, "layer_sequence_create", {Val("Instances"), Val(x), Val(y), Val(seq)});
            id = static_cast<int32_t>(element.Real());
            Call(self, "layer_sequence_pause", {element});
            Call(self, "layer_sequence_xscale", {element, Val(xscale)});
            Call(self, "layer_sequence_headpos", {element, Val(head)});
        }));
        return id;
    }

    void SetHead(int32_t element, float head) {
        EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
            Call(self, "layer_sequence_headpos", {Val(element), Val(head)});
        }));
    }

    CSequenceInstance* InstanceOf(int32_t element) {
        CLayerElementBase* e = Layer_FindElementById(g_RunRoom, element, nullptr);
        if (!e || e->type != eLayerElement_Sequence) return nullptr;
        return SequenceManager::GetInstance(static_cast<CLayerSequenceElement*>(e)->instanceIndex);
    }

    uint32_t At(int x, int y) {
        uint32_t p = 0;
        EXPECT_TRUE(h->Pixel(x, y, &p));
        return p;
    }

    void ExpectAt(int x, int y, uint32_t want, const std::string& what) {
        const uint32_t got = At(x, y);
        EXPECT_TRUE(NearRgba(got, want)) << what << " at (" << x << ", " << y << "): " << std::hex << got
                                     << " want " << want;
    }

    std::unique_ptr<E2EHarness> h;
    uint32_t background = 0;
};

}  // namespace

// The sprite under the element's transform (placed, twice as wide), its frame following the head,
// and still the last key's at the head the sequence ends at.
TEST_F(SeqdrawE2E, AGraphicTrackShowsItsSpriteAtTheElementsTransformAndHead) {
    const int32_t element = Show(kGraphic, 40, 30, 4, 2);
    ASSERT_EQ(h->RunFrames(1), 1);
    ExpectAt(42, 34, kGreen, "frame 1 at its left");
    ExpectAt(54, 34, kGreen, "frame 1 stretched to x 56");
    ExpectAt(58, 34, background, "past the stretched sprite");
    ExpectAt(38, 34, background, "before the element");
    ExpectAt(42, 40, background, "below the sprite");

    const struct {
        float head;
        uint32_t colour;
    } heads[] = {{0, kRed}, {5.5f, kBlue}, {19, kGreen}, {20, kBlue}};
    for (const auto& c : heads) {
        SetHead(element, c.head);
        ASSERT_EQ(h->RunFrames(1), 1);
        ExpectAt(44, 34, c.colour, "head " + std::to_string(c.head));
    }
}

// The nested key starts at parent frame 10 with the inner sequence's frame 0, then runs at twice
// the parent's speed; before the key nothing shows.
TEST_F(SeqdrawE2E, ANestedSequenceStartsAtItsKeyAndRunsAtItsOwnSpeed) {
    const int32_t element = Show(kOuter, 20, 20, 9);
    ASSERT_EQ(h->RunFrames(1), 1);
    ExpectAt(24, 24, background, "before the key");
    const struct {
        float head;
        uint32_t colour;
    } heads[] = {{10, kRed}, {11, kBlue}, {12, kGreen}};
    for (const auto& c : heads) {
        SetHead(element, c.head);
        ASSERT_EQ(h->RunFrames(1), 1);
        ExpectAt(24, 24, c.colour, "parent head " + std::to_string(c.head));
    }
}

// An image_index parameter of 7 shows the sprite's last frame (2), whatever the head says.
TEST_F(SeqdrawE2E, AnImageIndexOverrideIsClampedToTheSpritesFrames) {
    Show(kOverride, 100, 80, 0);
    ASSERT_EQ(h->RunFrames(1), 1);
    ExpectAt(104, 84, kBlue, "override 7 on three frames");
}

// Two clip masks over the same square, the left half's mask under yellow and the right half's under
// cyan: each subject shows only under its own mask's alpha, which holds only when the first left
// the stencil as it found it. The render states come back and the depth counter returns to 0.
TEST_F(SeqdrawE2E, AClipMaskShowsTheSubjectOnlyUnderTheMaskAndLeavesTheStencilAlone) {
    uint32_t stencilBefore = RenderStateManager::GetRenderState(kRS_StencilEnable);
    Show(kClipLeft, 80, 30, 0);
    Show(kClipRight, 80, 30, 0);
    ASSERT_EQ(h->RunFrames(1), 1);
    ExpectAt(83, 38, kYellow, "left half");
    ExpectAt(92, 38, kCyan, "right half");
    ExpectAt(100, 38, background, "beside the square");
    EXPECT_EQ(Sequence_ClipMaskDepth(), 0);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_StencilEnable), stencilBefore);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_ColourWriteEnable), 0xFu);
}

// A text track draws its key's text with the default font at the element.
TEST_F(SeqdrawE2E, ATextTrackDrawsItsKeysText) {
    Show(kText, 10, 60, 0);
    ASSERT_EQ(h->RunFrames(1), 1);
    int drawn = 0;
    for (int y = 60; y < 80; ++y)
        for (int x = 10; x < 40; ++x) drawn += NearRgba(At(x, y), background) ? 0 : 1;
    EXPECT_GT(drawn, 10);
    int outside = 0;
    for (int y = 90; y < 110; ++y)
        for (int x = 10; x < 40; ++x) outside += NearRgba(At(x, y), background) ? 0 : 1;
    EXPECT_EQ(outside, 0);
}

// A text track's lines stand on their baseline: each goes down by the line height less the ascender
// (12 - 8 = 4 rows). The 8-row "H" of the element at y 60, a row higher for the clear margin its quad
// starts with, fills rows 63..70 (not 59..66).
TEST_F(SeqdrawE2E, ATextTracksLinesStandOnTheirBaseline) {
    Show(kBlockText, 10, 60, 0);
    ASSERT_EQ(h->RunFrames(1), 1);
    int top = -1, bottom = -1;
    for (int y = 50; y < 90; ++y)
        if (!NearRgba(At(11, y), background)) {
            if (top < 0) top = y;
            bottom = y;
        }
    EXPECT_EQ(top, 63);
    EXPECT_EQ(bottom, 70);
}

// A text track's effect parameters stand for its font's own settings: the same SDF "H" with a red
// drop shadow 12 pixels to the right reaches 12 columns further, in red; without them it has none.
TEST_F(SeqdrawE2E, ATextTracksEffectParametersDrawItsFontsEffects) {
    Show(kSdfText, 10, 20, 0);
    Show(kSdfShadowText, 10, 70, 0);
    ASSERT_EQ(h->RunFrames(1), 1);
    const auto rightmost = [&](int y0) {
        int right = -1;
        for (int y = y0; y < y0 + 40; ++y)
            for (int x = 0; x < 80; ++x)
                if (!NearRgba(At(x, y), background)) right = std::max(right, x);
        return right;
    };
    const int plain = rightmost(15), shadowed = rightmost(65);
    ASSERT_GE(plain, 0) << "the plain H is drawn";
    EXPECT_NEAR(shadowed - plain, 12, 1);
    int red = 0;
    for (int y = 65; y < 105; ++y)
        for (int x = plain + 1; x <= shadowed; ++x) {
            const uint32_t p = At(x, y);
            red += (p & 0xFF) > 128 && ((p >> 8) & 0xFF) < 64 && ((p >> 16) & 0xFF) < 64 ? 1 : 0;
        }
    EXPECT_GT(red, 20) << "the shadow past the glyph is red";
}

// An instance the sequence owns (as its player marks the ones it makes) is left out by the layer
// walk and drawn by the instance track that shows it, at its own room position.
TEST_F(SeqdrawE2E, AnInstanceTrackDrawsTheInstanceItShowsAtItsRoomPosition) {
    const int32_t element = Show(kInstances, 100, 0, 0);
    CInstance* square = nullptr;
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        Val id = Call(self, "instance_create_depth", {Val(30), Val(90), Val(0), Val(1)});
        square = Instance_Find(static_cast<int32_t>(RValue_ToReal(&id.v)));
        ASSERT_NE(square, nullptr);
        square->instFlags |= InstanceFlags::SequenceCreated;
        Val instance = Call(self, "layer_sequence_get_instance", {Val(element)});
        Call(self, "sequence_instance_override_object", {instance, Val(1), id});
    }));
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(h->RunFrames(1), 1);
    ExpectAt(35, 95, kYellow, "the shown instance");
    ExpectAt(135, 95, background, "the element's offset is not applied");

    // Without the element nothing draws it.
    EXPECT_TRUE(
        StepProbe_Run(*h, [&](CInstance* self) { Call(self, "layer_sequence_destroy", {Val(element)}); }));
    ASSERT_EQ(h->RunFrames(1), 1);
    ExpectAt(35, 95, background, "with the element gone");
}

// The first two keys show ps_first: one system, made once and kept; the third shows ps_second: the
// first system is destroyed and a new one takes its place.
TEST_F(SeqdrawE2E, AParticleTrackKeepsItsSystemWhileTheAssetStaysAndReplacesItWhenItChanges) {
    const int32_t element = Show(kParticles, 60, 90, 5);
    ASSERT_EQ(h->RunFrames(1), 1);
    CSequenceInstance* inst = InstanceOf(element);
    ASSERT_NE(inst, nullptr);
    CSequence* seq = SequenceManager::GetSequence(inst);
    ASSERT_NE(seq, nullptr);
    const int32_t track = static_cast<CSequenceBaseTrack*>(seq->Tracks().at(0))->uniqueId;
    auto system = [&] {
        int32_t s = -1;
        inst->particleSystems.Find(track, &s);
        return s;
    };
    const int32_t first = system();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(ParticleSystem_Exists(first));
    EXPECT_FALSE(ParticleSystem_Get(first)->autoDraw);

    SetHead(element, 15);
    ASSERT_EQ(h->RunFrames(1), 1);
    EXPECT_EQ(system(), first);
    EXPECT_TRUE(ParticleSystem_Exists(first));

    SetHead(element, 25);
    ASSERT_EQ(h->RunFrames(1), 1);
    const int32_t second = system();
    ASSERT_GE(second, 0);
    EXPECT_TRUE(ParticleSystem_Exists(second));
    int32_t asset = -5;
    ASSERT_TRUE(inst->particleAssets.Find(track, &asset));
    EXPECT_EQ(asset, 1);
    if (second != first) {
        EXPECT_FALSE(ParticleSystem_Exists(first));
    }
    EXPECT_EQ(ParticleSystem_Get(second)->asset, 1);

    // The element's destruction takes its systems along.
    EXPECT_TRUE(
        StepProbe_Run(*h, [&](CInstance* self) { Call(self, "layer_sequence_destroy", {Val(element)}); }));
    ASSERT_EQ(h->RunFrames(1), 1);
    EXPECT_FALSE(ParticleSystem_Exists(second));
}

}  // namespace e2e_seqdraw
