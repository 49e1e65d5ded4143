// The live wallpaper's host link in a running game: the test plays the host, listening on loopback
// where the runner connects; packets go both ways as length-prefixed JSON.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "runner/net/wallpaper/wallpaper_link.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_wallpaper {

namespace {

constexpr int kEventOther = 7;

struct Probe {
    int configChanged = 0;
    int subscriptionData = 0;
} g_probe;

void ProbeConfigChanged(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_probe.configChanged;
}
void ProbeSubscriptionData(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_probe.subscriptionData;
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_79", AsCompiled(&ProbeConfigChanged)},
    {"zvl_Object_obj_probe_Other_81", AsCompiled(&ProbeSubscriptionData)},
};
const CompiledFunctionTable kTable{kDefs, 3};

class WallpaperLink : public StepProbeTest {
  protected:
    void SetUp() override {
        g_probe = Probe{};
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(listener_, 1), 0);
        socklen_t n = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
        WallpaperLink_SetPort(ntohs(a.sin_port));

        ProbeGameSetup setup;
        setup.displayName = "e2e wallpaper";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{79, 1}, {81, 2}};
        E2EOptions options = ProbeGameOptions(kTable, setup);
        options.arguments = {"-wallpaper"};
        // Past the first ping interval, so the first frame connects and pings.
        options.startMicroseconds = 20'000'000;
        harness_ = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness_->Start());
        ASSERT_TRUE(harness_->RunUntil(
            [&] {
                host_ = accept(listener_, nullptr, nullptr);
                return host_ >= 0;
            },
            60));
        fcntl(host_, F_SETFL, O_NONBLOCK);
        // Small writes go at once, so what a frame reads does not wait on the wall clock.
        const int one = 1;
        setsockopt(host_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    void TearDown() override {
        harness_.reset();
        WallpaperLink_SetPort(NetworkManager::kHostPort);
        if (host_ >= 0) close(host_);
        close(listener_);
    }

    // Every whole packet the runner has sent so far.
    std::vector<std::string> Received() {
        char chunk[4096];
        for (ssize_t n; (n = recv(host_, chunk, sizeof chunk, 0)) > 0;) pending_.append(chunk, n);
        std::vector<std::string> packets;
        while (pending_.size() >= 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(pending_.data());
            const uint32_t length = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
            if (pending_.size() < 4 + length) break;
            packets.push_back(pending_.substr(4, length));
            pending_.erase(0, 4 + length);
        }
        return packets;
    }
    static std::string Packet(const std::string& text) {
        std::string out(4, '\0');
        for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(text.size() >> (8 * i));
        return out + text;
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(send(host_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    std::string VariableJson(const char* name) {
        std::string text;
        InStep([&](CInstance* self) {
            Val v;
            BuiltinVar_Read(self, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v.v);
            text = RValue_Kind(&v.v) == VALUE_UNDEFINED ? "undefined" : Call(self, "json_stringify", {v}).Text();
        });
        return text;
    }

    int listener_ = -1, host_ = -1;
    std::string pending_;
};

TEST_F(WallpaperLink, ConfigurationAndSubscriptionsTravelBothWays) {
    // The ping is the first packet; an update before any configuration changes nothing.
    std::vector<std::string> got;
    ASSERT_TRUE(harness_->RunUntil([&] { return !(got = Received()).empty(); }, 10));
    EXPECT_EQ(got[0], R"({"type": "ping"})");
    Send(Packet(R"({"type":"config_update","value":{"speed":9}})"));
    harness_->RunFrames(1);
    EXPECT_EQ(VariableJson("wallpaper_config"), "undefined");
    EXPECT_EQ(g_probe.configChanged, 0);

    InStep([](CInstance* self) {
        Val definition = Call(self, "json_parse",
                              {Val(R"([{"name":"speed","value":2},)"
                                   R"({"type":"section","name":"colours","children":[{"name":"red","value":1}]}])")});
        Call(self, "wallpaper_set_config", {definition});
    });
    EXPECT_EQ(g_probe.configChanged, 1);
    EXPECT_EQ(VariableJson("wallpaper_config"), R"({"speed":2.0,"colours":{"red":1.0}})");
    got = Received();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2].rfind(R"({"type":"config_definition","value":[)", 0), 0u) << got[got.size() - 2];
    EXPECT_EQ(got.back(), R"({"type":"config","value":{"speed":2.0,"colours":{"red":1.0}}})");

    // Two packets in one read, then one split over two frames: all handled, in order.
    Send(Packet(R"({"type":"config_update","value":{"speed":3}})") +
         Packet(R"({"type":"config_update","value":{"speed":4}})"));
    harness_->RunFrames(1);
    EXPECT_EQ(g_probe.configChanged, 3);
    const std::string split = Packet(R"({"type":"config_update","value":{"speed":5}})");
    Send(split.substr(0, 10));
    harness_->RunFrames(1);
    Send(split.substr(10));
    harness_->RunFrames(1);
    EXPECT_EQ(VariableJson("wallpaper_config"), R"({"speed":5.0})");
    EXPECT_EQ(g_probe.configChanged, 4);

    // A reset goes back to the configuration first built and sends it.
    Received();
    Send(Packet(R"({"type":"config_reset"})"));
    harness_->RunFrames(1);
    EXPECT_EQ(VariableJson("wallpaper_config"), R"({"speed":2.0,"colours":{"red":1.0}})");
    got = Received();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), R"({"type":"config","value":{"speed":2.0,"colours":{"red":1.0}}})");

    InStep([](CInstance* self) {
        Call(self, "wallpaper_set_subscriptions", {Call(self, "json_parse", {Val(R"(["desktop_mouse","time"])")})});
    });
    got = Received();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(),
              R"({"type":"subscriptions","value":{"subscriber":"win_runner","subscriptions":["desktop_mouse","time"]}})");
    Send(Packet(R"({"type":"subscription_data","value":{"time":3}})"));
    harness_->RunFrames(1);
    EXPECT_EQ(g_probe.subscriptionData, 1);
    EXPECT_EQ(VariableJson("wallpaper_subscription_data"), R"({"time":3.0})");

    // "connected" without a value: the three messages again.
    Send(Packet(R"({"type":"connected"})"));
    harness_->RunFrames(1);
    got = Received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], R"({"type":"config","value":{"speed":2.0,"colours":{"red":1.0}}})");
    EXPECT_EQ(got[2].rfind(R"({"type":"subscriptions")", 0), 0u);

    // Damage from the host is reported on the console; the game goes on.
    Send(Packet("{oops") + Packet("[1,2]") + Packet(R"({"type":"config_update","value":7})"));
    harness_->RunFrames(2);
    EXPECT_TRUE(harness_->Running());
    EXPECT_TRUE(harness_->ConsoleHas("JSON parse error of packet."));
    EXPECT_TRUE(harness_->ConsoleHas("Unsupported structure of packet."));
    EXPECT_TRUE(harness_->ConsoleHas("Error in LiveWallpaper config update. Expected object as argument."));
}

