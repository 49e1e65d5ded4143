// The HTTP client against a server of the test's own on the loopback: requests made through the
// http built-ins, their result maps as the asynchronous queue hands them out, and the failures a
// hostile or absent server causes.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runner/shell/async/async_queue.h"
#include "runner/shell/http/http_builtins.h"
#include "runner/shell/http/http_library.h"
#include "runner/shell/http/http_request.h"
#include "tests/shell/filebuiltins_fixture.h"
#include "tests/shell/local_http_server.h"

namespace test_shell_http {

namespace {

// A ds_map stand-in: keys to texts or numbers.
struct FakeMap {
    std::map<std::string, std::string> text;
    std::map<std::string, double> real;
};
std::map<int32_t, FakeMap> g_maps;
int32_t g_nextMap = 1;
std::vector<FakeMap> g_events;  // the map of each HTTP event, as it was while the event ran
std::map<int32_t, std::vector<std::pair<std::string, std::string>>> g_headerMaps;

class HttpTest : public FileBuiltinsTest {
  protected:
    void SetUp() override {
        FileBuiltinsTest::SetUp();
        g_maps.clear();
        g_events.clear();
        g_headerMaps.clear();
        AsyncHooks async;
        async.createMap = [] {
            g_maps[g_nextMap];
            return g_nextMap++;
        };
        async.createMapFromEntries = [](const AsyncMapEntry* e, int32_t n) {
            FakeMap& m = g_maps[g_nextMap];
            for (int32_t i = 0; i < n; ++i) {
                if (e[i].text)
                    m.text[e[i].key] = e[i].text;
                else
                    m.real[e[i].key] = e[i].real;
            }
            return g_nextMap++;
        };
        async.destroyMap = [](int32_t index) { g_maps.erase(index); };
        // Progress events (no "http_status") come before each result and are left out.
        async.raiseOtherEvent = [](int32_t number) {
            if (number == ASYNC_HTTP && g_maps.count(g_AsyncLoadMap) &&
                g_maps[g_AsyncLoadMap].real.count("http_status"))
                g_events.push_back(g_maps[g_AsyncLoadMap]);
        };
        Async_SetHooks(async);
        HttpHooks http;
        http.mapAddText = [](int32_t map, const char* key, const char* value) {
            if (g_maps.count(map) && !g_maps[map].text.count(key)) g_maps[map].text[key] = value;
        };
        http.mapVisit = [](int32_t map, void (*visit)(const char*, bool, const char*, void*), void* user) {
            if (!g_headerMaps.count(map)) return false;
            for (const auto& kv : g_headerMaps[map]) visit(kv.first.c_str(), true, kv.second.c_str(), user);
            return true;
        };
        Http_SetHooks(http);
        int32_t probe = -1;
        if (!Function_FindIdByName("http_get", &probe)) Http_RegisterBuiltins();
    }
    void TearDown() override {
        HTTP_Shutdown();
        HTTP_SetResponseCap(kHttpDefaultResponseCap);
        HTTP_SetReceiveTimeout(60);
        Async_Reset();
        Async_SetHooks(AsyncHooks{});
        Http_SetHooks(HttpHooks{});
        FileBuiltinsTest::TearDown();
    }
    // Pumps the asynchronous queue as the frames do until n events arrived (bounded).
    bool WaitForEvents(size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (g_events.size() < n && std::chrono::steady_clock::now() < deadline) {
            Async_ProcessQueue();
            std::this_thread::yield();
        }
        return g_events.size() >= n;
    }
    // The event of request id (the events arrive in finishing order).
    const FakeMap* EventOf(double id) {
        for (const FakeMap& m : g_events)
            if (m.real.at("id") == id) return &m;
        return nullptr;
    }
    LocalHttpServer server;
};

TEST_F(HttpTest, GetPostRedirectAndLargeBodiesArriveAsResultMaps) {
    const double get = Real("http_get", {server.Url("/hello")});
    const double post = Real("http_post_string", {server.Url("/echo"), "a=1&b=2"});
    const double redirected = Real("http_get", {server.Url("/redirect")});
    const double big = Real("http_get", {server.Url("/big")});
    ASSERT_TRUE(WaitForEvents(4));

    const FakeMap* m = EventOf(get);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text.at("result"), "hello");
    EXPECT_EQ(m->text.at("url"), server.Url("/hello"));
    EXPECT_EQ(m->real.at("status"), 0);
    EXPECT_EQ(m->real.at("http_status"), 200);
    EXPECT_TRUE(g_maps.count(static_cast<int32_t>(m->real.at("response_headers"))) == 0)
        << "the header map goes with its record after the event";

    m = EventOf(post);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text.at("result"), "POST a=1&b=2");

