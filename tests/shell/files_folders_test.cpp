#include "runner/shell/files/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/files/save_area.h"
#include "tests/core/console_lines.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_files_folders {

namespace {

std::string Take(char* text) {
    std::string s = text ? text : "<null>";
    MemoryManager_FreeDefault(text);
    return s;
}

TEST(Folders, TemporaryFoldersOfOneSecondGetNumbersOneApart) {
    TempFolder root;
    const std::string first = Directory_MakeUniqueTemporary(root.path.c_str(), "Zorvant", 1700000000);
    const std::string second = Directory_MakeUniqueTemporary(root.path.c_str(), "Zorvant", 1700000000);
    EXPECT_EQ(first, root.Sub("Zorvant.1700000000/"));
    EXPECT_EQ(second, root.Sub("Zorvant.1700000001/"));
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Once every number the search tries is taken, no folder is made and the failure is said.
TEST(Folders, TemporaryFolderWithEveryNumberTakenIsReported) {
    TempFolder root;
    for (const char* taken : {"g.5000", "g.5001", "g.5002"}) ASSERT_EQ(mkdir(root.Sub(taken).c_str(), 0700), 0);
    ConsoleCapture console;
    EXPECT_EQ(Directory_MakeUniqueTemporary(root.path.c_str(), "g", 5000, 3), "");
    EXPECT_EQ(console.lines,
              (std::vector<std::string>{"Unable to create temporary directory " + root.Sub("g.5002/") + " (17)\n"}));
    EXPECT_EQ(Directory_MakeUniqueTemporary(root.path.c_str(), "g", 5000, 4), root.Sub("g.5003/"));
}

TEST(Folders, TemporaryFolderIsAllowedAndRemovedAtExit) {
    TempFolder root;
    EnvScope tmp("TMPDIR", root.path);
    Directory_ResetFolders();
    SaveArea_Reset();
    EXPECT_EQ(Directory_GetTemporary(), nullptr);
    Directory_CreateTemporary();
    ASSERT_NE(Directory_GetTemporary(), nullptr);
    const std::string made = Directory_GetTemporary();
    EXPECT_EQ(made.rfind(root.Sub("Zorvant."), 0), 0u);
    EXPECT_TRUE(Directory_Exists(made.c_str()));
    EXPECT_TRUE(FileAccess_HasAllowedDirectory(&SaveWriteList, (made + "f.txt").c_str()));
    EXPECT_TRUE(FileAccess_HasAllowedDirectory(&BundleReadList, (made + "f.txt").c_str()));
    char out[kResolvedPathSize];
    LoadSave_ResolveSavePath(out, sizeof(out), (made + "f.txt").c_str());
    EXPECT_EQ(out, made + "f.txt");
    WriteFileText(made + "f.txt", "x");
    Directory_DeleteTemporary();
    EXPECT_FALSE(Directory_Exists(made.c_str()));
    EXPECT_EQ(Directory_GetTemporary(), nullptr);
    FileAccess_ClearList(&SaveWriteList);
    FileAccess_ClearList(&BundleReadList);
}

TEST(FoldersDeathTest, TheTemporaryFolderGoesWithAProcessThatExitsEarly) {
    // The child shares this test's folder (no re-run of the test), exits the way a fatal error or a
    // game change does, and must not leave its temporary folder behind.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempFolder root;
    EnvScope tmp("TMPDIR", root.path);
    EXPECT_EXIT(
        {
            Directory_ResetFolders();
            SaveArea_Reset();
            Directory_CreateTemporary();
            if (Directory_GetTemporary()) WriteFileText(std::string(Directory_GetTemporary()) + "f.txt", "x");
            std::exit(Directory_GetTemporary() ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(rmdir(root.path.c_str()), 0) << "the child's folder is still there";
    mkdir(root.path.c_str(), 0700);
}

TEST(Folders, CacheFolderNeedsTheGameName) {
    TempFolder root;
    EnvScope cache("XDG_CACHE_HOME", root.Sub("cache"));
    Directory_ResetFolders();
    SaveArea_Reset();
    EXPECT_EQ(Directory_GetCache(), nullptr);
    SaveArea_SetGameName("My/Game");
    ASSERT_NE(Directory_GetCache(), nullptr);
    EXPECT_EQ(std::string(Directory_GetCache()), root.Sub("cache/My_Game/"));
    EXPECT_TRUE(Directory_Exists(root.Sub("cache/My_Game").c_str()));
    EXPECT_TRUE(FileAccess_HasAllowedDirectory(&SaveWriteList, root.Sub("cache/My_Game/a").c_str()));
    Directory_ResetFolders();
    SaveArea_Reset();
    FileAccess_ClearList(&SaveWriteList);
    FileAccess_ClearList(&BundleReadList);
}

TEST(Folders, CreateMakesEveryMissingLevel) {
    TempFolder root;
    ConsoleCapture console{kCatchMain | kCatchDebug};
    EXPECT_TRUE(Directory_Create(root.Sub("a\\b/c").c_str()));
    EXPECT_TRUE(Directory_Exists(root.Sub("a/b/c").c_str()));
    EXPECT_TRUE(Directory_Create(root.Sub("a/b").c_str()));
    EXPECT_FALSE(Directory_Create(""));
    EXPECT_FALSE(Directory_Create(nullptr));
    WriteFileText(root.Sub("file"), "x");
    EXPECT_FALSE(Directory_Create(root.Sub("file/sub").c_str()));
    EXPECT_NE(console.Text().find("Error creating directory " + root.Sub("file") + " (error code "),
              std::string::npos);
    EXPECT_TRUE(File_IsRegularFile(root.Sub("file").c_str()));
    EXPECT_FALSE(File_IsRegularFile(root.Sub("a").c_str()));
    EXPECT_FALSE(Directory_Exists(root.Sub("file").c_str()));
}

TEST(Folders, DeleteTreeRemovesLinksWithoutFollowingThem) {
    TempFolder root;
    Directory_Create(root.Sub("keep").c_str());
    WriteFileText(root.Sub("keep/precious"), "x");
    Directory_Create(root.Sub("tree/a/b").c_str());
    WriteFileText(root.Sub("tree/a/b/f"), "x");
    WriteFileText(root.Sub("tree/ro"), "x");
    chmod(root.Sub("tree/ro").c_str(), 0444);
    chmod(root.Sub("tree/a/b").c_str(), 0555);
    ASSERT_EQ(symlink(root.Sub("keep").c_str(), root.Sub("tree/link").c_str()), 0);
    EXPECT_TRUE(Directory_DeleteTreeUtf8(root.Sub("tree").c_str()));
    EXPECT_FALSE(Directory_Exists(root.Sub("tree").c_str()));
    EXPECT_TRUE(File_IsRegularFile(root.Sub("keep/precious").c_str()));
    EXPECT_FALSE(Directory_DeleteTree(root.Sub("tree").c_str()));
}

TEST(Folders, RenameNeverReplacesAnExistingFile) {
    TempFolder root;
    WriteFileText(root.Sub("a"), "A");
    WriteFileText(root.Sub("b"), "B");
    EXPECT_NE(File_RenameUtf8(root.Sub("a").c_str(), root.Sub("b").c_str()), 0);
    EXPECT_EQ(ReadFileText(root.Sub("a")), "A");
    EXPECT_EQ(ReadFileText(root.Sub("b")), "B");
    EXPECT_EQ(File_RenameUtf8(root.Sub("a").c_str(), root.Sub("c").c_str()), 0);
    EXPECT_EQ(ReadFileText(root.Sub("c")), "A");
    EXPECT_FALSE(File_IsRegularFile(root.Sub("a").c_str()));
}

TEST(Folders, FileNameParts) {
    struct Case {
        const char* name;
        const char* extension;
        const char* file;
    };
    const Case cases[] = {
        {"a.b\\file", ".b\\file", "file"},
        {"file", "", "file"},
        {"dir/sub\\save.dat", ".dat", "save.dat"},
        {"dir/", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Take(Filename_Extension(c.name)), c.extension) << c.name;
        EXPECT_EQ(Take(Filename_Name(c.name)), c.file) << c.name;
        EXPECT_EQ(Take(Filename_Drive(c.name)), "");
    }
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(Take(Directory_GetWorking()), cwd);
}

TEST(Folders, ChoosingAGameFileGoesThroughTheInstalledDialog) {
    EXPECT_EQ(File_ChooseGameFile(), nullptr);
    File_SetChooseGameFileFunction([]() -> char* { return String_Duplicate("/games/x.win"); });
    EXPECT_EQ(Take(File_ChooseGameFile()), "/games/x.win");
    File_SetChooseGameFileFunction(nullptr);
}

}  // namespace

}  // namespace test_shell_files_folders
