// The sprite settings built-ins in a running game: a zvpack-made sprite is queried, its origin,
// box, mask and speed changed (the instance showing it follows), and its page made resident or
// let go of.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "runner/core/gc/collector.h"
#include "runner/objects/instance/instance.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_sprite_builtins {

namespace {

std::unique_ptr<E2EHarness> SpriteGame() {
    StepProbe_Reset();
    // An 8 x 8 opaque square whose top-left 2 x 2 corner is clear.
    std::vector<uint8_t> px(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x >= 2 || y >= 2) std::memset(&px[static_cast<size_t>(y * 8 + x) * 4], 0xFF, 4);
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e sprite built-ins";
    setup.probeX = 40;
    setup.probeY = 30;
    setup.probeSprite = 0;
    TexturePageInfo page;
    page.width = page.height = 8;
    page.data = Zvpack_EncodeQoif(px.data(), 8, 8, false);
    setup.texturePages = {page};
    setup.moreChunks = [px](DataFileWriter& w) {
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
        SpriteInfo box;
        box.name = "spr_box";
        box.width = box.height = 8;
        box.bboxRight = box.bboxBottom = 7;
        box.playbackSpeed = 15.0f;
        box.frames = {{"TPAG", at[0]}};
        box.masks = {Zvpack_PackSpriteMask(px.data(), 8, 8, 0, 0, 7, 7)};
        Zvpack_WriteSPRT(w, {box});
    };
    E2EOptions o = ProbeGameOptions(StepProbe_Table(), setup);
    o.realGpu = true;
    return std::make_unique<E2EHarness>(o);
}

Val SpriteRef(int index) {
    return Val::Kind(VALUE_REF, (uint64_t{REFTYPE_SPRITE} << 32) | static_cast<uint32_t>(index));
}

}  // namespace

TEST(SpriteBuiltinsE2E, QueriesAndTheirReadingOfSpriteArguments) {
    auto h = SpriteGame();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        const Val box = SpriteRef(0);
        EXPECT_EQ(Call(self, "sprite_exists", {box}).Real(), 1);
        for (const Val& v : {Val(), Val(-1), Call(self, "json_parse", {Val("{}")})})
            EXPECT_EQ(Call(self, "sprite_exists", {v}).Real(), 0);
        EXPECT_EQ(Call(self, "sprite_get_name", {box}).Text(), "spr_box");
        EXPECT_EQ(Call(self, "sprite_get_name", {Val(99)}).Text(), "<undefined>");
        EXPECT_EQ(Call(self, "sprite_get_number", {box}).Real(), 1);
        EXPECT_EQ(Call(self, "sprite_get_width", {box}).Real(), 8);
        // Lenient readers answer -1 past the table; the strict ones raise.
        EXPECT_EQ(Call(self, "sprite_get_number", {Val(99)}).Real(), -1);
        EXPECT_EQ(Call(self, "sprite_get_width", {Val(99)}).Real(), -1);
        EXPECT_EQ(ErrorOf([&] { Call(self, "sprite_get_height", {Val(99)}); }),
                  "sprite_get_height argument 1 invalid reference to (sprite) - requested 99 max is 1");
        EXPECT_EQ(Call(self, "sprite_get_height", {box}).Real(), 8);
        EXPECT_EQ(Call(self, "sprite_get_bbox_right", {box}).Real(), 7);
        EXPECT_EQ(Call(self, "sprite_get_speed", {box}).Real(), 15);
        Call(self, "sprite_set_speed", {box, Val(2), Val(1)});
        EXPECT_EQ(Call(self, "sprite_get_speed", {box}).Real(), 2);
        EXPECT_EQ(Call(self, "sprite_get_speed_type", {box}).Real(), 1);
        EXPECT_EQ(Call(self, "sprite_get_tpe", {box, Val(0)}).Real(), 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "sprite_get_tpe", {box, Val("0")}); }),
                  "sprite_get_tpe argument 1 should be a Real!");
        EXPECT_EQ(Call(self, "sprite_set_cache_size", {box, Val(4)}).Real(), 0);
        EXPECT_EQ(Call(self, "sprite_set_cache_size_ext", {box, Val(0), Val(4)}).Real(), 0);
    }));
}

