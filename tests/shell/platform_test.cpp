// The random generator and the platform queries.
#include <gtest/gtest.h>

#include "platform/window/window.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runner/core/value/value.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/platform/random.h"
#include "tests/shell/spawn_catcher.h"

namespace test_shell_platform {

namespace {

std::vector<uint32_t> Draw(int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(Random_Next());
    return out;
}

TEST(RandomGenerator, SeedFillsTheStateAndFixesTheSequence) {
    Random_SetSeed(0);
    // The first word of seed 0: (0 * 214013 + 2531011) >> 16.
    EXPECT_EQ(g_RandomState.words[0], 38u);
    EXPECT_EQ(g_RandomState.words[1], ((38u * 214013u + 2531011u) >> 16));
    EXPECT_EQ(g_RandomState.index, 0u);
    const auto first = Draw(40);
    Random_SetSeed(0);
    EXPECT_EQ(Draw(40), first);
    Random_SetSeed(1);
    EXPECT_NE(Draw(40), first);
    EXPECT_EQ(Random_GetSeed(), 1u);
}

TEST(RandomGenerator, SavedStateReplaysTheSequence) {
    Random_SetSeed(1234);
    Draw(7);
    const RandomState saved = g_RandomState;
    const auto next = Draw(20);
    g_RandomState = saved;
    EXPECT_EQ(Draw(20), next);
}

TEST(RandomGenerator, BoundsTakeTheMagnitudeAndRealsStayBelow) {
    Random_SetSeed(99);
    const RandomState saved = g_RandomState;
    std::vector<uint32_t> neg, pos;
    for (int i = 0; i < 500; ++i) neg.push_back(Random_IntBelow(-6));
    g_RandomState = saved;
    for (int i = 0; i < 500; ++i) pos.push_back(Random_IntBelow(6));
    EXPECT_EQ(neg, pos);
    std::map<uint32_t, int> seen;
    for (uint32_t v : pos) ++seen[v];
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.rbegin()->first, 5u);
    EXPECT_EQ(Random_IntBelow(0), 0u);
    for (int i = 0; i < 500; ++i) {
        const double r = Random_RealBelow(2.5);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 2.5);
    }
}

class PlatformQueries : public ::testing::Test {
  protected:
    void TearDown() override { Platform_SetHooks(PlatformHooks{}); }
};

TEST_F(PlatformQueries, UrlsAreNormalised) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
        {"https://example.com//x///y", "https://example.com/x/y"},
        {"//a//b", "/a/b"},
        {"https://a.b/c?u=http://d.e", "https://a.b/c?u=http://d.e"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenURL_Normalise(c.in), c.out) << c.in;
}

TEST_F(PlatformQueries, OpenUrlStartsTheOpenerWithAnArgumentVectorForWebAddressesOnly) {
    SpawnCatcher opener;
    const auto& started = opener.started;

    EXPECT_EQ(OpenURL("https:\\\\example.com\\page; rm -rf ~"), 0);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.com/page; rm -rf ~"}));
    EXPECT_EQ(OpenURL("HTTP://Example.com"), 0);

    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "-h", "ftp://x", "httpx://a", ""})
        EXPECT_EQ(OpenURL(refused), 1) << refused;
    EXPECT_EQ(OpenURL(nullptr), 1);
    EXPECT_EQ(started.size(), 2u);

    opener.works = false;
    EXPECT_EQ(OpenURL("http://example.com"), 1);
}

TEST_F(PlatformQueries, MachineIdComesFromTheIdFile) {
    const std::string path = ::testing::TempDir() + "zv_machine_id_" + std::to_string(getpid());
    {
        std::ofstream out(path);
        out << "0123456789abcdef0123456789abcdef\n";
    }
    PlatformHooks hooks;
    hooks.machineIdPath = path.c_str();
    Platform_SetHooks(hooks);
    EXPECT_EQ(Platform_GetMachineId(), "0123456789abcdef0123456789abcdef");
    std::remove(path.c_str());
    EXPECT_EQ(Platform_GetMachineId(), "NOT SUPPORTED");
    {
        std::ofstream out(path);  // empty
    }
    EXPECT_EQ(Platform_GetMachineId(), "NOT SUPPORTED");
    std::remove(path.c_str());
}