TEST_F(WallpaperLink, ScriptErrorsAndTheOversizedPacket) {
    InStep([](CInstance* self) {
        EXPECT_EQ(ErrorOf([&] { Call(self, "wallpaper_set_config", {Val(3)}); }),
                  "Error in LiveWallpaper config definition. Expected array.");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "wallpaper_set_config", {Call(self, "json_parse", {Val(R"([{"name":"a","value":[1]}])")})});
                  }),
                  "Error in LiveWallpaper config definition. Unsupported value of property 'a' of kind '2'.");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "wallpaper_set_subscriptions", {Call(self, "json_parse", {Val("[1]")})});
                  }),
                  "Error in LiveWallpaper subscriptions definition. Array members should be strings.");
        // A wallpaper has no HTTP: each of its built-ins raises under its own name.
        const std::vector<std::pair<const char*, std::vector<Val>>> http = {
            {"http_get", {Val("http://127.0.0.1:1/")}},
            {"http_get_file", {Val("http://127.0.0.1:1/"), Val("f.txt")}},
            {"http_post_string", {Val("http://127.0.0.1:1/"), Val("a=1")}},
            {"http_request", {Val("http://127.0.0.1:1/"), Val("GET"), Val(-1), Val("")}},
            {"http_get_connect_timeout", {}},
            {"http_set_connect_timeout", {Val(5)}},
            {"http_get_request_crossorigin", {}},
            {"http_set_request_crossorigin", {Val("use-credentials")}},
        };
        for (const auto& [name, args] : http)
            EXPECT_EQ(ErrorOf([&] { Call(self, name, args); }),
                      std::string("Error :: ") + name + " invalid in a Live Wallpaper\n")
                << name;
    });
    // A length past the limit drops the connection; the next ping time connects again.
    Send(std::string("\xff\xff\xff\x7f", 4));
    harness_->RunFrames(1);
    EXPECT_TRUE(harness_->ConsoleHas("is refused"));
    close(host_);
    host_ = -1;
    EXPECT_TRUE(harness_->RunUntil(
        [&] {
            host_ = accept(listener_, nullptr, nullptr);
            return host_ >= 0;
        },
        700));
}

}  // namespace

}  // namespace e2e_wallpaper
