// Clock, hashing, base64 and the small support services of the shell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/shell/support/base64.h"
#include "runner/core/containers/carray.h"
#include "runner/shell/support/csv.h"
#include "runner/shell/support/hash.h"
#include "runner/shell/support/release_mode.h"
#include "runner/shell/support/support.h"
#include "runner/shell/support/timing.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_support {

namespace {

int64_t g_fakeNow = 0;
int64_t FakeClock() {
    return g_fakeNow;
}

TEST(Timing, CountsFromInitOnTheInjectedClock) {
    g_fakeNow = 5'000'000;
    Timing_SetClockSource(&FakeClock);
    Timing_Init();
    EXPECT_EQ(Timing_GetMicroseconds(), 0);
    g_fakeNow += 16'667;
    EXPECT_EQ(Timing_GetMicroseconds(), 16'667);
    Timing_SetClockSource(nullptr);
    Timing_Init();
    const int64_t a = Timing_GetMicroseconds();
    EXPECT_GE(Timing_GetMicroseconds(), a);
}

// Published reference values of the 32-bit x86 variant.
TEST(Hash, MurmurHash3MatchesReferenceValues) {
    struct Case {
        std::string bytes;
        uint32_t seed;
        uint32_t expected;
    };
    const Case cases[] = {
        {"", 0, 0x00000000u},
        {"", 1, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {std::string("\0\0\0\0", 4), 0, 0x2362F9DEu},
        {std::string("\0\0\0", 3), 0, 0x85F0B427u},
        {std::string("\0\0", 2), 0, 0x30F4C306u},
        {std::string("\0", 1), 0, 0x514E28B7u},
        {"\xFF\xFF\xFF\xFF", 0, 0x76293B50u},
        {"\x21\x43\x65\x87", 0, 0xF55B516Bu},
        {"\x21\x43\x65\x87", 0x5082EDEEu, 0x2362F9DEu},
        {"\x21\x43\x65", 0, 0x7E4A8634u},
        {"\x21\x43", 0, 0xA0F7B07Au},
        {"\x21", 0, 0x72661CF4u},
        {"Hello, world!", 1234, 0xFAF6CDB3u},
        {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(Hash_MurmurHash3(c.bytes.data(), c.bytes.size(), c.seed), c.expected);
    }
    EXPECT_EQ(Hash_MurmurHash3String("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
    EXPECT_EQ(Hash_MurmurHash3String(""), 0u);
}

TEST(Hash, SmallIntegerAndTextHelpers) {
    const std::pair<uint32_t, uint32_t> powers[] = {
        {0, 0},           {1, 1},       {2, 2},       {3, 4},
        {5, 8},           {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u},
        {0x80000001u, 0},
    };
    for (auto [n, p] : powers) EXPECT_EQ(NextPowerOfTwo(n), p) << n;

    EXPECT_TRUE(String_Equal("abc", "abc"));
    EXPECT_FALSE(String_Equal("abc", "abcd"));
    EXPECT_FALSE(String_Equal("abc", nullptr));
    EXPECT_TRUE(String_Equal(nullptr, nullptr));

    EXPECT_EQ(String_DirectoryPart("a/b\\c.txt", false), "a/b");
    EXPECT_EQ(String_DirectoryPart("a/b\\c.txt", true), "a/b\\");
    EXPECT_EQ(String_DirectoryPart("name.txt", true), "");
    EXPECT_EQ(String_DirectoryPart("/x", false), "");

    EXPECT_EQ(WideStr_Length(L"w\u00e9de"), 4u);
    EXPECT_FALSE(Platform_IsBigEndian());

    ::unsetenv("ZV_TEST_UNSET_VARIABLE");
    EXPECT_FALSE(Env_GetUtf8("ZV_TEST_UNSET_VARIABLE").has_value());
    ::setenv("ZV_TEST_SET_VARIABLE", "caf\xC3\xA9", 1);
    EXPECT_EQ(Env_GetUtf8("ZV_TEST_SET_VARIABLE").value_or(""), "caf\xC3\xA9");
}

// Expected texts from the system's base64 tool.
TEST(Base64, EncodesLikeTheReferenceTool) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xFF\xFE\x10", 4), "AP/+EA=="},
    };
    for (const auto& [in, out] : cases) {
        char buf[32];
        ASSERT_TRUE(base64_encode(in.data(), in.size(), buf, out.size() + 1));
        EXPECT_STREQ(buf, out.c_str());

        std::vector<char> back(in.size() + 1, '#');
        EXPECT_EQ(Base64_DecodedLength(out.c_str()), in.size()) << out;
        EXPECT_EQ(base64_decode(out.c_str(), back.size(), back.data(), true), in.size());
        EXPECT_EQ(std::string(back.data(), in.size()), in);
        EXPECT_EQ(back[in.size()], 0);
    }
}

TEST(Base64, RoundTripsEveryLength) {
    std::string bytes;
    for (int n = 0; n < 70; ++n) {
        std::string text(4 * ((bytes.size() + 2) / 3) + 1, '?');
        ASSERT_TRUE(base64_encode(bytes.data(), bytes.size(), text.data(), text.size()));
        ASSERT_EQ(std::strlen(text.c_str()), text.size() - 1);
        EXPECT_EQ(Base64_DecodedLength(text.c_str()), bytes.size());
        std::string back(bytes.size(), '\0');
        EXPECT_EQ(base64_decode(text.c_str(), back.size(), back.data(), false), bytes.size());
        EXPECT_EQ(back, bytes);
        bytes += static_cast<char>(n * 37 + 11);
    }
}

TEST(Base64, EncodeRefusesABufferWithoutRoomForTheTerminator) {
    char buf[5];
    std::memset(buf, '#', sizeof(buf));
    {
        ErrorSuppressScope quiet;
        SuppressedErrorRaised = false;
        EXPECT_FALSE(base64_encode("abc", 3, buf, 4));
        EXPECT_TRUE(SuppressedErrorRaised);
    }
    EXPECT_EQ(buf[0], '#');
    EXPECT_TRUE(base64_encode("abc", 3, buf, 5));
    EXPECT_STREQ(buf, "YWJj");
}

TEST(Base64, DecodeStopsAtInvalidTextAndNeverOverflows) {
    unsigned char out[8];
    std::memset(out, 0xAA, sizeof(out));
    EXPECT_EQ(base64_decode("YWJj!!", sizeof(out), out, false), 3u);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);

    // The buffer bounds what is written, with and without the terminator.
    std::memset(out, 0xAA, sizeof(out));
    EXPECT_EQ(base64_decode("Zm9vYmFy", 4, out, false), 4u);
    EXPECT_EQ(out[4], 0xAA);
    std::memset(out, 0xAA, sizeof(out));
    EXPECT_EQ(base64_decode("Zm9vYmFy", 4, out, true), 3u);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0xAA);
    EXPECT_EQ(base64_decode("Zm9v", 0, out, true), 0u);

    // Lengths by groups of four; an empty text has none.
    EXPECT_EQ(Base64_DecodedLength(""), 0u);
    EXPECT_EQ(Base64_DecodedLength("QQ"), 1u);
    EXPECT_EQ(Base64_DecodedLength("QUI"), 2u);
    EXPECT_EQ(Base64_DecodedLength("YWJj!!"), 3u);
}

TEST(Csv, QuotedFieldsEmptyLinesAndExtraColumns) {
    const std::string text = "a,\"b,c\"\n\n1,2\r\n\"say \"\"hi\"\"\",\"two\nlines\",dropped\r";
    const CsvTable t = Csv_Parse(text.data(), text.size());
    EXPECT_EQ(t.columns, 2);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"a", "b,c"}));
    EXPECT_EQ(t.rows[1], (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(t.rows[2], (std::vector<std::string>{"say \"hi\"", "two\nlines"}));

    const std::string nul("x,y\n\0z,w\n", 9);
    EXPECT_EQ(Csv_Parse(nul.data(), nul.size()).rows.size(), 1u);  // a 0 byte ends the text
}

struct FakeGrid {
    int32_t columns = 0, rows = 0;
    std::vector<std::string> cells;
};
FakeGrid g_grid;

using CsvGameFiles = GameFilesTest;

TEST_F(CsvGameFiles, LoadsAFileOfTheGameFolderIntoAGridThroughTheHooks) {
    const std::string text = "a,\"b,c\"\n\n1,2";
    std::FILE* f = std::fopen(root.Sub("bundle/table.csv").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    CsvHooks hooks;
    hooks.createGrid = [](int32_t columns, int32_t rows) {
        g_grid = FakeGrid{columns, rows, std::vector<std::string>(static_cast<size_t>(columns * rows))};
        return 7;
    };
    hooks.setCell = [](int32_t grid, int32_t column, int32_t row, const std::string& text) {
        EXPECT_EQ(grid, 7);
        g_grid.cells[static_cast<size_t>(row * g_grid.columns + column)] = text;
    };
    Csv_SetHooks(hooks);
    EXPECT_EQ(Csv_LoadToGrid("missing.csv"), -1);
    EXPECT_EQ(Csv_LoadToGrid("table.csv"), 7);
    EXPECT_EQ(g_grid.columns, 2);
    EXPECT_EQ(g_grid.rows, 2);
    EXPECT_EQ(g_grid.cells, (std::vector<std::string>{"a", "b,c", "1", "2"}));
    Csv_SetHooks(CsvHooks{});
}

struct Tracked {
    explicit Tracked(int* counter) : counter(counter) {}
    ~Tracked() { ++*counter; }
    int* counter;
};

TEST(CArray, OwningVariantDestroysWhatItLetsGo) {
    int destroyed = 0;
    {
        cOwningArrayDelete<Tracked> rooms;
        rooms.SetLength(3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rooms[i], nullptr);
            rooms[i] = new Tracked(&destroyed);
        }
        rooms.SetLength(1);
        EXPECT_EQ(destroyed, 2);
        EXPECT_FALSE(rooms.ReleaseAt(1));
        rooms.SetLength(4);
        EXPECT_EQ(rooms[3], nullptr);
        EXPECT_TRUE(rooms.ReleaseAt(0));
        EXPECT_EQ(destroyed, 3);
        rooms[2] = new Tracked(&destroyed);
    }
    EXPECT_EQ(destroyed, 4);  // the destructor releases the rest

    Tracked kept(&destroyed);
    {
        cArray<Tracked> plain;
        plain.SetLength(2);
        plain[0] = &kept;
        plain.Clear();
        EXPECT_EQ(plain.length, 0);
        EXPECT_EQ(plain.data, nullptr);
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(Support, MessageBoxTakesTheMainWindowCaption) {
    ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
    OsWindowDesc d;
    d.caption = "My Game";
    ASSERT_NE(OsWindow_Create(d), nullptr);
    std::string seen;
    OsWindow_SetMessageBoxHook([&](const std::string& caption, const std::string& text) {
        seen = caption + ": " + text;
        return IDOK;
    });
    EXPECT_EQ(Platform_ShowMessage("Saved."), IDOK);
    EXPECT_EQ(seen, "My Game: Saved.");
    OsWindow_SetMessageBoxHook(nullptr);
    OsWindow_Shutdown();
}

}  // namespace

namespace {

int g_lastForm = 0;
void CheckedForm(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    g_lastForm = 1;
}
void FastForm(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    g_lastForm = 2;
}

TEST(ReleaseMode, SwapsTheRegisteredFormsInTheFunctionTable) {
    Function_Register("zv_test_grid_get", &CheckedForm, 3);
    Run_RegisterReleaseModePair("zv_test_grid_get", &CheckedForm, &FastForm);
    int32_t id = -1;
    for (int32_t i = 0; i < Function_Count(); ++i)
        if (std::strcmp(Function_EntryAt(i)->name, "zv_test_grid_get") == 0) id = i;
    ASSERT_GE(id, 0);
    auto current = [id]() { return Function_EntryAt(id)->implementation; };

    RValue on;
    ConstructValueBool(&on, 1);
    RValue result;
    ConstructValueUnset(&result);
    F_ZvlReleaseMode(result, nullptr, nullptr, 1, &on);
    EXPECT_TRUE(Run_GetReleaseMode());
    EXPECT_EQ(current(), &FastForm);

    Run_SetReleaseMode(false);
    EXPECT_EQ(current(), &CheckedForm);
}

}  // namespace

}  // namespace test_shell_support
