// Start offsets and seeks that no stream position can hold (NaN, infinities, huge numbers) are
// clamped on their way to milliseconds.
#include <cmath>
#include <limits>

#include "tests/audio/stream_support.h"

namespace streamtest {
namespace test_audio_stream_ranges {
namespace {

using voicetest::Blob;
using voicetest::OggBytes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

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
}  // namespace test_audio_stream_ranges
}  // namespace streamtest
