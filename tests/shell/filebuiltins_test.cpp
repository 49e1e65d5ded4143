// The file built-ins as scripts call them, against a private save area and program folder.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/shell/filebuiltins_fixture.h"

namespace test_shell_filebuiltins {

namespace {

TEST_F(FileBuiltinsTest, BinaryFilesWriteBackAtCloseAndReadByteByByte) {
    const double h = Real("file_bin_open", {"sub/data.bin", 1});
    ASSERT_EQ(h, 1);
    for (int b : {65, 66, 0x1FF}) Call("file_bin_write_byte", {h, b});
    EXPECT_EQ(Real("file_bin_position", {h}), 3);
    EXPECT_FALSE(File_ExistsUtf8((Area() + "sub/data.bin").c_str()));  // nothing on disk before close
    EXPECT_EQ(ErrorOf("file_bin_read_byte", {h}), "Error reading byte.");
    EXPECT_EQ(Real("file_bin_close", {h}), 1);
    EXPECT_EQ(ReadFileText(Area() + "sub/data.bin"), "AB\xFF");

    const double r = Real("file_bin_open", {"sub/data.bin", 0});
    EXPECT_EQ(Real("file_bin_size", {r}), 3);
    Call("file_bin_seek", {r, 1});
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 66);
    Call("file_bin_write_byte", {r, 90});  // read-only: ignored without an error
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 255);
    EXPECT_EQ(ErrorOf("file_bin_read_byte", {r}), "Error reading byte.");  // past the end
    EXPECT_EQ(Real("file_bin_close", {r}), 0);                             // readers never write back
    EXPECT_EQ(ReadFileText(Area() + "sub/data.bin"), "AB\xFF");

    // Mode 2 keeps the contents; rewrite empties the file.
    const double u = Real("file_bin_open", {"sub/data.bin", 2});
    Call("file_bin_write_byte", {u, 97});
    Call("file_bin_close", {u});
    EXPECT_EQ(ReadFileText(Area() + "sub/data.bin"), "aB\xFF");
    const double w = Real("file_bin_open", {"sub/data.bin", 2});
    Call("file_bin_rewrite", {w});
    Call("file_bin_write_byte", {w, 122});
    EXPECT_EQ(Real("file_bin_size", {w}), 1);
    Call("file_bin_close", {w});
    EXPECT_EQ(ReadFileText(Area() + "sub/data.bin"), "z");
}

TEST_F(FileBuiltinsTest, ThirtyOneHandlesPerTableAndNoMore) {
    WriteFileText(Area() + "t.txt", "x");
    for (const char* open : {"file_bin_open", "file_text_open_read"}) {
        std::vector<Arg> args = {"t.txt"};
        if (std::string(open) == "file_bin_open") args.emplace_back(0);
        for (int i = 1; i <= 31; ++i) ASSERT_EQ(Real(open, args), i) << open;
        EXPECT_EQ(ErrorOf(open, args), "Cannot open another file (maximum exceeded).") << open;
        {
            ErrorSuppressScope quiet;
            EXPECT_EQ(Real(open, args), -1) << open;
        }
    }
}

TEST_F(FileBuiltinsTest, HandleChecksRaiseTheirTexts) {
    WriteFileText(Area() + "t.txt", "x");
    const double reader = Real("file_text_open_read", {"t.txt"});
    const double writer = Real("file_text_open_write", {"w.txt"});
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"file_bin_close", {5}, "Trying to close unopened file."},
        {"file_bin_rewrite", {0}, "Trying to rewrite unopened file."},
        {"file_bin_position", {32}, "File is not opened."},
        {"file_bin_size", {-1}, "File is not opened."},
        {"file_bin_seek", {3, 0}, "File is not opened."},
        {"file_bin_read_byte", {3}, "File is not opened."},
        {"file_bin_write_byte", {3, 1}, "File is not opened."},
        {"file_text_close", {32}, "Trying to close text file that has not been opened."},
        {"file_text_readln", {writer}, "File is not opened for reading."},
        {"file_text_read_string", {9}, "File is not opened for reading."},
        {"file_text_read_real", {0}, "File is not opened for reading."},
        {"file_text_eof", {writer}, "File is not opened for reading."},
        {"file_text_eoln", {writer}, "File is not opened for reading."},
        {"file_text_write_string", {reader, "a"}, "File not opened for writing."},
        {"file_text_write_real", {reader, 1}, "File not opened for writing."},
        {"file_text_writeln", {40}, "File not opened for writing."},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.name, c.args), c.error) << c.name;
    EXPECT_EQ(Real("file_text_close", {7}), 0);  // in range but closed: no error
}

