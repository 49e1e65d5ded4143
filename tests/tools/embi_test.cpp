// Embedded images: the EMBI writer read back by the runner's reader, as start-up installs it.
#include <cstring>

#include "runner/graphics/device/startup.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/shell/datafile/texture_chunk.h"
#include "tests/tools/datafile_fixture.h"

namespace test_tools_embi {

namespace {

class Embedded : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        GR_InstallStartupHooks();
    }
    void TearDown() override {
        EmbeddedImage_Clear();
        Texture_SetPageHooks({});
        DataFileTest::TearDown();
    }
    // Two page entries and the EMBI chunk naming them (and one entry without a place).
    static std::vector<uint8_t> Build(uint32_t version) {
        DataFileWriter w;
        Zvpack_WriteGEN8(w, General());
        std::vector<size_t> at = Zvpack_WriteTPAG(
            w, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0}});
        Zvpack_WriteEMBI(
            w,
            {{"pt_shape_disk", {"TPAG", at[0]}}, {"nowhere", {}}, {"zv_fallbacktexture_2x", {"TPAG", at[1]}}},
            version);
        return w.Build();
    }
};

TEST_F(Embedded, NamesAndEntriesRoundTrip) {
    ASSERT_TRUE(Load(Build(1))) << GameData_LastError().message;
    EXPECT_EQ(EmbeddedImage_Count(), 2);  // the entry without a place is left out
    TPageEntry* disk = EmbeddedImage_Find("disk", true);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(EmbeddedImage_Find("disk", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false), disk);
    EXPECT_TRUE(GR_TPE_IsKnown(disk));
    EXPECT_EQ(disk->x, 1);
    EXPECT_EQ(disk->height, 4);
    EXPECT_EQ(disk->frameHeight, 10);
    EXPECT_EQ(EmbeddedImage_Find("nowhere", false), nullptr);
    ASSERT_NE(EmbeddedImage_Fallback(), nullptr);  // found as the chunk is read
    EXPECT_EQ(EmbeddedImage_Fallback()->x, 11);
    EXPECT_EQ(EmbeddedImage_Fallback()->cropHeight, 18);
}

TEST_F(Embedded, AnotherVersionLoadsNothingAndADamagedChunkIsRefused) {
    ASSERT_TRUE(Load(Build(2)));
    EXPECT_EQ(EmbeddedImage_Count(), 0);

    // A count larger than the chunk holds stops the load with the chunk named.
    Reset();
    GR_InstallStartupHooks();
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    std::vector<size_t> at = Zvpack_WriteTPAG(w, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}});
    Zvpack_WriteEMBI(w, {{"pt_shape_star", {"TPAG", at[0]}}});
    std::vector<uint8_t> bytes = w.Build();
    const uint32_t many = 1000000;
    std::memcpy(bytes.data() + w.PayloadOffset("EMBI") + 4, &many, 4);
    EXPECT_FALSE(Load(bytes));
    EXPECT_EQ(GameData_LastError().message, "Damaged EMBI chunk: 1000000 images do not fit");
    EXPECT_EQ(EmbeddedImage_Count(), 0);
}

}  // namespace

}  // namespace test_tools_embi