TEST(SpriteBuiltinsE2E, OriginBoxAndMaskChangesReachTheInstance) {
    auto h = SpriteGame();
    ASSERT_TRUE(h->Start());
    CInstance* probe = h->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(h->InstanceReal(probe, "bbox_left"), 40);
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        const Val box = SpriteRef(0);
        Call(self, "sprite_set_offset", {box, Val(4), Val(4)});
        EXPECT_EQ(Call(self, "sprite_get_xoffset", {box}).Real(), 4);
    }));
    EXPECT_EQ(h->InstanceReal(probe, "bbox_left"), 36);
    EXPECT_EQ(h->InstanceReal(probe, "bbox_top"), 26);

    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        // A copy made at run time takes a new mask: edges given the wrong way round are swapped.
        Val copy = Call(self, "sprite_duplicate", {SpriteRef(0)});
        Call(self, "sprite_collision_mask",
             {copy, Val(0), Val(2), Val(6), Val(5), Val(1), Val(2), Val(1), Val(0)});
        EXPECT_EQ(Call(self, "sprite_get_bbox_mode", {copy}).Real(), 2);
        EXPECT_EQ(Call(self, "sprite_get_bbox_left", {copy}).Real(), 1);
        EXPECT_EQ(Call(self, "sprite_get_bbox_right", {copy}).Real(), 6);
        EXPECT_EQ(Call(self, "sprite_get_bbox_top", {copy}).Real(), 2);
        EXPECT_EQ(Call(self, "sprite_get_bbox_bottom", {copy}).Real(), 5);
        Call(self, "sprite_set_bbox", {copy, Val(0), Val(0), Val(3), Val(3)});
        EXPECT_EQ(Call(self, "sprite_get_bbox_right", {copy}).Real(), 3);
        Call(self, "sprite_set_bbox_mode", {copy, Val(1)});
        EXPECT_EQ(Call(self, "sprite_get_bbox_right", {copy}).Real(), 7);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_collision_mask",
                           {copy, Val(0), Val(0), Val(0), Val(0), Val(7), Val(7), Val(4), Val(0)});
                  }),
                  "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
        self->SetSprite(static_cast<int32_t>(copy.Real()));
        Call(self, "sprite_set_offset", {copy, Val(0), Val(0)});
    }));
    EXPECT_EQ(h->InstanceReal(probe, "bbox_right"), 48);  // the full 8-pixel frame from x = 40
}

TEST(SpriteBuiltinsE2E, PagesAreMadeResidentAndLetGoOf) {
    auto h = SpriteGame();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        const Val box = SpriteRef(0);
        EXPECT_EQ(Call(self, "sprite_flush", {box}).Real(), 0);
        EXPECT_EQ(Call(self, "sprite_prefetch", {box}).Real(), 0);
        Val list = Call(self, "array_create", {Val(2), box});
        EXPECT_EQ(Call(self, "sprite_flush_multi", {list}).Real(), 0);
        EXPECT_EQ(Call(self, "sprite_prefetch_multi", {list}).Real(), 0);
        EXPECT_EQ(Call(self, "sprite_prefetch_multi", {Val(5)}).Real(), -1);
    }));
    EXPECT_TRUE(h->ConsoleHas("sprite_prefetch_multi: parameter should be array of sprite indices"));
    // A flushed page comes back when the sprite is drawn again.
    h->RunFrames(2);
    uint32_t inside = 0, corner = 0;
    ASSERT_TRUE(h->Pixel(45, 35, &inside));
    ASSERT_TRUE(h->Pixel(40, 30, &corner));
    EXPECT_EQ(inside, 0xFFFFFFFFu) << std::hex << inside;
    EXPECT_NE(corner, inside);
}

// One struct given to two sprites stays alive while either holds it: taking it off one sprite does
// not let the collector free what the other still draws with.
TEST(SpriteBuiltinsE2E, ANineSliceStructSharedByTwoSpritesLivesWhileEitherHoldsIt) {
    auto h = SpriteGame();
    ASSERT_TRUE(h->Start());
    auto held = [](CInstance* self) {
        return Call(self, "variable_instance_get", {Val(self->id), Val("held")});
    };
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        const Val box = SpriteRef(0);
        const Val copy = Call(self, "sprite_duplicate", {box});
        Call(self, "variable_instance_set", {Val(self->id), Val("copy"), copy});
        const Val made = Call(self, "sprite_nineslice_create");
        Call(self, "variable_struct_set", {made, Val("right"), Val(3)});
        Call(self, "sprite_set_nineslice", {box, made});
        Call(self, "sprite_set_nineslice", {copy, made});
        Call(self, "variable_instance_set", {Val(self->id), Val("held"), Call(self, "weak_ref_create", {made})});
        Call(self, "sprite_set_nineslice", {box, Val(-1)});
    }));
    GC_CollectNow();
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        EXPECT_TRUE(Call(self, "weak_ref_alive", {held(self)}).Real() != 0);
        const Val copy = Call(self, "variable_instance_get", {Val(self->id), Val("copy")});
        EXPECT_EQ(Call(self, "variable_struct_get", {Call(self, "sprite_get_nineslice", {copy}), Val("right")})
                      .Real(),
                  3);
        // The last holder letting go leaves it to the collector.
        Call(self, "sprite_set_nineslice", {copy, Val(-1)});
    }));
    GC_CollectNow();
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        EXPECT_FALSE(Call(self, "weak_ref_alive", {held(self)}).Real() != 0);
    }));
}

