// The cache of drawn images and encoded sounds: entries read back only when intact and made for the
// same key, written whole or not at all, and a build that goes on when the cache cannot help.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <json-c/json.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/zvpack/lib/audio_files/audio_files.h"
#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/lib/draw/draw.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/ogg/ogg_encoder.h"

namespace test_tools_content_cache {

namespace {

namespace fs = std::filesystem;

class ContentCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) /
                  ("zv_cache_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The one entry file of the folder.
    fs::path OnlyEntry() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder_)) files.push_back(e.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }

    fs::path folder_;
};

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ContentCacheTest, EntriesComeBackForTheirKeyOnlyAndLeaveNoTemporaryFiles) {
    ContentCache cache(folder_.string());
    const std::vector<uint8_t> bytes = {1, 2, 3, 250};
    std::vector<uint8_t> back;
    EXPECT_FALSE(cache.Get("a", &back));
    ASSERT_TRUE(cache.Put("a", bytes));
    ASSERT_TRUE(cache.Put("empty", {}));
    ASSERT_TRUE(cache.Get("a", &back));
    EXPECT_EQ(back, bytes);
    ASSERT_TRUE(cache.Get("empty", &back));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(cache.Get("b", &back));
    for (const auto& e : fs::directory_iterator(folder_))
        EXPECT_EQ(e.path().filename().string().size(), 64u) << "only finished entries: " << e.path();
    EXPECT_EQ(cache.hits, 2u);
    EXPECT_EQ(cache.writes, 2u);
}

TEST_F(ContentCacheTest, DamagedOrForeignEntriesReadAsMissing) {
    ContentCache cache(folder_.string());
    ASSERT_TRUE(cache.Put("key", std::vector<uint8_t>(100, 7)));
    const fs::path entry = OnlyEntry();
    const std::vector<uint8_t> good = ReadAll(entry);
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> flipped = good, cut(good.begin(), good.end() - 10), longer = good;
    flipped[60] ^= 1;
    longer.push_back(0);
    const Damage damages[] = {{"a flipped bit", flipped},
                              {"cut short", cut},
                              {"longer", longer},
                              {"empty", {}},
                              {"foreign bytes", std::vector<uint8_t>(200, 'x')}};
    for (const Damage& d : damages) {
        WriteAll(entry, d.bytes);
        std::vector<uint8_t> back;
        EXPECT_FALSE(cache.Get("key", &back)) << d.what;
    }
    EXPECT_EQ(cache.damaged, std::size(damages));
    // Something other than a file under the entry's name is damage too, read no further: a pipe
    // would hold the build, a link to an endless device would fill the memory.
    for (const char* what : {"pipe", "endless device", "folder"}) {
        fs::remove_all(entry);
        if (what == std::string("pipe"))
            ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
        else if (what == std::string("endless device"))
            fs::create_symlink("/dev/zero", entry);
        else
            fs::create_directory(entry);
        std::vector<uint8_t> back;
        EXPECT_FALSE(cache.Get("key", &back)) << what;
    }
    EXPECT_EQ(cache.damaged, std::size(damages) + 3);
    fs::remove_all(entry);
    // An intact entry filed under another key's name is not taken for it.
    WriteAll(entry, good);
    ContentCache other(folder_.string());
    ASSERT_TRUE(other.Put("other", {1}));
    fs::path otherEntry;
    for (const auto& e : fs::directory_iterator(folder_))
        if (e.path() != entry) otherEntry = e.path();
    fs::rename(entry, otherEntry);
    std::vector<uint8_t> back;
    EXPECT_FALSE(other.Get("other", &back));
    EXPECT_EQ(other.damaged, 1u);
}

