// Speaker layouts, the panning table and the per-block spatialisation of a source.
#include "runner/audio/device/spatial.h"

#include <cmath>

#include "runner/audio/device/alc_device.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Speaker {
    SpeakerChannel channel;
    double degrees;
};

struct Layout {
    const Speaker* speakers;
    int count;
    int channels;
    bool scaled;  // reads "stereodup" (four or more speakers)
};

const Speaker kMono[] = {{SPEAKER_FRONT_CENTER, 0}};
const Speaker kStereo[] = {{SPEAKER_FRONT_LEFT, -90}, {SPEAKER_FRONT_RIGHT, 90}};
const Speaker kQuad[] = {{SPEAKER_BACK_LEFT, -135},
                         {SPEAKER_FRONT_LEFT, -45},
                         {SPEAKER_FRONT_RIGHT, 45},
                         {SPEAKER_BACK_RIGHT, 135}};
const Speaker k51[] = {{SPEAKER_BACK_LEFT, -110},
                       {SPEAKER_FRONT_LEFT, -30},
                       {SPEAKER_FRONT_CENTER, 0},
                       {SPEAKER_FRONT_RIGHT, 30},
                       {SPEAKER_BACK_RIGHT, 110}};
const Speaker k61[] = {{SPEAKER_SIDE_LEFT, -90},  {SPEAKER_FRONT_LEFT, -30}, {SPEAKER_FRONT_CENTER, 0},
                       {SPEAKER_FRONT_RIGHT, 30}, {SPEAKER_SIDE_RIGHT, 90},  {SPEAKER_BACK_CENTER, 180}};
const Speaker k71[] = {{SPEAKER_BACK_LEFT, -150}, {SPEAKER_SIDE_LEFT, -90},  {SPEAKER_FRONT_LEFT, -30},
                       {SPEAKER_FRONT_CENTER, 0}, {SPEAKER_FRONT_RIGHT, 30}, {SPEAKER_SIDE_RIGHT, 90},
                       {SPEAKER_BACK_RIGHT, 150}};

Layout LayoutOf(int32_t format) {
    switch (ALFormat_Channels(format)) {
        case 1:
            return {kMono, 1, 1, false};
        case 4:
            return {kQuad, 4, 4, true};
        case 6:
            return {k51, 5, 6, true};
        case 7:
            return {k61, 6, 7, true};
        case 8:
            return {k71, 7, 8, true};
        default:
            return {kStereo, 2, 2, false};
    }
}

double DirectionAngle(int k) {
    if (k < 128) return std::atan(double(k) / double(128 - k));
    if (k < 256) return kPi / 2 + std::atan(double(k - 128) / double(256 - k));
    if (k < 384) return std::atan(double(k - 256) / double(384 - k)) - kPi;
    return std::atan(double(k - 384) / double(512 - k)) - kPi / 2;
}

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void Vec3_Normalize(float* v) {
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

const char* Device_GetConfigText(const char*, const char* defaultText) {
    return defaultText;
}
int32_t Device_GetConfigInt(const char*, int32_t defaultValue) {
    return defaultValue;
}

int Device_LayoutRow(int channels) {
    switch (channels) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        case 6:
            return 3;
        case 7:
            return 4;
        case 8:
            return 5;
        default:
            return -1;
    }
}

int32_t Device_ChannelOrder(int32_t format, int32_t* map) {
    static const int32_t kOrders[][8] = {
        {SPEAKER_FRONT_CENTER},
        {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT},
        {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT},
        {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LOW_FREQUENCY,
         SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT},
        {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LOW_FREQUENCY,
         SPEAKER_BACK_CENTER, SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT},
        {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LOW_FREQUENCY,
         SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT, SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT},
    };
    int count = LayoutOf(format).channels;
    const int layout = Device_LayoutRow(count);
    const int row = layout < 0 ? 1 : layout;  // an unknown count is ordered as stereo
    for (int i = 0; i < kMaxOutputChannels; ++i) map[i] = i < count ? kOrders[row][i] : 0;
    return count;
}

