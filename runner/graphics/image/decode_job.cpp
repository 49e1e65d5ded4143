#include "runner/graphics/image/decode_job.h"

#include "runner/shell/job/job_manager.h"

namespace {
void DropDecodeJob(void* data) {
    auto* job = static_cast<ImageDecodeJob*>(data);
    if (job->dropUser) job->dropUser(job->user);
    delete job;
}
}  // namespace

bool Image_SubmitDecodeJob(void (*run)(void* job), const ImageDecodeJob& job, int32_t taskToken) {
    if (!job.blob || job.size == 0 || !(job.callback || job.qoifCallback || job.jpegCallback) ||
        !g_JobManager)
        return false;
    auto* copy = new ImageDecodeJob(job);
    if (g_JobManager->SubmitJob(run, copy, taskToken, nullptr, 0, false, DropDecodeJob) < 0) {
        delete copy;
        return false;
    }
    return true;
}

bool Image_SubmitFlaggedDecode(void (*run)(void* job), const void* blob, size_t size, bool flag, void* user,
                               ImageDecodeCallback completion, JpegDecodeCallback jpegCompletion,
                               int32_t taskToken) {
    if (!blob || size == 0 || !(completion || jpegCompletion)) return false;
    ImageDecodeJob job{};
    job.blob = blob;
    job.size = size;
    job.allowScale = flag;
    job.callback = completion;
    job.user = user;
    job.jpegCallback = jpegCompletion;
    return Image_SubmitDecodeJob(run, job, taskToken);
}
