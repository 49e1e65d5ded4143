// Asset tags in a running game: tags from a zvpack-made TAGS chunk, changed, listed and tested by
// the tag built-ins; another version or a damaged chunk leaves every asset without tags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/path.h"
#include "tools/zvpack/lib/tags.h"

namespace e2e_tags {

namespace {

const CompiledFunctionTable& kTable = StepProbe_Table();

constexpr int kObject = 0, kPath = 4;

std::unique_ptr<E2EHarness> Game(std::function<void(DataFileWriter&)> tags) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e tags";
    setup.moreChunks = [tags](DataFileWriter& w) {
        Zvpack_WritePATH(w, {PathInfo{"pth_a", 0, false, 4, {{0, 0, 100}, {10, 0, 100}}}});
        tags(w);
    };
    return std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
}

Val Texts(CInstance* self, std::vector<const char*> texts) {
    Val array = Call(self, "array_create", {Val(0)});
    for (const char* t : texts) Call(self, "array_push", {array, Val(t)});
    return array;
}

std::string Joined(CInstance* self, const Val& array) {
    return Call(self, "string_join_ext", {Val(","), array}).Text();
}

}  // namespace

TEST(TagsE2E, TagsFromTheDataFileAreChangedListedAndTested) {
    auto h = Game([](DataFileWriter& w) {
        Zvpack_WriteTAGS(w, {{kObject, 0, {"enemy", "boss"}}, {kPath, 0, {"enemy"}}, {kObject, 7, {"ghost"}}});
    });
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        EXPECT_EQ(Joined(self, Call(self, "asset_get_tags", {Val("obj_probe")})), "enemy,boss");
        EXPECT_EQ(Joined(self, Call(self, "asset_get_tags", {Val(0), Val(kPath)})), "enemy");
        // Names look the asset up; a bare index needs its type.
        EXPECT_EQ(ErrorOf([&] { Call(self, "asset_get_tags", {Val(0)}); }),
                  "asset_get_tags() - asset type argument is required");
        EXPECT_EQ(ErrorOf([&] { Call(self, "asset_add_tags", {Val("pth_a")}); }),
                  "asset_add_tags() - wrong number of arguments");

        // "a" given twice is added once; adding it again adds nothing.
        EXPECT_EQ(Call(self, "asset_add_tags", {Val("pth_a"), Texts(self, {"a", "a", "b"})}).Real(), 1);
        EXPECT_EQ(Call(self, "asset_add_tags", {Val("pth_a"), Val("a")}).Real(), 0);
        EXPECT_EQ(Joined(self, Call(self, "asset_get_tags", {Val("pth_a")})), "enemy,a,b");
        // Removing the first of three moves the last into its place.
        EXPECT_EQ(Call(self, "asset_remove_tags", {Val("pth_a"), Val("enemy")}).Real(), 1);
        EXPECT_EQ(Joined(self, Call(self, "asset_get_tags", {Val("pth_a")})), "b,a");

        // Tests: an unknown tag fails "all" but not "any"; no texts at all is "all" of nothing.
        const Val probe("obj_probe");
        EXPECT_EQ(Call(self, "asset_has_tags", {probe, Texts(self, {"boss", "enemy"})}).Real(), 1);
        EXPECT_EQ(Call(self, "asset_has_tags", {probe, Texts(self, {"boss", "nowhere"})}).Real(), 0);
        EXPECT_EQ(Call(self, "asset_has_any_tag", {probe, Texts(self, {"boss", "nowhere"})}).Real(), 1);
        Val numbers = Call(self, "array_create", {Val(2), Val(5)});
        EXPECT_EQ(Call(self, "asset_has_tags", {probe, numbers}).Real(), 1);
        EXPECT_EQ(Call(self, "asset_has_any_tag", {probe, numbers}).Real(), 0);
        EXPECT_EQ(Call(self, "asset_has_tags", {Val(3), numbers, Val(kObject)}).Real(), 0);
        EXPECT_EQ(Call(self, "asset_has_tags", {probe, Val(12)}).Real(), 0);  // not texts: a console line

        // Finding assets: each once; an index without an asset has no name but still has its id.
        EXPECT_EQ(Joined(self, Call(self, "tag_get_assets", {Texts(self, {"enemy", "boss"})})), "obj_probe");
        Val ids = Call(self, "tag_get_asset_ids", {Val("ghost"), Val(kObject)});
        ASSERT_EQ(Call(self, "array_length", {ids}).Real(), 1);
        Val first = Call(self, "array_get", {ids, Val(0)});
        EXPECT_EQ(first.Kind(), VALUE_REF);
        EXPECT_EQ(first.Real(), 7);
        EXPECT_EQ(Call(self, "array_length", {Call(self, "tag_get_assets", {Val("ghost")})}).Real(), 0);
        EXPECT_EQ(Call(self, "array_length", {Call(self, "tag_get_asset_ids", {Val("a"), Val(-1)})}).Real(), 1);

        // Clearing keeps the (now empty) list.
        EXPECT_EQ(Call(self, "asset_clear_tags", {probe}).Real(), 1);
        EXPECT_EQ(Call(self, "array_length", {Call(self, "asset_get_tags", {probe})}).Real(), 0);
        EXPECT_EQ(Call(self, "asset_has_tags", {probe, numbers}).Real(), 1);
    }));
}

TEST(TagsE2E, AnotherVersionOrADamagedChunkLeavesNoTags) {
    const struct {
        const char* what;
        std::function<void(DataFileWriter&)> write;
        const char* console;
    } cases[] = {
        {"version 2", [](DataFileWriter& w) { Zvpack_WriteTAGS(w, {{kObject, 0, {"enemy"}}}, 2); },
         "unknown TAGS_VERSION:2 expected:1"},
        {"counts past the chunk",
         [](DataFileWriter& w) {
             ChunkBuilder& c = w.Chunk("TAGS");
             c.U32(1);
             c.U32(1000);
             c.Text("enemy");
         },
         "TAGS chunk is damaged"},
    };
    for (const auto& c : cases) {
        auto h = Game(c.write);
        ASSERT_TRUE(h->Start()) << c.what;
        EXPECT_TRUE(h->ConsoleHas(c.console)) << c.what;
        EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
            EXPECT_EQ(Call(self, "array_length", {Call(self, "asset_get_tags", {Val("obj_probe")})}).Real(), 0);
            EXPECT_EQ(Call(self, "asset_add_tags", {Val("obj_probe"), Val("new")}).Real(), 1);
        })) << c.what;
    }
}

}  // namespace e2e_tags
