#include "tests/audio/voice_fixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "runner/audio/base/clock.h"
#include "runner/audio/stream/ogg_thread.h"

namespace voicetest {

namespace {
int64_t s_now = 0;
int64_t FakeNow(void*) {
    return s_now;
}

void CaptureLog(int32_t level, const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Logs().push_back(std::to_string(level) + "|" + text);
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xff);
    v.push_back((x >> 8) & 0xff);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xffff);
    Put16(v, x >> 16);
}

std::vector<uint8_t> WavImage(int32_t frames, int32_t channels, int32_t rate) {
    std::vector<uint8_t> v;
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, 36 + dataBytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, channels);
    Put32(v, rate);
    Put32(v, rate * channels * 2);
    Put16(v, channels * 2);
    Put16(v, 16);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, dataBytes);
    for (int32_t f = 0; f < frames; ++f) {
        const auto s = static_cast<int16_t>(8000.0 * std::sin(f * 0.05));
        for (int32_t c = 0; c < channels; ++c) Put16(v, static_cast<uint16_t>(s));
    }
    return v;
}
}  // namespace

std::vector<std::string>& Logs() {
    static std::vector<std::string> logs;
    return logs;
}

bool Logged(const std::string& text) {
    return CountLogged(text) > 0;
}

int CountLogged(const std::string& text) {
    int n = 0;
    for (const std::string& line : Logs()) n += line.find(text) != std::string::npos;
    return n;
}

void SetNow(int64_t ns) {
    s_now = ns;
}

std::vector<uint8_t> Blob(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> blob;
    Put32(blob, static_cast<uint32_t>(bytes.size()));
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    return blob;
}

std::vector<uint8_t> WavBlob(int32_t frames, int32_t channels, int32_t rate) {
    return Blob(WavImage(frames, channels, rate));
}

const std::vector<uint8_t>& OggBytes(int32_t frames, int32_t channels, int32_t rate) {
    static std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<uint8_t>> cache;
    auto key = std::make_tuple(frames, channels, rate);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;

    char dir[] = "/tmp/zv_voice_oggXXXXXX";
    if (!mkdtemp(dir)) ADD_FAILURE() << "no temporary folder";
    const std::string wav = std::string(dir) + "/in.wav", ogg = std::string(dir) + "/out.ogg";
    {
        const std::vector<uint8_t> image = WavImage(frames, channels, rate);
        std::ofstream out(wav, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    const std::string command = "oggenc -Q -o '" + ogg + "' '" + wav + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "oggenc failed";
    std::ifstream in(ogg, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(wav.c_str());
    std::remove(ogg.c_str());
    rmdir(dir);
    return cache[key] = std::move(bytes);
}

namespace {
ALCdevice_struct* OpenSilentDevice() {
    return new ALCdevice_struct();
}
}  // namespace

void AudioLibTest::SetUp() {
    KKAL_SetAllocatorFunctions(nullptr);
    KKAL_SetFilesystemFunctions(nullptr);
    KKAL_SetMutexFunctions(nullptr);
    KKAL_SetThreadFunctions(nullptr);
    static const KKALLoggingFunctions logger{CaptureLog};
    KKAL_SetLoggingFunction(&logger);
    Logs().clear();
    g_QueueBufferEvents.clear();  // buffers an earlier test's queues reported and nobody popped
    // Group data an earlier test's shutdown handed back and nobody popped.
    g_AudioGroups.releaseQueue.clear();
    s_now = 1000000000;
    Clock_SetSource(FakeNow, nullptr);
    OggStream_SetManualPacing(true);
    KKAL_SetOutputDeviceOpener(OpenSilentDevice);
    g_AudioFalloffModel = 0;
    g_Voices.noiseLimit = VoiceCount() - 1;
    KKAL_Init();
}

void AudioLibTest::TearDown() {
    KKAL_Shutdown();
    KKAL_SetOutputDeviceOpener(nullptr);
    Clock_SetSource(nullptr, nullptr);
    OggStream_SetManualPacing(false);
    g_AudioFalloffModel = 0;
    g_Voices.noiseLimit = kAudioInitialNoiseLimit;
}

int32_t AudioLibTest::AddAsset(const std::string& name, int32_t kind, std::vector<uint8_t> blob,
                               int32_t group, float duration) {
    blobs_.push_back(std::move(blob));
    AudioAssetTables& tables = Audio_GetAssetTables();
    auto* asset = new AudioAsset();
    SoundAssetDesc desc;
    desc.name = name.c_str();
    desc.kind = kind;
    desc.group = group;
    desc.groupSlot = 0;
    desc.duration = duration;
    asset->InitFromDesc(desc);
    asset->data = blobs_.back().data();
    const auto slot = static_cast<int32_t>(tables.assets.size());
    tables.assets.push_back(asset);
    tables.names.push_back(name);
    tables.slotByName[name] = slot;
    if (AudioGroup* g = g_AudioGroups.Find(group)) {
        g->AddAsset(asset);
    }
    if (group == 0) Prepare(asset);
    return slot;
}

int32_t AudioLibTest::Play(int32_t asset, float priority, bool loop) {
    NoisePlayRequest r;
    r.Init(asset, priority, loop);
    return Audio_PlayNoise(r);
}

DeviceSource* AudioLibTest::Source(int32_t voice) {
    return alcGetCurrentContext()->FindSource(Audio_GetVoiceSource(voice));
}

DeviceBuffer* AudioLibTest::Buffer(int32_t name) {
    return alcGetCurrentContext()->FindBuffer(name);
}

}  // namespace voicetest