void Device_SetupPanning(ALCdevice_struct* device) {
    Layout layout = LayoutOf(device->format);
    // The configuration lookup only ever gives the defaults; it is read for its side of the contract.
    if (layout.scaled) (void)Device_GetConfigInt("stereodup", 0);
    if (layout.count >= 2) (void)Device_GetConfigText("layout", "");
    (void)Device_GetConfigInt("scalemix", 0);

    device->channelCount = layout.channels;
    const int n = layout.count;
    double a[8];
    for (int i = 0; i < n; ++i) a[i] = layout.speakers[i].degrees * kPi / 180.0;
    for (int k = 0; k < kPanningDirections; ++k) {
        float* row = device->PanningTable[k];
        for (int c = 0; c < kMaxOutputChannels; ++c) row[c] = 0.0f;
        if (n == 1) {
            row[layout.speakers[0].channel] = 1.0f;
            continue;
        }
        double theta = DirectionAngle(k);
        int found = -1;
        for (int i = 0; i + 1 < n; ++i) {
            if (a[i] <= theta && theta < a[i + 1]) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            double alpha = (theta - a[found]) * (kPi / 2) / (a[found + 1] - a[found]);
            row[layout.speakers[found].channel] = float(std::cos(alpha));
            row[layout.speakers[found + 1].channel] = float(std::sin(alpha));
        } else {
            if (theta < a[0]) theta += 2 * kPi;
            double alpha = (theta - a[n - 1]) * (kPi / 2) / (a[0] + 2 * kPi - a[n - 1]);
            row[layout.speakers[n - 1].channel] = float(std::cos(alpha));
            row[layout.speakers[0].channel] = float(std::sin(alpha));
        }
    }
    device->SetChannelMap();
}

void ALCdevice_struct::SetChannelMap() {
    Device_ChannelOrder(format, speakerMap);
}

int Panning_DirectionToIndex(float forward, float right) {
    float d = std::fabs(forward) + std::fabs(right);
    int k = d > 0.0f ? int(128.0f * std::fabs(right) / d + 0.5f) : 0;
    if (forward < 0.0f) k = 256 - k;
    if (right < 0.0f) k = 512 - k;
    return ((k % 512) + 512) % 512;
}

float Spatial_DistanceAttenuation(int32_t model, float d, float ref, float max, float rolloff) {
    const float c = std::fmin(max, std::fmax(ref, d));
    auto inverse = [&](float dist) {
        float x = ref + rolloff * (dist - ref);
        return (ref > 0.0f && x > 0.0f) ? ref / x : 1.0f;
    };
    auto linear = [&](float dist) {
        if (max == ref) return 1.0f;
        return 1.0f - rolloff * (std::fmin(max, dist) - ref) / (max - ref);
    };
    auto exponent = [&](float dist) {
        return (dist > 0.0f && ref > 0.0f) ? std::pow(dist / ref, -rolloff) : 1.0f;
    };
    switch (model) {
        case AL_INVERSE_DISTANCE:
            return inverse(d);
        case AL_INVERSE_DISTANCE_CLAMPED:
            return ref > max ? 1.0f : inverse(c);
        case AL_LINEAR_DISTANCE:
            return linear(d);
        case AL_LINEAR_DISTANCE_CLAMPED:
            return ref > max ? 1.0f : linear(c);
        case AL_EXPONENT_DISTANCE:
            return exponent(d);
        case AL_EXPONENT_DISTANCE_CLAMPED:
            return ref > max ? 1.0f : exponent(c);
        case AL_INVERSE_DISTANCE_SCALED: {
            if (ref >= max || ref <= 0.0f) return 1.0f;
            float x = ref + rolloff * (c - ref);
            if (x <= 0.0f) return 1.0f;
            return std::pow((max - c) / (max - ref), c / max) * ref / x;
        }
        case AL_EXPONENT_DISTANCE_SCALED:
            if (ref >= max || ref <= 0.0f) return 1.0f;
            return std::pow((max - c) / (max - ref), c / max) * std::pow(c / ref, -rolloff);
        default:
            return 1.0f;
    }
}

