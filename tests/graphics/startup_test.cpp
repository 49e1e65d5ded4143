// Start-up's graphics side on the real device: a data file made by the builder (compact images, page
// entries, embedded images, a GLSL shader pair) becomes textures, entries and a compiled shader; and
// a screenshot of what a frame drew.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/shader/shader.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/texture_chunk.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/job/job_manager.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/shdr.h"

namespace test_graphics_startup {

namespace {

class StartupHooks : public RendererTest {
  protected:
    void SetUp() override {
        Bring(GlFactory, 64, 48);
        GR_InstallStartupHooks();
    }
    void TearDown() override {
        EmbeddedImage_Clear();
        Shader_FreeAll();
        GameData_Release();
        // The runner forgets the page entries before each walk; these tests walk without its hooks.
        GR_ForgetFileEntries();
        GameData_ResetChunkReaders();
        GameData_ClearError();
        Texture_SetPageHooks({});
        RendererTest::TearDown();
    }
    static std::vector<uint32_t> Pattern(int32_t w, int32_t h, uint32_t seed) {
        std::vector<uint32_t> px(static_cast<size_t>(w * h));
        for (size_t i = 0; i < px.size(); ++i) px[i] = (seed * (i + 1) * 2654435761u) | 0xFF000000u;
        return px;
    }
    static bool Load(const std::vector<uint8_t>& bytes) {
        return GameData_LoadImage(bytes.data(), bytes.size()) && GameData_ReadHeaderChunks() &&
               GameData_ProcessChunks();
    }
    static int16_t PageOf(const TPageEntry* e) { return e ? e->page : -99; }
    // A data file of one page of those pixels, loaded.
    static bool LoadOnePage(const std::vector<uint32_t>& px, int32_t w, int32_t h) {
        TexturePageInfo page;
        page.data = Zvpack_EncodeQoif(px.data(), w, h, false);
        DataFileWriter file;
        Zvpack_WriteGEN8(file, GeneralInfo{});
        Zvpack_WriteTXTR(file, {page});
        return Load(file.Build());
    }
    // The file's pages made into textures so far.
    static int MadePages() {
        int n = 0;
        for (int32_t id = 0; id < GR_Texture_Count(); ++id)
            if (const TexturePage* p = GR_Texture_Find(id); p && p->fileIndex >= 0 && p->texture)
                n += (p->texture->flags & kTexResident) != 0;
        return n;
    }
};

const char kVertex[] = R"(#version 450 core
layout(std140, binding = 0) uniform Matrices { mat4 worldViewProj; };
in vec3 in_POSITION0;
void main() { gl_Position = worldViewProj * vec4(in_POSITION0, 1.0); }
)";
const char kPixel[] = R"(#version 450 core
layout(std140, binding = 16) uniform Pixel { vec4 tint; };
layout(location = 0) out vec4 o_colour;
void main() { o_colour = tint; }
)";

