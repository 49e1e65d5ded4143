#include <cstring>
#include <vector>

#include "renderer_fixture.h"
#include "runner/graphics/image/image.h"
#include "tools/zvpack/lib/images.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/shell/datafile/game_data.h"

namespace test_graphics_page_table {

namespace {

class PageTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(RecordingFactory);
        GR_Texture_ForgetAll();
        EmbeddedImage_Clear();
    }
    void TearDown() override {
        GR_Texture_SetLoaderHooks({});
        GR_Texture_FreeAll();
        EmbeddedImage_Clear();
        RendererTest::TearDown();
    }
    int32_t Pixels(int32_t w, int32_t h) {
        std::vector<uint32_t> px(static_cast<size_t>(w * h), 0xFF00FF00u);
        return GR_Texture_AddFromPixels(w, h, px.data(), px.size() * 4, 6);
    }
};

TEST_F(PageTest, FreedRunTimeSlotsAreReusedAndGameFilePagesStay) {
    int32_t a = Pixels(2, 2), b = Pixels(2, 2), c = Pixels(4, 2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    TexturePage* pc = GR_Texture_Find(c);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->textureWidth, 4);
    EXPECT_FLOAT_EQ(pc->invTextureWidth, 0.25f);

    GR_Texture_Free(b);
    EXPECT_EQ(GR_Texture_Find(b), nullptr);
    EXPECT_EQ(Pixels(1, 1), b);
    EXPECT_EQ(GR_Texture_Count(), 3);

    // A page from the game data keeps its id when its texture goes.
    GR_Texture_Find(a)->fileIndex = 0;
    GR_Texture_Free(a);
    ASSERT_NE(GR_Texture_Find(a), nullptr);
    EXPECT_EQ(GR_Texture_Find(a)->texture, nullptr);
    EXPECT_EQ(Pixels(1, 1), 3);

    for (int32_t bad : {-1, 4, 1 << 20}) EXPECT_EQ(GR_Texture_Find(bad), nullptr) << bad;
    GR_Texture_Free(-5);  // out of range does nothing
}

TEST_F(PageTest, ShutdownFreesPageTexturesSoRestartsDoNotPileThemUp) {
    auto live = [] {
        size_t n = 0;
        for (GPUTexture* t = GR_D3D_TextureList(); t != nullptr; t = t->next) ++n;
        return n;
    };
    size_t afterShutdown[2] = {};
    for (int pass = 0; pass < 2; ++pass) {  // the first run, then a restart
        std::vector<GPUTexture*> own;
        if (pass > 0) own.push_back(GR_GetWhiteTexture());  // the fixture forgot the first one's page
        for (int i = 0; i < 3; ++i) own.push_back(GR_Texture_Find(Pixels(2, 2))->texture);
        End_Frame(false);
        GR_Shutdown();
        for (GPUTexture* t : own) EXPECT_FALSE(GR_D3D_TextureIsLive(t)) << pass;
        EXPECT_EQ(GR_Texture_Count(), 0);
        afterShutdown[pass] = live();
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0));
        ASSERT_TRUE(Start_Frame());
    }
    EXPECT_EQ(afterShutdown[1], afterShutdown[0]);
}

TEST_F(PageTest, AShortImageHeaderGivesNoSize) {
    // The size sits at bytes 4 to 7; what follows a shorter blob in memory is not part of it.
    const uint8_t bytes[12] = {'f', 'i', 'o', 'q', 16, 0, 16, 0, 0, 0, 0, 0};
    for (size_t n = 4; n <= 8; ++n) {
        int32_t w = 0, h = 0;
        EXPECT_EQ(QoifImage_Header(bytes, n, &w, &h), n == 8) << n;
        int32_t id = GR_Texture_AddFromChunkData(bytes, n, false);
        ASSERT_GE(id, 0) << n;
        EXPECT_EQ(GR_Texture_Find(id)->width, n == 8 ? 16 : 1) << n;
        GR_Texture_Free(id);
    }
}

TEST_F(PageTest, MismatchedByteSizeIsDecodedAsAnImage) {
    std::vector<uint32_t> px(3 * 5, 0xFF112233u);
    std::vector<uint8_t> file = Zvpack_EncodeQoif(px.data(), 3, 5, false);
    ASSERT_FALSE(file.empty());
    int32_t id = GR_Texture_AddFromPixels(99, 99, file.data(), file.size(), 6);
    ASSERT_GE(id, 0);
    TexturePage* p = GR_Texture_Find(id);
    EXPECT_EQ(p->width, 99);  // the caller's size is recorded
    EXPECT_EQ(p->textureWidth, 3);
    EXPECT_EQ(p->textureHeight, 5);
    EXPECT_EQ(GR_Texture_AddFromImage(file.data(), file.size()), id + 1);
    EXPECT_EQ(GR_Texture_Find(id + 1)->width, 3);
}