TEST_F(ContentCacheTest, DrawnFramesAreStoredReadBackAndRedrawnWhenDamaged) {
    json_object* frames = json_tokener_parse(
        R"([{"shapes": [{"type": "circle", "radius": 5, "fill": "#FF8800"}]}, {"shapes": []}])");
    std::vector<std::vector<uint8_t>> drawn, first, again;
    std::string error;
    ASSERT_TRUE(Zvpack_DrawFrames(frames, 12, 12, &drawn, &error)) << error;
    ContentCache cache(folder_.string());
    ASSERT_TRUE(Zvpack_DrawFramesCached(&cache, frames, 12, 12, &first, &error)) << error;
    ASSERT_TRUE(Zvpack_DrawFramesCached(&cache, frames, 12, 12, &again, &error)) << error;
    EXPECT_EQ(first, drawn);
    EXPECT_EQ(again, drawn);
    EXPECT_EQ(cache.hits, 1u);
    EXPECT_EQ(cache.writes, 1u);
    // Another size is another entry.
    ASSERT_TRUE(Zvpack_DrawFramesCached(&cache, frames, 13, 12, &again, &error)) << error;
    EXPECT_EQ(cache.writes, 2u);

    for (const auto& e : fs::directory_iterator(folder_)) {
        std::vector<uint8_t> bytes = ReadAll(e.path());
        bytes[bytes.size() / 2] ^= 0x40;
        WriteAll(e.path(), bytes);
    }
    ASSERT_TRUE(Zvpack_DrawFramesCached(&cache, frames, 12, 12, &again, &error)) << error;
    EXPECT_EQ(again, drawn);
    EXPECT_EQ(cache.damaged, 1u);
    EXPECT_EQ(cache.writes, 3u) << "the damaged entry is written again";
    ASSERT_TRUE(Zvpack_DrawFramesCached(&cache, frames, 12, 12, &again, &error)) << error;
    EXPECT_EQ(cache.hits, 2u);
    json_object_put(frames);
}

TEST_F(ContentCacheTest, AFolderThatCannotBeWrittenOnlyCostsTime) {
    WriteAll(folder_, {1});  // a file where the folder should be
    ContentCache cache((folder_ / "sub").string());
    json_object* frames = json_tokener_parse(R"([{"shapes": [{"type": "rectangle", "fill": "#FFFFFF"}]}])");
    std::vector<std::vector<uint8_t>> rgba;
    std::string error;
    EXPECT_TRUE(Zvpack_DrawFramesCached(&cache, frames, 4, 4, &rgba, &error)) << error;
    EXPECT_EQ(rgba.at(0), std::vector<uint8_t>(64, 255));
    EXPECT_EQ(cache.writes, 0u);
    json_object_put(frames);
    fs::remove(folder_);
}

TEST_F(ContentCacheTest, EncodedSoundsAreEncodedOncePerSamples) {
    Zvpack_SetOggEncoder(Zvpack_EncodeOggVorbis);
    SynthRecipe recipe;
    recipe.seconds = 0.2;
    recipe.rate = 22050;
    const std::vector<int16_t> pcm = Zvpack_SynthesisePcm(recipe);
    ContentCache cache(folder_.string());
    std::vector<uint8_t> first, again, other;
    std::string error;
    ASSERT_TRUE(Zvpack_EncodeOggCached(&cache, pcm, 22050, 1, &first, &error)) << error;
    ASSERT_TRUE(Zvpack_EncodeOggCached(&cache, pcm, 22050, 1, &again, &error)) << error;
    EXPECT_EQ(again, first);
    EXPECT_EQ(cache.hits, 1u);
    ASSERT_TRUE(Zvpack_EncodeOggCached(&cache, pcm, 11025, 1, &other, &error)) << error;
    EXPECT_EQ(cache.writes, 2u) << "the rate is part of the key";
    OggFacts facts;
    ASSERT_TRUE(Zvpack_CheckOgg(again, &facts, &error)) << error;
    EXPECT_NEAR(facts.seconds, 0.2, 0.001);
    Zvpack_SetOggEncoder(nullptr);
}

}  // namespace

}  // namespace test_tools_content_cache
