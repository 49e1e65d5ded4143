#include "runner/audio/stream/ogg_sync_group.h"
#include "runner/audio/stream/ogg_thread.h"
#include "tests/audio/voice_fixture.h"

namespace voicetest {
namespace test_audio_compressed_ogg {
namespace {

class CompressedDecodeTest : public AudioLibTest {};

TEST_F(CompressedDecodeTest, MonoSoundBecomesOneOwnedBuffer) {
    const int32_t h = AddAsset("mono", 103, Blob(OggBytes(44100, 1, 22050)));
    const AudioAsset* a = Asset(h);
    ASSERT_GT(a->deviceBuffer, 0);
    const DeviceBuffer* b = Buffer(a->deviceBuffer);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, 88200);
    EXPECT_EQ(b->frequency, 22050);
    EXPECT_EQ(b->format, AL_FORMAT_MONO16);
    EXPECT_TRUE(b->flags & DEVICE_BUFFER_OWNS_SAMPLES);
    EXPECT_TRUE(Logged("4|Decoding ogg mono ...\n"));
    EXPECT_GT(Play(h, 1), 0);
}

TEST_F(CompressedDecodeTest, SixChannelsAreSizedAsStereo) {
    const int32_t h = AddAsset("surround", 103, Blob(OggBytes(1000, 6)));
    const DeviceBuffer* b = Buffer(Asset(h)->deviceBuffer);
    ASSERT_NE(b, nullptr);
    // At most the stereo size is read, in whole six-channel frames.
    EXPECT_LE(b->size, 4000);
    EXPECT_GT(b->size, 3980);
    EXPECT_EQ(b->format, AL_FORMAT_STEREO16);
    EXPECT_TRUE(
        Logged("3|Ogg unexpected decompressed size: " + std::to_string(b->size) + " (expected: 4000)\n"));
}

// Damaged and hostile data: a clear log line and no buffer, or the part that decodes; never a crash.
TEST_F(CompressedDecodeTest, DamagedDataIsRefusedOrCutShort) {
    const std::vector<uint8_t>& good = OggBytes(44100);
    std::vector<uint8_t> corrupt = good;
    for (size_t i = corrupt.size() / 3; i < corrupt.size(); i += 7) corrupt[i] ^= 0x5a;
    std::vector<uint8_t> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
    } cases[] = {
        {"headers-only", std::vector<uint8_t>(good.begin(), good.begin() + 60), false},
        {"oggs-magic", {'O', 'g', 'g', 'S'}, false},
        {"garbage", garbage, false},
        {"half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), true},
        {"corrupt", corrupt, true},
    };
    for (const Case& c : cases) {
        Logs().clear();
        const int32_t h = AddAsset(c.name, 103, Blob(c.bytes));
        const AudioAsset* a = Asset(h);
        if (!c.opens) {
            EXPECT_EQ(a->deviceBuffer, 0) << c.name;
            EXPECT_TRUE(Logged("opening ogg stream for " + std::string(c.name)) ||
                        Logged("failed to allocate buffer"))
                << c.name;
            EXPECT_EQ(Play(h, 1), -1) << c.name;
        } else if (a->deviceBuffer > 0) {
            const DeviceBuffer* b = Buffer(a->deviceBuffer);
            ASSERT_NE(b, nullptr) << c.name;
            EXPECT_LE(b->size, 88200) << c.name;
        }
    }
    // An empty Ogg payload decodes to nothing without a word from the decoder.
    const int32_t empty = AddAsset("empty", 103, Blob({}));
    EXPECT_EQ(Asset(empty)->deviceBuffer, 0);
}

TEST_F(CompressedDecodeTest, PrepareLeavesAssetsWithoutDataAlone) {
    const int32_t h = AddAsset("nodata", 101, WavBlob(10));
    AudioAsset* a = Asset(h);
    FreeALBuffer(a);
    a->data = nullptr;
    a->deviceBuffer = 0;
    Prepare(a);
    EXPECT_EQ(a->deviceBuffer, 0);
    EXPECT_EQ(GetSampleRate(a), 0);

    std::vector<uint8_t> floatWav = WavBlob(10);
    floatWav[4 + 20] = 3;  // format tag 3
    const int32_t f = AddAsset("float", 101, floatWav);
    EXPECT_EQ(Asset(f)->deviceBuffer, 0);
    EXPECT_TRUE(Logged("2|Error: Failed to create AL buffer from file image\n"));
}

TEST_F(CompressedDecodeTest, FormatQueriesReadTheBufferOnce) {
    const int32_t h = AddAsset("stereo", 101, WavBlob(10, 2, 32000));
    AudioAsset* a = Asset(h);
    EXPECT_EQ(GetSampleRate(a), 32000);
    EXPECT_EQ(GetNumChannels(a), 1);  // a stored count is returned without a read
    a->channels = 0;
    EXPECT_EQ(GetNumChannels(a), 2);

    const int32_t o = AddAsset("streamed", 102, Blob(OggBytes(1000, 2, 22050)));
    EXPECT_EQ(GetSampleRate(Asset(o)), 22050);
    EXPECT_EQ(Asset(o)->channels, 2);

    const uint64_t format = Audio_GetOutputFormat();
    EXPECT_EQ(format & 0xffffffffu, 48000u);
    EXPECT_EQ(format >> 32, 2u);
    DeviceContext* context = alcGetCurrentContext();
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(Audio_GetOutputFormat(), 0u);
    alcMakeContextCurrent(context);
}

class CompressedStreamVoiceTest : public AudioLibTest {
  protected:
    int32_t VoiceCount() const override { return 6; }
};

TEST_F(CompressedStreamVoiceTest, VoicesWithoutAChannelRefuseToStartStreams) {
    const int32_t h = AddAsset("stream", 102, Blob(OggBytes(4410)));
    std::vector<int32_t> started;
    for (int i = 0; i < 6; ++i) started.push_back(Play(h, 1));
    // Voices 0 to 3 have a channel each; 4 and 5 have none and stay free.
    for (int i = 0; i < 4; ++i) EXPECT_GT(started[i], 0) << i;
    EXPECT_EQ(started[4], -1);
    EXPECT_EQ(started[5], -1);
    for (AudioNoise* v : g_Voices.noises) EXPECT_EQ(v->active, v->voice < 4) << v->voice;
}

TEST_F(CompressedStreamVoiceTest, FileStreamWithoutPathFailsAndFreesTheVoice) {
    const int32_t h = AddAsset("lost", 100, Blob({}));
    EXPECT_EQ(Play(h, 1), -1);
    EXPECT_TRUE(Logged("2|COggAudio::PlaySound- could not find audio file for sound lost\n"));
    ASSERT_EQ(g_Voices.noises.size(), 1u);
    EXPECT_FALSE(g_Voices.noises[0]->active);
}

class CompressedStreamedTest : public AudioLibTest {
  protected:
    int32_t VoiceCount() const override { return 8; }
};

TEST_F(CompressedStreamedTest, StreamedInstancesAreOnlyTakenForStreamedSounds) {
    const int32_t stream = AddAsset("stream", 102, Blob(OggBytes(44100)));
    const int32_t wav = AddAsset("tone", 101, WavBlob(4410));
    std::vector<int32_t> h;
    for (int i = 0; i < 8; ++i) h.push_back(Play(i == 5 ? stream : wav, i == 5 ? 1.0f : 3.0f));
    EXPECT_TRUE(Noise(h[5])->streamed);

    EXPECT_EQ(Play(wav, 2.0f), -1);  // only the streamed instance is lower
    const int32_t taker = Play(stream, 2.0f);
    ASSERT_GT(taker, 0);
    EXPECT_EQ(Noise(taker)->voice, 5);
}

TEST_F(CompressedStreamedTest, StreamUpkeepRetiresFinishedAndFailedStreams) {
    const int32_t good = AddAsset("good", 102, Blob(OggBytes(2000)));
    std::vector<uint8_t> junk(300, 0x41);
    const int32_t bad = AddAsset("bad", 102, Blob(junk));
    const int32_t a = Play(good, 1, false);
    const int32_t b = Play(bad, 1, false);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    AudioNoise* va = Noise(a);
    AudioNoise* vb = Noise(b);
    EXPECT_EQ(g_OggAudio.GetChannelState(va->voice), OggPlayStatus::Playing);

    OggStream_ServicePasses();
    Tick();
    // The stream that cannot open gives its voice back.
    EXPECT_FALSE(vb->active);
    EXPECT_TRUE(Logged("ov_open_callbacks returned"));
    EXPECT_TRUE(va->active);
    EXPECT_EQ(Source(va->voice)->state, AL_PLAYING);

    Audio_PauseSoundNoise(va);  // the source plays, so it is paused directly
    EXPECT_EQ(Source(va->voice)->state, AL_PAUSED);
    EXPECT_TRUE(Audio_NoiseIsPaused(va));
    alSetPlayListenerMask(1);
    va->listenerMask = 4;
    Audio_ResumeSoundNoise(va);
    EXPECT_EQ(Source(va->voice)->state, AL_PLAYING);
    EXPECT_EQ(Source(va->voice)->listenerMask, 4);

    Audio_StopSoundNoise(va, true);
    EXPECT_TRUE(va->stopPending);
    EXPECT_TRUE(va->active);
    OggStream_ServicePasses();
    Tick();
    EXPECT_FALSE(va->active);
}

TEST_F(CompressedStreamedTest, ReleasedStreamWaitsForItsChannel) {
    auto* stream = new AudioAsset();
    stream->name = "released";
    stream->ogg = true;
    blobs_.push_back(OggBytes(44100));
    stream->oggData = blobs_.back().data();
    stream->oggDataSize = static_cast<int32_t>(blobs_.back().size());
    auto& streams = Audio_GetAssetTables().streams;
    streams.push_back(stream);
    const int32_t handle = kAudioStreamBase;
    const int32_t h = Play(handle, 1, true);
    ASSERT_GT(h, 0);
    OggStream_ServicePasses();

    stream->removalPending = true;
    EXPECT_EQ(Audio_GetAsset(handle), nullptr);
    Tick();
    EXPECT_EQ(streams[0], stream);  // its channel still plays it

    g_OggAudio.StopChannel(Noise(h) ? Noise(h)->voice : 0);
    OggStream_ServicePasses();
    Tick();
    EXPECT_EQ(streams[0], nullptr);
}

class CompressedSyncTableTest : public AudioLibTest {
  protected:
    int32_t VoiceCount() const override { return 32; }
};

TEST_F(CompressedSyncTableTest, VoicesMapOntoThreadsAndRows) {
    int32_t row = -1;
    COggThread* t = g_OggAudio.GetThreadForVoice(13, &row);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, &g_OggAudio.threads[1]);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(t->channelCount, 8);
}

TEST_F(CompressedSyncTableTest, HandlesReuseEmptySlots) {
    EXPECT_EQ(g_OggAudio.CreateSyncGroup(false), 0);
    EXPECT_EQ(g_OggAudio.CreateSyncGroup(false), 1);
    EXPECT_EQ(g_OggAudio.CreateSyncGroup(true), 2);
    g_OggAudio.DestroySyncGroup(1);
    EXPECT_EQ(g_OggAudio.GetSyncGroup(1), nullptr);
    EXPECT_EQ(g_OggAudio.CreateSyncGroup(false), 1);
    EXPECT_EQ(g_OggAudio.CreateSyncGroup(false), 3);
}

TEST_F(CompressedSyncTableTest, TracksAreLimitedAndQueriesAnswerForEmptyHandles) {
    const int32_t track = AddAsset("track", 102, Blob(OggBytes(4410, 2, 22050)));
    const int32_t g = g_OggAudio.CreateSyncGroup(true);
    EXPECT_EQ(GetSyncGroupTrackPos(g), -1.0f);  // no track yet
    EXPECT_EQ(g_OggAudio.GetSyncGroupChannels(g), 0);
    GetSampleRate(Asset(track));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_OggAudio.PlaySound(Asset(track), nullptr, g), i);
    EXPECT_EQ(g_OggAudio.PlaySound(Asset(track), nullptr, g), 8);
    EXPECT_TRUE(Logged("2|Error: Audio sync groups cannot contain more than 8 tracks.\n"));
    EXPECT_EQ(g_OggAudio.GetSyncGroupSampleRate(g), 22050);
    EXPECT_EQ(g_OggAudio.GetSyncGroupChannels(g), 2);
    EXPECT_FLOAT_EQ(GetSyncGroupTrackPos(g), 0.0f);

