// Outside services in a running game: a wss socket talking to a TLS server of the test's own, and
// a video's sound mixed into the runner's audio output.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/shell/websocket_server.h"

namespace {

constexpr int kEventOther = 7;
constexpr int kWss = 7;

std::function<void(CInstance*)> g_step;
// Networking events: the socket and the bytes of each data event (type 3).
struct Received {
    int socket = -1;
    std::string bytes;
};
std::vector<Received> g_received;

void ProbeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!g_step) return;
    auto step = std::move(g_step);
    g_step = nullptr;
    step(self);
}

void ProbeNetworking(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(BuiltinVar_Read(self, BuiltinVar_FindIndex("async_load"), ARRAY_INDEX_NONE, &map.v));
    if (Call(self, "ds_map_find_value", {map, Val("type")}).Real() != 3) return;
    Received r;
    r.socket = static_cast<int>(Call(self, "ds_map_find_value", {map, Val("id")}).Real());
    Val buffer = Call(self, "ds_map_find_value", {map, Val("buffer")});
    if (CBuffer* b = BufferManager_GetBuffer(static_cast<int32_t>(buffer.Real())))
        r.bytes.assign(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->usedSize));
    g_received.push_back(r);
}

template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
    {"zvl_Object_obj_probe_Other_68", AsCompiled(&ProbeNetworking)},
};
const CompiledFunctionTable kTable{kDefs, 2};

class ServicesGame : public ::testing::Test {
  protected:
    void StartGame(E2EOptions options) {
        harness_ = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness_->Start());
    }
    static E2EOptions Options(const char* name) {
        g_step = nullptr;
        g_received.clear();
        ProbeGameSetup setup;
        setup.displayName = name;
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{68, 1}};
        return ProbeGameOptions(kTable, setup);
    }
    void InStep(std::function<void(CInstance*)> f) {
        bool ran = false;
        g_step = [&](CInstance* self) {
            f(self);
            ran = true;
        };
        harness_->RunFrames(1);
        EXPECT_TRUE(ran);
    }
    // Frames until pred holds; the traffic is real, so this counts frames, not time.
    bool Await(const std::function<bool()>& pred) {
        return harness_->RunUntil(
            [&] {
                if (pred()) return true;
                std::this_thread::yield();  // the WebSocket client's thread moves the bytes
                return false;
            },
            200000);
    }
    static Val Bytes(CInstance* self, const std::string& text) {
        Val buffer = Call(self, "buffer_create", {Val(static_cast<int>(text.size())), Val(0), Val(1)});
        for (char c : text) Call(self, "buffer_write", {buffer, Val(1), Val(static_cast<int>(c))});
        return buffer;
    }
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(ServicesGame, ASecureWebSocketTalksToATlsServerAndDropsAHugeFrame) {
    TestCertificate cert("IP:127.0.0.1,DNS:localhost", ::testing::TempDir() + "zv_e2e_wss.pem");
    TrustOnly trust(cert);
    Frame fromGame;
    Server server(
        Upgraded,
        [&](WsPeer& peer) {
            SendAll(peer, ServerFrame(2, "hello game"));
            fromGame = ReadFrame(peer);
            SendAll(peer, FourGigabyteFrameHead());
            uint8_t c;
            ReadExactly(peer, &c, 1);  // until the client hangs up
        },
        &cert);
    StartGame(Options("e2e wss"));
    double socket = -1, connected = -1;
    InStep([&](CInstance* self) {
        socket = Call(self, "network_create_socket", {Val(kWss)}).Real();
        connected = Call(self, "network_connect_raw", {Val(socket), Val(server.Url("/game").c_str()), Val(0)}).Real();
    });
    EXPECT_EQ(connected, 0);
    EXPECT_TRUE(server.tlsAccepted);
    EXPECT_NE(server.request.find("GET /game HTTP/1.1\r\n"), std::string::npos);
    ASSERT_TRUE(Await([] { return !g_received.empty(); }));
    EXPECT_EQ(g_received[0].socket, static_cast<int>(socket));
    EXPECT_EQ(g_received[0].bytes, "hello game");

    double sent = -1;
    InStep([&](CInstance* self) {
        sent = Call(self, "network_send_raw", {Val(socket), Bytes(self, "from the game"), Val(13)}).Real();
    });
    EXPECT_EQ(sent, 13);
    // The server answers the game's message with a frame of 4 GB: the client drops the connection.
    ASSERT_TRUE(Await([&] { return harness_->ConsoleHas("Lost connection to 127.0.0.1"); }));
    server.Join();
    EXPECT_EQ(fromGame.op, 2);
    EXPECT_EQ(fromGame.payload, "from the game");
    EXPECT_TRUE(harness_->ConsoleHas("WebSocket frame of 4294967296 bytes is over the limit"));
    InStep([&](CInstance* self) {
        sent = Call(self, "network_send_raw", {Val(socket), Bytes(self, "late"), Val(4)}).Real();
        Call(self, "network_destroy", {Val(socket)});
    });
    EXPECT_EQ(sent, -1);
    EXPECT_TRUE(harness_->ConsoleHas("Attempted to send packet on closed WebSocket"));
    EXPECT_EQ(g_received.size(), 1u);
}

}  // namespace
