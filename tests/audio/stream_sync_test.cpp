// Sync groups: tracks mixed block by block into one source, driven pass by pass.
#include <unistd.h>

#include <cstdio>
#include <limits>

#include "runner/audio/source/memory_ogg.h"
#include "tests/audio/stream_support.h"

namespace streamtest {
namespace test_audio_stream_sync {
namespace {

using voicetest::Blob;
using voicetest::Logged;
using voicetest::OggBytes;

class SyncStreamTest : public StreamTest {
  protected:
    int32_t Create(bool loop) {
        int32_t g = -1;
        EXPECT_EQ(KKAL_SyncGroupCreate(loop, &g), KKAL_RESULT_OK);
        return g;
    }
    int32_t AddTrack(int32_t g, int32_t asset) {
        int32_t result = -1;
        EXPECT_EQ(KKAL_SyncGroupPlay(g, asset, &result), KKAL_RESULT_OK);
        return result;
    }
    COggSyncGroup* Group(int32_t g) { return g_OggAudio.GetSyncGroup(g); }
    bool GroupPlaying(int32_t g) {
        bool playing = false;
        KKAL_SyncGroupIsPlaying(g, &playing);
        return playing;
    }
};

TEST_F(SyncStreamTest, GroupHoldsAQuarterOfTheStreamVoices) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(4410)));
    const int32_t g = Create(false);
    EXPECT_EQ(Group(g)->trackCapacity, 2);  // 8 voices
    EXPECT_EQ(AddTrack(g, a), 0);
    EXPECT_EQ(AddTrack(g, a), 1);
    EXPECT_EQ(AddTrack(g, a), 2);
    EXPECT_TRUE(Logged("2|Error: Audio sync groups cannot contain more than 2 tracks.\n"));
    EXPECT_EQ(Group(g)->trackCount, 2);
}

TEST_F(SyncStreamTest, GroupPlaysOutStopsByItselfAndStartsAgainFromTheBeginning) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(22050)));
    const int32_t b = AddAsset("b", 102, Blob(OggBytes(11025)));
    const int32_t g = Create(false);
    AddTrack(g, a);
    AddTrack(g, b);
    KKAL_SyncGroupStart(g);
    EXPECT_TRUE(GroupPlaying(g));  // the queued start already counts
    Frame();
    COggSyncGroup* group = Group(g);
    EXPECT_EQ(group->state, OggPlayStatus::Playing);
    EXPECT_EQ(group->sampleRate, 44100);
    EXPECT_EQ(group->format, AL_FORMAT_MONO16);
    int32_t frames = 0;
    while (GroupPlaying(g) && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(GroupPlaying(g));
    EXPECT_LT(frames, 40);
    EXPECT_EQ(group->playedFrames, 22050);
    EXPECT_FALSE(group->tracks[0].active);
    EXPECT_FALSE(group->tracks[1].active);

    KKAL_SyncGroupStart(g);
    Frame();
    EXPECT_EQ(group->state, OggPlayStatus::Playing);
    EXPECT_TRUE(group->tracks[0].active);
    EXPECT_LT(group->playedFrames, 22050);
    EXPECT_FALSE(Logged("Error"));
}

TEST_F(SyncStreamTest, LoopingTracksWrapAtTheirOwnLengths) {
    const int32_t longer = AddAsset("long", 102, Blob(OggBytes(44100)));
    const int32_t shorter = AddAsset("short", 102, Blob(OggBytes(10000)));
    const int32_t g = Create(true);
    AddTrack(g, longer);
    AddTrack(g, shorter);
    KKAL_SyncGroupStart(g);
    Frame(20);
    COggSyncGroup* group = Group(g);
    EXPECT_EQ(group->tracks[1].trackLength, 10000);
    EXPECT_LT(group->tracks[1].trackPosition, 10000);
    EXPECT_GT(group->tracks[0].trackPosition, 10000);
    EXPECT_EQ(group->playedFrames, group->tracks[0].trackPosition);
    EXPECT_TRUE(group->tracks[1].active);
    float pos = -1.0f;
    ASSERT_EQ(KKAL_SyncGroupGetTrackPosition(g, &pos), KKAL_RESULT_OK);
    EXPECT_GT(pos, 0.0f);
    EXPECT_LT(pos, 1.0f);
}