    EXPECT_FALSE(g_OggAudio.SyncGroupIsPlaying(g));
    g_OggAudio.StartSyncGroup(g);
    EXPECT_TRUE(g_OggAudio.SyncGroupIsPlaying(g));
    g_OggAudio.PauseSyncGroup(g);
    EXPECT_TRUE(g_OggAudio.SyncGroupIsPaused(g));

    for (int32_t none : {-2, 7}) {
        EXPECT_EQ(GetSyncGroupTrackPos(none), -1.0f);
        EXPECT_EQ(g_OggAudio.GetSyncGroupSampleRate(none), -1);
        EXPECT_EQ(g_OggAudio.GetSyncGroupChannels(none), -1);
        EXPECT_FALSE(g_OggAudio.SyncGroupIsPlaying(none));
        EXPECT_EQ(g_OggAudio.PlaySound(Asset(track), nullptr, none), 0);
    }
}

TEST_F(CompressedSyncTableTest, DebugInfoOfTheSelectedGroup) {
    SyncGroupDebugInfo info{};
    g_OggAudio.SetDebugSyncGroup(0);
    EXPECT_EQ(g_OggAudio.SyncGroupDebugGetInfo(&info), KKAL_RESULT_INVALID_INDEX);
    EXPECT_STREQ(KKAL_GetErrorString(), "Index does not map to an existing audio sync group\n");

    const int32_t track = AddAsset("track", 102, Blob(OggBytes(4410)));
    const int32_t g = g_OggAudio.CreateSyncGroup(false);
    g_OggAudio.PlaySound(Asset(track), nullptr, g);
    g_OggAudio.SetDebugSyncGroup(g);
    EXPECT_EQ(g_OggAudio.GetDebugTrackCount(), 1);
    SyncGroupDebugTrack rows[1];
    info.tracks = rows;
    EXPECT_EQ(g_OggAudio.SyncGroupDebugGetInfo(&info), KKAL_RESULT_OK);
    EXPECT_EQ(info.slotCount, static_cast<int32_t>(g_OggAudio.syncGroups.size()));
    EXPECT_EQ(info.trackCount, 1);
    EXPECT_STREQ(rows[0].assetName, "track");
    EXPECT_EQ(rows[0].sampleRate, 44100);
    EXPECT_FALSE(rows[0].muted);
    static_assert(sizeof(SyncGroupDebugTrack) == 48);
}

}  // namespace
}  // namespace test_audio_compressed_ogg
}  // namespace voicetest
