// WAV files of the content become the one form the runner's reader takes (16-bit PCM, no other
// chunks), whatever sample form they were saved in.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/zvpack/lib/audio_files/audio_files.h"

namespace {

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool Refuse(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

int16_t Sample(const uint8_t* p, uint16_t tag, uint16_t bits) {
    if (tag == kFloat) {
        double v;
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            v = f;
        } else {
            std::memcpy(&v, p, 8);
        }
        if (!std::isfinite(v)) v = 0.0;
        return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    switch (bits) {
        case 8:
            return static_cast<int16_t>((p[0] - 128) * 256);
        case 16:
            return static_cast<int16_t>(U16(p));
        case 24:
            return static_cast<int16_t>(U16(p + 1));
        default:
            return static_cast<int16_t>(U16(p + 2));
    }
}

}  // namespace

bool Zvpack_ReadWav(const std::vector<uint8_t>& bytes, WavSound* out, std::string* error) {
    const uint8_t* b = bytes.data();
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return Refuse(error, "not a WAV file (no RIFF WAVE header)");
    uint16_t tag = 0, channels = 0, bits = 0, align = 0;
    uint32_t rate = 0;
    bool format = false;
    for (size_t at = 12; at + 8 <= size;) {
        const uint8_t* id = b + at;
        const uint64_t length = U32(b + at + 4);
        const size_t body = at + 8;
        if (length > size - body) return Refuse(error, "the WAV file is cut short");
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (length < 16) return Refuse(error, "the WAV format chunk is too short");
            tag = U16(b + body);
            channels = U16(b + body + 2);
            rate = U32(b + body + 4);
            align = U16(b + body + 12);
            bits = U16(b + body + 14);
            if (tag == kExtensible) {
                // The real sample form is the first two bytes of the sub-format identifier.
                if (length < 40) return Refuse(error, "the WAV extensible format chunk is too short");
                tag = U16(b + body + 24);
            }
            if (tag != kPcm && tag != kFloat)
                return Refuse(error, "the WAV samples are compressed; only PCM and floating point are read");
            if (channels < 1 || channels > 2) return Refuse(error, "a sound has one or two channels");
            if (rate < 1000 || rate > 384000)
                return Refuse(error, "the WAV sample rate is outside 1000 to 384000");
            const bool known = tag == kPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                                           : (bits == 32 || bits == 64);
            if (!known) return Refuse(error, "the WAV sample size is not one that is read");
            if (align != channels * (bits / 8))
                return Refuse(error, "the WAV block size does not match its samples");
            format = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!format) return Refuse(error, "the WAV data comes before its format");
            const size_t frames = length / align;
            out->channels = channels;
            out->rate = static_cast<int32_t>(rate);
            out->pcm.resize(frames * channels);
            const size_t step = bits / 8;
            for (size_t i = 0; i < out->pcm.size(); ++i) out->pcm[i] = Sample(b + body + i * step, tag, bits);
            out->seconds = static_cast<double>(frames) / rate;
            return true;
        }
        at = body + length + (length & 1);
    }
    return Refuse(error, format ? "the WAV file has no data" : "the WAV file has no format");
}
