// Ini files: forgiving parsing, edits, writing whole files, and names and values that must read back.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "runner/shell/ini/ini_file.h"
#include "runner/shell/ini/options_ini.h"
#include "runner/shell/support/file_write.h"
#include "tests/core/file_text.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_ini {

namespace {

std::string ValueOf(IniFile& ini, const char* section, const char* key) {
    IniEntry* e = ini.FindEntry(section, key);
    return e ? e->value : std::string("<missing>");
}

TEST(IniParse, ForgivingRules) {
    struct Case {
        const char* name;
        std::string text;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n", "k", "v"},
        {"comment ending in LF", "[s]\n; note\nk=v\n", "k", "v"},
        {"comment ending in CR LF", "[s]\r\n# note\r\nk=v\r\n", "k", "v"},
        {"trailing comment", "[s]\na = 1 ; note\n", "a", "1"},
        {"quoted value keeps comment marks", "[s]\nb = \"x ; y\" tail\n", "b", "x ; y"},
        {"single quotes", "[s]\nq = 'say \"hi\"'\n", "q", "say \"hi\""},
        {"unclosed quote runs to the line end", "[s]\nu = \"open\nn=1\n", "u", "open"},
        {"value on the next line is dropped", "[s]\nc =\nd = 2\n", "c", "<missing>"},
        {"the next line is read", "[s]\nc =\nd = 2\n", "d", "2"},
        {"key runs over a line without =", "[s]\njunk\ne = 3\n", "junk\ne", "3"},
        {"empty key", "[s]\n=x\n", "", "x"},
        {"value at the end without line end", "[s]\nz=", "z", ""},
        {"first value of a key wins", "[s]\nk=1\nk=2\n", "k", "1"},
        {"entries above the first section are ignored", "top=1\n[s]\n", "top", "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ini = IniFile::OpenFromText(c.text.c_str());
        EXPECT_EQ(ValueOf(*ini, "s", c.key), c.value);
    }
}

TEST(IniParse, RepeatedHeaderKeepsOnlyTheFirstSectionsKeys) {
    auto ini = IniFile::OpenFromText("[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n");
    EXPECT_EQ(ValueOf(*ini, "a", "x"), "1");
    EXPECT_EQ(ValueOf(*ini, "a", "z"), "<missing>");
    EXPECT_EQ(ValueOf(*ini, "b", "y"), "2");
    EXPECT_EQ(ini->FindEntry("missing", "x"), nullptr);
    EXPECT_EQ(ini->FindSection("A"), nullptr);  // names are case-sensitive
}

TEST(IniWrite, CreationOrderQuotedValuesAndCrLf) {
    auto ini = IniFile::OpenFromText("[zeta]\nb=2\na=1\n[alpha]\nk = v ; c\n");
    EXPECT_TRUE(ini->SetValue("zeta", "c", "three words"));
    EXPECT_TRUE(ini->SetValue("new", "n", nullptr));
    EXPECT_TRUE(ini->SetValue("zeta", "b", "22"));
    EXPECT_EQ(ini->Write(),
              "[zeta]\r\nb=\"22\"\r\na=\"1\"\r\nc=\"three words\"\r\n"
              "[alpha]\r\nk=\"v\"\r\n"
              "[new]\r\nn=\"\"\r\n");
    EXPECT_TRUE(ini->DeleteKey("zeta", "a"));
    EXPECT_FALSE(ini->DeleteKey("zeta", "a"));
    EXPECT_TRUE(ini->DeleteSection("alpha"));
    EXPECT_FALSE(ini->DeleteSection("alpha"));
    EXPECT_EQ(ini->Write(), "[zeta]\r\nb=\"22\"\r\nc=\"three words\"\r\n[new]\r\nn=\"\"\r\n");
    EXPECT_FALSE(ini->SetValue(nullptr, "k", "v"));
    EXPECT_FALSE(ini->SetValue("s", nullptr, "v"));
}

// Whatever the file can hold reads back unchanged from the written text; what no form of the file can
// hold is kept in memory for as long as the file is open and left out of the text.
TEST(IniWrite, NamesAndValuesThatWouldBreakTheFormat) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        bool written;
    };
    const Case cases[] = {
        {"s", "k", "say \"hi\"", true},
        {"s", "k2", "it's", true},
        {"s", "k3", "it's \"so\"", true},
        {"s", "k4", " it's \"so\"", false},
        {"s", "k5", "it's \"so\"; really", false},
        {"s", "k6", "two\nlines", false},
        {"s", "k7", "cr\r", false},
        {"s", "a=b", "v", false},
        {"s", " lead", "v", false},
        {"s", "trail ", "v", false},
        {"s", ";comment", "v", false},
        {"s", "[head", "v", false},
        {"s", "mid;dle # ok", "v", true},
        {"bad]name", "k", "v", false},
        {"[odd", "k", " spaced value ", true},
    };
    auto ini = IniFile::OpenFromText("");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
        EXPECT_TRUE(ini->SetValue(c.section, c.key, c.value));
        EXPECT_EQ(ValueOf(*ini, c.section, c.key), c.value);
    }
    const std::string text = ini->Write();
    EXPECT_EQ(text.find("bad]name"), std::string::npos);
    auto back = IniFile::OpenFromText(text.c_str());
    int entries = 0;
    for (const auto& [name, section] : back->Sections()) entries += static_cast<int>(section.keys.size());
    int written = 0;
    for (const Case& c : cases) {
        if (!c.written) continue;
        ++written;
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ValueOf(*back, c.section, c.key), c.value);
    }
    EXPECT_EQ(entries, written) << text;
}