TEST_F(StartupHooks, DataFileImagesBecomeTexturesEntriesAndShaders) {
    const std::vector<uint32_t> big = Pattern(5, 3, 7), small = Pattern(2, 2, 11);
    DataFileWriter w;
    GeneralInfo general;
    Zvpack_WriteGEN8(w, general);
    TexturePageInfo packed, plain, damaged, cut;
    packed.data = Zvpack_EncodeQoif(big.data(), 5, 3, true);
    packed.width = 5;
    packed.height = 3;
    plain.data = Zvpack_EncodeQoif(small.data(), 2, 2, false);
    damaged.data = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // A whole header with the pixels cut short: a page is made of it, and only decoding finds the damage.
    cut.data = Zvpack_EncodeQoif(big.data(), 5, 3, true);
    cut.data.resize(cut.data.size() - 8);
    Zvpack_WriteTXTR(w, {packed, plain, damaged, cut});
    std::vector<size_t> at =
        Zvpack_WriteTPAG(w, {{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 1}, {1, 1, 4, 2, 0, 0, 4, 2, 4, 2, 0}});
    Zvpack_WriteEMBI(w, {{"pt_shape_disk", {"TPAG", at[0]}}, {"fallbacktexture", {"TPAG", at[1]}}});
    ShaderInfo shader;
    std::string error;
    const bool withShader = Zvpack_ShaderFromGlsl("sh_tint", kVertex, kPixel, &shader, &error);
    if (withShader) Zvpack_WriteSHDR(w, {shader});
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    EXPECT_TRUE(console.Has("Texture page 2 of the game data is not an image"));

    ASSERT_TRUE(Graphics_InitTextures());
    // No page is decoded before its first use.
    for (int32_t id = 0; id < GR_Texture_Count(); ++id) {
        if (const TexturePage* p = GR_Texture_Find(id); p && p->fileIndex >= 0 && p->texture) {
            EXPECT_FALSE(p->texture->flags & kTexResident) << p->fileIndex;
        }
    }
    TPageEntry* disk = EmbeddedImage_Find("disk", true);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(EmbeddedImage_Fallback(), EmbeddedImage_Find("fallbacktexture", false));
    // Entries name the pages' texture ids, and each page holds the pixels the builder encoded.
    struct Expect {
        const TPageEntry* entry;
        int32_t fileIndex, width, height;
        const std::vector<uint32_t>* pixels;
    } expects[] = {{disk, 1, 2, 2, &small}, {EmbeddedImage_Fallback(), 0, 5, 3, &big}};
    for (const Expect& e : expects) {
        TexturePage* page = GR_Texture_Find(PageOf(e.entry));
        ASSERT_NE(page, nullptr) << e.fileIndex;
        EXPECT_EQ(page->fileIndex, e.fileIndex);
        ASSERT_NE(page->texture, nullptr);
        uint8_t* px = GR_D3D_ReadTexturePixels(page->texture, 0, 0, e.width, e.height);
        ASSERT_NE(px, nullptr);
        EXPECT_TRUE(page->texture->flags & kTexResident);
        EXPECT_EQ(std::memcmp(px, e.pixels->data(), e.pixels->size() * 4), 0) << e.fileIndex;
        MemoryManager_Free(px, false);
    }
    EXPECT_FALSE(console.Has("could not be decoded"));
    // The cut page is found damaged when it is first used, and says so.
    int32_t cutId = -1;
    for (int32_t id = 0; id < GR_Texture_Count(); ++id)
        if (const TexturePage* p = GR_Texture_Find(id); p && p->fileIndex == 3) cutId = id;
    ASSERT_GE(cutId, 0);
    ASSERT_NE(GR_Texture_Find(cutId)->texture, nullptr);
    GR_D3D_PrefetchTexture(GR_Texture_Find(cutId)->texture);
    EXPECT_TRUE(
        console.Has("Texture " + std::to_string(cutId) + " could not be decoded: its image data is damaged"));

    if (!withShader) GTEST_SKIP() << error;
    ShaderRecord* r = Shader_Get(0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "sh_tint");
    EXPECT_GE(r->compiled, 0) << (r->errorText ? r->errorText : "");
    EXPECT_GE(Shader_GetUniform(r, "tint"), 0);
    EXPECT_EQ(Shader_GetUniform(r, "missing"), -1);
}

// Pages wait for the first frame, then are made one a frame, so a game that asks for them later finds
// them made.
TEST_F(StartupHooks, PagesAreMadeOneAFrameAfterTheFirstFrame) {
    const std::vector<uint32_t> a = Pattern(3, 2, 5), b = Pattern(2, 3, 9);
    DataFileWriter w;
    Zvpack_WriteGEN8(w, GeneralInfo{});
    TexturePageInfo first, second;
    first.data = Zvpack_EncodeQoif(a.data(), 3, 2, false);
    second.data = Zvpack_EncodeQoif(b.data(), 2, 3, true);
    Zvpack_WriteTXTR(w, {first, second});
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    ASSERT_TRUE(Graphics_InitTextures());
    const auto made = MadePages;
    FrameDriverHooks hooks;
    GR_FillFrameDriverHooks(&hooks);
    for (const int expected : {0, 1, 2, 2}) {
        hooks.present(false);
        hooks.startFrame();
        EXPECT_EQ(made(), expected);
    }
}

