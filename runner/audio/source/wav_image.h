// Turning a WAV file image in memory into a device buffer over its sample bytes.
#pragma once

#include <cstdint>

class WavImageReader {
  public:
    WavImageReader(const void* image, int64_t size);
    // Parses the image and makes the buffer; 0 when the image is refused.
    int32_t Parse();

  private:
    bool Take(int64_t n, const uint8_t** out);
    int64_t Remaining() const { return m_size - (m_pos - m_image); }

    const uint8_t* m_image;
    int64_t m_size;
    const uint8_t* m_pos;
};

// A buffer referring to the image's samples (the image must outlive it), or 0.
int32_t alBufferFromWavImage(const void* image, int64_t size);
// A buffer over PCM samples (1 or 2 channels of 8 or 16 bits), or 0.
int32_t alCreateBufferFromPcm(const void* samples, int32_t size, int32_t channels, int32_t bitsPerSample,
                              int32_t sampleRate);
