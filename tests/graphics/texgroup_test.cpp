// Texture groups and the load manager on the recording device: a dynamic group's page files read
// at once and a step per frame, its states and counts, unloading, flushing, and page files that are
// missing, damaged or named to leave the game's folders.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "renderer_fixture.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/job/job_manager.h"
#include "tools/zvpack/lib/chunks.h"

namespace test_graphics_texgroup {

namespace {

// A "RAW " image file: header, then width x height opaque pixels.
std::vector<uint8_t> RawImage(uint32_t w, uint32_t h) {
    std::vector<uint8_t> bytes(16 + size_t{w} * h * 4, 0xFF);
    std::memcpy(bytes.data(), "RAW ", 4);
    std::memcpy(bytes.data() + 4, &w, 4);
    std::memcpy(bytes.data() + 8, &h, 4);
    std::memset(bytes.data() + 12, 0, 4);
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TextureGroups : public RendererTest {
  protected:
    void SetUp() override {
        Bring(RecordingFactory);
        GR_Texture_ForgetAll();
        char folder[] = "/tmp/zv_texgroup_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        mkdir((root_ + "/pages").c_str(), 0700);
        LoadSave_SetGameFilePath((root_ + "/data.win").c_str());
        TextureLoadManager::CreateInstance();
        m = TextureLoadManager::Instance();
        m->Clear();  // the program's one manager: loads other tests' drawing listed are not these tests'
        g_TextureDebugLevel = 0;
    }
    void TearDown() override {
        while (m->PageLoadCount() + m->GroupJobCount() > 0) m->Update();
        TextureGroup_FreeAll();
        GR_Texture_FreeAll();
        SaveArea_Reset();
        g_JobManager = nullptr;
        std::system(("rm -rf '" + root_ + "'").c_str());
        RendererTest::TearDown();
    }

    // Group 0 "Default" (in the data file), group 1 "Level" (page files in "pages", slots 0 and 1),
    // group 2 "Escape" whose folder climbs out of the game's folder; three pages without data.
    void Load(const std::string& escapeFolder = "../outside") {
        DataFileWriter w;
        TextureGroupInfo def;
        def.name = "Default";
        def.textures = {0};
        TextureGroupInfo level;
        level.name = "Level";
        level.directory = "pages";
        level.extension = ".raw";
        level.loadType = 1;
        level.textures = {1, 2};
        TextureGroupInfo escape = level;
        escape.name = "Escape";
        escape.directory = escapeFolder;
        escape.textures = {3};
        Zvpack_WriteTGIN(w, {def, level, escape});
        bytes_ = w.Build();
        const size_t at = w.PayloadOffset("TGIN");
        uint32_t length = 0;
        std::memcpy(&length, bytes_.data() + at - 4, 4);
        GameDataChunk chunk{0, length, at, bytes_.data() + at, ByteView(bytes_.data(), bytes_.size())};
        ASSERT_TRUE(TextureGroupInfo_LoadChunk(chunk));
        std::vector<int32_t> ids;
        const int32_t slots[] = {0, 0, 1, 0};
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t id = GR_Texture_AddFromChunkData(nullptr, 0, false);
            GR_Texture_Find(id)->fileIndex = i;
            GR_Texture_Find(id)->groupSlot = slots[i];
            ids.push_back(id);
        }
        // The default group's page lives in the data file: give it its texture as loading would.
        const std::vector<uint8_t> raw = RawImage(4, 4);
        TexturePage* p = GR_Texture_Find(ids[0]);
        TextureInfo info;
        p->texture = GR_D3D_CreateTextureFromImage(raw.data(), raw.size(), &info, false, true);
        keep_ = raw;
        TextureGroup_RemapTextureIds(ids);
        TextureGroup_AssignPages();
        for (int32_t g = 0; g < TextureGroup_Count(); ++g) TextureGroup_UpdateStatus(g);
    }

    // The game loaded with two workers for the asynchronous reads and both of group 1's pages on disk.
    void LoadWithWorkers(JobManager& jobs) {
        jobs.CreateWorkers(2);
        g_JobManager = &jobs;
        Load();
        WritePage(0, RawImage(8, 8));
        WritePage(1, RawImage(8, 8));
    }
    void WritePage(int32_t slot, const std::vector<uint8_t>& bytes) {
        WriteFile(root_ + "/pages/Level_" + std::to_string(slot) + ".raw", bytes);
    }
    bool Resident(int32_t page) {
        const TexturePage* p = GR_Texture_Find(page);
        return p && p->texture && !p->borrowed;
    }
    // Steps the manager a frame at a time until its lists are empty (workers read the files).
    int32_t Frames() {
        int32_t frames = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m->PageLoadCount() + m->GroupJobCount() > 0 && std::chrono::steady_clock::now() < limit) {
            m->Update();
            ++frames;
            std::this_thread::yield();
        }
        return frames;
    }