// With job workers, the pages are decoded on them from start-up on and made at the frame
// starts that follow, white pages as one byte a texel; the same pixels as a page made at its draw.
TEST_F(StartupHooks, WorkersDecodeThePagesAheadOfTheirFrames) {
    JobManager jobs;
    jobs.CreateWorkers(2);
    JobManager* const before = g_JobManager;
    g_JobManager = &jobs;
    std::vector<uint32_t> white(4 * 4);
    for (size_t i = 0; i < white.size(); ++i) white[i] = 0x00FFFFFFu | static_cast<uint32_t>(i * 16) << 24;
    std::vector<TexturePageInfo> pages(6);
    std::vector<std::vector<uint32_t>> pixels;
    for (size_t i = 0; i < pages.size(); ++i) {
        pixels.push_back(i == 5 ? white : Pattern(3 + static_cast<int32_t>(i), 2, static_cast<uint32_t>(i)));
        const int32_t w = i == 5 ? 4 : 3 + static_cast<int32_t>(i), h = i == 5 ? 4 : 2;
        pages[i].data = Zvpack_EncodeQoif(pixels.back().data(), w, h, false);
    }
    DataFileWriter w;
    Zvpack_WriteGEN8(w, GeneralInfo{});
    Zvpack_WriteTXTR(w, pages);
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    ASSERT_TRUE(Graphics_InitTextures());
    const auto made = MadePages;
    FrameDriverHooks hooks;
    GR_FillFrameDriverHooks(&hooks);
    hooks.present(false);
    hooks.startFrame();
    EXPECT_EQ(made(), 0);  // the first frame waits for nothing
    for (int frame = 0; frame < 100000 && made() < 6; ++frame) {
        hooks.present(false);
        hooks.startFrame();
        std::this_thread::yield();
    }
    EXPECT_EQ(made(), 6);
    for (int32_t id = 0; id < GR_Texture_Count(); ++id) {
        const TexturePage* p = GR_Texture_Find(id);
        if (!p || p->fileIndex < 0) continue;
        ASSERT_TRUE(p->texture && p->texture->objects);
        EXPECT_EQ(p->texture->objects->desc.format,
                  p->fileIndex == 5 ? GpuFormat::A8_White : GpuFormat::R8G8B8A8_UNorm);
        uint8_t* back = GR_D3D_ReadTexturePixels(p->texture, 0, 0, p->width, p->height);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::memcmp(back, pixels[static_cast<size_t>(p->fileIndex)].data(),
                              static_cast<size_t>(p->width) * static_cast<size_t>(p->height) * 4),
                  0)
            << p->fileIndex;
        MemoryManager_Free(back, false);
    }
    g_JobManager = before;
}

// A page drawn while its decode is still queued (the workers busy, or not given a processor) is
// decoded by the draw at once, not after a wait for the queue; the queued job, run later, decodes
// nothing. The one worker is held by a job of the test's until the draw is done.
TEST_F(StartupHooks, ADrawTakesBackAPageDecodeNotYetBegun) {
    JobManager jobs;
    jobs.CreateWorkers(3);  // one worker
    JobManager* const before = g_JobManager;
    g_JobManager = &jobs;
    std::promise<void> release, drained;
    const auto wait = [](void* f) { static_cast<std::shared_future<void>*>(f)->wait(); };
    const auto tell = [](void* p) { static_cast<std::promise<void>*>(p)->set_value(); };
    std::shared_future<void> released = release.get_future().share();
    ASSERT_GE(jobs.SubmitJob(wait, &released, -1, nullptr, 0, false), 0);
    static int decodes = 0;
    decodes = 0;
    QoifDecodeMemo counter;
    counter.find = [](const void*, size_t, bool, int32_t*, int32_t*, bool*) -> void* { return nullptr; };
    counter.keep = [](const void*, size_t, bool, const void*, int32_t, int32_t, bool) { ++decodes; };
    QoifImage_SetMemo(&counter);
    const std::vector<uint32_t> px = Pattern(5, 3, 7);
    ASSERT_TRUE(LoadOnePage(px, 5, 3)) << GameData_LastError().message;
    ASSERT_TRUE(Graphics_InitTextures());
    TexturePage* p = nullptr;
    for (int32_t id = 0; id < GR_Texture_Count() && !p; ++id)
        if (TexturePage* q = GR_Texture_Find(id); q && q->fileIndex == 0) p = q;
    ASSERT_TRUE(p && p->texture);
    GR_D3D_PrefetchTexture(p->texture);
    ASSERT_TRUE(p->texture->objects);
    EXPECT_EQ(decodes, 1);
    uint8_t* back = GR_D3D_ReadTexturePixels(p->texture, 0, 0, 5, 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back, px.data(), px.size() * 4), 0);
    MemoryManager_Free(back, false);
    // The decode queued behind the test's job runs, then the job that says the queue is done.
    ASSERT_GE(jobs.SubmitJob(tell, &drained, -1, nullptr, 0, false), 0);
    release.set_value();
    drained.get_future().wait();
    EXPECT_EQ(decodes, 1);
    QoifImage_SetMemo(nullptr);
    g_JobManager = before;
}

