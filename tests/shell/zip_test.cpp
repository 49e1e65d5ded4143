// Zip archives made by the test at run time: entry names that try to leave their folder, an archive
// that unpacks to far more than it holds, and archives built in memory read back.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "runner/shell/files/save_area.h"
#include "runner/shell/zip/zip_archive.h"
#include "runner/shell/zip/zip_library.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_zip {

namespace {

struct Member {
    std::string name;
    std::string bytes;
};

// Writes an archive with libzip; entries are stored as given, hostile names included.
void WriteArchive(const std::string& path, const std::vector<Member>& members) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const Member& m : members) {
        zip_source_t* s = zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
        ASSERT_GE(zip_file_add(z, m.name.c_str(), s, ZIP_FL_ENC_UTF_8), 0) << m.name;
    }
    ASSERT_EQ(zip_close(z), 0);
}

class ZipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = std::make_unique<EnvScope>("XDG_DATA_HOME", root.Sub("data"));
        SaveArea_Reset();
        SaveArea_SetGameName("Game");
        Directory_Create(Area().c_str());
        LoadSave_SetGameFilePath(root.Sub("data.win").c_str());
    }
    void TearDown() override {
        Zip_SetLimits(ZipLimits{});
        SaveArea_Reset();
    }
    std::string Area() const { return root.Sub("data/Game/"); }

    TempFolder root;
    ConsoleCapture console{kCatchMain | kCatchDebug};

  private:
    std::unique_ptr<EnvScope> data_;
};

TEST_F(ZipTest, EntryNamesAreCheckedComponentByComponent) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"a/b/c.txt", true},     {"a\\b\\c.txt", true},    {"file..txt", true},   {"a/..b/c", true},
        {"../evil.txt", false},  {"a/../../b.txt", false}, {"a/b/..", false},     {"..", false},
        {"..\\evil.txt", false}, {"/etc/passwd", false},   {"\\evil.txt", false}, {"C:/evil.txt", false},
        {"c:evil.txt", false},   {"a/b\\..\\c", false},    {"a/b\\c", false},     {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Zip_IsSafeEntryName(c.name), c.safe) << c.name;
        const std::string full = std::string("/save/dest/") + c.name;
        EXPECT_EQ(Zip_IsSafeEntryPath("/save/dest", full.c_str()), c.safe) << c.name;
    }
    // The destination itself must lead the path, whatever its letters' case.
    EXPECT_TRUE(Zip_IsSafeEntryPath("/Save/Dest", "/save/dest/a.txt"));
    EXPECT_FALSE(Zip_IsSafeEntryPath("/save/dest", "/save/destination/a.txt"));
    EXPECT_FALSE(Zip_IsSafeEntryPath("/save/dest", "/save/dest"));
}

TEST_F(ZipTest, UnzipWritesSafeEntriesAndSkipsTheOthers) {
    const std::string archive = root.Sub("hostile.zip");
    WriteArchive(archive, {{"a/b/c.txt", "deep"},
                           {"../evil.txt", "escape"},
                           {"a/../../evil2.txt", "escape"},
                           {"folder/", ""},
                           {"top.txt", "top"}});
    const std::string dest = Area() + "out";
    EXPECT_EQ(Zip_Unzip(archive.c_str(), dest.c_str(), 0, 0, nullptr), 5);
    EXPECT_EQ(ReadFileText(dest + "/a/b/c.txt"), "deep");
    EXPECT_EQ(ReadFileText(dest + "/top.txt"), "top");
    EXPECT_FALSE(File_ExistsUtf8((Area() + "evil.txt").c_str()));
    EXPECT_FALSE(File_ExistsUtf8(root.Sub("data/evil2.txt").c_str()));
    EXPECT_FALSE(File_ExistsUtf8((dest + "/folder").c_str()));
    EXPECT_NE(
        console.Text().find("UNZIP: Suspicious zip entry file will be ignored: " + dest + "/../evil.txt"),
        std::string::npos);
}

// A name written with "\" separators unpacks into the same folders as one with "/"; a path too long
// to keep whole is left out rather than cut to another name.
TEST_F(ZipTest, BackslashNamesMakeFoldersAndOverlongPathsAreLeftOut) {
    const std::string archive = root.Sub("names.zip");
    std::string longName;
    while (longName.size() < 1100) longName += "folder/";
    longName += "deep.txt";
    WriteArchive(archive, {{"win\\sub\\file.txt", "backslash"}, {longName, "long"}, {"kept.txt", "kept"}});
    const std::string dest = Area() + "names";
    EXPECT_EQ(Zip_Unzip(archive.c_str(), dest.c_str(), 0, 0, nullptr), 3);
    EXPECT_EQ(ReadFileText(dest + "/win/sub/file.txt"), "backslash");
    EXPECT_EQ(ReadFileText(dest + "/kept.txt"), "kept");
    EXPECT_FALSE(File_ExistsUtf8((dest + "/folder").c_str()));
    EXPECT_NE(console.Text().find("UNZIP: Suspicious zip entry file will be ignored: " + dest + "/folder/"),
              std::string::npos);
}