TEST(SpriteBuiltinsE2E, NineSliceStructsAreSharedEditedAndReplaced) {
    auto h = SpriteGame();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        const Val box = SpriteRef(0);
        auto get = [&](const Val& s, const char* name) {
            return Call(self, "variable_struct_get", {s, Val(name)});
        };
        Val first = Call(self, "sprite_get_nineslice", {box});
        ASSERT_EQ(first.Kind(), VALUE_OBJECT);
        EXPECT_EQ(get(first, "left").Real(), 0);
        Call(self, "variable_struct_set", {first, Val("left"), Val(2)});
        Call(self, "variable_struct_set", {first, Val("enabled"), Val(1)});
        // The sprite keeps the one struct: a second read sees the edits.
        Val second = Call(self, "sprite_get_nineslice", {box});
        EXPECT_EQ(get(second, "left").Real(), 2);
        EXPECT_EQ(get(second, "enabled").Real(), 1);
        Val modes = get(second, "tilemode");
        EXPECT_EQ(Call(self, "array_length", {modes}).Real(), 5);

        // Tile modes outside 0..4 fall back to stretching with a console line; short arrays raise.
        Val wrong = Call(self, "array_create", {Val(5), Val(1)});
        Call(self, "array_set", {wrong, Val(4), Val(9)});
        Call(self, "variable_struct_set", {second, Val("tilemode"), wrong});
        Val read = get(second, "tilemode");
        EXPECT_EQ(Call(self, "array_get", {read, Val(0)}).Real(), 1);
        EXPECT_EQ(Call(self, "array_get", {read, Val(4)}).Real(), 0);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "variable_struct_set",
                           {second, Val("tilemode"), Call(self, "array_create", {Val(3), Val(0)})});
                  }),
                  "Array passed to tilemode property is too small - should have 5 elements");

        // -1 takes it off; the next read makes a fresh one; a struct made apart can be attached.
        EXPECT_EQ(Call(self, "sprite_set_nineslice", {box, Val(-1)}).Real(), -1);
        EXPECT_EQ(get(Call(self, "sprite_get_nineslice", {box}), "left").Real(), 0);
        Val made = Call(self, "sprite_nineslice_create");
        Call(self, "variable_struct_set", {made, Val("right"), Val(3)});
        Call(self, "sprite_set_nineslice", {box, made});
        EXPECT_EQ(get(Call(self, "sprite_get_nineslice", {box}), "right").Real(), 3);
        Call(self, "sprite_set_nineslice", {box, Val(5)});
        EXPECT_EQ(ErrorOf([&] { Call(self, "sprite_get_nineslice", {box, box}); }),
                  "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        Call(self, "gc_collect");
    }));
    EXPECT_TRUE(h->ConsoleHas("Invalid mode (9) passed to tilemode property in nineslice, defaulting to stretch mode"));
    EXPECT_TRUE(h->ConsoleHas("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object"));
    // Structs let go of are collected while the sprite's own stays usable.
    h->RunFrames(3);
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val n = Call(self, "sprite_get_nineslice", {SpriteRef(0)});
        EXPECT_EQ(Call(self, "variable_struct_get", {n, Val("right")}).Real(), 3);
    }));
}

// Insets wider together than the frame: the right slice is still the frame's own right-hand pixels,
// drawn at the right end of the stretched instance rather than straight after the left slice.
TEST(SpriteBuiltinsE2E, OverlappingNineSliceInsetsEndTheRowWithTheRightSlice) {
    auto h = SpriteGame();
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        Val n = Call(self, "sprite_get_nineslice", {SpriteRef(0)});
        Call(self, "variable_struct_set", {n, Val("left"), Val(5)});
        Call(self, "variable_struct_set", {n, Val("right"), Val(5)});
        Call(self, "variable_struct_set", {n, Val("enabled"), Val(1)});
        self->SetImageXScale(4);  // 32 pixels wide at x = 40
    }));
    h->RunFrames(2);
    uint32_t corner = 0, left = 0, right = 0;
    ASSERT_TRUE(h->Pixel(40, 30, &corner));
    ASSERT_TRUE(h->Pixel(43, 34, &left));
    ASSERT_TRUE(h->Pixel(70, 34, &right));  // the right slice spans 67..72 and shows frame columns 3..8
    EXPECT_EQ(left, 0xFFFFFFFFu) << std::hex << left;
    EXPECT_EQ(right, 0xFFFFFFFFu) << std::hex << right;
    EXPECT_NE(corner, left);
}

}  // namespace e2e_sprite_builtins