    TextureLoadManager* m = nullptr;
    std::string root_;
    std::vector<uint8_t> bytes_, keep_;
};

TEST_F(TextureGroups, SynchronousLoadCountsAndUnloads) {
    Load();
    WritePage(0, RawImage(8, 8));
    WritePage(1, RawImage(16, 4));
    const TextureGroup* level = TextureGroup_Get(1);
    EXPECT_EQ(TextureGroup_GetStatus(1), 0);
    EXPECT_EQ(TextureGroup_GetStatus(0), 2);  // default pages are there, not yet on the device
    EXPECT_EQ(TextureGroup_GetStatus(7), -1);

    ASSERT_TRUE(m->LoadGroup(1, false, false));
    EXPECT_TRUE(Resident(level->textures[0]));
    EXPECT_TRUE(Resident(level->textures[1]));
    EXPECT_EQ(GR_Texture_Find(level->textures[1])->width, 16);
    EXPECT_EQ(level->loaded, 1);
    EXPECT_EQ(TextureGroup_GetStatus(1), 2);
    EXPECT_EQ(m->PageLoadCount(), 0u);

    // With prefetching the textures go on the device and the group reads "fetched".
    ASSERT_TRUE(m->LoadGroup(1, true, false));
    EXPECT_EQ(TextureGroup_GetStatus(1), 3);

    ASSERT_TRUE(m->UnloadGroup(1));
    EXPECT_FALSE(Resident(level->textures[0]));
    EXPECT_NE(GR_Texture_Find(level->textures[0]), nullptr);  // the page record stays
    EXPECT_EQ(TextureGroup_GetStatus(1), 0);
}

TEST_F(TextureGroups, DefaultGroupsAndBadIndicesSayWhy) {
    Load();
    EXPECT_TRUE(m->LoadGroup(0, true, false));
    EXPECT_TRUE(console.Has(
        "Only dynamic groups can be loaded with texturegroup_load() - \"Default\" is of type Default"));
    EXPECT_FALSE(m->UnloadGroup(0));
    EXPECT_TRUE(console.Has("Texture group Default is in WAD and can't be unloaded"));
    EXPECT_TRUE(Resident(TextureGroup_Get(0)->textures[0]));
    EXPECT_FALSE(m->LoadGroup(9, true, false));
    EXPECT_TRUE(console.Has("LoadGroup(): Texture group with index 9 not found"));
    EXPECT_FALSE(m->UnloadGroup(-1));
    EXPECT_TRUE(console.Has("UnloadGroup(): Texture group with index -1 not found"));
}

TEST_F(TextureGroups, AsynchronousLoadAdvancesAFrameAtATime) {
    JobManager jobs;
    ASSERT_NO_FATAL_FAILURE(LoadWithWorkers(jobs));
    ASSERT_TRUE(m->LoadGroup(1, false, true));
    // A second load while the first is listed fails; the group reads "loading".
    EXPECT_FALSE(m->LoadGroup(1, false, true));
    EXPECT_EQ(m->GroupJobCount(), 1u);
    EXPECT_EQ(m->PageLoadCount(), 2u);
    EXPECT_EQ(TextureGroup_GetStatus(1), 1);
    EXPECT_GE(Frames(), 2);
    EXPECT_EQ(TextureGroup_GetStatus(1), 2);
    EXPECT_TRUE(Resident(TextureGroup_Get(1)->textures[1]));
    g_JobManager = nullptr;
}

TEST_F(TextureGroups, DrawingStartsAPrefetchBesideAPlainLoad) {
    JobManager jobs;
    ASSERT_NO_FATAL_FAILURE(LoadWithWorkers(jobs));
    const int32_t page = TextureGroup_Get(1)->textures[0];
    ASSERT_TRUE(m->LoadGroup(1, false, true));
    ASSERT_EQ(m->GroupJobCount(), 1u);
    // A draw of the page does not wait on the plain load: it lists a prefetching job of its own,
    // and a second draw waits on that one.
    EXPECT_FALSE(GR_Texture_EnsureLoaded(page, false, false, false, true));
    EXPECT_EQ(m->GroupJobCount(), 2u);
    EXPECT_NE(m->FindGroupJob(1, true), -1);
    EXPECT_FALSE(GR_Texture_EnsureLoaded(page, false, false, false, true));
    EXPECT_EQ(m->GroupJobCount(), 2u);
    Frames();
    EXPECT_TRUE(Resident(page));
    EXPECT_EQ(TextureGroup_GetStatus(1), 3);
    g_JobManager = nullptr;
}

TEST_F(TextureGroups, UnloadingWhileLoadingCancelsWithoutTextures) {
    JobManager jobs;
    ASSERT_NO_FATAL_FAILURE(LoadWithWorkers(jobs));
    ASSERT_TRUE(m->LoadGroup(1, false, true));
    ASSERT_TRUE(m->UnloadGroup(1));
    Frames();
    EXPECT_FALSE(Resident(TextureGroup_Get(1)->textures[0]));
    EXPECT_FALSE(Resident(TextureGroup_Get(1)->textures[1]));
    EXPECT_EQ(TextureGroup_GetStatus(1), 0);
    g_JobManager = nullptr;
}

TEST_F(TextureGroups, ANewDataFileDropsTheLoadsOfTheOldOne) {
    JobManager jobs;
    ASSERT_NO_FATAL_FAILURE(LoadWithWorkers(jobs));
    ASSERT_TRUE(m->LoadGroup(1, true, true));
    m->Clear();
    EXPECT_EQ(m->GroupJobCount(), 0u);
    EXPECT_EQ(m->PageLoadCount(), 0u);  // none was decoding yet: the reads' answers find nothing
    // The group can be asked for again.
    EXPECT_TRUE(m->LoadGroup(1, false, false));
    EXPECT_EQ(TextureGroup_GetStatus(1), 2);
    g_JobManager = nullptr;
}

TEST_F(TextureGroups, MissingDamagedOrEscapingPagesFailWithALine) {
    Load();
    const TextureGroup* level = TextureGroup_Get(1);
    // Slot 0 missing, slot 1 no image at all.
    WritePage(1, {'J', 'U', 'N', 'K', 1, 2, 3, 4});
    EXPECT_FALSE(m->LoadGroup(1, false, false));
    EXPECT_TRUE(console.Has("Texture page file \"pages/Level_0.raw\" could not be read"));
    EXPECT_TRUE(console.Has("Texture page file \"pages/Level_1.raw\" is not an image"));
    EXPECT_EQ(GR_Texture_Find(level->textures[0])->failed, -1);
    EXPECT_EQ(level->failed, 1);
    EXPECT_FALSE(Resident(level->textures[1]));
    // Once the files are there, loading the group again clears the pages' and the group's marks.
    WritePage(0, RawImage(8, 8));
    WritePage(1, RawImage(8, 8));
    EXPECT_TRUE(m->LoadGroup(1, false, false));
    EXPECT_EQ(GR_Texture_Find(level->textures[0])->failed, 0);
    EXPECT_EQ(level->failed, 0);

    // A folder that climbs out of the game's folders is never opened.
    EXPECT_FALSE(m->LoadGroup(2, false, false));
    EXPECT_TRUE(console.Has("leaves the game's folders"));
    char name[kTextureGroupFileMax];
    EXPECT_FALSE(TextureGroupFile_Name(TextureGroup_Get(2)->textures[0], name, sizeof name));
    EXPECT_STREQ(name, "");
}

// A prefetching load picks the page's decoder by the file's first bytes; without a job manager to
// run the decode the page is made from the file, the decoder still named.
TEST_F(TextureGroups, PrefetchingLoadsNameTheDecoderByTheFirstBytes) {
    Load();
    ASSERT_EQ(g_JobManager, nullptr);
    const struct {
        std::vector<uint8_t> head;
        PageDecoder decoder;
    } cases[] = {
        {{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, PageDecoder::Png},
        {{'G', 'I', 'F', '8', '9', 'a', 0, 0}, PageDecoder::Gif},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'}, PageDecoder::Jpeg},
        {{'f', 'i', 'o', 'q', 0, 0, 0, 0}, PageDecoder::QoifImage},
        {{0x13, 0xAB, 0xA1, 0x5C, 0, 0, 0, 0}, PageDecoder::MarkerWord},
        {{'D', 'D', 'S', ' ', 0, 0, 0, 0}, PageDecoder::None},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.head;
        TexturePageLoad load;
        load.page = TextureGroup_Get(1)->textures[0];
        load.record = GR_Texture_Find(load.page);
        load.prefetch = true;
        load.state = 3;
        load.data = bytes.data();
        load.dataSize = static_cast<int32_t>(bytes.size());
        EXPECT_FALSE(m->FetchTexture(&load, true));
        EXPECT_EQ(load.decoder, c.decoder) << int(c.head[0]);
        EXPECT_EQ(load.state.load(), 5) << int(c.head[0]);
        load.data = nullptr;
    }
}

TEST_F(TextureGroups, PageFileNamesAreBuiltAndBounded) {
    Load("sub/dir");
    char name[kTextureGroupFileMax];
    ASSERT_TRUE(TextureGroupFile_Name(TextureGroup_Get(1)->textures[1], name, sizeof name));
    EXPECT_STREQ(name, "pages/Level_1.raw");
    ASSERT_TRUE(TextureGroupFile_Name(TextureGroup_Get(2)->textures[0], name, sizeof name));
    EXPECT_STREQ(name, "sub/dir/Escape_0.raw");
    // A page in no group is read from "texture_<file index>.kktex".
    const int32_t loose = GR_Texture_AddFromChunkData(nullptr, 0, false);
    GR_Texture_Find(loose)->fileIndex = 3;
    ASSERT_TRUE(TextureGroupFile_Name(loose, name, sizeof name));
    EXPECT_STREQ(name, "texture_3.kktex");
    // A buffer too small refuses rather than cutting the name.
    char tiny[8];
    EXPECT_FALSE(TextureGroupFile_Name(TextureGroup_Get(1)->textures[1], tiny, sizeof tiny));
}

}  // namespace

}  // namespace test_graphics_texgroup
