// Times from scripts that no stream position can hold (NaN, infinities, huge numbers) are clamped
// on their way to whole frames and milliseconds.
#include <cmath>
#include <limits>

#include "runner/audio/source/memory_ogg.h"
#include "tests/audio/stream_support.h"

namespace streamtest {
namespace {

using voicetest::Blob;
using voicetest::OggBytes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(StreamTest, LoopPointsOutsideAnyRangeAreClampedInFrames) {
    const int32_t asset = AddAsset("three", 102, Blob(OggBytes(132300)));
    SOggChannel ch;
    ch.asset = Asset(asset);
    ASSERT_EQ(ov_open_callbacks(&ch, &ch.decoder, nullptr, 0, MemoryOggCallbacks), 0);
    ch.ReadStreamInfo();
    ch.totalLength = ov_pcm_total(&ch.decoder, -1);
    const struct {
        double seconds;
        int64_t start, end;  // loop start and end the time gives on a whole-stream loop
    } cases[] = {
        {kNaN, 0, 132300}, {-kInf, 0, 132300}, {kInf, 132299, 132300}, {1e300, 132299, 132300}, {-1e300, 0, 132300},
    };
    for (const auto& c : cases) {
        ch.loopStart = 0;
        ch.loopEnd = ch.totalLength;
        ch.SetLoopStart(c.seconds);
        EXPECT_EQ(ch.loopStart, c.start) << c.seconds;
        ch.loopStart = 0;
        ch.SetLoopEnd(c.seconds);
        EXPECT_EQ(ch.loopEnd, c.end) << c.seconds;
    }
}

TEST_F(StreamTest, StartOffsetsAndSeeksNoStreamCanReachAreClamped) {
    const int32_t asset = AddAsset("seek", 102, Blob(OggBytes(88200)));
    for (double seconds : {kNaN, -1e30, 1e30, kInf}) {
        // As the start offset of a new stream, then as a seek of a playing one.
        const int32_t started = PlayParams(asset, false, seconds);
        const int32_t seeking = PlayParams(asset, false);
        Frame(2);
        KKAL_AudioSetPlaybackPosition(seeking, static_cast<float>(seconds));
        Frame(2);
        for (int32_t inst : {started, seeking}) {
            if (!Playing(inst)) continue;  // a time past the end starts or leaves nothing playing
            const float p = Position(inst);
            EXPECT_GE(p, 0.0f) << seconds;
            EXPECT_LE(p, 2.0f) << seconds;
        }
        KKAL_AudioStopAll(true);
        Frame();
    }
}

}  // namespace
}  // namespace streamtest