    m = EventOf(redirected);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text.at("result"), "hello");
    EXPECT_EQ(m->real.at("http_status"), 200);

    m = EventOf(big);
    ASSERT_NE(m, nullptr);
    const std::string& body = m->text.at("result");
    ASSERT_EQ(body.size(), LocalHttpServer::kBigSize);
    EXPECT_EQ(body[LocalHttpServer::kBigSize - 1],
              static_cast<char>('a' + (LocalHttpServer::kBigSize - 1) % 26));
}

TEST_F(HttpTest, DuplicateResponseHeadersKeepTheFirstValue) {
    // The header map lives until the record goes: read it while the event runs.
    std::string dup;
    AsyncHooks async = Async_Hooks();
    static std::string* seen;
    seen = &dup;
    async.raiseOtherEvent = [](int32_t) {
        if (!g_maps[g_AsyncLoadMap].real.count("http_status")) return;
        const int32_t headers = static_cast<int32_t>(g_maps[g_AsyncLoadMap].real["response_headers"]);
        *seen = g_maps[headers].text["X-Dup"];
        g_events.push_back(g_maps[g_AsyncLoadMap]);
    };
    Async_SetHooks(async);
    Real("http_get", {server.Url("/hello")});
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(dup, "first");
}

// "status" is 0 only for an answer that brought bytes: an empty 200 is -1, and so is a transfer that
// failed after some bytes came (they are not the answer).
TEST_F(HttpTest, FailuresAndEmptyAnswersAreNegativeAndAnswersWithABodyAreSuccesses) {
    HTTP_SetReceiveTimeout(1);
    HTTP_SetResponseCap(1 << 20);
    struct Case {
        std::string url;
        double status, httpStatus;
        const char* result;  // null: not checked
    };
    const Case cases[] = {
        {server.Url("/missing"), 0, 404, "nope"},
        {server.Url("/empty"), -1, 200, ""},
        {"http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/", -1, 0, ""},
        {server.Url("/stall"), -1, 0, nullptr},      // times out
        {server.Url("/endless"), -1, 200, nullptr},  // passes the cap
        {server.Url("/liar"), -1, 200, nullptr},     // ends short of its announced length
    };
    std::vector<double> ids;
    for (const Case& c : cases) ids.push_back(Real("http_get", {c.url}));
    ASSERT_TRUE(WaitForEvents(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FakeMap* m = EventOf(ids[i]);
        ASSERT_NE(m, nullptr) << cases[i].url;
        EXPECT_EQ(m->real.at("status"), cases[i].status) << cases[i].url;
        EXPECT_EQ(m->real.at("http_status"), cases[i].httpStatus) << cases[i].url;
        if (cases[i].result) {
            EXPECT_EQ(m->text.at("result"), cases[i].result) << cases[i].url;
        }
        EXPECT_LE(m->text.at("result").size(), size_t{1} << 20) << cases[i].url;
    }
    EXPECT_NE(console.Text().find("HttpError:"), std::string::npos);
}

// The transfer library is opened by the first request, not with the runner. When it cannot be opened
// the request fails and the console says which file and what installs it; once it can, requests
// are answered.
TEST_F(HttpTest, TheLibraryOpensAtTheFirstRequestAndSaysWhyWhenItCannot) {
    HttpLibrary_SetFileName("libzv-no-such-transfer.so.0");
    EXPECT_FALSE(HttpLibrary_IsOpen());
    const double failed = Real("http_get", {server.Url("/hello")});
    ASSERT_TRUE(WaitForEvents(1));
    const FakeMap* m = EventOf(failed);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->real.at("status"), -1);
    EXPECT_EQ(m->real.at("http_status"), 0);
    EXPECT_NE(console.Text().find("HttpError:Open request: the HTTP library could not be opened: "
                                  "libzv-no-such-transfer.so.0"),
              std::string::npos)
        << console.Text();
    EXPECT_NE(console.Text().find("(scripts/setup.sh installs it)"), std::string::npos);
    EXPECT_FALSE(HttpLibrary_IsOpen());
    // Without the library an address is taken as it stands.
    EXPECT_EQ(HTTP_CrackUrl("http://example.test:443/a"), "http://example.test:443/a");

    HttpLibrary_ResetFileName();
    const double answered = Real("http_get", {server.Url("/hello")});
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_TRUE(HttpLibrary_IsOpen());
    m = EventOf(answered);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text.at("result"), "hello");
}

TEST_F(HttpTest, OnlyHttpAndHttpsUrlsStartRequests) {
    HTTP_REQ_CONTEXT* before = Async_RequestListHead();
    for (const char* url :
         {"HTTP://127.0.0.1/", "ftp://127.0.0.1/", "file:///etc/passwd", "", "127.0.0.1/"}) {
        EXPECT_EQ(Real("http_get", {url}), -1) << url;
        EXPECT_EQ(Real("http_post_string", {url, "x"}), -1) << url;
        EXPECT_EQ(Real("http_request", {url, "GET", -1, ""}), -1) << url;
    }
    EXPECT_EQ(Async_RequestListHead(), before);
}

