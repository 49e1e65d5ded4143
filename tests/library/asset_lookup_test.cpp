// Asset lookup over fake kind tables: the search order across kinds, names by type, and argument
// lists of texts.
#include "runner/library/resource/asset_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "tests/core/value/value_fixture.h"
#include "tests/core/console_lines.h"

namespace test_library_asset_lookup {

namespace {

// A kind holding the one asset "both" at index 4 (and "sound_only" at 2 for sounds).
template <int32_t Kind>
AssetKindHooks FakeKind() {
    return {[](int32_t i) { return i == 4 || (Kind == ASSET_SOUND && i == 2); },
            [](int32_t i) { return i == 4 ? "both" : "sound_only"; },
            [](const char* name) {
                if (std::strcmp(name, "both") == 0) return 4;
                return Kind == ASSET_SOUND && std::strcmp(name, "sound_only") == 0 ? 2 : -1;
            },
            [] { return 5; }};
}

class AssetLookup : public ValueTest {
  protected:
    void SetUp() override {
        ValueTest::SetUp();
        saved_ = {Asset_KindHooks(ASSET_SOUND), Asset_KindHooks(ASSET_ROOM)};
        Asset_SetKindHooks(ASSET_SOUND, FakeKind<ASSET_SOUND>());
        Asset_SetKindHooks(ASSET_ROOM, FakeKind<ASSET_ROOM>());
    }
    void TearDown() override {
        Asset_SetKindHooks(ASSET_SOUND, saved_[0]);
        Asset_SetKindHooks(ASSET_ROOM, saved_[1]);
        ValueTest::TearDown();
    }
    std::vector<AssetKindHooks> saved_;
    ConsoleCapture console_;
};

}  // namespace

TEST_F(AssetLookup, TheEarlierKindWinsAndNamesNeedTheirType) {
    int32_t type = -1;
    EXPECT_EQ(Asset_FindByName("both", &type), 4);
    EXPECT_EQ(type, ASSET_SOUND) << "sounds are searched before rooms";
    EXPECT_EQ(Asset_FindByName("missing", &type), -1);

    RValue ref = MakeUnset();
    Asset_RefByName("missing", &ref);
    EXPECT_EQ(RValue_Kind(&ref), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(ref.real, -1);
    Asset_RefByName("sound_only", &ref);
    EXPECT_EQ(ref.bits, (uint64_t{0x1000002} << 32) | 2u);

    EXPECT_STREQ(Asset_GetName(4, ASSET_ROOM), "both");
    for (int32_t t : {12, -1, 14, 99}) EXPECT_EQ(Asset_GetName(4, t), nullptr) << t;
    EXPECT_EQ(Asset_GetName(3, ASSET_ROOM), nullptr);
    std::vector<int32_t> ids;
    Asset_CollectIds(ASSET_SOUND, &ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 4}));
}

TEST_F(AssetLookup, ArgumentsGiveListsOfTexts) {
    RValue args[3];
    for (RValue& a : args) a.flags = 0;
    RValue_InitString(&args[0], "one");
    ConstructValueReal(&args[1], 7);
    args[2].kind = VALUE_ARRAY;
    args[2].arr = Array_Create();
    RValue_AssignString(Array_ElementForWrite(&args[2], 2), "c");
    AssignReal(Array_ElementForWrite(&args[2], 1), 5);
    RValue_AssignString(Array_ElementForWrite(&args[2], 0), "a");

    std::vector<const char*> texts;
    EXPECT_TRUE(Arg_GetStringList(args, 0, "tag_get_assets", &texts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0], "one");
    EXPECT_TRUE(Arg_GetStringList(args, 2, "tag_get_assets", &texts));
    ASSERT_EQ(texts.size(), 2u) << "numbers are skipped";
    EXPECT_STREQ(texts[1], "c");
    EXPECT_FALSE(Arg_GetStringList(args, 1, "asset_has_tags", &texts));
    EXPECT_TRUE(texts.empty());
    ASSERT_EQ(console_.lines.size(), 1u);
    EXPECT_EQ(console_.lines[0], "asset_has_tags: parameter 2 should be string or array of strings\n");
    for (RValue& a : args) FreeValueIfCounted(&a);
}

}  // namespace test_library_asset_lookup