// The pages decoded for the first frame are made into textures by the drawing thread: start-up opens
// no second context for them. From the second frame on the decode jobs make the textures too, and a
// page's texture made by its job is the one the page gets when the plan it was made to still holds;
// a page that now wants another (mips) lets it go and makes its own from the pixels.
TEST_F(StartupHooks, ATextureMadeByTheDecodeJobIsTakenOnlyWhileItsPlanHolds) {
    JobManager jobs;
    jobs.CreateWorkers(3);  // one worker
    JobManager* const before = g_JobManager;
    g_JobManager = &jobs;
    const std::vector<uint32_t> a = Pattern(5, 3, 7), b = Pattern(6, 4, 3), first = Pattern(4, 2, 5),
                                second = Pattern(3, 3, 9);
    std::vector<TexturePageInfo> pages(4);
    pages[0].data = Zvpack_EncodeQoif(first.data(), 4, 2, false);
    pages[1].data = Zvpack_EncodeQoif(second.data(), 3, 3, false);
    pages[2].data = Zvpack_EncodeQoif(a.data(), 5, 3, false);
    pages[3].data = Zvpack_EncodeQoif(b.data(), 6, 4, false);
    DataFileWriter w;
    Zvpack_WriteGEN8(w, GeneralInfo{});
    Zvpack_WriteTXTR(w, pages);
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    const auto drain = [&jobs] {
        std::promise<void> drained;
        ASSERT_GE(jobs.SubmitJob([](void* p) { static_cast<std::promise<void>*>(p)->set_value(); }, &drained,
                                 -1, nullptr, 0, false),
                  0);
        drained.get_future().wait();
    };
    ASSERT_TRUE(Graphics_InitTextures());  // the first two pages go to the worker
    drain();
    std::vector<TexturePage*> page(4, nullptr);
    for (int32_t id = 0; id < GR_Texture_Count(); ++id)
        if (TexturePage* p = GR_Texture_Find(id); p && p->fileIndex >= 0)
            page[static_cast<size_t>(p->fileIndex)] = p;
    ASSERT_TRUE(page[0] && page[0]->texture && page[1] && page[1]->texture && page[2] && page[2]->texture &&
                page[3] && page[3]->texture);
    const auto pixelsOf = [](TexturePage* p, const std::vector<uint32_t>& want) {
        uint8_t* back = GR_D3D_ReadTexturePixels(p->texture, 0, 0, p->width, p->height);
        const bool same = back && std::memcmp(back, want.data(), want.size() * 4) == 0;
        MemoryManager_Free(back, false);
        return same;
    };
    DecodedPage early;
    ASSERT_TRUE(GR_TakePendingPixels(page[0]->texture, &early));
    EXPECT_EQ(early.made, nullptr);  // pixels only: the drawing thread makes the texture
    GR_D3D_PrefetchTextureWithPixels(page[0]->texture, &early);
    EXPECT_TRUE(pixelsOf(page[0], first));
    // The first frame start makes nothing; the second takes the second page and hands the next two
    // to the worker, which makes their textures.
    FrameDriverHooks hooks;
    GR_FillFrameDriverHooks(&hooks);
    for (int frame = 0; frame < 2; ++frame) {
        hooks.present(false);
        hooks.startFrame();
    }
    drain();
    EXPECT_TRUE(pixelsOf(page[1], second));
    page[0] = page[2];
    page[1] = page[3];

    DecodedPage taken;
    ASSERT_TRUE(GR_TakePendingPixels(page[0]->texture, &taken));
    ASSERT_NE(taken.made, nullptr);  // the GL device makes textures away from the drawing thread
    GpuTexture2D* const made = taken.made->texture;
    GR_D3D_PrefetchTextureWithPixels(page[0]->texture, &taken);
    EXPECT_EQ(taken.made, nullptr);
    ASSERT_TRUE(page[0]->texture->objects);
    EXPECT_EQ(page[0]->texture->objects->texture, made);
    EXPECT_TRUE(page[0]->texture->flags & kTexResident);
    EXPECT_TRUE(pixelsOf(page[0], a));

    DecodedPage stale;
    ASSERT_TRUE(GR_TakePendingPixels(page[1]->texture, &stale));
    ASSERT_NE(stale.made, nullptr);
    GpuTexture2D* const unwanted = stale.made->texture;
    unwanted->AddRef();
    EXPECT_EQ(unwanted->Desc().mipLevels, 1u);
    page[1]->texture->flags |= kTexMipMarked;
    ASSERT_TRUE(SetupD3DTexture(page[1]->texture, 2, &stale));
    EXPECT_EQ(stale.made, nullptr);
    EXPECT_EQ(unwanted->RefCount(), 1);  // the test's alone: the page's texture is another
    unwanted->Release();
    ASSERT_TRUE(page[1]->texture->objects);
    EXPECT_EQ(page[1]->texture->objects->desc.mipLevels, 3u);
    EXPECT_TRUE(page[1]->texture->objects->flags & kTexObjMipsBuilt);
    EXPECT_TRUE(pixelsOf(page[1], b));
    g_JobManager = before;
}

