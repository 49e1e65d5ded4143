#include "runner/shell/files/save_area.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "runner/core/memory/memory.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/support/file_write.h"
#include "tests/shell/files_fixture.h"
#include "tests/shell/job_fixture.h"

namespace test_shell_files_save_area {

namespace {

std::string Cwd() {
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

// A save area under a private data folder, a bundle folder beside it, and clean allow lists.
class SaveAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = std::make_unique<EnvScope>("XDG_DATA_HOME", root.Sub("data"));
        config_ = std::make_unique<EnvScope>("XDG_CONFIG_HOME", root.Sub("config"));
        SaveArea_Reset();
        SaveArea_SetGameName("Game");
        Directory_Create(root.Sub("bundle").c_str());
        LoadSave_SetGameFilePath(root.Sub("bundle/data.win").c_str());
        FileAccess_ClearList(&SaveWriteList);
        FileAccess_ClearList(&BundleReadList);
        Option_DisableFileSandbox = false;
    }
    void TearDown() override {
        SaveArea_Reset();
        FileAccess_ClearList(&SaveWriteList);
        FileAccess_ClearList(&BundleReadList);
        Option_DisableFileSandbox = false;
    }
    std::string Save(const char* name, int32_t* rc = nullptr) {
        char out[kResolvedPathSize];
        const int32_t r = LoadSave_ResolveSavePath(out, sizeof(out), name);
        if (rc) *rc = r;
        return out;
    }
    std::string Bundle(const char* name) {
        char out[kResolvedPathSize];
        LoadSave_ResolveBundlePath(out, sizeof(out), name);
        return out;
    }
    std::string Area() const { return root.Sub("data/Game/"); }

    TempFolder root;