// Named files resolve as the runner's do: written to a private game's save area (data/Game/), read
// from there when the file is there, else from beside the game's data file (bundle/).
class IniFiles : public GameFilesTest {
  protected:
    int FilesInArea() {
        int n = 0;
        DIR* d = opendir(Area().c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
        return n;
    }
};

// Files written from here on may not grow past limit bytes: a write beyond fails as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &before_);
        struct rlimit limited = before_;
        limited.rlim_cur = limit;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct rlimit before_ {};
    void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(IniFiles, MissingFileStartsEmptyAndFlushWritesItWhole) {
    IniFile ini("options.ini");
    EXPECT_EQ(ini.FindSection("s"), nullptr);
    EXPECT_TRUE(ini.SetValue("s", "k", "v"));
    EXPECT_TRUE(ini.Dirty());
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_FALSE(ini.Dirty());
    EXPECT_EQ(ReadFileText(Area() + "options.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(FilesInArea(), 1);  // no temporary file left beside it

    IniFile again("options.ini");
    EXPECT_EQ(ValueOf(again, "s", "k"), "v");
}

TEST_F(IniFiles, AFailedWriteKeepsTheOldFileAndTheEdits) {
    const std::string path = Area() + "game.ini";
    ASSERT_TRUE(File_WriteWholeAtomic(path.c_str(), "[s]\r\nk=\"old\"\r\n", 14));
    IniFile ini("game.ini");
    EXPECT_TRUE(ini.SetValue("s", "k", "new"));
    {
        FileSizeLimit limit(4);
        EXPECT_EQ(ini.Write(), "[s]\r\nk=\"new\"\r\n");
    }
    EXPECT_TRUE(ini.Dirty());
    EXPECT_EQ(ReadFileText(path), "[s]\r\nk=\"old\"\r\n");
    EXPECT_EQ(FilesInArea(), 1);

    ini.Write();
    EXPECT_FALSE(ini.Dirty());
    EXPECT_EQ(ReadFileText(path), "[s]\r\nk=\"new\"\r\n");

    // A folder that does not exist: nothing is written and nothing is left behind.
    const std::string nowhere = Area() + "no/such/folder.ini";
    EXPECT_FALSE(File_WriteWholeAtomic(nowhere.c_str(), "x", 1));
    EXPECT_EQ(FilesInArea(), 1);
}

TEST_F(IniFiles, SaveAreaCopyWinsOverTheBundle) {
    WriteFileText(Area() + "saved.ini", "[s]\nfrom=save\n");
    WriteFileText(root.Sub("bundle/saved.ini"), "[s]\nfrom=bundle\n");
    WriteFileText(root.Sub("bundle/other.ini"), "[s]\nfrom=bundle\n");
    IniFile saved("saved.ini");
    IniFile bundled("other.ini");
    EXPECT_EQ(ValueOf(saved, "s", "from"), "save");
    EXPECT_EQ(ValueOf(bundled, "s", "from"), "bundle");
}

}  // namespace

namespace {

TEST(OptionsIni, IntegersAndOrientationSwitches) {
    auto ini = IniFile::OpenFromText(
        "[DEFAULT]\nDebug=1\nTrace= -7x\nJunk=abc\nBig=99999999999\n"
        "OrientPortrait=True\nOrientLandscape=TRUE\nOrientPortraitFlipped=12345\nOrientLandscapeFlipped="
        "123456\n"
        "Zero=0\n[Windows]\nSleepMargin=10\n");
    const std::pair<const char*, int32_t> ints[] = {
        {"Debug", 1}, {"Trace", -7}, {"Junk", 0}, {"Big", INT32_MAX}};
    for (auto [key, expected] : ints) {
        int32_t v = 1234;
        EXPECT_TRUE(OptionsIniFile_GetInt(ini.get(), "DEFAULT", key, &v));
        EXPECT_EQ(v, expected) << key;
    }
    int32_t untouched = 5;
    EXPECT_FALSE(OptionsIniFile_GetInt(ini.get(), "DEFAULT", "SleepMargin", &untouched));
    EXPECT_EQ(untouched, 5);
    EXPECT_FALSE(OptionsIniFile_GetInt(nullptr, "DEFAULT", "Debug", &untouched));

    const std::pair<const char*, bool> switches[] = {
        {"OrientPortrait", true},
        {"OrientLandscape", false},
        {"OrientPortraitFlipped", true},
        {"OrientLandscapeFlipped", false},
        {"Zero", false},
    };
    for (auto [key, expected] : switches) {
        bool v = !expected;
        EXPECT_TRUE(OptionsIniFile_GetSwitch(ini.get(), "DEFAULT", key, &v));
        EXPECT_EQ(v, expected) << key;
    }
}

}  // namespace

namespace {

// Texts made of the format's own marks: whatever parses must write out and read back the same, and
// whatever SetValue accepts must read back unchanged.
TEST(IniFormat, RandomTextsSurviveARewrite) {
    const char alphabet[] = "[]=;#\"' \t\r\nab\xEF\xBB\xBF";
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    auto randomText = [&](size_t maxLength) {
        std::string s;
        const size_t n = next() % (maxLength + 1);
        for (size_t i = 0; i < n; ++i) s += alphabet[next() % (sizeof(alphabet) - 1)];
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(40);
        const std::string once = IniFile::OpenFromText(text.c_str())->Write();
        ASSERT_EQ(IniFile::OpenFromText(once.c_str())->Write(), once) << testing::PrintToString(text);

        auto ini = IniFile::OpenFromText("");
        const std::string section = randomText(4), key = randomText(4), value = randomText(8);
        ASSERT_TRUE(ini->SetValue(section.c_str(), key.c_str(), value.c_str()));
        ASSERT_EQ(ini->FindEntry(section.c_str(), key.c_str())->value, value);
        // What is written reads back as it was; what the file cannot hold is left out, never mangled.
        auto back = IniFile::OpenFromText(ini->Write().c_str());
        IniEntry* e = back->FindEntry(section.c_str(), key.c_str());
        if (e) {
            ASSERT_EQ(e->value, value) << testing::PrintToString(section + "|" + key + "|" + value);
        }
        int entries = 0;
        for (const auto& [name, s] : back->Sections()) entries += static_cast<int>(s.keys.size());
        ASSERT_LE(entries, e ? 1 : 0) << testing::PrintToString(section + "|" + key + "|" + value);
    }
}

}  // namespace

}  // namespace test_shell_ini