TEST_F(PlatformQueries, LanguageAndRegionComeFromTheLocale) {
    struct Case {
        const char* lang;
        const char* language;
        const char* region;
    };
    const char* savedAll = std::getenv("LC_ALL");
    const std::string saved = savedAll ? savedAll : "";
    const Case cases[] = {{"de_AT.UTF-8", "de", "AT"},
                          {"pt_BR", "pt", "BR"},
                          {"sr_RS@latin", "sr", "RS"},
                          {"C.UTF-8", "en", "US"},
                          {"fr", "fr", ""}};
    for (const Case& c : cases) {
        setenv("LC_ALL", c.lang, 1);
        EXPECT_STREQ(Platform_GetLanguage(), c.language) << c.lang;
        EXPECT_STREQ(Platform_GetRegion(), c.region) << c.lang;
    }
    if (savedAll)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST_F(PlatformQueries, SmallAnswers) {
    EXPECT_EQ(Platform_GetDevice(), -1);
    EXPECT_EQ(Platform_GetDpiX(), 96);
    // The screen's own density when the window system reports one; 96 when it reports none.
    ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
    OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 60, 144.0f, 120.0f});
    EXPECT_EQ(Platform_GetDpiX(), 144);
    EXPECT_EQ(Platform_GetDpiY(), 120);
    OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 60, 0.0f, -1.0f});
    EXPECT_EQ(Platform_GetDpiX(), 96);
    EXPECT_EQ(Platform_GetDpiY(), 96);
    OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 60});
    OsWindow_Shutdown();
    Platform_SetBrowserSize(800, 600);
    EXPECT_EQ(Platform_GetBrowserWidth(), 800);
    EXPECT_EQ(Platform_GetBrowserHeight(), 600);
    EXPECT_GT(Platform_GetOsVersion(), 65536);  // major version 1 or more
}

TEST_F(PlatformQueries, InfoMapHoldsTheAdapterRecordInOrder) {
    static std::vector<std::pair<std::string, std::string>> added;
    added.clear();
    static int locks = 0;
    PlatformHooks hooks;
    hooks.dsMapCreate = [] { return 7; };
    hooks.dsMapAdd = [](int32_t map, const char* key, const RValue* v) {
        EXPECT_EQ(map, 7);
        std::string shown;
        if (RValue_Kind(v) == VALUE_STRING)
            shown = RValue_StringText(v);
        else if (RValue_Kind(v) == VALUE_PTR)
            shown = v->ptr ? "ptr" : "null";
        else
            shown = std::to_string(static_cast<long long>(v->real));
        added.emplace_back(key, shown);
    };
    hooks.dsLock = [] { ++locks; };
    hooks.dsUnlock = [] { --locks; };
    hooks.adapterInfo = [](VideoAdapterInfo* info) {
        info->description = "Soft Renderer";
        info->vendorId = 0x10de;
        info->dedicatedVideoMemory = 1ull << 33;
        static int device;
        info->device = &device;
        return true;
    };
    Platform_SetHooks(hooks);
    EXPECT_EQ(Platform_GetInfoMap(), 7);
    EXPECT_EQ(locks, 0);
    ASSERT_EQ(added.size(), 11u);
    EXPECT_EQ(added[0], (std::pair<std::string, std::string>{"video_adapter_description", "Soft Renderer"}));
    EXPECT_EQ(added[1], (std::pair<std::string, std::string>{"video_adapter_vendorid", "4318"}));
    EXPECT_EQ(added[5],
              (std::pair<std::string, std::string>{"video_adapter_dedicatedvideomemory", "8589934592"}));
    EXPECT_EQ(added[8], (std::pair<std::string, std::string>{"video_d3d11_device", "ptr"}));
    EXPECT_EQ(added[10], (std::pair<std::string, std::string>{"video_d3d11_swapchain", "null"}));

    Platform_SetHooks(PlatformHooks{});
    EXPECT_EQ(Platform_GetInfoMap(), -1);
}

}  // namespace

}  // namespace test_shell_platform
