// HTTP requests to a loopback server and unpacking a large archive: the wall time of a batch of
// requests, the time each dispatch pass of the asynchronous queue costs a frame while they run, and
// the extraction worker's throughput.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "runner/shell/async/async_queue.h"
#include "runner/shell/http/http_request.h"
#include "runner/shell/zip/zip_archive.h"
#include "tests/shell/local_http_server.h"

namespace {

int g_finished = 0;

int32_t CountFinished(HTTP_REQ_CONTEXT*, void*, int32_t*) {
    ++g_finished;
    return 0;
}

// 100 GETs of a small body, 8 at a time as the transport allows; the queue is pumped as frames do.
void BM_HundredRequests(benchmark::State& state) {
    LocalHttpServer server;
    Async_SetHooks(AsyncHooks{});
    const std::string url = server.Url("/hello");
    double passSeconds = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        g_finished = 0;
        for (int i = 0; i < 100; ++i) HTTP_Get(url.c_str(), CountFinished, nullptr, nullptr, 60000);
        while (g_finished < 100) {
            const auto start = std::chrono::steady_clock::now();
            Async_ProcessQueue();
            passSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++passes;
            std::this_thread::yield();
        }
    }
    state.counters["dispatch_us_per_pass"] = passes ? passSeconds * 1e6 / static_cast<double>(passes) : 0;
    HTTP_Shutdown();
    Async_SetHooks(AsyncHooks{});
}
BENCHMARK(BM_HundredRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 50 MB archive of barely compressible bytes, extracted in memory as the background unpacker does.
void BM_Unzip50MB(benchmark::State& state) {
    constexpr size_t kEntry = 5 << 20;
    std::vector<std::vector<uint8_t>> files(10, std::vector<uint8_t>(kEntry));
    uint32_t x = 12345;
    for (auto& f : files)
        for (uint8_t& b : f) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 24);
        }
    std::vector<std::string> names;
    std::vector<ZipSourceEntry> entries;
    for (size_t i = 0; i < files.size(); ++i) names.push_back("data/" + std::to_string(i) + ".bin");
    for (size_t i = 0; i < files.size(); ++i)
        entries.push_back({names[i].c_str(), files[i].data(), files[i].size()});
    std::vector<uint8_t> archive;
    if (!Zip_BuildMemory(entries.data(), entries.size(), "bench.zip", &archive)) {
        state.SkipWithError("could not build the archive");
        return;
    }
    for (auto _ : state) {
        std::vector<ZipExtracted> out;
        bool refused = false;
        Zip_ExtractMemory(archive.data(), archive.size(), "bench.zip", "/dest", &out, &refused);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kEntry * files.size()));
}
BENCHMARK(BM_Unzip50MB)->Unit(benchmark::kMillisecond);

}  // namespace
