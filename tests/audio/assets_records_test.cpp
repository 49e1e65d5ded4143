#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/assets/audio_buffer.h"
#include "runner/audio/assets/gain_ramp.h"
#include "runner/audio/base/callbacks.h"
#include "runner/audio/base/clock.h"
#include "runner/audio/voice/voice.h"

namespace test_audio_assets_records {

namespace {

// ---- AudioBuffer and DelayLine ----

TEST(AssetsAudioBuffer, ResizeToZeroGivesOneSilentSample) {
    AudioBuffer b;
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetSample(0, 0), 0.0f);
    b.Resize(0, 0);
    ASSERT_NE(b.GetData(), nullptr);
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(b.GetRows(), 1);
    EXPECT_EQ(b.GetData()[0], 0.0f);
}

TEST(AssetsAudioBuffer, InterleavedLayoutAndBoundsChecks) {
    AudioBuffer b;
    b.Resize(2, 3);
    b.SetSample(1, 2, 7.0f);
    EXPECT_EQ(b.GetData()[1 + 2 * 2], 7.0f);
    EXPECT_EQ(b.GetSample(1, 2), 7.0f);
    // Outside the dimensions: reads give 0, writes are dropped.
    b.SetSample(2, 0, 9.0f);
    b.SetSample(0, 3, 9.0f);
    b.SetSample(-1, 0, 9.0f);
    EXPECT_EQ(b.GetSample(2, 0), 0.0f);
    EXPECT_EQ(b.GetSample(0, 3), 0.0f);
    for (int i = 0; i < 6; ++i) EXPECT_NE(b.GetData()[i], 9.0f);
}

TEST(AssetsAudioBuffer, GrowsOnlyWhenADimensionExceedsCapacity) {
    AudioBuffer b;
    b.Resize(4, 10);
    b.SetSample(3, 9, 1.0f);
    // Smaller: same allocation, zeroed.
    const float* before = b.GetData();
    b.Resize(2, 5);
    EXPECT_EQ(b.GetData(), before);
    EXPECT_EQ(b.GetCapacityCount(), 4);
    EXPECT_EQ(b.GetCapacityRows(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.GetData()[i], 0.0f);
    // Growing only the rows reallocates, and the capacity count shrinks to the request.
    b.Resize(2, 20);
    EXPECT_EQ(b.GetCapacityCount(), 2);
    EXPECT_EQ(b.GetCapacityRows(), 20);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(b.GetData()[i], 0.0f);
}

TEST(AssetsAudioBuffer, DelayLineResizeClearsSamplesAndPositions) {
    DelayLine line;
    line.Resize(0, 0);
    EXPECT_EQ(line.GetCount(), 1);
    EXPECT_EQ(line.GetRows(), 1);
    line.Resize(2, 8);
    ASSERT_GE(line.GetWritePositionRoom(), 2);
    line.GetWritePositions()[1] = 5;
    line.SetSample(1, 5, 3.0f);
    line.Resize(6, 4);
    ASSERT_GE(line.GetWritePositionRoom(), 6);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(line.GetWritePositions()[c], 0);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(line.GetData()[i], 0.0f);
}

TEST(AssetsAudioBuffer, AddIntoHandlesTails) {
    std::vector<float> a(7, 1.0f), b{1, 2, 3, 4, 5, 6, 7};
    AudioBuffer_AddInto(a.data(), b.data(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a[i], 2.0f + i);
}

// ---- GainRamp on an injected clock ----

int64_t g_now = 0;
int64_t FakeNow(void*) {
    return g_now;
}

class AssetsGainRamp : public ::testing::Test {
  protected:
    void SetUp() override {
        g_now = 1'000'000'000;
        Clock_SetSource(FakeNow, nullptr);
    }
    void TearDown() override { Clock_SetSource(nullptr, nullptr); }
};

TEST_F(AssetsGainRamp, ZeroFadeSetsAtOnceAndStaysUnlisted) {
    GainRamp r(1.0f);
    r.Set(0.25f, 0);
    EXPECT_EQ(r.Get(), 0.25f);
    EXPECT_FALSE(GainRamp_IsActive(&r));
    r.Set(0.5f, -10);
    EXPECT_EQ(r.Get(), 0.5f);
    EXPECT_FALSE(GainRamp_IsActive(&r));
}

TEST_F(AssetsGainRamp, LinearFadeReadsHalfwayAndEndsExactly) {
    GainRamp r(1.0f);
    r.Set(0.0f, 1000);
    EXPECT_TRUE(GainRamp_IsActive(&r));
    g_now += 500'000'000;
    EXPECT_TRUE(r.Update());
    EXPECT_FLOAT_EQ(r.Get(), 0.5f);
    g_now += 600'000'000;
    GainRamp_UpdateActive();
    EXPECT_EQ(r.Get(), 0.0f);
    EXPECT_FALSE(GainRamp_IsActive(&r));
}

TEST_F(AssetsGainRamp, SecondSetRestartsFromCurrentAndListsOnce) {
    const int32_t base = GainRamp_ActiveCount();
    GainRamp r(1.0f);
    r.Set(0.0f, 1000);
    g_now += 500'000'000;
    GainRamp_UpdateActive();
    r.Set(1.0f, 1000);
    EXPECT_EQ(GainRamp_ActiveCount(), base + 1);
    EXPECT_FLOAT_EQ(r.start, 0.5f);
    g_now += 500'000'000;
    GainRamp_UpdateActive();
    EXPECT_FLOAT_EQ(r.Get(), 0.75f);
}

TEST_F(AssetsGainRamp, DestroyedRampLeavesTheList) {
    const int32_t base = GainRamp_ActiveCount();
    {
        GainRamp r(1.0f);
        r.Set(0.0f, 1000);
        EXPECT_EQ(GainRamp_ActiveCount(), base + 1);
    }
    EXPECT_EQ(GainRamp_ActiveCount(), base);
    GainRamp_UpdateActive();  // must not touch the dead ramp
}

TEST_F(AssetsGainRamp, InstanceRampIsReleasedWithItsVoice) {
    AudioNoise noise;
    noise.gain.Set(0.0f, 500);
    EXPECT_TRUE(GainRamp_IsActive(&noise.gain));
    GainRamp_ReleaseInstanceRamp(&noise);
    EXPECT_FALSE(GainRamp_IsActive(&noise.gain));
    GainRamp_ReleaseInstanceRamp(nullptr);
}

// ---- asset tables ----

std::vector<std::string> g_lines;
void CaptureLog(int32_t level, const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    g_lines.push_back(std::to_string(level) + ":" + buf);
}

class AssetsTables : public ::testing::Test {
  protected:
    void SetUp() override {
        KKALLoggingFunctions f{CaptureLog};
        ASSERT_EQ(KKAL_SetLoggingFunction(&f), 0);
        g_lines.clear();
        Audio_ClearAssetTables();
    }
    void TearDown() override {
        Audio_ClearAssetTables();
        KKAL_SetLoggingFunction(nullptr);
    }
};

TEST_F(AssetsTables, HandleRangesPickTheirTables) {
    AudioAssetTables& t = Audio_GetAssetTables();
    auto* a = new AudioAsset;
    auto* b = new AudioAsset;
    auto* q = new AudioAsset;
    auto* s = new AudioAsset;
    t.assets = {nullptr, a};
    t.bufferSounds = {b};
    t.queues = {nullptr, nullptr, q};
    t.streams = {s};
    EXPECT_EQ(Audio_GetAsset(1), a);
    EXPECT_EQ(Audio_GetAsset(0), nullptr);
    EXPECT_EQ(Audio_GetAsset(100000), b);
    EXPECT_EQ(Audio_GetAsset(200002), q);
    EXPECT_EQ(Audio_GetAsset(300000), s);
    EXPECT_EQ(Audio_GetAsset(-1), nullptr);
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(AssetsTables, MissingSlotsGiveNoneAndOnlyVectorTablesLog) {
    AudioAssetTables& t = Audio_GetAssetTables();
    t.streams.assign(6, nullptr);
    t.streams[5] = new AudioAsset;
    t.streams[5]->removalPending = true;
    EXPECT_EQ(Audio_GetAsset(300005), nullptr);
    EXPECT_EQ(Audio_GetAsset(300099), nullptr);
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(Audio_GetAsset(100007), nullptr);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "3:invalid vector subscript\n");
}

TEST(AssetsStorageKind, KindCodesSetTheStorageFlags) {
    struct Case {
        int32_t kind;
        bool file, ogg, decode;
    } cases[] = {{100, true, true, false},  {101, false, false, false}, {102, false, true, false},
                 {103, false, false, true}, {5, true, true, false},     {0, false, false, false},
                 {-3, false, false, false}, {104, false, false, false}};
    for (const Case& c : cases) {
        AudioAsset a;
        a.SetStorageKind(c.kind);
        EXPECT_EQ(a.streamedFromFile, c.file) << c.kind;
        EXPECT_EQ(a.ogg, c.ogg) << c.kind;
        EXPECT_EQ(a.decodeOnLoad, c.decode) << c.kind;
        EXPECT_EQ(a.IsStreamed(), c.file || c.ogg) << c.kind;
    }
}

}  // namespace

}  // namespace test_audio_assets_records
