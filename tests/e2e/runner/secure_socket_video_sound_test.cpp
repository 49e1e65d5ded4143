// Outside services in a running game: a wss socket talking to a TLS server of the test's own, and
// a video's sound mixed into the runner's audio output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "runner/audio/api/kkal.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/runner/video_sound.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/shell/video/video_player.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/shell/video_clip.h"
#include "tests/shell/websocket_server.h"

namespace e2e_secure_socket_video_sound {

namespace {

constexpr int kEventOther = 7;
constexpr int kWss = 7;

// Networking events: the socket and the bytes of each data event (type 3).
struct Received {
    int socket = -1;
    std::string bytes;
};
std::vector<Received> g_received;
std::vector<std::string> g_social;  // "type" of each Social event, in order

void ProbeNetworking(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    if (Call(self, "ds_map_find_value", {map, Val("type")}).Real() != 3) return;
    Received r;
    r.socket = static_cast<int>(Call(self, "ds_map_find_value", {map, Val("id")}).Real());
    Val buffer = Call(self, "ds_map_find_value", {map, Val("buffer")});
    if (CBuffer* b = BufferManager_GetBuffer(static_cast<int32_t>(buffer.Real())))
        r.bytes.assign(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->usedSize));
    g_received.push_back(r);
}

void ProbeSocial(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    g_social.push_back(Call(self, "ds_map_find_value", {map, Val("type")}).Text());
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_68", AsCompiled(&ProbeNetworking)},
    {"zvl_Object_obj_probe_Other_70", AsCompiled(&ProbeSocial)},
};
const CompiledFunctionTable kTable{kDefs, 3};

class SecureSocketGame : public StepProbeTest {
  protected:
    void StartGame(E2EOptions options) {
        harness_ = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness_->Start());
    }
    static E2EOptions Options(const char* name) {
        g_received.clear();
        g_social.clear();
        ProbeGameSetup setup;
        setup.displayName = name;
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{68, 1}, {70, 2}};
        return ProbeGameOptions(kTable, setup);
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
};

TEST_F(SecureSocketGame, ASecureWebSocketTalksToATlsServerAndDropsAHugeFrame) {
    TestCertificate cert("IP:127.0.0.1,DNS:localhost", ::testing::TempDir() + "zv_e2e_wss_" + std::to_string(getpid()) + ".pem");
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
        connected =
            Call(self, "network_connect_raw", {Val(socket), Val(server.Url("/game").c_str()), Val(0)}).Real();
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
    // The lost connection was reported to the game and the socket closed: nothing more goes out.
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(g_received.size(), 1u);
}