// The position counts back over the samples still queued on the group's source; a looping group
// whose count falls before its start wraps by its longest track, a group that does not loop does not.
TEST_F(SyncStreamTest, APositionBeforeTheStartWrapsOnlyForALoopingGroup) {
    const int32_t longer = AddAsset("long", 102, Blob(OggBytes(44100)));
    const int32_t shorter = AddAsset("short", 102, Blob(OggBytes(10000)));
    for (const bool loop : {true, false}) {
        const int32_t g = Create(loop);
        AddTrack(g, shorter);
        AddTrack(g, longer);
        KKAL_SyncGroupStart(g);
        Frame();
        COggSyncGroup* group = Group(g);
        const StreamSourceQueue q = OggStream_ReadQueue(static_cast<int32_t>(group->deviceSource), "test");
        ASSERT_GT(q.queued, q.processed);
        const int64_t pending = static_cast<int64_t>(q.queued - q.processed) * 8192;  // mono tracks
        {
            KKALMutexLock hold(group->lock);
            group->playedFrames = 100;  // fewer frames than are still queued
        }
        const double behind = static_cast<double>(100 - pending + q.offset);
        const float expected = static_cast<float>((loop ? behind + 44100 : behind) / 44100.0);
        EXPECT_FLOAT_EQ(GetSyncGroupTrackPos(g), expected) << loop;
        KKAL_SyncGroupDestroy(g);
    }
}

TEST_F(SyncStreamTest, CommandsQueuedInOneFrameRunInConsecutivePasses) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(44100)));
    const int32_t g = Create(false);
    AddTrack(g, a);
    KKAL_SyncGroupStart(g);
    COggSyncGroup* group = Group(g);
    group->PushCommand(SYNC_CMD_PAUSE);
    group->PushCommand(SYNC_CMD_RESUME);
    EXPECT_EQ(ogg_sync_thread_pass(group), OggPass::Again);
    EXPECT_EQ(group->state, OggPlayStatus::Playing);
    EXPECT_EQ(ogg_sync_thread_pass(group), OggPass::Again);
    EXPECT_EQ(group->state, OggPlayStatus::Paused);
    bool paused = false;
    KKAL_SyncGroupIsPaused(g, &paused);
    EXPECT_FALSE(paused);  // a resume is still queued
    EXPECT_EQ(ogg_sync_thread_pass(group), OggPass::Rest);
    EXPECT_EQ(group->state, OggPlayStatus::Playing);
    // A second start while the source plays is dropped without effect.
    group->PushCommand(SYNC_CMD_START);
    EXPECT_EQ(ogg_sync_thread_pass(group), OggPass::Rest);
    EXPECT_TRUE(group->commands.empty());
    EXPECT_EQ(group->state, OggPlayStatus::Playing);
}

