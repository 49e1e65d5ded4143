// A 1280 x 720 clip played frame by frame: the decoder thread keeping ahead, the due frame taken
// and converted from YUY2 into the RGBA frame buffer that video_draw copies from.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/video/video.h"
#include "runner/shell/video/video_player.h"
#include "tests/shell/video_clip.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFps = 30, kFrames = 90;

const std::string& Clip() {
    static const std::string path = [] {
        std::string p = "/tmp/zv_bench_clip_720p.mkv";
        std::vector<uint32_t> colours;
        for (int k = 0; k < kFrames; ++k) colours.push_back(0x204060u + static_cast<uint32_t>(k) * 0x010203u);
        if (!VideoClip_Write(p, colours, kFps, kWidth, kHeight, AV_CODEC_ID_MPEG4, true)) p.clear();
        return p;
    }();
    return path;
}

void BM_DecodeAndConvertFrame(benchmark::State& state) {
    if (Clip().empty()) {
        state.SkipWithError("the clip could not be written");
        return;
    }
    VideoFileInfo info;
    std::string why;
    VideoDecoder* d = VideoDecoder_Open(Clip(), &info, &why);
    if (!d) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    const int64_t frameTime = 10'000'000 / kFps;
    // Sampled half a frame in, so that timestamps rounded by the container never fall just after.
    int64_t position = frameTime / 2;
    int64_t shown = 0;
    for (auto _ : state) {
        VideoFrame f;
        bool ended = false;
        if (VideoDecoder_TakeDue(d, position, 1'000'000, &f, &ended)) {
            Video_ConvertYuy2(f.yuy2.data(), f.yuy2.size(), f.stride, kWidth, kHeight, rgba.data());
            ++shown;
        }
        position += frameTime;
        if (ended) {
            VideoDecoder_Seek(d, 0);
            position = frameTime / 2;
        }
    }
    state.counters["frames_shown"] = static_cast<double>(shown);
    VideoDecoder_Close(d);
}
BENCHMARK(BM_DecodeAndConvertFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ConvertOnly(benchmark::State& state) {
    std::vector<uint8_t> yuy2(static_cast<size_t>(kWidth) * kHeight * 2, 0x80);
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        Video_ConvertYuy2(yuy2.data(), yuy2.size(), kWidth * 2, kWidth, kHeight, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMillisecond);

}  // namespace