  private:
    std::unique_ptr<EnvScope> data_, config_;
};

TEST_F(SaveAreaTest, SaveNamesResolveIntoTheArea) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    EXPECT_EQ(SaveArea_GetPrefix(), Area());
    EXPECT_EQ(console.Text(), "SavePrePend = " + Area() + "\n");
    console.Clear();
    const std::string cwd = Cwd();
    struct Case {
        std::string name, expected;
    };
    const Case cases[] = {
        {"a.sav", Area() + "a.sav"},
        {"sub\\dir/./f.sav", Area() + "sub/dir/f.sav"},
        {cwd + "/x.txt", Area() + "x.txt"},
        {cwd + "/deep/../y.txt", Area() + "y.txt"},
        {root.Sub("bundle/opts.ini"), Area() + "opts.ini"},
        {Area() + "k/z.sav", Area() + "k/z.sav"},
        {"../../../../../../../../opt/escape.txt", ""},
        {"/opt/elsewhere/y.txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Save(c.name.c_str()), c.expected) << c.name;
    EXPECT_EQ(console.Text().find("Warning!"), std::string::npos);
    EXPECT_NE(
        console.Text().find("Error! not allowing file operation with filename '/opt/elsewhere/y.txt'.\n"),
        std::string::npos);
    int32_t rc = 0;
    EXPECT_EQ(Save("", &rc), "");
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(Save(nullptr, &rc), "");
    EXPECT_EQ(rc, -1);
    const std::string longName(3000, 'n');
    EXPECT_EQ(Save(longName.c_str(), &rc), "");
    EXPECT_EQ(rc, -1);
}

TEST_F(SaveAreaTest, AllowedOrUnsandboxedPathsPassAsTheyAre) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    FileAccess_AddAllowedPath(&SaveWriteList, "/opt/chosen/out.txt", false);
    EXPECT_EQ(Save("/opt/chosen/out.txt"), "/opt/chosen/out.txt");
    EXPECT_EQ(Save("/opt/chosen/OUT.txt"), "");
    FileAccess_AddAllowedPath(&SaveWriteList, (Area() + "a.sav").c_str(), false);
    EXPECT_EQ(Save("a.sav"), Area() + "a.sav");
    EXPECT_NE(console.Text().find("Warning! Save location - redirected to: '" + Area() + "a.sav'\n"),
              std::string::npos);
    // An allowed folder below the working folder (a cache in the home folder) is used in place.
    const std::string cache = Cwd() + "/cache-here";
    FileAccess_AddAllowedPath(&SaveWriteList, (cache + "/").c_str(), true);
    FileAccess_AddAllowedPath(&BundleReadList, (cache + "/").c_str(), true);
    EXPECT_EQ(Save((cache + "/c.bin").c_str()), cache + "/c.bin");
    EXPECT_EQ(Bundle((cache + "/c.bin").c_str()), cache + "/c.bin");
    EXPECT_EQ(Save((Cwd() + "/other.bin").c_str()), Area() + "other.bin");
    Option_DisableFileSandbox = true;
    EXPECT_EQ(Save("/opt/other/z.txt"), "/opt/other/z.txt");
    EXPECT_EQ(Bundle("/opt/other/z.txt"), "/opt/other/z.txt");
}

TEST_F(SaveAreaTest, AreaBelowTheWorkingFolderIsNotMappedTwice) {
    EnvScope data("XDG_DATA_HOME", Cwd() + "/home-data");
    SaveArea_Reset();
    SaveArea_SetGameName("Game");
    EXPECT_EQ(Save("a.sav"), Cwd() + "/home-data/Game/a.sav");
}

TEST_F(SaveAreaTest, RoamingAndFolderNamesAreSanitised) {
    struct Case {
        const char* game;
        bool roaming;
        std::string prefix;
    };
    const Case cases[] = {
        {"My Game", true, root.Sub("config/My Game/")},
        {"../evil", false, root.Sub("data/___evil/")},
        {"a\\b:c/d", false, root.Sub("data/a_b_c_d/")},
        {".", false, root.Sub("data/_/")},
    };
    for (const Case& c : cases) {
        SaveArea_Reset();
        SaveArea_SetGameName(c.game);
        SaveArea_SetRoaming(c.roaming);
        EXPECT_EQ(SaveArea_GetPrefix(), c.prefix) << c.game;
    }
    SaveArea_Reset();
    EXPECT_STREQ(SaveArea_GetPrefix(), "");  // no name yet
}

TEST_F(SaveAreaTest, SymbolicLinksOutOfTheAreaAreRefused) {
    ASSERT_TRUE(Directory_Create(Area().c_str()));
    ASSERT_TRUE(Directory_Create(root.Sub("outside").c_str()));
    ASSERT_EQ(symlink(root.Sub("outside").c_str(), (Area() + "link").c_str()), 0);
    ASSERT_EQ(symlink(root.Sub("outside/new.txt").c_str(), (Area() + "dangling").c_str()), 0);
    ASSERT_EQ(symlink("inner", (Area() + "inside").c_str()), 0);
    ASSERT_TRUE(Directory_Create((Area() + "inner").c_str()));
    EXPECT_EQ(Save("link/f.txt"), "");
    EXPECT_EQ(Save("dangling"), "");
    EXPECT_EQ(Save("inside/f.txt"), Area() + "inside/f.txt");
    EXPECT_FALSE(LoadSave_WriteSaveFile("link/f.txt", "x", 1));
    EXPECT_FALSE(File_ExistsUtf8(root.Sub("outside/f.txt").c_str()));
}

// The area's place is measured again when the folder its path names changes between resolutions:
// here the data folder is a link that comes to name another folder.
TEST_F(SaveAreaTest, AnAreaThatComesToNameAnotherFolderIsMeasuredAgain) {
    ASSERT_TRUE(Directory_Create(root.Sub("first/Game/inner").c_str()));
    ASSERT_TRUE(Directory_Create(root.Sub("second/Game/inner").c_str()));
    ASSERT_EQ(symlink(root.Sub("first").c_str(), root.Sub("data").c_str()), 0);
    // In the second folder's area a link leads back into the first folder's.
    ASSERT_EQ(symlink(root.Sub("first/Game/inner").c_str(), root.Sub("second/Game/back").c_str()), 0);
    EXPECT_EQ(Save("inner/f.txt"), Area() + "inner/f.txt");
    ASSERT_EQ(unlink(root.Sub("data").c_str()), 0);
    ASSERT_EQ(symlink(root.Sub("second").c_str(), root.Sub("data").c_str()), 0);
    EXPECT_EQ(Save("inner/g.txt"), Area() + "inner/g.txt");
    EXPECT_EQ(Save("back/f.txt"), "");  // the first folder's area lies outside the area now
    EXPECT_EQ(Save("inner/h.txt"), Area() + "inner/h.txt");
}

TEST_F(SaveAreaTest, BundleNamesMapIntoTheGameFolder) {
    const std::string cwd = Cwd();
    const std::string bundle = root.Sub("bundle/");
    EXPECT_EQ(LoadSave_GetBundlePrefix(), bundle);
    EXPECT_EQ(Bundle("sprites/a.png"), bundle + "sprites/a.png");
    EXPECT_EQ(Bundle((cwd + "/sprites/a.png").c_str()), bundle + "sprites/a.png");
    EXPECT_EQ(Bundle((bundle + "x/y.dat").c_str()), bundle + "x/y.dat");
    EXPECT_EQ(Bundle("/opt/secret"), "");
    FileAccess_AddAllowedPath(&BundleReadList, "/opt/secret", false);
    EXPECT_EQ(Bundle("/opt/secret"), "/opt/secret");
    char out[16];
    EXPECT_EQ(LoadSave_ResolveBundlePath(out, sizeof(out), nullptr), -1);
    EXPECT_STREQ(out, "");
}

TEST_F(SaveAreaTest, AllowListsMatchFoldersByComponentAndFilesExactly) {
    FileAllowList list;
    FileAccess_AddAllowedPath(&list, "/tmp/Zorvant.1/", true);
    FileAccess_AddAllowedPath(&list, "/data/A.TXT", false);
    struct Case {
        const char* path;
        bool allowed, byFolder;
    };
    const Case cases[] = {
        {"/tmp/Zorvant.1/f", true, true},    {"/tmp/Zorvant.1", true, true},
        {"/tmp/Zorvant.10/f", false, false}, {"/tmp/Zorvant.1/../x", false, false},
        {"/data/A.TXT", true, false},        {"/data/a.txt", false, false},
        {"/data/A.TXT/more", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileAccess_IsPathAllowed(&list, c.path), c.allowed) << c.path;
        EXPECT_EQ(FileAccess_HasAllowedDirectory(&list, c.path), c.byFolder) << c.path;
    }
    FileAccess_ClearList(&list);
}

TEST_F(SaveAreaTest, WholeFilesAreWrittenReadAndDeleted) {
    EXPECT_FALSE(LoadSave_SaveFileExists("dir/sub/f.bin"));
    ASSERT_TRUE(LoadSave_WriteSaveFile("dir/sub/f.bin", "abc\0def", 7));
    EXPECT_TRUE(LoadSave_SaveFileExists("dir/sub/f.bin"));
    ASSERT_TRUE(LoadSave_WriteSaveFile("dir/sub/f.bin", "xyz", 3));  // replaced whole
    int32_t size = -1;
    auto* block = static_cast<char*>(LoadSave_ReadSaveFile("dir/sub/f.bin", &size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(block, "xyz");
    MemoryManager_FreeDefault(block);
    // Nothing but the file is left in its folder.
    DIR* d = opendir((Area() + "dir/sub").c_str());
    ASSERT_NE(d, nullptr);
    int entries = 0;
    while (dirent* e = readdir(d)) entries += std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..");
    closedir(d);
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(LoadSave_DeleteSaveFile("dir/sub/f.bin"));
    EXPECT_FALSE(LoadSave_SaveFileExists("dir/sub/f.bin"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("dir/sub/f.bin"));
    EXPECT_FALSE(LoadSave_WriteSaveFile("/opt/elsewhere/f.bin", "x", 1));
    // A folder is not a file.
    EXPECT_FALSE(File_ExistsUtf8(Area().c_str()));
    EXPECT_EQ(File_ReadWhole(Area().c_str(), &size), nullptr);
}

// One read resolves its file's name once: the stale temporaries, the bytes and the identity all take
// the path it gave, so a redirected name is reported once; a refused name leaves every step empty.
TEST_F(SaveAreaTest, ANameResolvedOnceServesEveryStepOfARead) {
    ASSERT_TRUE(LoadSave_WriteSaveFile("k/f.sav", "abc", 3));
    ASSERT_TRUE(LoadSave_WriteSaveFile(("k/f.sav.tmp-" + std::string("ab12cd")).c_str(), "x", 1));
    FileAccess_AddAllowedPath(&SaveWriteList, (Area() + "k/f.sav").c_str(), false);
    ConsoleCapture console{kCatchMain | kCatchDebug};
    const SaveAreaPath file = LoadSave_ResolveSaveFile("k/f.sav");
    EXPECT_EQ(file.path(), Area() + "k/f.sav");
    EXPECT_EQ(file.folder(), Area() + "k");
    EXPECT_EQ(LoadSave_RemoveStaleTemps(file), 1);
    std::string bytes, why;
    EXPECT_EQ(LoadSave_ReadSaveFileLimited(file, 100, &bytes, &why), FileReadStatus::Read);
    EXPECT_EQ(bytes, "abc");
    SaveFileIdentity byPath, byName;
    EXPECT_TRUE(LoadSave_SaveFileIdentity(file, &byPath));
    EXPECT_EQ(console.Text(), "Warning! Save location - redirected to: '" + Area() + "k/f.sav'\n");
    EXPECT_TRUE(LoadSave_SaveFileIdentity("k/f.sav", &byName));
    EXPECT_EQ(byPath, byName);

    const SaveAreaPath refused = LoadSave_ResolveSaveFile("/opt/elsewhere/f.sav");
    EXPECT_EQ(refused.path(), "");
    EXPECT_EQ(LoadSave_RemoveStaleTemps(refused), 0);
    EXPECT_EQ(LoadSave_ReadSaveFileLimited(refused, 100, &bytes, &why), FileReadStatus::Missing);
    EXPECT_FALSE(LoadSave_SaveFileIdentity(refused, &byPath));
}

// A write resolves its names once too: writing, keeping a copy, renaming and deleting act on the
// files resolved (a redirected name is reported once). A name refused (outside the area, or through
// a link out of it) resolves to nothing, which every step refuses in turn, touching nothing.
TEST_F(SaveAreaTest, ANameResolvedOnceServesEveryStepOfAWrite) {
    ASSERT_EQ(SaveArea_GetPrefix(), Area());
    FileAccess_AddAllowedPath(&SaveWriteList, (Area() + "w/a.sav").c_str(), false);
    ConsoleCapture console{kCatchMain | kCatchDebug};
    const SaveAreaPath a = LoadSave_ResolveSaveFile("w/a.sav");
    const SaveAreaPath b = LoadSave_ResolveSaveFile("w/b.sav");
    const SaveAreaPath c = LoadSave_ResolveSaveFile("w/c.sav");
    ASSERT_TRUE(LoadSave_WriteSaveFile(a, "abc", 3));  // its folder made first
    ASSERT_TRUE(LoadSave_KeepSaveFileAs(a, b));
    ASSERT_TRUE(LoadSave_WriteSaveFileSyncLater(a, "xyz", 3));
    EXPECT_TRUE(LoadSave_RenameSaveFile(b, c));
    std::string bytes, why;
    EXPECT_EQ(LoadSave_ReadSaveFileLimited(a, 100, &bytes, &why), FileReadStatus::Read);
    EXPECT_EQ(bytes, "xyz");
    EXPECT_EQ(LoadSave_ReadSaveFileLimited(c, 100, &bytes, &why), FileReadStatus::Read);
    EXPECT_EQ(bytes, "abc");
    EXPECT_FALSE(LoadSave_SaveFileExists("w/b.sav"));
    EXPECT_TRUE(LoadSave_DeleteSaveFile(a));
    EXPECT_FALSE(LoadSave_DeleteSaveFile(a));
    EXPECT_EQ(console.Text(), "Warning! Save location - redirected to: '" + Area() + "w/a.sav'\n");

    ASSERT_TRUE(Directory_Create(root.Sub("outside").c_str()));
    ASSERT_TRUE(File_WriteWholeAtomic(root.Sub("outside/f.sav").c_str(), "old", 3));
    ASSERT_EQ(symlink(root.Sub("outside").c_str(), (Area() + "link").c_str()), 0);
    const std::string outside = root.Sub("outside/f.sav");
    for (const char* name : {"link/f.sav", "link/g.sav", outside.c_str()}) {
        const SaveAreaPath refused = LoadSave_ResolveSaveFile(name);
        EXPECT_EQ(refused.path(), "") << name;
        EXPECT_FALSE(LoadSave_WriteSaveFile(refused, "x", 1)) << name;
        EXPECT_FALSE(LoadSave_WriteSaveFileSyncLater(refused, "x", 1)) << name;
        EXPECT_FALSE(LoadSave_KeepSaveFileAs(c, refused)) << name;
        EXPECT_FALSE(LoadSave_KeepSaveFileAs(refused, c)) << name;
        EXPECT_FALSE(LoadSave_RenameSaveFile(c, refused)) << name;
        EXPECT_FALSE(LoadSave_RenameSaveFile(refused, c)) << name;
        EXPECT_FALSE(LoadSave_DeleteSaveFile(refused)) << name;
    }
    EXPECT_EQ(LoadSave_ReadSaveFileLimited(c, 100, &bytes, &why), FileReadStatus::Read);
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(File_ReadRegular(outside.c_str(), 100, &bytes, &why), FileReadStatus::Read);
    EXPECT_EQ(bytes, "old");
    EXPECT_FALSE(File_ExistsUtf8(root.Sub("outside/g.sav").c_str()));
}

// Only regular files are read: a named pipe is refused at once (never waited on) with a line, as
// are a folder and a file past the caller's bound; a file that is not there is only missing.
TEST_F(SaveAreaTest, OnlyRegularFilesAreReadAndPipesNeverWait) {
    ASSERT_TRUE(LoadSave_WriteSaveFile("plain.save", "{}", 2));
    ASSERT_EQ(mkfifo(Save("pipe.save").c_str(), 0644), 0);
    ASSERT_TRUE(Directory_Create(Save("folder.save").c_str()));
    EXPECT_FALSE(File_ExistsUtf8(Save("pipe.save").c_str()));
    EXPECT_FALSE(LoadSave_SaveFileExists("pipe.save"));
    int32_t size = 0;
    EXPECT_EQ(File_ReadWhole(Save("pipe.save").c_str(), &size), nullptr);
    EXPECT_EQ(LoadSave_ReadSaveFile("pipe.save", &size), nullptr);
    struct Case {
        const char* name;
        size_t bound;
        FileReadStatus status;
        const char* why;
    };
    const Case cases[] = {
        {"plain.save", 2, FileReadStatus::Read, ""},
        {"plain.save", 1, FileReadStatus::TooLarge,
         "it holds 2 bytes, more than the 1 a file of its kind may hold"},
        {"pipe.save", 100, FileReadStatus::NotAFile, "it is a named pipe, not a file"},
        {"folder.save", 100, FileReadStatus::NotAFile, "it is a folder, not a file"},
        {"none.save", 100, FileReadStatus::Missing, ""},
    };
    for (const Case& c : cases) {
        std::string bytes, why;
        EXPECT_EQ(LoadSave_ReadSaveFileLimited(c.name, c.bound, &bytes, &why), c.status) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_EQ(bytes, c.status == FileReadStatus::Read ? "{}" : "") << c.name;
    }
    std::string bytes;
    EXPECT_FALSE(File_ReadWholePlain(Save("pipe.save").c_str(), &bytes));
}

TEST_F(SaveAreaTest, BundleFilesReadOnAWorker) {
    WriteFileText(root.Sub("bundle/level.txt"), "level one");
    JobManager manager;
    manager.CreateWorkers(3);
    g_JobManager = &manager;
    struct Result {
        std::atomic<bool> done{false};
        std::string text;
        int32_t size = -1;
    } result;
    auto callback = [](void* block, int32_t size, void* user) {
        auto* r = static_cast<Result*>(user);
        r->text = block ? static_cast<char*>(block) : "<null>";
        r->size = size;
        MemoryManager_FreeDefault(block);
        r->done = true;
    };
    ASSERT_TRUE(LoadSave_ReadBundleFileAsync("level.txt", callback, &result));
    ASSERT_TRUE(WaitUntil([&] { return result.done.load(); }));
    EXPECT_EQ(result.text, "level one");
    EXPECT_EQ(result.size, 9);
    result.done = false;
    ASSERT_TRUE(LoadSave_ReadBundleFileAsync("missing.txt", callback, &result));
    ASSERT_TRUE(WaitUntil([&] { return result.done.load(); }));
    EXPECT_EQ(result.text, "<null>");
    EXPECT_FALSE(LoadSave_ReadBundleFileAsync("level.txt", nullptr, &result));
    EXPECT_FALSE(LoadSave_ReadBundleFileAsync(nullptr, callback, &result));
    g_JobManager = nullptr;
}

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Work queued behind a busy worker when the game ends: a save's sync is still made (the file reaches
// the disk and its descriptor is closed), a bundle read is let go without its callback.
TEST_F(SaveAreaTest, QueuedWorkIsFinishedOrLetGoWhenTheManagerGoes) {
    WriteFileText(root.Sub("bundle/level.txt"), "level one");
    const int before = OpenDescriptors();
    std::atomic<int> called{0};
    {
        JobManager manager;
        manager.CreateWorkers(3);
        ASSERT_TRUE(HoldOnlyWorkerUntilStopped(manager));
        g_JobManager = &manager;
        const bool written = LoadSave_WriteSaveFileSyncLater("later.bin", "abc", 3);
        const bool read = LoadSave_ReadBundleFileAsync(
            "level.txt",
            [](void* block, int32_t, void* user) {
                MemoryManager_FreeDefault(block);
                static_cast<std::atomic<int>*>(user)->fetch_add(1);
            },
            &called);
        g_JobManager = nullptr;
        ASSERT_TRUE(written);
        ASSERT_TRUE(read);
        EXPECT_EQ(OpenDescriptors(), before + 1);  // the save's, until its sync
    }
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(called.load(), 0);
    int32_t size = -1;
    auto* block = static_cast<char*>(LoadSave_ReadSaveFile("later.bin", &size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, static_cast<size_t>(size)), "abc");
    MemoryManager_FreeDefault(block);
}

}  // namespace

}  // namespace test_shell_files_save_area