TEST_F(SyncStreamTest, MixingRampsGainAcrossTheBlockAndClampsSymmetrically) {
    const int32_t g = Create(false);
    COggSyncGroup* group = Group(g);
    group->nextHalf = 0;
    std::vector<int16_t> full(kOggBlockBytes / 2, 32767), low(kOggBlockBytes / 2, -32768),
        ramp(kOggBlockBytes / 2, 1000);
    memset(group->mixHalves[0], 0, kOggBlockBytes);
    group->MixBlock(full.data(), kOggBlockBytes, 1.0f, 1.0f);
    group->MixBlock(full.data(), kOggBlockBytes, 1.0f, 1.0f);
    EXPECT_EQ(group->mixHalves[0][100], 32767);
    memset(group->mixHalves[0], 0, kOggBlockBytes);
    group->MixBlock(low.data(), kOggBlockBytes, 1.0f, 1.0f);
    group->MixBlock(low.data(), kOggBlockBytes, 1.0f, 1.0f);
    EXPECT_EQ(group->mixHalves[0][100], -32767);
    memset(group->mixHalves[0], 0, kOggBlockBytes);
    group->MixBlock(ramp.data(), kOggBlockBytes, 0.0f, 1.0f);
    EXPECT_EQ(group->mixHalves[0][0], 0);
    EXPECT_EQ(group->mixHalves[0][4096], 500);
    EXPECT_EQ(group->mixHalves[0][8191], 999);
}

// Asset gains have no upper bound: a loud gain must clip at the sample's own sign, and an infinite
// one over silence must add nothing.
TEST_F(SyncStreamTest, MixingWithAnUnboundedGainClipsAtTheSamplesSign) {
    const int32_t g = Create(false);
    COggSyncGroup* group = Group(g);
    group->nextHalf = 0;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int16_t sample;
        float gain;
        int16_t mixed;
    } cases[] = {
        {32767, 100000.0f, 32767}, {-32768, 100000.0f, -32767}, {1000, inf, 32767},
        {-1000, inf, -32767},      {0, inf, 250},               {1, 1e30f, 32767},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> block(kOggBlockBytes / 2, c.sample);
        for (int32_t i = 0; i < kOggBlockBytes / 2; ++i) group->mixHalves[0][i] = 250;
        group->MixBlock(block.data(), kOggBlockBytes, c.gain, c.gain);
        EXPECT_EQ(group->mixHalves[0][0], c.mixed) << c.sample << " at gain " << c.gain;
        EXPECT_EQ(group->mixHalves[0][8191], c.mixed) << c.sample << " at gain " << c.gain;
    }
}

TEST_F(SyncStreamTest, TrackWithoutFramesEndsInsteadOfLoopingForever) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(4410)));
    const int32_t g = Create(true);
    COggSyncGroup* group = Group(g);
    SOggChannel* track = &group->tracks[0];
    track->asset = Asset(a);
    ASSERT_EQ(track->OpenDecoder(track, MemoryOggCallbacks), 0);
    track->streamInfo = ov_info(&track->decoder, -1);
    ov_pcm_seek(&track->decoder, ov_pcm_total(&track->decoder, -1));
    track->trackLength = 0;
    EXPECT_EQ(group->DecodeTrack(track, true), 0);
}

TEST_F(SyncStreamTest, TrackAddedWhilePlayingIsDroppedAtTheNextRefill) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(44100)));
    const int32_t g = Create(true);
    AddTrack(g, a);
    KKAL_SyncGroupStart(g);
    Frame(2);
    AddTrack(g, a);
    Frame(8);  // the first block has played by then and is refilled
    COggSyncGroup* group = Group(g);
    EXPECT_FALSE(group->tracks[1].active);
    EXPECT_TRUE(group->tracks[0].active);
    EXPECT_TRUE(Logged("ov_read returned -131 -> Invalid argument value."));
    EXPECT_TRUE(GroupPlaying(g));
}

TEST_F(SyncStreamTest, FailedTrackOpenTearsTheGroupDown) {
    std::vector<uint8_t> junk(3000, 0x11);
    const int32_t bad = AddAsset("bad", 102, Blob(junk));
    Asset(bad)->sampleRate = 44100;  // lets the track in without a readable header
    const int32_t g = Create(false);
    AddTrack(g, bad);
    KKAL_SyncGroupStart(g);
    Frame(3);
    EXPECT_TRUE(Logged("failed to open stream file!"));
    EXPECT_EQ(Group(g), nullptr);
}

