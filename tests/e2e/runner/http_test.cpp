// HTTP requests and zip archives in a running game: a probe's Step calls the http_* and zip_*
// built-ins by name as compiled code does, against a loopback server of the test's own; the results
// come back through the HTTP and Save-Load events, whose handlers read async_load.
#include <gtest/gtest.h>
#include <strings.h>
#include <zip.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "runner/shell/files/save_area.h"
#include "tests/e2e/builtin_order.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/shell/local_http_server.h"

namespace e2e_http {

namespace {

constexpr int kEventOther = 7;

struct Probe {
    std::vector<std::map<std::string, std::string>> http;  // final HTTP results, values as text
    std::vector<std::pair<double, double>> saveLoad;       // (id, status)
};
Probe g_probe;

Val AsyncLoad(CInstance* self) {
    Val map;
    EXPECT_TRUE(AsyncLoad(self, &map));
    return map;
}

std::string AsText(const Val& v) {
    return v.Kind() == VALUE_STRING ? v.Text() : std::to_string(static_cast<long long>(v.Real()));
}

void ProbeHttp(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map = AsyncLoad(self);
    // Progress events carry status 1 and no http_status.
    if (Call(self, "ds_map_exists", {map, Val("http_status")}).Real() == 0) return;
    std::map<std::string, std::string> result;
    for (const char* key :
         {"id", "status", "http_status", "result", "url", "contentLength", "sizeDownloaded"})
        if (Call(self, "ds_map_exists", {map, Val(key)}).Real() != 0)
            result[key] = AsText(Call(self, "ds_map_find_value", {map, Val(key)}));
    Val headers = Call(self, "ds_map_find_value", {map, Val("response_headers")});
    Val dup = Call(self, "ds_map_find_value", {headers, Val("X-Dup")});
    if (dup.Kind() == VALUE_STRING) result["X-Dup"] = dup.Text();
    g_probe.http.push_back(result);
}

void ProbeSaveLoad(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map = AsyncLoad(self);
    g_probe.saveLoad.emplace_back(Call(self, "ds_map_find_value", {map, Val("id")}).Real(),
                                  Call(self, "ds_map_find_value", {map, Val("status")}).Real());
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_62", AsCompiled(&ProbeHttp)},
    {"zvl_Object_obj_probe_Other_72", AsCompiled(&ProbeSaveLoad)},
};
const CompiledFunctionTable kTable{kDefs, 3};

class HttpZip : public StepProbeTest {
  protected:
    void SetUp() override {
        g_probe = Probe{};
        ProbeGameSetup setup;
        setup.displayName = "e2e http";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{62, 1}, {72, 2}};
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
    }
    // Frames until the condition holds; the requests run on threads, so this counts frames, not time.
    template <typename Pred>
    bool Until(Pred pred) {
        return harness_->RunUntil(pred, 200000);
    }
    const std::map<std::string, std::string>* Result(double id) {
        for (const auto& r : g_probe.http)
            if (r.at("id") == std::to_string(static_cast<long long>(id))) return &r;
        return nullptr;
    }
};

TEST_F(HttpZip, RequestsAnswerThroughTheHttpEvent) {
    LocalHttpServer server;
    double get = -1, missing = -1, empty = -1, post = -1, refused = -1, into = -1, intoEmpty = -1;
    Val target;
    InStep([&](CInstance* self) {
        get = Call(self, "http_get", {Val(server.Url("/hello").c_str())}).Real();
        missing = Call(self, "http_get", {Val(server.Url("/missing").c_str())}).Real();
        empty = Call(self, "http_get", {Val(server.Url("/empty").c_str())}).Real();
        Val headers = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {headers, Val("X-Game"), Val("probe")});
        post = Call(self, "http_request",
                    {Val(server.Url("/echo").c_str()), Val("POST"), headers, Val("score=10")})
                   .Real();
        target = Call(self, "buffer_create", {Val(0), Val(1), Val(1)});
        into =
            Call(self, "http_request", {Val(server.Url("/big").c_str()), Val("GET"), Val(-1), target}).Real();
        // An empty answer into a buffer whose position was moved leaves the position where it was.
        const Val moved = Call(self, "buffer_create", {Val(16), Val(0), Val(1)});
        Call(self, "buffer_seek", {moved, Val(0), Val(5)});
        intoEmpty =
            Call(self, "http_request", {Val(server.Url("/empty").c_str()), Val("GET"), Val(-1), moved}).Real();
        const std::string closed = "http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/";
        refused = Call(self, "http_get", {Val(closed.c_str())}).Real();
        EXPECT_EQ(Call(self, "http_get", {Val("ftp://127.0.0.1/")}).Real(), -1);
        // The connect time-out is a 32-bit integer, kept within 1 to 600000 milliseconds.
        const Val timeout = Call(self, "http_get_connect_timeout");
        EXPECT_EQ(timeout.Kind(), VALUE_INT32);
        EXPECT_EQ(timeout.Real(), 60000);
        Call(self, "http_set_connect_timeout", {Val(0)});
        EXPECT_EQ(Call(self, "http_get_connect_timeout").Real(), 1);
        Call(self, "http_set_connect_timeout", {Val(0.5)});
        EXPECT_EQ(Call(self, "http_get_connect_timeout").Real(), 1);
        Call(self, "http_set_connect_timeout", {Val(700000)});
        EXPECT_EQ(Call(self, "http_get_connect_timeout").Real(), 600000);
        Call(self, "http_set_connect_timeout", {Val(60000)});
    });
    ASSERT_TRUE(Until([] { return g_probe.http.size() == 7; }));
    ASSERT_NE(Result(get), nullptr);
    EXPECT_EQ(Result(get)->at("result"), "hello");
    EXPECT_EQ(Result(get)->at("status"), "0");
    EXPECT_EQ(Result(get)->at("http_status"), "200");
    EXPECT_EQ(Result(get)->at("X-Dup"), "first");  // from the response-header map
    EXPECT_EQ(Result(missing)->at("status"), "0");
    EXPECT_EQ(Result(missing)->at("http_status"), "404");
    // An answer without a single byte is no result.
    EXPECT_EQ(Result(empty)->at("status"), "-1");
    EXPECT_EQ(Result(empty)->at("http_status"), "200");
    EXPECT_EQ(Result(post)->at("result"), "POST score=10");
    EXPECT_NE(server.LastRequestTo("/echo").headers.find("X-Game: probe"), std::string::npos);
    EXPECT_EQ(Result(refused)->at("status"), "-1");
    EXPECT_EQ(Result(refused)->at("http_status"), "0");
    const std::string size = std::to_string(LocalHttpServer::kBigSize);
    EXPECT_EQ(Result(into)->at("contentLength"), size);
    EXPECT_EQ(Result(into)->at("sizeDownloaded"), size);
    EXPECT_EQ(Result(into)->at("result"), size);
    EXPECT_EQ(Result(intoEmpty)->at("result"), "5");
    EXPECT_EQ(Result(intoEmpty)->at("status"), "-1");
    EXPECT_EQ(Result(intoEmpty)->at("contentLength"), "0");
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "buffer_get_size", {target}).Real(),
                  static_cast<double>(LocalHttpServer::kBigSize));
        EXPECT_EQ(Call(self, "buffer_peek", {target, Val(27), Val(1)}).Real(), 'b');
        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_delete", {target}); }), "<no error>");
    });
}

