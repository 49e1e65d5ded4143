// The ini built-ins: one current ini file, its errors when none is open, and its text at close.
#include <string>
#include <vector>

#include "tests/shell/filebuiltins_fixture.h"

namespace test_shell_inibuiltins {

namespace {

using IniBuiltinsTest = FileBuiltinsTest;

TEST_F(IniBuiltinsTest, ValuesRoundTripAsTheirWrittenText) {
    Call("ini_open_from_string", {""});
    Call("ini_write_real", {"s", "k", 1.5});
    EXPECT_EQ(Text("ini_read_string", {"s", "k", ""}), "1.500000");
    EXPECT_EQ(Real("ini_read_real", {"s", "k", 0}), 1.5);
    EXPECT_EQ(Text("ini_read_string", {"s", "missing", 3}), "3");
    EXPECT_EQ(Real("ini_read_real", {"s", "missing", 7}), 7);
    Call("ini_write_string", {"s", "t", "12abc"});
    EXPECT_EQ(Real("ini_read_real", {"s", "t", 0}), 12);  // leading number only
    Call("ini_write_string", {4, 5, "numbers"});          // numbers name sections and keys by their text
    EXPECT_EQ(Text("ini_read_string", {"4", "5", ""}), "numbers");

    EXPECT_EQ(Real("ini_key_exists", {"s", "k"}), 1);
    EXPECT_EQ(Real("ini_section_exists", {"s"}), 1);
    Call("ini_key_delete", {"s", "k"});
    EXPECT_EQ(Real("ini_key_exists", {"s", "k"}), 0);
    Call("ini_section_delete", {"s"});
    EXPECT_EQ(Real("ini_section_exists", {"s"}), 0);
}

TEST_F(IniBuiltinsTest, CloseGivesTheWrittenTextAndWritesOnlyNamedFiles) {
    EXPECT_EQ(Text("ini_close"), "");  // nothing open: no error
    Call("ini_open_from_string", {"[b]\nx=1\n"});
    Call("ini_write_string", {"a", "y", "two"});
    EXPECT_EQ(Text("ini_close"), "[b]\r\nx=\"1\"\r\n[a]\r\ny=\"two\"\r\n");
    EXPECT_EQ(Ini_Current(), nullptr);

    Call("ini_open", {"conf/settings.ini"});
    Call("ini_write_string", {"video", "mode", "full"});
    Call("ini_open", {""});  // an empty name keeps the open file
    EXPECT_EQ(Text("ini_read_string", {"video", "mode", ""}), "full");
    Call("ini_open", {"other.ini"});  // writes the previous file back first
    EXPECT_NE(ReadFileText(Area() + "conf/settings.ini").find("mode=\"full\""), std::string::npos);
    Text("ini_close");
    EXPECT_FALSE(File_ExistsUtf8((Area() + "other.ini").c_str()));  // never edited

    // A named file is read from the program folder when the save area has none.
    WriteFileText(Bundle() + "shipped.ini", "[g]\nlevel=3\n");
    Call("ini_open", {"shipped.ini"});
    EXPECT_EQ(Real("ini_read_real", {"g", "level", 0}), 3);
    Text("ini_close");
}

TEST_F(IniBuiltinsTest, EveryOtherBuiltinNeedsAnOpenFile) {
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"ini_read_string", {"s", "k", ""}, "Trying to read from undefined INI file"},
        {"ini_read_real", {"s", "k", 0}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {"s", "k"}, "Trying to read from undefined INI file"},
        {"ini_section_exists", {"s"}, "Trying to read from undefined INI file"},
        {"ini_write_string", {"s", "k", "v"}, "Trying to write to undefined INI file"},
        {"ini_write_real", {"s", "k", 1}, "Trying to write to undefined INI file"},
        {"ini_key_delete", {"s", "k"}, "Trying to change undefined INI file"},
        {"ini_section_delete", {"s"}, "Trying to change undefined INI file"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.name, c.args), c.error) << c.name;
    ErrorSuppressScope quiet;
    EXPECT_EQ(Real("ini_read_real", {"s", "k", 9}), 9);  // the default when the error does not unwind
}

TEST_F(IniBuiltinsTest, KeysThatWouldBreakTheFormatStayInMemoryOnly) {
    Call("ini_open_from_string", {""});
    Call("ini_write_string", {"s", "a=b", "v"});
    Call("ini_write_string", {"s", "ok", "line\nbreak"});
    Call("ini_write_string", {"s]x", "k", "v"});
    EXPECT_EQ(Text("ini_read_string", {"s", "a=b", "none"}), "v");
    EXPECT_EQ(Text("ini_read_string", {"s", "ok", "none"}), "line\nbreak");
    EXPECT_EQ(Text("ini_read_string", {"s]x", "k", "none"}), "v");
    EXPECT_EQ(Text("ini_close"), "[s]\r\n");
}

}  // namespace

}  // namespace test_shell_inibuiltins
