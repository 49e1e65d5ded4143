#include "runner/shell/video/video_player.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/video/video.h"
#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/support/timing.h"

namespace {

// Session events, numbered as the media framework numbers them.
enum SessionEvent : int32_t {
    EVENT_ERROR = 1,
    EVENT_STARTED = 103,
    EVENT_PAUSED = 104,
    EVENT_STOPPED = 105,
    EVENT_CLOSED = 106,
    EVENT_CAPABILITIES = 110,
    EVENT_END_OF_PRESENTATION = 211,
};
constexpr uint32_t kCapStart = 0x1, kCapSeek = 0x2, kCapPause = 0x4;
// Sound is written this far (100-ns units) ahead of the clock; what would be heard later than this
// slack behind its time is dropped, and a gap longer than it is filled with silence.
constexpr int64_t kSoundLead = 1'000'000;
constexpr int64_t kSoundSlack = 200'000;
constexpr int32_t kSoundChannels = 2;

struct VideoPlayer {
    VideoDecoder* session = nullptr;
    bool hasClock = false;
    std::atomic<int32_t> state{VIDEO_CREATED};
    uint64_t duration = 0;  // 100-ns units
    bool loop = false;
    double appliedVolume = -1;
    double requestedVolume = 1;
    uint32_t height = 720;
    uint32_t width = 1280;
    int32_t stride = 0;
    uint32_t capabilities = 0;
    // The sample sink: the frame buffer, null until the first sample.
    bool grabber = false;
    uint8_t* frame = nullptr;
    int32_t frameSize = 0;
    // The presentation clock: its time at clockStart (runner microseconds), -1 while it stands.
    int64_t clockBase = 0;
    int64_t clockStart = -1;
    std::deque<int32_t> events;
    bool endSeen = false;   // the end of this start's presentation was reported
    int32_t soundRate = 0;  // 0: the video plays without sound
};

VideoPlayer* g_player = nullptr;
VideoSoundHooks g_sound;
Mutex g_videoMutex;
bool g_videoMutexMade = false;
int64_t g_decodeWait = 20000;

Mutex& VideoMutex() {
    if (!g_videoMutexMade) {
        g_videoMutex.Init("VIDEOMutex");
        g_videoMutexMade = true;
    }
    return g_videoMutex;
}

void Print(const char* text) {
    if (DebugConsole) DebugConsole->Output("%s", text);
}

void PostSocial(const char* type) {
    const AsyncHooks& hooks = Async_Hooks();
    if (!hooks.createMapFromEntries) return;
    const AsyncMapEntry entries[] = {{"type", type, 0}};
    const int32_t map = hooks.createMapFromEntries(entries, 1);
    if (map >= 0) Async_QueueEvent(map, ASYNC_SOCIAL);
}

int64_t ClockTime(const VideoPlayer& p) {
    if (p.clockStart < 0) return p.clockBase;
    return p.clockBase + (Timing_GetMicroseconds() - p.clockStart) * 10;
}

// Start with an empty position continues from where the clock stands; a position moves it, and
// the sound written for the old position is dropped.
void Start(VideoPlayer& p, const int64_t* position) {
    if (position) {
        p.clockBase = *position;
        VideoDecoder_Seek(p.session, *position);
        p.endSeen = false;
        if (p.soundRate) g_sound.flush();
    } else {
        p.clockBase = ClockTime(p);
    }
    if (p.soundRate) g_sound.pause(false);
    p.clockStart = Timing_GetMicroseconds();
    p.events.push_back(EVENT_STARTED);
}

void FreeFrame(VideoPlayer& p) {
    Mutex& m = VideoMutex();
    m.Lock();
    delete[] p.frame;
    p.frame = nullptr;
    p.frameSize = 0;
    m.Unlock();
}

// The session's events, handled on the main thread in the order they came.
void HandleEvents(VideoPlayer& p) {
    while (!p.events.empty()) {
        const int32_t event = p.events.front();
        p.events.pop_front();
        switch (event) {
            case EVENT_ERROR:
                p.state.exchange(VIDEO_CLOSE_REQUESTED);
                break;
            case EVENT_STARTED:
                p.state.exchange(VIDEO_PLAYING);
                PostSocial("video_start");
                break;
            case EVENT_PAUSED:
                p.state.exchange(VIDEO_PAUSED);
                break;
            case EVENT_STOPPED:
                p.state.exchange(VIDEO_STOPPED);
                break;
            case EVENT_CLOSED:
                p.state.exchange(VIDEO_CLOSED);
                break;
            case EVENT_END_OF_PRESENTATION: {
                if (p.loop) {
                    const int64_t zero = 0;
                    Start(p, &zero);
                } else {
                    p.state.exchange(VIDEO_CLOSE_REQUESTED);
                }
                break;
            }
            default:
                break;
        }
    }
}

// The sample sink: the frame that is due becomes the newest frame; the end of the file, once the
// clock has passed it, ends the presentation.
void TakeFrame(VideoPlayer& p) {
    if (!p.session || p.state.load() != VIDEO_PLAYING || p.endSeen) return;
    const int64_t position = ClockTime(p);
    VideoFrame f;
    bool ended = false;
    if (VideoDecoder_TakeDue(p.session, position, g_decodeWait, &f, &ended)) {
        Mutex& m = VideoMutex();
        m.Lock();
        const int64_t size = int64_t{p.width} * p.height * 4;
        if (size != p.frameSize) {
            delete[] p.frame;
            p.frame = new uint8_t[static_cast<size_t>(size)]();
            p.frameSize = static_cast<int32_t>(size);
        }
        Video_ConvertYuy2(f.yuy2.data(), f.yuy2.size(), f.stride, p.width, p.height, p.frame);
        m.Unlock();
    }
    if (ended && (p.duration == 0 || position >= static_cast<int64_t>(p.duration))) {
        p.endSeen = true;
        p.events.push_back(EVENT_END_OF_PRESENTATION);
    }
}

int64_t FramesIn(int64_t units, int32_t rate) {
    return units * rate / 10'000'000;
}

// Writes the sound due up to a little ahead of the clock, placed so that each sample is heard at
// its own time: the sound already waiting in the mixer tells when the next sample will be heard.
// Sound that would come too late is dropped and a gap is filled with silence, so the sound follows
// the clock whether the mixer runs slow, fast or not at all.
void FeedSound(VideoPlayer& p) {
    if (!p.soundRate || p.state.load() != VIDEO_PLAYING) return;
    const int64_t clock = ClockTime(p);
    int64_t heardAt = clock + g_sound.pending() * 10'000'000 / p.soundRate;
    VideoAudioChunk chunk;
    while (VideoDecoder_TakeAudio(p.session, clock + kSoundLead, g_decodeWait, &chunk)) {
        const int64_t frames = static_cast<int64_t>(chunk.samples.size()) / kSoundChannels;
        const int64_t end = chunk.time + frames * 10'000'000 / p.soundRate;
        int64_t skip = 0;
        if (chunk.time < heardAt - kSoundSlack) {
            skip = std::min(frames, FramesIn(heardAt - chunk.time, p.soundRate));
        } else if (chunk.time > heardAt + kSoundSlack) {
            const std::vector<int16_t> silence(
                static_cast<size_t>(FramesIn(std::min(chunk.time - heardAt, kSoundLead), p.soundRate)) *
                kSoundChannels);
            if (!silence.empty())
                g_sound.write(silence.data(), static_cast<int32_t>(silence.size() / kSoundChannels));
        }
        if (skip < frames)
            g_sound.write(chunk.samples.data() + skip * kSoundChannels, static_cast<int32_t>(frames - skip));
        heardAt = std::max(heardAt, end);
    }
}

void CloseSound(VideoPlayer& p) {
    if (!p.soundRate) return;
    g_sound.close();
    p.soundRate = 0;
}

uint8_t Clamp(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

void Video_ConvertYuy2(const uint8_t* sample, size_t length, int32_t stride, uint32_t width, uint32_t height,
                       uint8_t* rgba) {
    uint8_t* out = rgba;
    for (uint32_t r = 0; r < height; ++r) {
        const size_t row = static_cast<size_t>(r) * static_cast<size_t>(stride);
        for (uint32_t j = 0; j < width / 2; ++j) {
            const size_t at = row + 4 * static_cast<size_t>(j);
            if (at + 4 > length) return;
            const int32_t du = sample[at + 1] - 128, dv = sample[at + 3] - 128;
            for (int k = 0; k < 2; ++k) {
                const int32_t c = 298 * (sample[at + 2 * k] - 16);
                // BT.601: V drives red, U drives blue.
                out[0] = Clamp((c + 409 * dv + 128) / 256);
                out[1] = Clamp((c - 100 * du - 208 * dv + 128) / 256);
                out[2] = Clamp((c + 516 * du + 128) / 256);
                out[3] = 255;
                out += 4;
            }
        }
    }
}

void Video_Open(const std::string& path) {
    if (g_player && g_player->state.load() != VIDEO_RELEASED) {
        Print("Please close video player before attempting to play a new one\n");
        return;
    }
    if (!g_player) g_player = new VideoPlayer();
    VideoPlayer& p = *g_player;
    p.appliedVolume = -1;
    p.requestedVolume = 1;
    p.grabber = true;
    VideoFileInfo info;
    std::string why;
    const int32_t rate = g_sound.rate ? g_sound.rate() : 0;
    p.session = VideoDecoder_Open(path, &info, &why, rate, kSoundChannels);
    if (!p.session) {
        Print(("Video " + path + " cannot be played: " + why + "\n").c_str());
        Print("Video player being freed\n");
        FreeFrame(p);
        delete g_player;
        g_player = nullptr;
        return;
    }
    p.duration = static_cast<uint64_t>(std::max<int64_t>(info.duration, 0));
    p.hasClock = true;
    // A file of sound alone has no picture size of its own: the player keeps the one it has.
    if (info.width > 0) {
        p.width = static_cast<uint32_t>(info.width);
        p.height = static_cast<uint32_t>(info.height);
        const int32_t rowPixels = info.h264 ? (info.width + 15) / 16 * 16 : info.width;
        p.stride = std::abs(2 * rowPixels);
    }
    // Known as soon as the file is open, so a seek right after the open is allowed.
    p.capabilities = kCapStart | kCapPause | (info.seekable ? kCapSeek : 0);
    p.events.clear();
    p.endSeen = false;
    p.clockBase = 0;
    p.clockStart = -1;
    p.soundRate = info.hasAudio && rate > 0 && g_sound.open() ? rate : 0;
    const int64_t zero = 0;
    Start(p, &zero);
    p.state.exchange(VIDEO_STARTING);
}

void Video_Pause() {
    if (!g_player || !g_player->session || g_player->state.load() == VIDEO_PAUSED) return;
    VideoPlayer& p = *g_player;
    p.clockBase = ClockTime(p);
    p.clockStart = -1;
    if (p.soundRate) g_sound.pause(true);
    p.events.push_back(EVENT_PAUSED);
}

void Video_Resume() {
    if (!g_player || !g_player->session) return;
    Start(*g_player, nullptr);
}

void Video_SeekTo(double milliseconds) {
    if (!g_player || !g_player->session) return;
    VideoPlayer& p = *g_player;
    if (!(p.capabilities & kCapSeek)) {
        Print("Error seeking video (No capability)\n");
        return;
    }
    const double units = milliseconds * 10000.0;
    const int64_t position = units > 0 && units < 9.2e18 ? static_cast<int64_t>(units) : 0;
    Start(p, &position);
}

void Video_SetVolume(double volume) {
    if (!g_player || volume == g_player->appliedVolume) return;
    VideoPlayer& p = *g_player;
    p.requestedVolume = volume;
    // Without a voice yet (or at all) the request waits; each frame tries it again.
    if (!p.session || !p.soundRate) return;
    p.appliedVolume = volume;
    g_sound.setGain(volume);
}

double Video_GetVolume() {
    if (!g_player || !g_player->session || !g_player->soundRate || g_player->appliedVolume < 0) return 1;
    return g_player->appliedVolume;
}

void Video_SetLoop(double x) {
    if (g_player) g_player->loop = x > 0.5;
}

int32_t Video_IsLooping() {
    return g_player && g_player->loop ? 1 : 0;
}

double Video_GetDuration() {
    return g_player ? static_cast<double>(g_player->duration) / 1e4 : 0;
}

double Video_GetPosition() {
    if (!g_player || !g_player->hasClock || !g_player->session) return 0;
    return static_cast<double>(ClockTime(*g_player)) / 1e4;
}

int32_t Video_GetStatus() {
    if (!g_player) return 0;
    switch (g_player->state.load()) {
        case VIDEO_STARTING:
            return 1;
        case VIDEO_PLAYING:
            return 2;
        case VIDEO_PAUSED:
            return 3;
        default:
            return 0;
    }
}

int32_t Video_GetFormat() {
    return 0;
}

uint32_t Video_GetWidth() {
    return g_player ? g_player->width : 0;
}

uint32_t Video_GetHeight() {
    return g_player ? g_player->height : 0;
}

int32_t Video_IsClosed() {
    return !g_player || g_player->state.load() == VIDEO_RELEASED ? -1 : 0;
}

bool Video_CopyFrame(uint8_t* destination, int32_t width, int32_t height) {
    if (!g_player || !g_player->grabber) return false;
    Mutex& m = VideoMutex();
    m.Lock();
    const int64_t want = int64_t{width} * height * 4;
    const int64_t n = std::min<int64_t>(want, g_player->frameSize);
    // Before the first frame nothing is copied; video_draw asks Video_HasFrame for that.
    if (g_player->frame && n > 0) std::memcpy(destination, g_player->frame, static_cast<size_t>(n));
    m.Unlock();
    return true;
}

bool Video_HasFrame() {
    if (!g_player) return false;
    Mutex& m = VideoMutex();
    m.Lock();
    const bool has = g_player->frame && g_player->frameSize > 0;
    m.Unlock();
    return has;
}

void Video_RequestClose() {
    if (!g_player || !g_player->session) return;
    const int32_t s = g_player->state.load();
    if (s == VIDEO_PLAYING || s == VIDEO_PAUSED) g_player->state.exchange(VIDEO_CLOSE_REQUESTED);
}

void Video_Update() {
    if (!g_player) return;
    VideoPlayer& p = *g_player;
    HandleEvents(p);
    TakeFrame(p);
    if (p.requestedVolume != p.appliedVolume) Video_SetVolume(p.requestedVolume);
    FeedSound(p);
    if (p.state.load() == VIDEO_CLOSE_REQUESTED && p.session) {
        p.state.exchange(VIDEO_CLOSING);
        p.clockStart = -1;
        CloseSound(p);
        p.events.push_back(EVENT_CLOSED);
    }
    if (p.state.load() == VIDEO_CLOSED) {
        p.state.exchange(VIDEO_RELEASED);
        VideoDecoder_Close(p.session);
        p.session = nullptr;
        FreeFrame(p);
        p.grabber = false;
        p.events.clear();
        PostSocial("video_end");
    }
}

void Video_SetSoundHooks(const VideoSoundHooks& hooks) {
    g_sound = hooks;
}

const VideoSoundHooks& Video_SoundHooks() {
    return g_sound;
}

void Video_SetDecodeWait(int64_t microseconds) {
    g_decodeWait = std::max<int64_t>(microseconds, 0);
}

void Video_Shutdown() {
    if (!g_player) return;
    CloseSound(*g_player);
    VideoDecoder_Close(g_player->session);
    FreeFrame(*g_player);
    delete g_player;
    g_player = nullptr;
}
