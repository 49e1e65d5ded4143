// Fonts named without a path, looked up in the system fonts folder.
#include <gtest/gtest.h>

#include <string>

#include "runner/core/memory/memory.h"
#include "runner/shell/builtins/system_font.h"
#include "runner/shell/files/folders.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_system_font {

namespace {

class SystemFontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Directory_Create(root.Sub("fonts/truetype/family").c_str());
        WriteFileText(root.Sub("fonts/truetype/family/Plain.ttf"), "plain-ttf");
        WriteFileText(root.Sub("fonts/truetype/family/Other.otf"), "other-otf");
        WriteFileText(root.Sub("secret.ttf"), "outside");
        File_SetSystemFontFolder(root.Sub("fonts").c_str());
    }
    void TearDown() override { File_SetSystemFontFolder(nullptr); }

    std::string Read(const char* name) {
        int32_t size = -1;
        void* block = File_ReadSystemFont(name, &size);
        if (!block) return size == 0 ? "<null>" : "<bad size>";
        std::string text(static_cast<const char*>(block), static_cast<size_t>(size));
        MemoryManager_FreeDefault(block);
        return text;
    }

    TempFolder root;
};

TEST_F(SystemFontTest, FindsTheNameThenTheNameWithTtfAnywhereUnderTheFolder) {
    EXPECT_TRUE(File_SystemFontExists("Other.otf"));
    EXPECT_EQ(Read("Other.otf"), "other-otf");
    EXPECT_TRUE(File_SystemFontExists("Plain"));
    EXPECT_EQ(Read("Plain"), "plain-ttf");
    // The fonts folder of other systems ignores letter case; names written for it still resolve.
    EXPECT_EQ(Read("plain.TTF"), "plain-ttf");
    EXPECT_FALSE(File_SystemFontExists("Missing"));
    EXPECT_EQ(Read("Missing"), "<null>");
}

TEST_F(SystemFontTest, NamesThatWouldLeaveTheFolderAreRefused) {
    for (const char* name : {"../secret.ttf", "../secret", "/etc/passwd", "truetype/family/Plain.ttf",
                             "..\\secret.ttf", "..", ".", ""}) {
        EXPECT_FALSE(File_SystemFontExists(name)) << name;
        EXPECT_EQ(Read(name), "<null>") << name;
    }
    EXPECT_FALSE(File_SystemFontExists(nullptr));
}

TEST_F(SystemFontTest, FolderIsConfigurableAndAMissingFolderFindsNothing) {
    File_SetSystemFontFolder(root.Sub("nowhere").c_str());
    EXPECT_FALSE(File_SystemFontExists("Plain"));
    File_SetSystemFontFolder("");
    EXPECT_STREQ(File_GetSystemFontFolder(), "/usr/share/fonts");
}

}  // namespace

}  // namespace test_shell_system_font