TEST_F(PageTest, PagesWithoutTexturesBorrowTheFallbackButNeverHandItOut) {
    int32_t real = Pixels(2, 2);
    int32_t external = GR_Texture_AddFromChunkData(nullptr, 0, false);
    TexturePage* p = GR_Texture_Find(external);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 1);
    EXPECT_EQ(GR_Texture_GetForDraw(external, false, false, false, true), nullptr);

    // An EMBI chunk naming the fallback image on the real page.
    std::vector<uint8_t> data(96, 0);
    std::strcpy(reinterpret_cast<char*>(&data[16]), "__fallbacktexture");
    std::strcpy(reinterpret_cast<char*>(&data[40]), "pt_shape_disk_big");
    TPageEntry e{};
    e.page = static_cast<int16_t>(real);
    std::memcpy(&data[64], &e, sizeof e);
    auto u32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(&v[at], &x, 4); };
    std::vector<uint8_t> chunk(24);
    u32(chunk, 0, 1);
    u32(chunk, 4, 2);
    u32(chunk, 8, 16);
    u32(chunk, 12, 64);
    u32(chunk, 16, 40);
    u32(chunk, 20, 64);
    ASSERT_TRUE(EmbeddedImage_LoadChunk(chunk.data(), chunk.size(), data.data(), data.size()));
    EXPECT_EQ(EmbeddedImage_Count(), 2);
    EXPECT_NE(EmbeddedImage_Find("pt_shape_disk", true), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
    EmbeddedImage_FindFallback();

    p = GR_Texture_GetForDraw(external, false, false, false, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->borrowed);
    EXPECT_EQ(p->texture, GR_Texture_Find(real)->texture);
    EXPECT_EQ(GR_Texture_GetD3DTexture(external), nullptr);
    GR_Texture_Free(external);  // the borrowed texture is not freed with it
    EXPECT_NE(GR_Texture_GetD3DTexture(real), nullptr);

    // Another version is not read: the table stays empty.
    std::vector<uint8_t> other = chunk;
    u32(other, 0, 2);
    EXPECT_TRUE(EmbeddedImage_LoadChunk(other.data(), other.size(), data.data(), data.size()));
    EXPECT_EQ(EmbeddedImage_Count(), 0);
    // A damaged chunk is refused, naming the image, and leaves the table empty.
    struct Damage {
        size_t at;
        uint32_t value;
        const char* message;
    };
    for (const Damage& d : {Damage{4, 1000, "Damaged EMBI chunk: 1000 images do not fit"},
                            Damage{16, 200, "Damaged EMBI chunk: image 1 has no name inside the file"},
                            Damage{20, 90, "Damaged EMBI chunk: image 1 (pt_shape_disk_big) has its page entry "
                                           "outside the file"}}) {
        std::vector<uint8_t> damaged = chunk;
        u32(damaged, d.at, d.value);
        GameData_ClearError();
        EXPECT_FALSE(EmbeddedImage_LoadChunk(damaged.data(), damaged.size(), data.data(), data.size())) << d.message;
        EXPECT_EQ(EmbeddedImage_Count(), 0) << d.message;
        EXPECT_EQ(GameData_LastError().message, d.message);
    }
    GameData_ClearError();
}

TEST_F(PageTest, ExplicitModeLoadsOnlyInternalPages) {
    TextureLoadManager::CreateInstance();
    TextureLoadManager* m = TextureLoadManager::Instance();
    const bool savedImplicit = m->implicitLoading, savedAsync = m->asynchronousLoading;
    m->asynchronousLoading = true;  // a fetch is listed, not run
    int32_t id = GR_Texture_AddFromChunkData(nullptr, 0, false);
    m->implicitLoading = false;
    EXPECT_FALSE(GR_Texture_EnsureLoaded(id, false, false, false, true));
    EXPECT_TRUE(GR_Texture_EnsureLoaded(id, true, false, false, true));
    EXPECT_FALSE(m->PrefetchingPageLoadListed(id));
    GR_Texture_Find(id)->internal = 1;
    EXPECT_FALSE(GR_Texture_EnsureLoaded(id, false, false, false, true));
    EXPECT_TRUE(m->PrefetchingPageLoadListed(id));
    EXPECT_EQ(m->PageLoadCount(), 1u);
    m->Clear();
    m->implicitLoading = savedImplicit;
    m->asynchronousLoading = savedAsync;
}

TEST_F(PageTest, AlphaPagesAreWhiteWithTheGivenAlpha) {
    const uint8_t alpha[4] = {0, 64, 128, 255};
    int32_t id = GR_Texture_AddFromAlpha(2, 2, alpha);
    ASSERT_GE(id, 0);
    GPUTexture* t = GR_Texture_GetD3DTexture(id);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->cpuCopy, nullptr);
    const auto* px = reinterpret_cast<const uint32_t*>(t->cpuCopy);
    EXPECT_EQ(px[0], 0x00FFFFFFu);
    EXPECT_EQ(px[2], 0x80FFFFFFu);
    EXPECT_EQ(GR_Texture_AddFromAlpha(0, 2, alpha), -1);
}

}  // namespace

}  // namespace test_graphics_page_table
