// Cost of one 1600-frame block through the whole library with 32 and 128 playing voices, decoded
// (whole sound in a device buffer) or streamed (stream channels decoding while they play), with
// and without a reverb on the main bus, as a real-time factor: seconds of audio per second of
// work. Each block includes one pass of every stream thread, run on the benchmark's thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/audio/api/kkal.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/stream/ogg_thread.h"
#include "runner/audio/voice/prepare.h"

namespace {

constexpr int32_t kBlock = 1600;

void Quiet(int32_t, const char*, ...) {}

ALCdevice_struct* OpenSilentDevice() {
    return new ALCdevice_struct();
}

void Put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A blob (length word, then an Ogg Vorbis file) of two seconds of a 440 Hz tone, made by the
// command-line encoder; empty when it is not installed.
std::vector<uint8_t> OggBlob() {
    const int32_t frames = 88200;
    std::vector<uint8_t> wav;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    Put(wav, 36 + frames * 2, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(wav, 16, 4);
    Put(wav, 1, 2);
    Put(wav, 1, 2);
    Put(wav, 44100, 4);
    Put(wav, 88200, 4);
    Put(wav, 2, 2);
    Put(wav, 16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    Put(wav, frames * 2, 4);
    for (int32_t i = 0; i < frames; ++i)
        Put(wav, uint16_t(int16_t(8000 * std::sin(6.2831853 * 440.0 * i / 44100.0))), 2);
    char dir[] = "/tmp/zv_bench_oggXXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string in = std::string(dir) + "/in.wav", out = std::string(dir) + "/out.ogg";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    const std::string command = "oggenc -Q -o '" + out + "' '" + in + "' 2>/dev/null";
    std::vector<uint8_t> blob;
    if (std::system(command.c_str()) == 0) {
        std::ifstream f(out, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        Put(blob, uint32_t(bytes.size()), 4);
        blob.insert(blob.end(), bytes.begin(), bytes.end());
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    return blob;
}

// args: voices, streamed (0 decoded on load, 1 streamed), reverb on the main bus (0 or 1).
void BM_LibraryBlock(benchmark::State& state) {
    static const std::vector<uint8_t> blob = OggBlob();
    if (blob.empty()) {
        state.SkipWithError("oggenc is not installed");
        return;
    }
    const int32_t voices = int32_t(state.range(0));
    const bool streamed = state.range(1) != 0;
    const KKALLoggingFunctions quiet{Quiet};
    KKAL_SetLoggingFunction(&quiet);
    KKAL_SetOutputDeviceOpener(OpenSilentDevice);
    OggStream_SetManualPacing(true);
    int32_t group = -1, asset = -1;
    KKAL_GroupCreate("bench", &group);
    SoundAssetDesc desc;
    desc.name = "tone";
    desc.kind = streamed ? 102 : 103;
    desc.group = 0;
    desc.groupSlot = 0;
    desc.duration = 2.0f;
    KKAL_AssetAdd(&desc, &asset);
    KKAL_AssetSetData(0, 0, blob.data());
    KKAL_Init();
    if (state.range(2) != 0) {
        int32_t reverb = -1;
        KKAL_EffectCreate(5, nullptr, &reverb);
        KKAL_BusSetEffect(0, 0, reverb);
    }
    for (int32_t v = 0; v < voices; ++v) {
        AudioPlayParams p;
        p.sound = asset;
        p.loop = true;
        p.pitch = 0.75 + 0.5 * v / voices;
        int32_t instance = -1;
        KKAL_AudioPlay(&p, &instance);
    }
    ALCdevice_struct* device = Audio_GetOutputDevice();
    std::vector<int16_t> out(size_t(kBlock) * 2);
    OggStream_ServicePasses();  // opens and primes the streams
    for (auto _ : state) {
        Mixer_MixBlock(device, out.data(), kBlock, true);
        ALCdevice_struct::AdvanceSources(device, kBlock);
        OggStream_ServicePasses();
        benchmark::DoNotOptimize(out.data());
    }
    const double blockSeconds = double(kBlock) / double(device->frequency);
    state.counters["realtime_factor"] =
        benchmark::Counter(double(state.iterations()) * blockSeconds, benchmark::Counter::kIsRate);
    KKAL_Shutdown();
    OggStream_SetManualPacing(false);
    KKAL_SetOutputDeviceOpener(nullptr);
    KKAL_SetLoggingFunction(nullptr);
}
BENCHMARK(BM_LibraryBlock)
    ->ArgsProduct({{32, 128}, {0, 1}, {0, 1}})
    ->ArgNames({"voices", "streamed", "reverb"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
