// What the font and sprite built-ins answer and refuse in a running game: failed and deleted fonts,
// the kinds of sprite a copy or merge refuses, sprites that name nothing, and the speed of a sprite
// that plays its own frame sequence.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runner/shell/datafile/game_data.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/skeleton/hero_sprite.h"

namespace e2e_asset_answers {

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(AssetAnswersE2E, FontBuiltinsAnswerAndRefuseAsScriptsExpect) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.texturePages = {ProbeGame_WhitePage(16)};
    setup.moreChunks = [](DataFileWriter& w) { ProbeGame_WriteWhiteSprite(w, "spr_square", 16); };
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        const Val aa = Call(self, "font_add_get_enable_aa");
        EXPECT_EQ(aa.Kind(), VALUE_REAL);
        EXPECT_EQ(aa.Real(), 1);
        // A font file that does not load: a font reference to -1, the table unchanged.
        const Val failed =
            Call(self, "font_add", {Val("no_such_face.ttf"), Val(12), Val(0), Val(0), Val(32), Val(127)});
        EXPECT_EQ(failed.Kind(), VALUE_REF);
        EXPECT_EQ(failed.Real(), -1);
        const Val none = Call(self, "font_exists", {failed});
        EXPECT_EQ(none.Kind(), VALUE_REAL);
        EXPECT_EQ(none.Real(), 0);

        const Val font = Call(self, "font_add_sprite", {Val(0), Val(65), Val(1), Val(0)});
        ASSERT_EQ(font.Real(), 0);
        const Val exists = Call(self, "font_exists", {font});
        EXPECT_EQ(exists.Kind(), VALUE_REAL);
        EXPECT_EQ(exists.Real(), 1);
        EXPECT_EQ(Call(self, "font_delete", {font}).Real(), 1);
        EXPECT_EQ(ErrorOf([&] { Call(self, "font_delete", {font}); }), "Trying to delete non-existing font.");
        // An emptied slot inside the table gives the defaults; past the table, the reference error.
        EXPECT_EQ(Call(self, "font_get_size", {font}).Real(), 0);
        EXPECT_EQ(Call(self, "font_get_first", {font}).Real(), -1);
        EXPECT_EQ(Call(self, "font_get_bold", {font}).Real(), 0);
        EXPECT_TRUE(Contains(ErrorOf([&] { Call(self, "font_get_first", {Val(7)}); }), "invalid reference"));
        EXPECT_TRUE(Contains(ErrorOf([&] { Call(self, "font_get_size", {Val(7)}); }), "invalid reference"));
    }));
}

TEST(AssetAnswersE2E, SpriteCopiesRefuseSkeletonsAndMissingSpritesRaise) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.moreChunks = [](DataFileWriter& w) {
        SpriteInfo plain;
        plain.name = "spr_plain";
        plain.width = plain.height = 8;
        WriteHeroSprites(w, {plain});
    };
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        const Val hero(0), plain(1);
        EXPECT_EQ(ErrorOf([&] { Call(self, "sprite_duplicate", {hero}); }),
                  "sprite_duplicate: not supported for skeleton based sprites");
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "sprite_assign", {plain, hero});
            }),
            "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_assign", {hero, plain});
                  }),
                  "sprite_assign: not supported for skeleton based sprites - destination sprite is a "
                  "skeleton sprite");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_merge", {hero, plain});
                  }),
                  "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton "
                  "sprite");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_set_alpha_from_sprite", {plain, hero});
                  }),
                  "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                  "transparency from is a vector sprite");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_set_alpha_from_sprite", {hero, plain});
                  }),
                  "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a "
                  "vector sprite");
        // A sprite that names nothing raises, whichever built-in gets it.
        for (const char* name : {"sprite_delete", "sprite_duplicate"})
            EXPECT_TRUE(Contains(ErrorOf([&] { Call(self, name, {Val(99)}); }), "invalid reference")) << name;
        EXPECT_TRUE(Contains(ErrorOf([&] {
                                 Call(self, "sprite_assign", {plain, Val(99)});
                             }),
                             "invalid reference"));
        // Saving takes bitmap sprites only; a skeleton is refused with the vector text.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_save", {hero, Val(0), Val("hero.png")});
                  }),
                  "sprite_save: not supported for vector sprites");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_save_strip", {hero, Val("hero.png")});
                  }),
                  "sprite_save_strip: not supported for vector sprites");
        // A deleted sprite inside the table is a missing sprite to a copy or a merge.
        const Val gone = Call(self, "sprite_duplicate", {plain});
        EXPECT_EQ(Call(self, "sprite_delete", {gone}).Real(), 1);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_assign", {plain, gone});
                  }),
                  "Cannot assign to or from non-existing sprite");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_merge", {gone, plain});
                  }),
                  "Cannot merge to or from non-existing sprite");
        // The skeleton's atlas page is made resident and let go of; the answer stays -1.
        EXPECT_EQ(Call(self, "sprite_prefetch", {hero}).Real(), -1);
        EXPECT_EQ(Call(self, "sprite_flush", {hero}).Real(), -1);
        EXPECT_EQ(Call(self, "sprite_delete", {plain}).Real(), 1);
    }));
    EXPECT_FALSE(h.ConsoleHas("spine sprite does not have skeleton"));
    EXPECT_FALSE(h.ConsoleHas("atlas texture not valid"));
}

}  // namespace

}  // namespace e2e_asset_answers