// A clip of one second: grey pictures and a 440 Hz tone at half of full scale, mono at 44.1 kHz
// (the mixer runs at 48 kHz stereo, so the player resamples it).
std::string ToneClip() {
    const std::string path = ::testing::TempDir() + "zv_e2e_tone_" + std::to_string(getpid()) + ".mkv";
    VideoClipTone tone;
    EXPECT_TRUE(VideoClip_Write(path, std::vector<uint32_t>(10, 0x808080), 10, 64, 48, AV_CODEC_ID_FFV1,
                                false, &tone));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// Half a second of the tone alone, with no picture stream.
std::string SoundOnlyClip() {
    const std::string path = ::testing::TempDir() + "zv_e2e_sound_only_" + std::to_string(getpid()) + ".mkv";
    EXPECT_TRUE(VideoClip_WriteSound(path, 0.5, VideoClipTone{}));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// A block of the mixer's output: its loudest sample and how often the left channel crossed zero.
struct Mixed {
    int32_t peak = 0;
    int crossings = 0;
};

class VideoSound : public SecureSocketGame {
  protected:
    void SetUp() override {
        KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice);
        Video_SetDecodeWait(2'000'000);  // what is fed never depends on the decoder thread's timing
    }
    void TearDown() override {
        harness_.reset();
        Video_SetDecodeWait(20'000);
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    void Start(std::vector<std::string> arguments = {}) {
        E2EOptions options = Options("e2e video sound");
        options.files["clip.mkv"] = ToneClip();
        options.files["sound.mkv"] = SoundOnlyClip();
        options.arguments = std::move(arguments);
        options.frameMicroseconds = 0;  // the clock moves only when the test says
        StartGame(std::move(options));
    }
    double Real(const char* name, std::vector<Val> args = {}) {
        double v = 0;
        InStep([&](CInstance* self) { v = Call(self, name, std::move(args)).Real(); });
        return v;
    }
    // Moves the clock on and runs a frame, as real time would.
    void Later(int64_t microseconds) {
        harness_->AdvanceClock(microseconds);
        harness_->RunFrames(1);
    }
    static Mixed Mix(int32_t frames) {
        ALCdevice_struct* device = alcGetCurrentContext()->device;
        const int32_t channels = device->channelCount;
        std::vector<int16_t> out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
        Mixer_MixBlock(device, out.data(), frames, true);
        ALCdevice_struct::AdvanceSources(device, frames);
        Mixed m;
        for (int16_t s : out) m.peak = std::max(m.peak, std::abs(static_cast<int32_t>(s)));
        for (size_t i = static_cast<size_t>(channels); i < out.size(); i += static_cast<size_t>(channels))
            if ((out[i - static_cast<size_t>(channels)] < 0) != (out[i] < 0)) ++m.crossings;
        return m;
    }
};

TEST_F(VideoSound, TheClipsToneIsMixedScaledByTheVolumeAndStopsWhilePaused) {
    Start();
    InStep([](CInstance* self) { Call(self, "video_open", {Val("clip.mkv")}); });
    Later(0);
    ASSERT_EQ(Real("video_get_status"), 2);
    EXPECT_EQ(Real("video_get_volume"), 1);

    // 50 ms at 48 kHz: 22 cycles of 440 Hz, so about 44 zero crossings, at the tone's level.
    constexpr int32_t kBlock = 2400;
    Mixed m = Mix(kBlock);
    const int32_t full = m.peak;
    // The track's level, spread over the two speakers at equal power as every centred sound is.
    EXPECT_NEAR(full, 16384 * std::sqrt(0.5), 400);
    EXPECT_NEAR(m.crossings, 44, 2);

    // Half the volume, half the level, once the gain's short ramp has passed.
    InStep([](CInstance* self) { Call(self, "video_set_volume", {Val(0.5)}); });
    EXPECT_EQ(Real("video_get_volume"), 0.5);
    Later(50'000);
    Mix(kBlock / 4);
    m = Mix(kBlock / 2);
    EXPECT_NEAR(m.peak, full / 2, full / 20);
    EXPECT_NEAR(m.crossings, 22, 2);

    // Paused: the clock stands and nothing is heard; resumed, the tone comes back where it was.
    Later(50'000);
    InStep([](CInstance* self) { Call(self, "video_pause"); });
    EXPECT_EQ(Real("video_get_status"), 3);
    EXPECT_EQ(Mix(kBlock).peak, 0);
    Later(200'000);
    EXPECT_EQ(Mix(kBlock).peak, 0);
    InStep([](CInstance* self) { Call(self, "video_resume"); });
    Later(0);
    EXPECT_EQ(Real("video_get_status"), 2);
    m = Mix(kBlock);
    EXPECT_NEAR(m.peak, full / 2, full / 20);

    // The sound follows the clock: over a stretch the mixer is fed as much as the clock moved on.
    for (int i = 0; i < 4; ++i) {
        Later(50'000);
        m = Mix(kBlock);
        EXPECT_NEAR(m.peak, full / 2, full / 20) << i;
    }
    // A mixer that falls behind the clock gets no backlog: late sound is dropped, so what waits
    // stays within a fifth of a second of the clock.
    const VideoSoundHooks sound = Audio_VideoSoundHooks();
    for (int i = 0; i < 3; ++i) Later(100'000);
    EXPECT_LT(sound.pending(), 48000 / 5);
    EXPECT_GT(sound.pending(), 0);
}

// A file with sound and no pictures plays its sound at the player's default size, and starts and
// ends as any video does, drawing nothing.
TEST_F(VideoSound, ASoundOnlyFilePlaysItsToneAndEnds) {
    Start();
    InStep([](CInstance* self) { Call(self, "video_open", {Val("sound.mkv")}); });
    EXPECT_FALSE(harness_->ConsoleHas("Video player being freed"));
    Later(0);
    ASSERT_EQ(Real("video_get_status"), 2);
    EXPECT_EQ(g_social, (std::vector<std::string>{"video_start"}));
    EXPECT_EQ(Video_GetWidth(), 1280u);
    EXPECT_EQ(Video_GetHeight(), 720u);
    EXPECT_NEAR(Real("video_get_duration"), 500, 1);
    const Mixed m = Mix(2400);
    EXPECT_NEAR(m.peak, 16384 * std::sqrt(0.5), 400);
    EXPECT_NEAR(m.crossings, 44, 2);
    double first = 0;
    InStep([&](CInstance* self) {
        first = Call(self, "array_get", {Call(self, "video_draw"), Val(0)}).Real();
    });
    EXPECT_EQ(first, -1);  // no picture to show

    for (int i = 0; i < 8; ++i) Later(100'000);
    EXPECT_EQ(Real("video_get_status"), 0);
    EXPECT_EQ(g_social, (std::vector<std::string>{"video_start", "video_end"}));
}

TEST_F(VideoSound, WithoutAudioTheVideoPlaysSilently) {
    Start({"-noaudio"});
    InStep([](CInstance* self) { Call(self, "video_open", {Val("clip.mkv")}); });
    Later(0);
    EXPECT_EQ(Real("video_get_status"), 2);
    InStep([](CInstance* self) { Call(self, "video_set_volume", {Val(0.25)}); });
    EXPECT_EQ(Real("video_get_volume"), 1);  // no voice holds a volume
    const double at = Real("video_get_position");
    Later(300'000);
    EXPECT_GE(Real("video_get_position"), at + 300);
    for (int i = 0; i < 8; ++i) Later(100'000);
    EXPECT_EQ(Real("video_get_status"), 0);
}

}  // namespace

}  // namespace e2e_secure_socket_video_sound