// The value of the request's Accept line, or "(none)".
std::string AcceptLine(const std::string& headers) {
    for (size_t at = 0; at < headers.size();) {
        const size_t end = headers.find("\r\n", at);
        const std::string line = headers.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (strncasecmp(line.c_str(), "Accept:", 7) == 0) {
            const size_t value = line.find_first_not_of(' ', 7);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return "(none)";
}

TEST_F(HttpZip, AGetNamesNoAcceptedTypesAndEveryOtherRequestAcceptsAll) {
    LocalHttpServer server;
    for (const char* path : {"/get", "/full-get", "/full-get-own", "/full-put", "/full-post", "/post"})
        server.Serve(path, "ok");
    InStep([&](CInstance* self) {
        Call(self, "http_get", {Val(server.Url("/get").c_str())});
        Call(self, "http_request", {Val(server.Url("/full-get").c_str()), Val("GET"), Val(-1), Val("")});
        Val own = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {own, Val("Accept"), Val("text/plain")});
        Call(self, "http_request", {Val(server.Url("/full-get-own").c_str()), Val("GET"), own, Val("")});
        Call(self, "http_request", {Val(server.Url("/full-put").c_str()), Val("PUT"), Val(-1), Val("x")});
        Call(self, "http_request", {Val(server.Url("/full-post").c_str()), Val("POST"), Val(-1), Val("x")});
        Call(self, "http_post_string", {Val(server.Url("/post").c_str()), Val("a=1")});
    });
    ASSERT_TRUE(Until([] { return g_probe.http.size() == 6; }));
    const std::pair<const char*, const char*> expected[] = {
        {"/get", "(none)"},    {"/full-get", "(none)"}, {"/full-get-own", "text/plain"},
        {"/full-put", "*/*"}, {"/full-post", "*/*"},   {"/post", "*/*"},
    };
    for (const auto& [path, accept] : expected)
        EXPECT_EQ(AcceptLine(server.LastRequestTo(path).headers), accept) << path;
}

TEST_F(HttpZip, ArchivesAreSavedAndUnpackedInTheBackground) {
    ASSERT_TRUE(harness_->WriteSavedFile("src/one.txt", "first file"));
    ASSERT_TRUE(harness_->WriteSavedFile("src/two.txt", std::string(100000, 'q')));
    double saved = -1;
    InStep([&](CInstance* self) {
        Val zip = Call(self, "zip_create", {Val(12)});
        EXPECT_TRUE(harness_->ConsoleHas("compression level must be between 0 and 9"));
        EXPECT_EQ(Call(self, "zip_save", {zip, Val("empty.zip")}).Real(), -1);
        EXPECT_EQ(Call(self, "zip_add_file", {zip, Val("docs/one.txt"), Val("src/one.txt")}).Real(), 0);
        EXPECT_EQ(Call(self, "zip_add_file", {zip, Val("two.txt"), Val("src/two.txt")}).Real(), 0);
        saved = Call(self, "zip_save", {zip, Val("packed/out.zip")}).Real();
        EXPECT_GE(saved, 0);
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "zip_save", {zip, Val("again.zip")});
            }),
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "zip_add_file", {zip, Val("x"), Val("y")});
                  }),
                  "zip_add_file() - can't add new file as specified zip file is currently being saved");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "zip_save", {Val(3), Val("x.zip")});
                  }),
                  "zip_save() - first argument should be zip file object");
    });
    ASSERT_TRUE(Until([] { return g_probe.saveLoad.size() == 1; }));
    EXPECT_EQ(g_probe.saveLoad[0], std::make_pair(saved, 0.0));

    // A source that does not exist ends the save with -1 and writes nothing.
    double failed = -1;
    InStep([&](CInstance* self) {
        Val zip = Call(self, "zip_create");
        Call(self, "zip_add_file", {zip, Val("one.txt"), Val("src/one.txt")});
        Call(self, "zip_add_file", {zip, Val("gone.txt"), Val("src/gone.txt")});
        failed = Call(self, "zip_save", {zip, Val("packed/failed.zip")}).Real();
    });
    ASSERT_TRUE(Until([] { return g_probe.saveLoad.size() == 2; }));
    EXPECT_EQ(g_probe.saveLoad[1], std::make_pair(failed, -1.0));
    // The console names the missing source, and no buffer is let go more often than it was held.
    EXPECT_TRUE(harness_->ConsoleHas("Couldn't load file: src/gone.txt to add to zip: packed/failed.zip"))
        << harness_->ConsoleText();
    EXPECT_FALSE(harness_->ConsoleHas("Decrementing buffer ref count to less than zero"));
    std::string none;
    EXPECT_FALSE(harness_->ReadSavedFile("packed/failed.zip", &none));
    std::string archive;
    ASSERT_TRUE(harness_->ReadSavedFile("packed/out.zip", &archive));
    EXPECT_LT(archive.size(), 100000u);

    double unpacked = -1, count = -1;
    InStep([&](CInstance* self) {
        unpacked = Call(self, "zip_unzip_async", {Val("packed/out.zip"), Val("unpacked")}).Real();
        EXPECT_GE(unpacked, 0);
        count = Call(self, "zip_unzip", {Val("packed/out.zip"), Val("at_once")}).Real();
        Call(self, "buffer_async_group_begin", {Val("grp")});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "zip_unzip_async", {Val("packed/out.zip"), Val("x")});
                  }),
                  "zip_unzip_async() not supported within "
                  "buffer_async_group_begin()/buffer_async_group_end() block");
        Val b = Call(self, "buffer_create", {Val(1), Val(1), Val(1)});
        Call(self, "buffer_save_async", {b, Val("g.bin"), Val(0), Val(-1)});
        Call(self, "buffer_async_group_end");
    });
    EXPECT_EQ(count, 2);
    std::string content;
    EXPECT_TRUE(harness_->ReadSavedFile("at_once/docs/one.txt", &content));
    EXPECT_EQ(content, "first file");
    ASSERT_TRUE(Until([&] {
        for (const auto& e : g_probe.saveLoad)
            if (e.first == unpacked) return true;
        return false;
    }));
    for (const auto& e : g_probe.saveLoad)
        if (e.first == unpacked) {
            EXPECT_EQ(e.second, 0);
        }
    EXPECT_TRUE(harness_->ReadSavedFile("unpacked/docs/one.txt", &content));
    EXPECT_EQ(content, "first file");
    EXPECT_TRUE(harness_->ReadSavedFile("unpacked/two.txt", &content));
    EXPECT_EQ(content.size(), 100000u);
}

