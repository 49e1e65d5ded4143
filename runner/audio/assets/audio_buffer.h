#pragma once

#include <cstdint>

// A growable two-dimensional float block. Element (i, r) lies at i + r * count, so a mix
// buffer sized (channels, frames) holds interleaved frames.
class AudioBuffer {
  public:
    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    virtual ~AudioBuffer();

    // Sizes the block to at least 1 x 1 and zeroes every sample in use. Reallocates only when a
    // dimension exceeds the capacity. When the allocator fails the block is left empty (1 x 1 of
    // nothing: GetData() is null and count/rows are 0) so callers see no samples.
    virtual void Resize(int32_t count, int32_t rows);

    float* GetData() { return data_; }
    const float* GetData() const { return data_; }
    float GetSample(int32_t i, int32_t r) const;
    void SetSample(int32_t i, int32_t r, float value);

    int32_t GetCount() const { return count_; }
    int32_t GetRows() const { return rows_; }
    int32_t GetCapacityCount() const { return capacityCount_; }
    int32_t GetCapacityRows() const { return capacityRows_; }

  protected:
    float* data_ = nullptr;
    int32_t capacityCount_ = 0;
    int32_t capacityRows_ = 0;
    int32_t count_ = 0;
    int32_t rows_ = 0;
};

// The delay memory: channels x frames samples plus one write position per channel.
class DelayLine : public AudioBuffer {
  public:
    DelayLine() = default;
    ~DelayLine() override;

    void Resize(int32_t channels, int32_t frames) override;

    int32_t* GetWritePositions() { return writePositions_; }
    int32_t GetWritePositionRoom() const { return writePositionRoom_; }

  private:
    int32_t* writePositions_ = nullptr;
    int32_t writePositionRoom_ = 0;
};

// Adds src into dst over n samples, four at a time with a scalar tail.
void AudioBuffer_AddInto(float* dst, const float* src, int64_t n);
