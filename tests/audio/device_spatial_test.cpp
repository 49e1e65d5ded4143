// Spatialisation: panning, distance models, cone, doppler, non-spatial sources and speaker maps.
#include <cmath>

#include "runner/audio/device/spatial.h"
#include "tests/audio/device_fixture.h"

namespace test_audio_device_spatial {

using namespace devtest;

namespace {

class SpatialTest : public DeviceTest {
  protected:
    SourceGains Gains(int32_t s, float gain = 1.0f, bool panning = true) {
        SourceGains g;
        Source_CalcChannelGains(Src(s), context, device, gain, &g, panning);
        return g;
    }
};

TEST_F(SpatialTest, StereoPanning) {
    int32_t s = NewSource();
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    alSource3f(s, AL_POSITION, 1, 0, 0);
    SourceGains g = Gains(s, 0.8f);
    EXPECT_FLOAT_EQ(g.gains[1], 0.8f);
    EXPECT_NEAR(g.gains[0], 0.0f, 1e-6f);

    alSource3f(s, AL_POSITION, -1, 0, 0);  // index 384: left
    g = Gains(s);
    EXPECT_NEAR(g.gains[0], 1.0f, 1e-6f);
    EXPECT_NEAR(g.gains[1], 0.0f, 1e-6f);

    // Ahead, through the listener frame: default orientation looks down -z.
    alSourcei(s, AL_SOURCE_RELATIVE, 0);
    alSource3f(s, AL_POSITION, 0, 0, -5);
    g = Gains(s);
    EXPECT_NEAR(g.gains[0], 0.70710677f * 0.2f, 1e-6f);  // inverse clamped: 1 / 5
    EXPECT_NEAR(g.gains[1], 0.70710677f * 0.2f, 1e-6f);

    // At the listener: spread evenly with the ambient gain.
    alSource3f(s, AL_POSITION, 0, 0, 0);
    g = Gains(s);
    EXPECT_NEAR(g.gains[0], 0.70710677f, 1e-6f);
    EXPECT_NEAR(g.gains[1], 0.70710677f, 1e-6f);

    // Without the panning flag every output gets the attenuated gain.
    alSource3f(s, AL_POSITION, 0, 0, -5);
    g = Gains(s, 1.0f, false);
    EXPECT_FLOAT_EQ(g.gains[0], 0.2f);
    EXPECT_FLOAT_EQ(g.gains[1], 0.2f);
}

TEST(PanningTest, DirectionIndex) {
    struct Case {
        float forward, right;
        int index;
    } cases[] = {{1, 0, 0}, {0, 1, 128}, {-1, 0, 256}, {0, -1, 384}, {1, 1, 64}, {-1, -1, 320}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(Panning_DirectionToIndex(c.forward, c.right), c.index);
}

TEST(DistanceModelTest, Attenuation) {
    const float big = 3.4028235e38f;
    struct Case {
        int32_t model;
        float d, ref, max, rolloff, want;
    } cases[] = {
        {AL_INVERSE_DISTANCE_CLAMPED, 0.5f, 1, 10, 1, 1.0f},
        {AL_INVERSE_DISTANCE_CLAMPED, 5, 1, 10, 1, 0.2f},
        {AL_INVERSE_DISTANCE_CLAMPED, 100, 1, 10, 1, 0.1f},
        {AL_INVERSE_DISTANCE_CLAMPED, 100, 20, 10, 1, 1.0f},  // ref above max
        {AL_INVERSE_DISTANCE, 3, 1, big, 2, 1.0f / 5.0f},
        {AL_LINEAR_DISTANCE, 8, 0, 10, 2, -0.6f},
        {AL_LINEAR_DISTANCE_CLAMPED, 20, 0, 10, 1, 0.0f},
        {AL_EXPONENT_DISTANCE, 4, 1, big, 2, 1.0f / 16.0f},
        {AL_EXPONENT_DISTANCE_CLAMPED, 0.5f, 1, 10, 1, 1.0f},
        {AL_INVERSE_DISTANCE_SCALED, 10, 1, 10, 1, 0.0f},
        {AL_INVERSE_DISTANCE_SCALED, 50, 1, 10, 1, 0.0f},
        {AL_EXPONENT_DISTANCE_SCALED, 10, 1, 10, 1, 0.0f},
        {AL_INVERSE_DISTANCE_SCALED, 1, 1, 10, 1, 1.0f},
        {0, 50, 1, 10, 1, 1.0f},
        {0xD009, 50, 1, 10, 1, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Spatial_DistanceAttenuation(c.model, c.d, c.ref, c.max, c.rolloff), c.want, 1e-6f)
            << std::hex << c.model << std::dec << " at " << c.d;
}

TEST_F(SpatialTest, NegativeLinearGainIsRaisedToTheMinimumGain) {
    int32_t s = NewSource();
    alSourcei(s, AL_DISTANCE_MODEL, AL_LINEAR_DISTANCE);
    alSourcef(s, AL_REFERENCE_DISTANCE, 0);
    alSourcef(s, AL_MAX_DISTANCE, 10);
    alSourcef(s, AL_ROLLOFF_FACTOR, 2);
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    alSource3f(s, AL_POSITION, 8, 0, 0);
    SourceGains g = Gains(s);
    EXPECT_EQ(g.gains[0], 0.0f);
    EXPECT_EQ(g.gains[1], 0.0f);
    alSourcef(s, AL_MIN_GAIN, 0.25f);
    EXPECT_FLOAT_EQ(Gains(s).gains[1], 0.25f);
}

TEST_F(SpatialTest, ConeAndListenerGain) {
    int32_t s = NewSource();
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    alSourcei(s, AL_NON_SPATIAL, 1);
    alSource3f(s, AL_POSITION, 0, 0, -1);
    alSource3f(s, AL_DIRECTION, 0, 0, -1);  // facing away: 180 degrees off
    alSourcef(s, AL_CONE_INNER_ANGLE, 60);
    alSourcef(s, AL_CONE_OUTER_ANGLE, 120);
    alSourcef(s, AL_CONE_OUTER_GAIN, 0.25f);
    EXPECT_FLOAT_EQ(Gains(s).gains[0], 0.25f);
    alSourcef(s, AL_CONE_OUTER_ANGLE, 300);  // 180 lies halfway between 60 and 300
    EXPECT_FLOAT_EQ(Gains(s).gains[0], 0.625f);
    alListenerf(AL_GAIN, 0.5f);
    EXPECT_FLOAT_EQ(Gains(s).gains[0], 0.3125f);
}

TEST_F(SpatialTest, DopplerShiftOfAnApproachingSource) {
    int32_t s = NewSource();
    alSource3f(s, AL_POSITION, 0, 0, -100);
    alSource3f(s, AL_VELOCITY, 0, 0, 34.33f);  // towards the listener
    EXPECT_NEAR(Gains(s).pitchFactor, 343.3f / 308.97f, 1e-4f);
    alSourcef(s, AL_DOPPLER_FACTOR, 0);
    EXPECT_EQ(Gains(s).pitchFactor, 1.0f);
}

TEST_F(SpatialTest, SurroundLayouts) {
    UseFormat(AL_FORMAT_51CHN16);
    EXPECT_EQ(device->channelCount, 6);
    const int32_t order[6] = {SPEAKER_FRONT_LEFT,    SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER,
                              SPEAKER_LOW_FREQUENCY, SPEAKER_BACK_LEFT,   SPEAKER_BACK_RIGHT};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(device->speakerMap[i], order[i]);

    int32_t s = NewSource();
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    alSource3f(s, AL_POSITION, 0, 0, -10);  // straight ahead: all on front-center
    SourceGains g = Gains(s, 1.0f);
    EXPECT_NEAR(g.gains[2], 0.1f, 1e-6f);
    EXPECT_NEAR(g.gains[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(g.gains[3], 0.1f);  // low frequency carries the gain wherever the source is
    alSource3f(s, AL_POSITION, 10, 0, 0);
    EXPECT_FLOAT_EQ(Gains(s).gains[3], 0.1f);

    alSourcei(s, AL_NON_SPATIAL, 1);
    g = Gains(s);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(g.gains[i], 0.1f);
    EXPECT_EQ(g.pitchFactor, 1.0f);

    // Every row of every layout keeps unit energy on its speakers.
    for (int32_t format : {AL_FORMAT_QUAD16, AL_FORMAT_51CHN32, AL_FORMAT_61CHN16, AL_FORMAT_71CHN8}) {
        UseFormat(format);
        for (int k = 0; k < kPanningDirections; ++k) {
            float e = 0;
            for (float v : device->PanningTable[k]) e += v * v;
            ASSERT_NEAR(e, 1.0f, 1e-5f) << std::hex << format << std::dec << " row " << k;
        }
    }
    UseFormat(AL_FORMAT_MONO16);
    EXPECT_EQ(device->PanningTable[200][SPEAKER_FRONT_CENTER], 1.0f);
}

}  // namespace

}  // namespace test_audio_device_spatial