// The archive built-ins are declared with their own counts; a short call still meets the built-in's
// own count error (the missing slots arrive undefined), and a fourth value is taken.
TEST_F(HttpZip, ArchiveBuiltinsTakeTheirDeclaredArguments) {
    const struct {
        const char* name;
        int32_t count;
    } rows[] = {{"zip_create", -1}, {"zip_add_file", 3}, {"zip_save", 2}, {"zip_unzip", 2}, {"zip_unzip_async", 2}};
    for (const auto& r : rows) EXPECT_EQ(BuiltinDeclaredCount(r.name), r.count) << r.name;
    InStep([&](CInstance* self) {
        Val zip = Call(self, "zip_create");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "zip_add_file", {zip, Val("one.txt")});
                  }),
                  "zip_add_file() - wrong number of arguments passed to function");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "zip_save", {zip});
                  }),
                  "zip_save() - wrong number of arguments passed to function");
        EXPECT_EQ(Call(self, "zip_add_file", {zip, Val("one.txt"), Val("src/one.txt"), Val(7)}).Real(), 0);
    });
}

TEST_F(HttpZip, FastBuffersTakeUnsignedBytesOnly) {
    InStep([](CInstance* self) {
        constexpr double kFast = 3, kU8 = 1, kU16 = 3;
        Val b = Call(self, "buffer_create", {Val(2), Val(kFast), Val(1)});
        EXPECT_EQ(Call(self, "buffer_write", {b, Val(kU16), Val(1)}).Real(), -4);
        EXPECT_EQ(Call(self, "buffer_tell", {b}).Real(), 0);
        EXPECT_EQ(Call(self, "buffer_write", {b, Val(kU8), Val(300)}).Real(), 0);
        EXPECT_EQ(Call(self, "buffer_peek", {b, Val(0), Val(kU8)}).Real(), 44);
        Call(self, "buffer_poke", {b, Val(2), Val(kU8), Val(9)});
        EXPECT_EQ(Call(self, "buffer_get_size", {b}).Real(), 2);
        EXPECT_EQ(Call(self, "buffer_peek", {b, Val(1), Val(kU8)}).Real(), 0);
    });
}

