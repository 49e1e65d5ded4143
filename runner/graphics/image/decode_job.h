// The one road by which both decoders run as jobs: the submitted record, and its submission.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/graphics/image/image.h"

struct ImageDecodeJob {
    const void* blob;
    size_t size;
    bool allowScale;
    ImageDecodeCallback callback;     // PNG
    QoifDecodeCallback qoifCallback;  // QoifImage
    void* user;
    // JPEG: its completion also gets the request's flag (carried in allowScale).
    JpegDecodeCallback jpegCallback = nullptr;
    // Frees user when the decode is let go unrun (the job manager destroyed first); no completion
    // is called then.
    void (*dropUser)(void* user) = nullptr;
};

// False for a null blob, size 0, no callback or no job manager; otherwise whether the job manager took
// a copy of job, which run receives and deletes (or, for a job never run, the manager's shutdown).
bool Image_SubmitDecodeJob(void (*run)(void* job), const ImageDecodeJob& job, int32_t taskToken);

// Submits a decode of blob with the request's flag and one of the two completions.
bool Image_SubmitFlaggedDecode(void (*run)(void* job), const void* blob, size_t size, bool flag, void* user,
                               ImageDecodeCallback completion, JpegDecodeCallback jpegCompletion,
                               int32_t taskToken);