// The decode jobs' textures on a device whose release the test can count.
class StartupHooksCounted : public StartupHooks {
  protected:
    void SetUp() override {
        Bring(RecordingFactory, 64, 48);
        Rec()->SetMakesTexturesAway(true);
        GR_InstallStartupHooks();
    }
};

// A decode let go while its job runs (the data file left) still has its texture made by the job; the
// texture waits for the drawing thread, which releases it at the next frame start. The jobs make
// textures from the second frame on: the third page's decode is the one held.
TEST_F(StartupHooksCounted, ADecodeLetGoWhileItsJobRunsHasItsTextureReleasedAtTheNextFrameStart) {
    JobManager jobs;
    jobs.CreateWorkers(3);  // one worker
    JobManager* const before = g_JobManager;
    g_JobManager = &jobs;
    // The third decode's job is held in it until the test has let the decode go.
    static std::promise<void>* entered;
    static std::shared_future<void>* letGo;
    static int decodes;
    decodes = 0;
    std::promise<void> enteredPromise, letGoPromise;
    std::shared_future<void> letGoFuture = letGoPromise.get_future().share();
    entered = &enteredPromise;
    letGo = &letGoFuture;
    QoifDecodeMemo hold;
    hold.find = [](const void*, size_t, bool, int32_t*, int32_t*, bool*) -> void* {
        if (++decodes == 3) {
            entered->set_value();
            letGo->wait();
        }
        return nullptr;
    };
    hold.keep = [](const void*, size_t, bool, const void*, int32_t, int32_t, bool) {};
    QoifImage_SetMemo(&hold);
    std::vector<TexturePageInfo> pages(3);
    std::vector<std::vector<uint32_t>> pixels;
    for (size_t i = 0; i < pages.size(); ++i) {
        pixels.push_back(Pattern(5 + static_cast<int32_t>(i), 3, 7));
        pages[i].data = Zvpack_EncodeQoif(pixels.back().data(), 5 + static_cast<int32_t>(i), 3, false);
    }
    DataFileWriter w;
    Zvpack_WriteGEN8(w, GeneralInfo{});
    Zvpack_WriteTXTR(w, pages);
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    const auto drain = [&jobs] {
        std::promise<void> drained;
        ASSERT_GE(jobs.SubmitJob([](void* p) { static_cast<std::promise<void>*>(p)->set_value(); }, &drained,
                                 -1, nullptr, 0, false),
                  0);
        drained.get_future().wait();
    };
    ASSERT_TRUE(Graphics_InitTextures());
    drain();
    FrameDriverHooks hooks;
    GR_FillFrameDriverHooks(&hooks);
    for (int frame = 0; frame < 2; ++frame) {
        hooks.present(false);
        hooks.startFrame();
    }
    EXPECT_EQ(Rec()->AwayTexturesLive(), 0);  // the first two were made by the drawing thread
    enteredPromise.get_future().wait();
    GR_ForgetFileEntries();
    letGoPromise.set_value();
    drain();
    QoifImage_SetMemo(nullptr);
    EXPECT_EQ(Rec()->AwayTexturesLive(), 1);
    hooks.present(false);
    hooks.startFrame();
    EXPECT_EQ(Rec()->AwayTexturesLive(), 0);
    g_JobManager = before;
}