TEST_F(FileBuiltinsTest, TextReadingStopsAtLineEnds) {
    WriteFileText(Area() + "lines.txt",
                  "\xEF\xBB\xBF"
                  "ab\r\n 2.5x\nlast");
    const double h = Real("file_text_open_read", {"lines.txt"});
    EXPECT_EQ(Text("file_text_read_string", {h}), "ab");
    EXPECT_EQ(Real("file_text_eoln", {h}), 1);
    EXPECT_EQ(Text("file_text_readln", {h}), "\r\n");
    EXPECT_EQ(Real("file_text_read_real", {h}), 2.5);
    EXPECT_EQ(Text("file_text_readln", {h}), "x\n");
    EXPECT_EQ(Real("file_text_read_real", {h}), 0);  // nothing parses
    EXPECT_EQ(Text("file_text_readln", {h}), "last");
    EXPECT_EQ(Real("file_text_eof", {h}), 1);
    EXPECT_EQ(Text("file_text_readln", {h}), "");
    EXPECT_EQ(Text("file_text_read_string", {h}), "");

    const double whole = Real("file_text_open_read", {"lines.txt"});
    EXPECT_EQ(Text("file_text_readln", {whole}), "ab\r\n");  // the byte-order mark is skipped
}

TEST_F(FileBuiltinsTest, TextWritingConvertsLineEndsAndReachesDiskAtClose) {
    const double h = Real("file_text_open_write", {"out/log.txt"});
    Call("file_text_write_string", {h, "a\nb"});
    Call("file_text_writeln", {h});
    Call("file_text_write_real", {h, 0.5});
    Call("file_text_write_real", {h, 3});
    EXPECT_FALSE(File_ExistsUtf8((Area() + "out/log.txt").c_str()));
    EXPECT_EQ(Real("file_text_close", {h}), 1);
    EXPECT_EQ(ReadFileText(Area() + "out/log.txt"), "a\r\nb\r\n0.5 3 ");

    const double a = Real("file_text_open_append", {"out/log.txt"});
    Call("file_text_write_string", {a, "+"});
    Call("file_text_close", {a});
    EXPECT_EQ(ReadFileText(Area() + "out/log.txt"), "a\r\nb\r\n0.5 3 +");
}

TEST_F(FileBuiltinsTest, ReadingPrefersTheSaveAreaAndAppendCopiesTheProgramFile) {
    WriteFileText(Bundle() + "both.txt", "bundle");
    WriteFileText(Area() + "both.txt", "saved");
    WriteFileText(Bundle() + "only.txt", "shipped");
    EXPECT_EQ(Text("file_text_readln", {Real("file_text_open_read", {"both.txt"})}), "saved");
    EXPECT_EQ(Text("file_text_readln", {Real("file_text_open_read", {"only.txt"})}), "shipped");

    const double a = Real("file_text_open_append", {"only.txt"});
    Call("file_text_write_string", {a, "!"});
    Call("file_text_close", {a});
    EXPECT_EQ(ReadFileText(Area() + "only.txt"), "shipped!");
    EXPECT_EQ(ReadFileText(Bundle() + "only.txt"), "shipped");

    // Names the save-area rules refuse count as missing.
    EXPECT_EQ(Real("file_exists", {"/etc/passwd"}), 0);
    EXPECT_EQ(Real("file_text_open_read", {"/etc/passwd"}), -1);
    EXPECT_EQ(Real("file_text_open_read", {"missing.txt"}), -1);
    EXPECT_NE(console.Text().find("ERROR!!! :: Failed to open file: missing.txt\n"), std::string::npos);
}