// Writes an archive into the save area with names a hostile tool would use.
void WriteHostileArchive(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& members) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& m : members)
        zip_file_add(z, m.first.c_str(), zip_source_buffer(z, m.second.data(), m.second.size(), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
}

TEST_F(HttpZip, UnpackingInTheBackgroundKeepsEntriesInsideTheirFolder) {
    ASSERT_TRUE(harness_->WriteSavedFile("probe.txt", "x"));  // makes the save area
    const std::string area = SaveArea_GetPrefix();
    const std::string escape = "a/" + std::string("../../escaped.txt");
    WriteHostileArchive(area + "hostile.zip",
                        {{"../evil.txt", "no"}, {escape, "no"}, {"ok/inside.txt", "yes"}});
    WriteHostileArchive(area + "nothing.zip", {{"../only_evil.txt", "no"}});
    ASSERT_TRUE(harness_->WriteSavedFile("broken.zip", "not an archive"));
    double hostile = -1, nothing = -1, broken = -1;
    InStep([&](CInstance* self) {
        hostile = Call(self, "zip_unzip_async", {Val("hostile.zip"), Val("dest")}).Real();
        nothing = Call(self, "zip_unzip_async", {Val("nothing.zip"), Val("dest2")}).Real();
        broken = Call(self, "zip_unzip_async", {Val("broken.zip"), Val("dest3")}).Real();
    });
    ASSERT_TRUE(Until([] { return g_probe.saveLoad.size() == 3; }));
    std::map<double, double> status(g_probe.saveLoad.begin(), g_probe.saveLoad.end());
    EXPECT_EQ(status.at(hostile), 0);
    EXPECT_EQ(status.at(nothing), 0);  // nothing to unpack still answers
    EXPECT_EQ(status.at(broken), -1);
    std::string content;
    EXPECT_TRUE(harness_->ReadSavedFile("dest/ok/inside.txt", &content));
    EXPECT_FALSE(harness_->ReadSavedFile("evil.txt", &content));
    EXPECT_FALSE(harness_->ReadSavedFile("escaped.txt", &content));
    EXPECT_TRUE(harness_->ConsoleHas("UNZIP: Suspicious zip entry file will be ignored"));
    EXPECT_TRUE(harness_->ConsoleHas("for decompression"));
}

}  // namespace

}  // namespace e2e_http