// Pages of the same bytes (one glyph sheet in two groups) are stored once in a mapped data file and
// share one device texture: freeing one leaves the other drawable, and a page remade after its bytes'
// memory went back to the system reads the same pixels from the file.
TEST_F(StartupHooks, PagesOfTheSameBytesShareTheirImageAndAreRemadeFromTheFile) {
    const std::vector<uint32_t> shared = Pattern(40, 30, 3), other = Pattern(7, 5, 9);
    std::vector<TexturePageInfo> pages(3);
    pages[0].data = pages[1].data = Zvpack_EncodeQoif(shared.data(), 40, 30, false);
    pages[2].data = Zvpack_EncodeQoif(other.data(), 7, 5, false);
    DataFileWriter w;
    Zvpack_WriteGEN8(w, GeneralInfo{});
    Zvpack_WriteTXTR(w, pages);
    const std::vector<uint8_t> bytes = w.Build();
    EXPECT_LT(bytes.size(), pages[0].data.size() * 2 + pages[2].data.size());  // the bytes once
    const std::string path = ::testing::TempDir() + "/twins.win";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(GameData_LoadFile(path.c_str())) << GameData_LastError().message;
    EXPECT_TRUE(g_GameData.image.Mapped());
    ASSERT_TRUE(GameData_ReadHeaderChunks() && GameData_ProcessChunks()) << GameData_LastError().message;
    ASSERT_TRUE(Graphics_InitTextures());
    std::vector<TexturePage*> page(3, nullptr);
    for (int32_t id = 0; id < GR_Texture_Count(); ++id)
        if (TexturePage* p = GR_Texture_Find(id); p && p->fileIndex >= 0)
            page[static_cast<size_t>(p->fileIndex)] = p;
    for (TexturePage* p : page) ASSERT_TRUE(p && p->texture);
    const auto pixelsOf = [](TexturePage* p, const std::vector<uint32_t>& want) {
        uint8_t* back = GR_D3D_ReadTexturePixels(p->texture, 0, 0, p->width, p->height);
        const bool same = back && std::memcmp(back, want.data(), want.size() * 4) == 0;
        MemoryManager_Free(back, false);
        return same;
    };
    for (TexturePage* p : page) GR_D3D_PrefetchTexture(p->texture);
    for (TexturePage* p : page) ASSERT_TRUE(p->texture->objects);
    EXPECT_EQ(page[0]->texture->objects->texture, page[1]->texture->objects->texture);
    EXPECT_NE(page[0]->texture->objects->texture, page[2]->texture->objects->texture);
    EXPECT_TRUE(pixelsOf(page[1], shared));
    // The first page let go: the second keeps the image.
    GR_D3D_UnbindTexture(page[0]->texture);
    EXPECT_FALSE(page[0]->texture->flags & kTexResident);
    EXPECT_TRUE(page[1]->texture->flags & kTexResident);
    EXPECT_TRUE(pixelsOf(page[1], shared));
    // Both let go, then made again from the file's bytes.
    GR_D3D_UnbindTexture(page[1]->texture);
    GR_D3D_UnbindTexture(page[2]->texture);
    EXPECT_TRUE(pixelsOf(page[0], shared));
    EXPECT_TRUE(pixelsOf(page[2], other));
    EXPECT_FALSE(console.Has("could not be decoded"));
    std::remove(path.c_str());
}

