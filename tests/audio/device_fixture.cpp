#include "tests/audio/device_fixture.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "runner/audio/base/base.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/device/spatial.h"

namespace devtest {

namespace {

std::mutex g_logLock;
std::vector<std::string> g_logs;
std::atomic<int64_t> g_now{1};

void CaptureLog(int32_t level, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logs.push_back(std::to_string(level) + "|" + text);
}

int64_t HandClock(void*) {
    return g_now.load();
}

struct ManualThread {
    void (*entry)(void*) = nullptr;
    void* arg = nullptr;
    bool started = false;
    int64_t stopAt = 0;
    int64_t sleeps = 0;
};
ManualThread g_manual;
int g_manualHandle;

void ManualCreate(void** out, void (*entry)(void*), void* arg) {
    g_manual.entry = entry;
    g_manual.arg = arg;
    g_manual.started = true;
    *out = &g_manualHandle;
}
void ManualJoin(void*) {}
void ManualSleep(uint32_t ms) {
    ++g_manual.sleeps;
    g_now.fetch_add(int64_t(ms) * 1000000);
}
bool ManualShouldStop(void*) {
    return g_now.load() >= g_manual.stopAt;
}

}  // namespace

std::vector<std::string> Logs() {
    std::lock_guard<std::mutex> lock(g_logLock);
    return g_logs;
}
void ClearLogs() {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logs.clear();
}
int CountLogged(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_logLock);
    int n = 0;
    for (auto& l : g_logs) n += l == line;
    return n;
}
void CaptureLogs() {
    ClearLogs();
    KKALLoggingFunctions f{CaptureLog};
    KKAL_SetLoggingFunction(&f);
}

void CaptureClock(int64_t start) {
    g_now.store(start);
    Clock_SetSource(HandClock, nullptr);
}
void SetNow(int64_t ns) {
    g_now.store(ns);
}
int64_t Now() {
    return g_now.load();
}

void InstallManualThreads(int64_t stopAt) {
    g_manual = ManualThread{};
    g_manual.stopAt = stopAt;
    KKALThreadFunctions t{ManualCreate, ManualJoin, ManualSleep, ManualShouldStop};
    KKAL_SetThreadFunctions(&t);
}
void RunManualThread() {
    if (g_manual.entry) g_manual.entry(g_manual.arg);
}
int64_t ManualThreadSleeps() {
    return g_manual.sleeps;
}
bool ManualThreadStarted() {
    return g_manual.started;
}
void RestoreThreads() {
    KKAL_SetThreadFunctions(nullptr);
}

int32_t MakeBuffer(int32_t format, const void* samples, int32_t bytes, int32_t frequency) {
    int32_t name = 0;
    alGenBuffers(1, &name);
    alBufferData(name, format, samples, bytes, frequency);
    return name;
}

void DeviceTest::SetUp() {
    CaptureLogs();
    CaptureClock();
    KKAL_SetTickTime(0);
    Mixer_ResetClocks();
    Device_ResetChangeFlags();
    device = new ALCdevice_struct();
    Device_SetupPanning(device);
    context = alcCreateContext(device);
    alcMakeContextCurrent(context);
    graph = new AudioBusGraph();
    // A bypassed main bus adds its buffer to the output as it is, so samples stay exact.
    graph->GetMainBus()->SetBypass(true);
    Audio_SetBusGraph(graph);
    tracker = new PlaybackEndTracker();
    PlaybackEndTracker_Set(tracker);
    alGetError();
}

void DeviceTest::TearDown() {
    PlaybackEndTracker_Set(nullptr);
    delete tracker;
    Audio_SetBusGraph(nullptr);
    delete graph;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    delete device;
    Clock_SetSource(nullptr, nullptr);
    KKAL_SetLoggingFunction(nullptr);
    Mixer_ResetClocks();
    Device_ResetChangeFlags();
}

void DeviceTest::UseFormat(int32_t format) {
    device->format = format;
    Device_SetupPanning(device);
}

int32_t DeviceTest::NewSource() {
    int32_t name = 0;
    alGenSources(1, &name);
    return name;
}

std::vector<int16_t> DeviceTest::Mix16(int32_t frames, bool advance) {
    std::vector<int16_t> out(size_t(frames) * size_t(ALFormat_Channels(device->format)), int16_t(0x5A5A));
    Mixer_MixBlock(device, out.data(), frames, true);
    if (advance) ALCdevice_struct::AdvanceSources(device, frames);
    return out;
}

std::vector<int32_t> DeviceTest::Collected() {
    tracker->Collect();
    std::vector<int32_t> handles;
    AudioEndedEvent e;
    while (tracker->PopEnded(&e)) handles.push_back(e.instance);
    return handles;
}

}  // namespace devtest
