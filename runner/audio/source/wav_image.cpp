// WAV file images: RIFF WAVE with one PCM "fmt " chunk and a "data" chunk, read in place.
#include "runner/audio/source/wav_image.h"

#include <cstring>

#include "runner/audio/device/al.h"

namespace {

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

WavImageReader::WavImageReader(const void* image, int64_t size)
    : m_image(static_cast<const uint8_t*>(image)), m_size(image ? size : 0), m_pos(m_image) {}

// Every read is checked against the bytes that remain, so a truncated or lying image is refused.
bool WavImageReader::Take(int64_t n, const uint8_t** out) {
    if (n < 0 || n > Remaining()) return false;
    if (out) *out = m_pos;
    m_pos += n;
    return true;
}

int32_t WavImageReader::Parse() {
    if (m_size <= 3) return 0;
    const uint8_t* p;
    if (!Take(4, &p) || std::memcmp(p, "RIFF", 4) != 0) return 0;
    if (!Take(4, nullptr) || !Take(4, &p) || std::memcmp(p, "WAVE", 4) != 0) return 0;

    bool formatKnown = false;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    while (Take(8, &p)) {
        const uint8_t* id = p;
        const int64_t size = U32(p + 4);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (size < 16 || !Take(16, &p)) return 0;
            const uint16_t tag = U16(p);
            channels = U16(p + 2);
            rate = U32(p + 4);
            bits = U16(p + 14);
            if (size > 16 && !Take(size - 16, nullptr)) return 0;
            if (tag != 1) return 0;
            formatKnown = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!formatKnown || size > INT32_MAX || !Take(size, &p)) return 0;
            return alCreateBufferFromPcm(p, int32_t(size), channels, bits,
                                         int32_t(rate > INT32_MAX ? INT32_MAX : rate));
        } else if (size > 0 && !Take(size, nullptr)) {
            return 0;
        }
        if ((size & 1) && !Take(1, nullptr)) return 0;
    }
    return 0;
}

int32_t alBufferFromWavImage(const void* image, int64_t size) {
    return WavImageReader(image, size).Parse();
}

int32_t alCreateBufferFromPcm(const void* samples, int32_t size, int32_t channels, int32_t bits,
                              int32_t rate) {
    int32_t name = 0;
    alGenBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR || name == 0) return 0;
    int32_t format = 0;
    if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
    if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
    if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
    if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
    // A refused image leaves no buffer behind.
    if (format == 0) {
        alDeleteBuffers(1, &name);
        return 0;
    }
    alBufferData(name, format, samples, size, int32_t(float(rate)));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &name);
        return 0;
    }
    return name;
}