TEST_F(ZipTest, ArchivesThatUnpackPastTheLimitsAreCut) {
    // 64 MB of zeros packs into a few tens of kilobytes.
    const std::string archive = root.Sub("bomb.zip");
    WriteArchive(
        archive,
        {{"small.txt", "fine"}, {"bomb.bin", std::string(64 << 20, '\0')}, {"after.txt", "also fine"}});
    Zip_SetLimits(ZipLimits{1 << 20, 2 << 20});
    const std::string dest = Area() + "bomb";
    EXPECT_EQ(Zip_Unzip(archive.c_str(), dest.c_str(), 0, 0, nullptr), 3);
    EXPECT_EQ(ReadFileText(dest + "/small.txt"), "fine");
    EXPECT_EQ(ReadFileText(dest + "/after.txt"), "also fine");
    EXPECT_FALSE(File_ExistsUtf8((dest + "/bomb.bin").c_str()));
    EXPECT_NE(console.Text().find("bomb.bin"), std::string::npos);

    // The total limit also holds across entries that each fit.
    std::vector<uint8_t> bytes;
    {
        const std::string many = root.Sub("many.zip");
        WriteArchive(many, {{"1.bin", std::string(900 << 10, '1')},
                            {"2.bin", std::string(900 << 10, '2')},
                            {"3.bin", std::string(900 << 10, '3')}});
        const std::string text = ReadFileText(many);
        bytes.assign(text.begin(), text.end());
    }
    std::vector<ZipExtracted> out;
    bool refused = false;
    ASSERT_TRUE(Zip_ExtractMemory(bytes.data(), bytes.size(), "many.zip", "/d", &out, &refused));
    EXPECT_TRUE(refused);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].path, "/d/2.bin");
}

TEST_F(ZipTest, ArchivesBuiltInMemoryReadBack) {
    const std::string big(300000, 'x');
    const ZipSourceEntry entries[] = {
        {"readme.txt", reinterpret_cast<const uint8_t*>("hello"), 5},
        {"dir/big.bin", reinterpret_cast<const uint8_t*>(big.data()), big.size()},
        {"empty.txt", nullptr, 0}};
    std::vector<uint8_t> archive;
    ASSERT_TRUE(Zip_BuildMemory(entries, 3, "out.zip", &archive));
    EXPECT_LT(archive.size(), big.size());
    std::vector<ZipExtracted> out;
    bool refused = true;
    ASSERT_TRUE(Zip_ExtractMemory(archive.data(), archive.size(), "out.zip", "/dest", &out, &refused));
    EXPECT_FALSE(refused);
    ASSERT_EQ(out.size(), 2u);  // an empty entry writes nothing
    EXPECT_EQ(out[0].path, "/dest/readme.txt");
    EXPECT_EQ(std::string(out[0].bytes.begin(), out[0].bytes.end()), "hello");
    EXPECT_EQ(out[1].path, "/dest/dir/big.bin");
    EXPECT_EQ(out[1].bytes.size(), big.size());

    const char notAnArchive[] = "this is no archive";
    EXPECT_FALSE(Zip_ExtractMemory(reinterpret_cast<const uint8_t*>(notAnArchive), sizeof notAnArchive, "x",
                                   "/d", &out, &refused));
    EXPECT_EQ(Zip_Unzip(root.Sub("missing.zip").c_str(), "/d", 0, 0, nullptr), 0);
    EXPECT_NE(console.Text().find("Unable to open " + root.Sub("missing.zip") + " for decompression"),
              std::string::npos);
}

// The zip library is opened by the first archive, not with the runner. When it cannot be opened,
// every way in says which file and what installs it, and nothing is unpacked or built.
TEST_F(ZipTest, WithoutItsLibraryArchivesSayWhy) {
    const std::string path = root.Sub("some.zip");
    WriteArchive(path, {{"a.txt", "a"}});
    struct Reset {
        ~Reset() { ZipLibrary_ResetFileName(); }
    } reset;
    ZipLibrary_SetFileName("libzv-no-such-zip.so.0");
    const std::string why = "the zip library could not be opened: libzv-no-such-zip.so.0";
    EXPECT_EQ(Zip_Unzip(path.c_str(), "/d", 0, 0, nullptr), 0);
    EXPECT_NE(console.Text().find("Unable to open " + path + " for decompression: " + why), std::string::npos)
        << console.Text();
    std::vector<ZipExtracted> out;
    EXPECT_FALSE(
        Zip_ExtractMemory(reinterpret_cast<const uint8_t*>("PK"), 2, "mem.zip", "/d", &out, nullptr));
    EXPECT_NE(console.Text().find("Unable to open mem.zip for decompression: " + why), std::string::npos);
    std::vector<uint8_t> built;
    EXPECT_FALSE(Zip_BuildMemory(nullptr, 0, "new.zip", &built));
    EXPECT_NE(console.Text().find("Couldn't start creation of zip: new.zip: " + why), std::string::npos);
    EXPECT_NE(console.Text().find("(scripts/setup.sh installs it)"), std::string::npos);

    ZipLibrary_ResetFileName();
    EXPECT_EQ(Zip_Unzip(path.c_str(), "/d", 0, 0, nullptr), 1);
}

}  // namespace

}  // namespace test_shell_zip
