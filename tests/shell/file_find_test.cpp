// File searches over the save area and then the program folder: attribute masks, names found in
// both places, and masks that try to leave the save area.
#include <sys/stat.h>

#include <algorithm>

#include "tests/shell/filebuiltins_fixture.h"

namespace test_shell_file_find {

namespace {

class FileFindTest : public FileBuiltinsTest {
  protected:
    // Every name the search lists, in its order.
    std::vector<std::string> Found(const char* mask, int attributes) {
        std::vector<std::string> names;
        for (std::string n = Text("file_find_first", {mask, attributes}); !n.empty();
             n = Text("file_find_next"))
            names.push_back(n);
        Call("file_find_close");
        return names;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(FileFindTest, AttributeMasksChooseWhatIsListed) {
    WriteFileText(Area() + "plain.txt", "p");
    WriteFileText(Area() + "locked.txt", "l");
    chmod((Area() + "locked.txt").c_str(), 0444);
    WriteFileText(Area() + ".hidden", "h");
    Directory_Create((Area() + "folder").c_str());
    struct Case {
        int mask;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, {".hidden", "locked.txt", "plain.txt"}},
        {16, {".hidden", "folder", "locked.txt", "plain.txt"}},  // files too, never "." or ".."
        {1, {"locked.txt"}},                                     // read-only files only, no folders
        {2, {".hidden"}},
        {1 | 16, {"folder", "locked.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Sorted(Found("*", c.mask)), c.names) << "mask " << c.mask;
    EXPECT_EQ(Real("file_attributes", {"locked.txt", 63}), 1 | 32);
    chmod((Area() + "locked.txt").c_str(), 0644);
}

TEST_F(FileFindTest, ANameInBothPlacesIsListedOnceWhereItWasFoundFirst) {
    WriteFileText(Area() + "level1.dat", "save");
    WriteFileText(Bundle() + "level1.dat", "bundle");
    WriteFileText(Bundle() + "level2.dat", "bundle");
    const std::vector<std::string> names = Found("level*.dat", 0);
    EXPECT_EQ(names, (std::vector<std::string>{"level1.dat", "level2.dat"}));
    EXPECT_EQ(Found("nothing*", 0), std::vector<std::string>{});
    // Past the end the search keeps answering the empty text.
    EXPECT_EQ(Text("file_find_first", {"level1.dat", 0}), "level1.dat");
    EXPECT_EQ(Text("file_find_next"), "");
    EXPECT_EQ(Text("file_find_next"), "");
}

TEST_F(FileFindTest, AMaskCannotLeaveTheSaveArea) {
    WriteFileText(root.Sub("data/outside.txt"), "o");
    WriteFileText(root.Sub("secret.txt"), "s");
    EXPECT_EQ(Found("../*", 0), std::vector<std::string>{});
    EXPECT_EQ(Found("../../*.txt", 0), std::vector<std::string>{});
    EXPECT_EQ(Found((root.path + "/*.txt").c_str(), 0), std::vector<std::string>{});
}

}  // namespace

}  // namespace test_shell_file_find