TEST_F(FileBuiltinsTest, OpenFromStringReadsTheTextAndRefusesOtherKinds) {
    const double h = Real("file_text_open_from_string", {"one\ntwo"});
    EXPECT_EQ(Text("file_text_readln", {h}), "one\n");
    EXPECT_EQ(Text("file_text_read_string", {h}), "two");
    EXPECT_EQ(Real("file_text_close", {h}), 0);
    EXPECT_EQ(Real("file_text_open_from_string", {5}), -1);
    EXPECT_NE(console.Text().find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
}

TEST_F(FileBuiltinsTest, DeleteAndRenameTouchOnlyTheSaveArea) {
    WriteFileText(Bundle() + "ship.txt", "s");
    EXPECT_EQ(Real("file_exists", {"ship.txt"}), 1);
    EXPECT_EQ(Real("file_delete", {"ship.txt"}), 0);
    EXPECT_EQ(Real("file_rename", {"ship.txt", "moved.txt"}), 0);
    EXPECT_TRUE(File_ExistsUtf8((Bundle() + "ship.txt").c_str()));

    WriteFileText(Area() + "a.txt", "a");
    WriteFileText(Area() + "b.txt", "b");
    EXPECT_EQ(Real("file_rename", {"a.txt", "b.txt"}), 0);  // an existing target is kept
    EXPECT_EQ(ReadFileText(Area() + "b.txt"), "b");
    EXPECT_EQ(Real("file_rename", {"a.txt", "c.txt"}), 1);
    EXPECT_EQ(ReadFileText(Area() + "c.txt"), "a");
    EXPECT_EQ(Real("file_delete", {"c.txt"}), 1);
    EXPECT_EQ(Real("file_exists", {"c.txt"}), 0);
    // Names that escape the save area count as missing.
    EXPECT_EQ(Real("file_delete", {"../../bundle/ship.txt"}), 0);
    EXPECT_TRUE(File_ExistsUtf8((Bundle() + "ship.txt").c_str()));
}

TEST_F(FileBuiltinsTest, CopyReadsEitherPlaceAndWritesTheSaveArea) {
    WriteFileText(Bundle() + "src.txt", "payload");
    EXPECT_EQ(Real("file_copy", {"src.txt", "dir/dst.txt"}), 0);
    EXPECT_EQ(ReadFileText(Area() + "dir/dst.txt"), "payload");
    EXPECT_EQ(Real("file_copy", {"nothing.txt", "x.txt"}), -1);
    EXPECT_NE(console.Text().find("Unable to open source file nothing.txt\n"), std::string::npos);
    EXPECT_FALSE(File_ExistsUtf8((Area() + "x.txt").c_str()));
}

TEST_F(FileBuiltinsTest, DirectoriesAndSearches) {
    EXPECT_EQ(Real("directory_exists", {"saves"}), 0);
    EXPECT_EQ(Real("directory_create", {"saves/deep"}), 1);
    EXPECT_EQ(Real("directory_exists", {"saves"}), 1);
    WriteFileText(Area() + "saves/one.sav", "1");
    WriteFileText(Area() + "saves/deep/two.sav", "2");
    WriteFileText(Bundle() + "level.dat", "l");
    EXPECT_EQ(Real("directory_exists", {""}), 1);  // the program folder itself

    auto all = [&](const char* mask, int attributes) {
        std::vector<std::string> names;
        for (std::string n = Text("file_find_first", {mask, attributes}); !n.empty();
             n = Text("file_find_next"))
            names.push_back(n);
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(all("saves/*", 0), (std::vector<std::string>{"one.sav"}));
    EXPECT_EQ(all("saves/*.*", 16), (std::vector<std::string>{"deep", "one.sav"}));
    EXPECT_EQ(all("*.dat", 0), (std::vector<std::string>{"level.dat"}));
    EXPECT_EQ(Text("file_find_first", {"*.none", 0}), "");
    EXPECT_EQ(Text("file_find_next"), "");

    EXPECT_EQ(Real("file_attributes", {"saves", 16}), 16);
    EXPECT_EQ(Real("file_attributes", {"saves/one.sav", 16}), 0);
    EXPECT_EQ(Real("file_attributes", {"missing", 63}), 0);

    Call("directory_destroy", {"saves"});
    EXPECT_EQ(Real("directory_exists", {"saves"}), 0);
}

TEST_F(FileBuiltinsTest, FileNameParts) {
    struct Case {
        const char* builtin;
        std::vector<Arg> args;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"filename_change_ext", {"a.txt", ".png"}, "a.png"},
        {"filename_change_ext", {"a", "png"}, "a.png"},
        {"filename_change_ext", {"a.b", "png"}, "apng"},
        {"filename_change_ext", {"a", ""}, "a"},
        {"filename_ext", {"dir.v2/file"}, ".v2/file"},
        {"filename_ext", {"noext"}, ""},
        {"filename_name", {"a\\b/c.txt"}, "c.txt"},
        {"filename_dir", {"a/b/c.txt"}, "a/b"},
        {"filename_path", {"a\\b\\c.txt"}, "a\\b\\"},
        {"filename_path", {""}, ""},
        {"filename_path", {"nowhere.txt"}, ""},
        {"filename_drive", {"a/b"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.builtin, c.args), c.expected) << c.builtin;

    // A bare name takes the folder of the copy it resolves to.
    WriteFileText(Area() + "here.txt", "h");
    std::string area = Area();
    EXPECT_EQ(Text("filename_path", {"here.txt"}), area);
    area.pop_back();
    EXPECT_EQ(Text("filename_dir", {"here.txt"}), area);
    EXPECT_EQ(raise.MessageOf([&] { Call("filename_dir"); }), "null string passed to filename_dir");
    EXPECT_EQ(raise.MessageOf([&] { Call("filename_path"); }), "null string passed to filename_path");
}

TEST_F(FileBuiltinsTest, ParametersEnvironmentAndCsv) {
    const char* tokens[] = {"zorvant", "-game", "x.win"};
    Param_Set(3, tokens);
    EXPECT_EQ(Real("parameter_count"), 3);
    EXPECT_EQ(Text("parameter_string", {1}), "-game");
    EXPECT_EQ(Text("parameter_string", {3}), "");
    EXPECT_EQ(Text("parameter_string", {-1}), "");
    Param_Set(0, nullptr);

    EnvScope env("ZV_FILE_TEST_VAR", "value");
    EXPECT_EQ(Text("environment_get_variable", {"ZV_FILE_TEST_VAR"}), "value");
    EXPECT_EQ(Text("environment_get_variable", {"ZV_FILE_TEST_UNSET"}), "");

    EXPECT_EQ(ErrorOf("load_csv", {3}), "load_csv - parameter should be a filename");
    EXPECT_EQ(Real("load_csv", {"missing.csv"}), -1);
}

TEST_F(FileBuiltinsTest, GameEndWritesBackOpenBinaryWriters) {
    const double h = Real("file_bin_open", {"late.bin", 1});
    Call("file_bin_write_byte", {h, 49});
    File_CloseAllBinary();
    EXPECT_EQ(ReadFileText(Area() + "late.bin"), "1");
    EXPECT_EQ(Real("file_bin_open", {"late.bin", 0}), 1);  // the slot is free again
}

}  // namespace

}  // namespace test_shell_filebuiltins