// Once the game lists the pages it will wait for (a loading screen), only those are made ahead of
// their use, however late the list comes; a page it never listed waits for its first draw.
TEST_F(StartupHooks, ListedPagesAloneAreMadeAhead) {
    std::vector<TexturePageInfo> pages(4);
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::vector<uint32_t> px =
            Pattern(3, 2 + static_cast<int32_t>(i), static_cast<uint32_t>(i + 1));
        pages[i].data = Zvpack_EncodeQoif(px.data(), 3, 2 + static_cast<int32_t>(i), false);
    }
    DataFileWriter w;
    Zvpack_WriteGEN8(w, GeneralInfo{});
    Zvpack_WriteTXTR(w, pages);
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    ASSERT_TRUE(Graphics_InitTextures());
    std::vector<int32_t> ids(4, -1);
    for (int32_t id = 0; id < GR_Texture_Count(); ++id)
        if (const TexturePage* p = GR_Texture_Find(id); p && p->fileIndex >= 0)
            ids[static_cast<size_t>(p->fileIndex)] = id;
    FrameDriverHooks hooks;
    GR_FillFrameDriverHooks(&hooks);
    const auto frame = [&] {
        hooks.present(false);
        hooks.startFrame();
    };
    const auto made = [&](size_t i) {
        const TexturePage* p = GR_Texture_Find(ids[i]);
        return p && p->texture && (p->texture->flags & kTexResident) != 0;
    };
    frame();
    frame();  // one page made ahead before the game lists any
    EXPECT_TRUE(made(0));
    GR_Texture_MarkListed(ids[3]);
    GR_Texture_MarkListed(ids[1]);
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_TRUE(made(1));
    EXPECT_TRUE(made(3));
    EXPECT_FALSE(made(2));
    // Its first use makes it.
    EXPECT_NE(GR_D3D_GetStageTexture(0), GR_Texture_Find(ids[2])->texture);
    GR_D3D_SetTexture(0, GR_Texture_Find(ids[2])->texture);
    EXPECT_TRUE(made(2));
    GR_D3D_SetTexture(0, nullptr);
}

TEST_F(StartupHooks, FrameHooksBracketTheFrame) {
    FrameDriverHooks hooks;
    GR_FillFrameDriverHooks(&hooks);
    ASSERT_NE(hooks.startFrame, nullptr);
    ASSERT_NE(hooks.present, nullptr);
    EXPECT_NE(hooks.applyWindowResize, nullptr);
    EXPECT_NE(hooks.prepareDisplayChange, nullptr);
    EXPECT_EQ(hooks.frameBody, nullptr);  // not graphics' to fill
    const int64_t before = DisplayDevice.presentCount;
    hooks.present(true);  // ends the frame the fixture began
    EXPECT_EQ(DisplayDevice.presentCount, before + 1);
    hooks.present(false);
    EXPECT_EQ(DisplayDevice.presentCount, before + 1);
    hooks.startFrame();
    EXPECT_TRUE(DisplayDevice.inScene);
}

class Screenshot : public StartupHooks {
  protected:
    void TearDown() override {
        if (!path_.empty()) std::remove(path_.c_str());
        StartupHooks::TearDown();
    }
    std::string Path() {
        char name[] = "/tmp/zv_screenshot_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path_ = name;
        return path_;
    }
    std::string path_;
};

TEST_F(Screenshot, SavesWhatTheFrameDrewAsAnOpaquePng) {
    GR_D3D_Clear(0x80FF0000u, 1.0f, 0, 1);  // half-transparent blue
    auto* v = static_cast<VertexColour*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 6));
    const uint32_t red = 0xFF0000FFu;
    const VertexColour q[6] = {{0, 0, 0, red},  {16, 0, 0, red}, {16, 8, 0, red},
                               {16, 8, 0, red}, {0, 8, 0, red},  {0, 0, 0, red}};
    std::memcpy(v, q, sizeof q);
    ASSERT_TRUE(End_Frame(true));

    const std::string path = Path();
    ASSERT_TRUE(GR_SaveScreenshot(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    auto* px = static_cast<uint8_t*>(Image_DecodePNG(file.data(), file.size(), &w, &h, false));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, px + (y * w + x) * 4, 4);
        return v;
    };
    EXPECT_EQ(at(4, 4), 0xFF0000FFu);    // the red rectangle, top-left: rows stay top to bottom
    EXPECT_EQ(at(40, 30), 0xFFFF0000u);  // the clear colour, made opaque
    EXPECT_EQ(at(4, 20), 0xFFFF0000u);
    ReadPNG_FreeImage(px);
    ASSERT_TRUE(Start_Frame());

    EXPECT_FALSE(GR_SaveScreenshot("/nonexistent-folder/shot.png"));
    EXPECT_TRUE(console.Has("Could not save the screenshot to /nonexistent-folder/shot.png"));
    EXPECT_FALSE(GR_SaveScreenshot(nullptr));
}

}  // namespace

}  // namespace test_graphics_startup