// Device errors met by the group's thread are reported under its thread function.
TEST_F(SyncStreamTest, DeviceErrorLinesOfTheGroupThreadNameItsThreadFunction) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(44100)));
    const int32_t g = Create(false);
    AddTrack(g, a);
    // The buffers go behind the group's back, so the start's device calls on them fail.
    alDeleteBuffers(2, Group(g)->deviceBuffers);
    voicetest::Logs().clear();
    KKAL_SyncGroupStart(g);
    Frame();
    const auto functionOf = [](const std::string& step) {
        for (const std::string& line : voicetest::Logs()) {
            if (line.find("After: " + step + "\n") == std::string::npos) continue;
            const size_t at = line.find("In function: ");
            return at == std::string::npos ? std::string() : line.substr(at, line.find('\n', at) - at);
        }
        return std::string("no line");
    };
    EXPECT_EQ(functionOf("Buffering data"), "In function: ogg_sync_thread_func");
    KKAL_SyncGroupDestroy(g);
}

TEST_F(SyncStreamTest, DestroyedStreamStaysUntilTheGroupThatPlaysItGoes) {
    char path[] = "/tmp/zv_stream_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t>& ogg = OggBytes(44100);
    ASSERT_EQ(write(fd, ogg.data(), ogg.size()), static_cast<ssize_t>(ogg.size()));
    close(fd);
    int32_t stream = -1;
    ASSERT_EQ(KKAL_StreamCreate(path, &stream), KKAL_RESULT_OK);
    const int32_t g = Create(true);
    AddTrack(g, stream);
    KKAL_SyncGroupStart(g);
    Frame(2);
    ASSERT_EQ(KKAL_StreamDestroy(stream), KKAL_RESULT_OK);
    Frame(4);
    EXPECT_NE(Audio_GetAssetTables().streams[0], nullptr);
    EXPECT_TRUE(GroupPlaying(g));
    EXPECT_TRUE(Group(g)->tracks[0].active);
    KKAL_SyncGroupDestroy(g);
    Frame();
    EXPECT_EQ(Audio_GetAssetTables().streams[0], nullptr);
    std::remove(path);
}

TEST_F(SyncStreamTest, PlayRefusesUncompressedAndMismatchedAssets) {
    const int32_t wav = AddAsset("wav", 101, voicetest::WavBlob(100));
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(4410, 1, 48000)));
    const int32_t b = AddAsset("b", 102, Blob(OggBytes(4410, 1, 44100)));
    const int32_t c = AddAsset("c", 102, Blob(OggBytes(4410, 2, 48000)));
    const int32_t g = Create(false);
    int32_t r = -1;
    EXPECT_EQ(KKAL_SyncGroupPlay(g, wav, &r), KKAL_RESULT_INVALID_OPERATION);
    EXPECT_STREQ(KKAL_GetErrorString(), "Cannot play uncompressed sounds in an audio sync group\n");
    EXPECT_EQ(KKAL_SyncGroupPlay(g, 77, &r), KKAL_RESULT_INVALID_INDEX);
    EXPECT_EQ(KKAL_SyncGroupPlay(g, a, nullptr), KKAL_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(KKAL_SyncGroupPlay(g, a, &r), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_SyncGroupPlay(g, b, &r), KKAL_RESULT_INVALID_OPERATION);
    EXPECT_STREQ(KKAL_GetErrorString(), "Cannot mix assets of differing sample rates in a sync group.\n");
    EXPECT_TRUE(
        Logged("2|Note: Sync group 0 uses assets with a sample rate of 48000Hz, but asset b has a sample "
               "rate of 44100Hz\n"));
    EXPECT_EQ(KKAL_SyncGroupPlay(g, c, &r), KKAL_RESULT_INVALID_OPERATION);
    EXPECT_STREQ(KKAL_GetErrorString(), "Cannot mix assets of differing channel formats in a sync group.\n");
}

}  // namespace
}  // namespace test_audio_stream_sync
}  // namespace streamtest