void Source_CalcChannelGains(const DeviceSource* s, const DeviceContext* x, const ALCdevice_struct* device,
                             float gain, SourceGains* out, bool panning) {
    const float df = s->dopplerFactor * x->dopplerFactor;

    float p[3], dir[3], vs[3], vl[3];
    if (s->relative) {
        for (int i = 0; i < 3; ++i) {
            p[i] = s->position[i];
            dir[i] = s->direction[i];
            vs[i] = s->velocity[i];
            vl[i] = 0.0f;
        }
    } else {
        float n[3] = {x->listenerAt[0], x->listenerAt[1], x->listenerAt[2]};
        float v[3] = {x->listenerUp[0], x->listenerUp[1], x->listenerUp[2]};
        Vec3_Normalize(n);
        Vec3_Normalize(v);
        float u[3];
        Cross(n, v, u);
        Vec3_Normalize(u);
        auto frame = [&](const float* w, float* o) {
            o[0] = Dot(w, u);
            o[1] = Dot(w, v);
            o[2] = -Dot(w, n);
        };
        float rel[3] = {s->position[0] - x->listenerPosition[0], s->position[1] - x->listenerPosition[1],
                        s->position[2] - x->listenerPosition[2]};
        frame(rel, p);
        frame(s->direction, dir);
        frame(s->velocity, vs);
        frame(x->listenerVelocity, vl);
    }

    float t[3] = {-p[0], -p[1], -p[2]};
    Vec3_Normalize(t);
    Vec3_Normalize(dir);
    const float d = std::sqrt(Dot(p, p));

    const float atten = Spatial_DistanceAttenuation(s->distanceModel, d, s->referenceDistance, s->maxDistance,
                                                    s->rolloffFactor);

    float cosine = Dot(dir, t);
    cosine = std::fmax(-1.0f, std::fmin(1.0f, cosine));
    const float phi = float(std::acos(double(cosine)) * 180.0 / kPi);
    float cone = 1.0f;
    if (phi >= s->coneInnerAngle && phi <= s->coneOuterAngle) {
        float span = s->coneOuterAngle - s->coneInnerAngle;
        cone = span > 0.0f ? 1.0f + (s->coneOuterGain - 1.0f) * (phi - s->coneInnerAngle) / span : 1.0f;
    } else if (phi > s->coneOuterAngle) {
        cone = s->coneOuterGain;
    }

    const float g = std::fmax(s->minGain, gain * atten * cone) * x->listenerGain;
    const int channels =
        device->channelCount < kMaxOutputChannels ? device->channelCount : kMaxOutputChannels;

    for (float& v : out->gains) v = 0.0f;
    if (s->nonSpatial) {
        out->pitchFactor = 1.0f;
        for (int i = 0; i < channels; ++i) out->gains[i] = g;
        return;
    }

    if (df == 0.0f) {
        out->pitchFactor = 1.0f;
    } else {
        const float ss = x->speedOfSound * x->dopplerVelocity;
        const float limit = ss / df;
        float vsrc = Dot(vs, t), vlis = Dot(vl, t);
        auto clampSpeed = [&](float v) {
            if (v >= limit) return limit - 1.0f;
            if (v <= -limit) return 1.0f - limit;
            return v;
        };
        vsrc = clampSpeed(vsrc);
        vlis = clampSpeed(vlis);
        out->pitchFactor = (ss - df * vlis) / (ss - df * vsrc);
    }

    const float r = std::fmax(s->referenceDistance, d);
    float px = p[0], pz = p[2];
    if (r > 0.0f) {
        px /= r;
        pz /= r;
    }
    const int k = Panning_DirectionToIndex(-pz, px);
    const float gamma = std::fmin(1.0f, std::sqrt(px * px + pz * pz));
    const float ambient = 1.0f / std::sqrt(float(channels > 0 ? channels : 1));
    for (int i = 0; i < channels; ++i) {
        int c = device->speakerMap[i];
        if (c != SPEAKER_LOW_FREQUENCY && panning && c >= 0 && c < kMaxOutputChannels)
            out->gains[i] = (gamma * device->PanningTable[k][c] + ambient * (1.0f - gamma)) * g;
        else
            out->gains[i] = g;
    }
}
