#include "runner/audio/assets/audio_buffer.h"

#include <cstring>

#include "runner/audio/base/callbacks.h"

AudioBuffer::~AudioBuffer() {
    KKAL_Free(data_);
}

void AudioBuffer::Resize(int32_t count, int32_t rows) {
    int32_t c = count < 2 ? 1 : count;
    int32_t r = rows < 2 ? 1 : rows;
    if (c > capacityCount_ || r > capacityRows_) {
        KKAL_Free(data_);
        data_ =
            static_cast<float*>(KKAL_Alloc(sizeof(float) * static_cast<size_t>(c) * static_cast<size_t>(r)));
        if (!data_) {
            // Without memory the block holds nothing; lookups give 0 and writes are dropped.
            capacityCount_ = capacityRows_ = count_ = rows_ = 0;
            return;
        }
        capacityCount_ = c;
        capacityRows_ = r;
    }
    count_ = c;
    rows_ = r;
    std::memset(data_, 0, sizeof(float) * static_cast<size_t>(c) * static_cast<size_t>(r));
}

float AudioBuffer::GetSample(int32_t i, int32_t r) const {
    if (i < 0 || r < 0 || i >= count_ || r >= rows_) return 0.0f;
    return data_[i + static_cast<int64_t>(r) * count_];
}

void AudioBuffer::SetSample(int32_t i, int32_t r, float value) {
    if (i < 0 || r < 0 || i >= count_ || r >= rows_) return;
    data_[i + static_cast<int64_t>(r) * count_] = value;
}

DelayLine::~DelayLine() {
    KKAL_Free(writePositions_);
}

void DelayLine::Resize(int32_t channels, int32_t frames) {
    int32_t c = channels < 1 ? 1 : channels;
    int32_t f = frames < 1 ? 1 : frames;
    if (!writePositions_ || writePositionRoom_ < c) {
        // The line is cleared below, so the old positions need not survive.
        KKAL_Free(writePositions_);
        writePositions_ = static_cast<int32_t*>(KKAL_Alloc(sizeof(int32_t) * static_cast<size_t>(c)));
        writePositionRoom_ = writePositions_ ? c : 0;
        if (writePositions_) std::memset(writePositions_, 0, sizeof(int32_t) * static_cast<size_t>(c));
    }
    AudioBuffer::Resize(c, f);
}

void AudioBuffer_AddInto(float* dst, const float* src, int64_t n) {
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        dst[i] += src[i];
        dst[i + 1] += src[i + 1];
        dst[i + 2] += src[i + 2];
        dst[i + 3] += src[i + 3];
    }
    for (; i < n; ++i) dst[i] += src[i];
}
