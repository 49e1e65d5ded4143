#include "runner/shell/files/loadsave_file.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/shell/files/folders.h"
#include "runner/shell/files/save_area.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_files_loadsave {

namespace {

class LoadSaveFileTest : public GameFilesTest {
  protected:
    std::string Rest(LoadSaveFile* f) {
        std::string s;
        while (!LoadSave_feof(f)) s += static_cast<char>(LoadSave_fgetc(f));
        return s;
    }
};

TEST_F(LoadSaveFileTest, WritingReachesTheDiskOnlyAtClose) {
    LoadSaveFile* f = LoadSave_fopen("notes.txt", "wt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LoadSave_fputs(f, "a\r\nb\nc"), 7);
    EXPECT_FALSE(File_ExistsUtf8((Area() + "notes.txt").c_str()));
    EXPECT_TRUE(LoadSave_fclose(f));
    EXPECT_EQ(ReadFileText(Area() + "notes.txt"), "a\r\nb\r\nc");

    f = LoadSave_fopen("notes.txt", "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LoadSave_ftell(f), 7);
    EXPECT_EQ(LoadSave_fputs(f, "\nd"), 3);  // a line feed at the start is converted too
    EXPECT_EQ(LoadSave_fwrite("ef", 1, 2, f), 2u);
    EXPECT_TRUE(LoadSave_fclose(f));
    EXPECT_EQ(ReadFileText(Area() + "notes.txt"), "a\r\nb\r\nc\r\ndef");

    // "w" starts empty; "r+" keeps the bytes it does not overwrite.
    f = LoadSave_fopen("notes.txt", "r+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LoadSave_ftell(f), 0);
    LoadSave_fwrite("A", 1, 1, f);
    EXPECT_TRUE(LoadSave_fclose(f));
    EXPECT_EQ(ReadFileText(Area() + "notes.txt"), "A\r\nb\r\nc\r\ndef");
    f = LoadSave_fopen("notes.txt", "w");
    EXPECT_TRUE(LoadSave_fclose(f));
    EXPECT_EQ(ReadFileText(Area() + "notes.txt"), "");
}

TEST_F(LoadSaveFileTest, ReadingPrefersTheBundleThenTheSaveArea) {
    WriteFileText(Area() + "only-saved.txt", "saved");
    WriteFileText(Area() + "both.txt", "saved copy");
    WriteFileText(root.Sub("bundle/both.txt"), "bundle copy");
    struct Case {
        const char* name;
        std::string text;
    };
    for (const Case& c : {Case{"only-saved.txt", "saved"}, Case{"both.txt", "bundle copy"}}) {
        LoadSaveFile* f = LoadSave_fopen(c.name, "r");
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(Rest(f), c.text);
        EXPECT_FALSE(LoadSave_fclose(f));  // read-only: nothing written
    }
    EXPECT_EQ(LoadSave_fopen("missing.txt", "r"), nullptr);
    EXPECT_EQ(ReadFileText(Area() + "both.txt"), "saved copy");
}

TEST_F(LoadSaveFileTest, ByteOrderMarkIsSkippedOnlyInTextMode) {
    WriteFileText(Area() + "bom.txt", "\xEF\xBB\xBFhi");
    LoadSaveFile* text = LoadSave_fopen("bom.txt", "rt");
    EXPECT_EQ(Rest(text), "hi");
    LoadSave_fclose(text);
    LoadSaveFile* binary = LoadSave_fopen("bom.txt", "rb");
    EXPECT_EQ(Rest(binary), "\xEF\xBB\xBFhi");
    LoadSave_fclose(binary);
}

TEST_F(LoadSaveFileTest, ReadingAtTheEndAndNumbersAndLines) {
    WriteFileText(Area() + "n.txt", "  12.5\r\n-3e2x");
    LoadSaveFile* f = LoadSave_fopen("n.txt", "r");
    ASSERT_NE(f, nullptr);
    double v = 0;
    EXPECT_EQ(LoadSave_ReadReal(f, &v), 6);
    EXPECT_EQ(v, 12.5);
    EXPECT_TRUE(LoadSave_IsEndOfLine(f));
    EXPECT_EQ(LoadSave_fseek(f, 2, 1), 8);
    EXPECT_EQ(LoadSave_ReadReal(f, &v), 4);
    EXPECT_EQ(v, -300.0);
    EXPECT_FALSE(LoadSave_IsEndOfLine(f));
    EXPECT_EQ(LoadSave_fgetc(f), 'x');
    EXPECT_TRUE(LoadSave_feof(f));
    EXPECT_EQ(LoadSave_fgetc(f), 0xFF);
    EXPECT_EQ(LoadSave_ftell(f), 14);  // moved past the end
    EXPECT_TRUE(LoadSave_feof(f));
    EXPECT_TRUE(LoadSave_IsEndOfLine(f));
    char buffer[8];
    EXPECT_EQ(LoadSave_fseek(f, 4, 2), 9);  // from the end, counting back
    EXPECT_EQ(LoadSave_fread(buffer, 2, 3, f), 2u);  // only whole elements
    EXPECT_EQ(LoadSave_fseek(f, 5, 9), 13);          // an unknown origin changes nothing
    EXPECT_EQ(LoadSave_fseek(f, -4, 2), 13);         // a negative offset from the end is the end
    EXPECT_EQ(LoadSave_fseek(f, 20, 0), 20);         // past the end, nothing read there
    EXPECT_EQ(LoadSave_fread(buffer, 1, 1, f), 0u);
    LoadSave_fclose(f);
}

TEST_F(LoadSaveFileTest, AWritePastTheEndLeavesAGapOfZeros) {
    LoadSaveFile* f = LoadSave_fopen("gap.bin", "wb");
    ASSERT_NE(f, nullptr);
    LoadSave_fputs(f, "a");
    EXPECT_EQ(LoadSave_fseek(f, 3, 0), 3);
    LoadSave_fputs(f, "b");
    ASSERT_TRUE(LoadSave_fclose(f));
    EXPECT_EQ(ReadFileText(Area() + "gap.bin"), std::string("a\0\0b", 4));
}

TEST_F(LoadSaveFileTest, RefusedWriteBackFailsAndLeavesNothing) {
    LoadSaveFile* f = LoadSave_fopen("/opt/elsewhere/x.txt", "w");
    ASSERT_NE(f, nullptr);
    LoadSave_fputs(f, "data");
    EXPECT_FALSE(LoadSave_fclose(f));
    EXPECT_FALSE(File_ExistsUtf8("/opt/elsewhere/x.txt"));
}

}  // namespace

}  // namespace test_shell_files_loadsave