TEST(HttpUrl, Port443IsAlwaysSecure) {
    EXPECT_EQ(HTTP_CrackUrl("http://example.test:443/a?b=1"), "https://example.test:443/a?b=1");
    EXPECT_EQ(HTTP_CrackUrl("http://example.test:8443/a"), "http://example.test:8443/a");
    EXPECT_EQ(HTTP_CrackUrl("https://example.test/a"), "https://example.test/a");
}

TEST_F(HttpTest, ConnectTimeoutIsKeptWithinItsRange) {
    const auto timeout = [&] {
        const RValue& r = Call("http_get_connect_timeout", {});
        EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_INT32));
        return r.i32;
    };
    // A fraction below 1 ms must not truncate to 0, which the transport reads as "no time-out".
    const struct {
        double given;
        int32_t kept;
    } cases[] = {{0, 1}, {0.5, 1}, {-3, 1}, {700000, 600000}, {1e12, 600000}, {60000, 60000}};
    for (const auto& c : cases) {
        Call("http_set_connect_timeout", {c.given});
        EXPECT_EQ(timeout(), c.kept) << c.given;
    }
    EXPECT_EQ(Text("http_get_request_crossorigin"), "");
}

TEST_F(HttpTest, FullRequestsSendTheHeaderMapAndTheBodyLengthItAsks) {
    g_headerMaps[7] = {{"content-length", "3"}, {"X-Custom", "yes"}};
    const double shortened = Real("http_request", {server.Url("/echo"), "PUT", 7, "abcdef"});
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(EventOf(shortened)->text.at("result"), "PUT abc");
    LocalHttpServer::Request r = server.LastRequest();
    EXPECT_NE(r.headers.find("content-length: 3\r\n"), std::string::npos) << r.headers;
    EXPECT_NE(r.headers.find("X-Custom: yes\r\n"), std::string::npos);

    // The exact spelling carries the final length, whatever value the map gave.
    // The line keeps its place among the others.
    g_headerMaps[8] = {{"X-Before", "1"}, {"Content-Length", "100"}, {"X-After", "2"}};
    const double exact = Real("http_request", {server.Url("/echo"), "POST", 8, "abcdef"});
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(EventOf(exact)->text.at("result"), "POST abcdef");
    EXPECT_NE(server.LastRequest().headers.find("X-Before: 1\r\nContent-Length: 6\r\nX-After: 2\r\n"),
              std::string::npos)
        << server.LastRequest().headers;
}

// The announced length is the final answer's: after a redirect, an answer that announces none
// leaves it at -1 rather than the redirect's own length.
int32_t g_finalLength = -2;
int32_t KeepFinalLength(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad) {
    g_finalLength = record->contentLength;
    *asyncLoad = -1;
    return 0;
}

TEST_F(HttpTest, TheAnnouncedLengthIsTheFinalAnswers) {
    const std::pair<const char*, int32_t> cases[] = {{"/hello", 5}, {"/unsized", -1}, {"/moved", -1}};
    for (const auto& [path, length] : cases) {
        g_finalLength = -2;
        HTTP_Get(server.Url(path).c_str(), KeepFinalLength, nullptr, nullptr, 60000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (g_finalLength == -2 && std::chrono::steady_clock::now() < deadline) {
            Async_ProcessQueue();
            std::this_thread::yield();
        }
        EXPECT_EQ(g_finalLength, length) << path;
    }
}

TEST_F(HttpTest, ANinthRequestWaitsForAFreeThread) {
    std::vector<double> ids;
    for (int i = 0; i < kHttpMaxThreads + 1; ++i) ids.push_back(Real("http_get", {server.Url("/hello")}));
    EXPECT_EQ(HTTP_RunningThreads(), kHttpMaxThreads);
    // Requests push at the head of the list: the last one made is the one waiting.
    EXPECT_EQ(Async_RequestListHead()->id, ids.back());
    EXPECT_EQ(Async_RequestListHead()->state, ASYNC_STATE_WAIT_GET);
    ASSERT_TRUE(WaitForEvents(ids.size()));
    for (double id : ids) EXPECT_EQ(EventOf(id)->text.at("result"), "hello");
}

TEST_F(HttpTest, GetFileWritesTheBodyIntoASubFolderOfTheSaveArea) {
    HTTP_SetReceiveTimeout(1);
    const double id = Real("http_get_file", {server.Url("/hello"), "downloads/deep/hello.txt"});
    const double failed = Real("http_get_file", {server.Url("/stall"), "downloads/never.txt"});
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(EventOf(id)->real.at("status"), 0);
    EXPECT_EQ(EventOf(id)->text.at("result"), Area() + "downloads/deep/hello.txt");
    EXPECT_EQ(ReadFileText(Area() + "downloads/deep/hello.txt"), "hello");
    EXPECT_EQ(EventOf(failed)->real.at("status"), -1);
    EXPECT_FALSE(File_ExistsUtf8((Area() + "downloads/never.txt").c_str()));
}

}  // namespace

}  // namespace test_shell_http
