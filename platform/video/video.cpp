#include "platform/video/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Frames decoded ahead of the one shown.
constexpr size_t kAhead = 4;
constexpr AVRational kHundredNanoseconds{1, 10000000};

}  // namespace

class VideoDecoder {
  public:
    ~VideoDecoder() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    bool Open(const std::string& path, VideoFileInfo* info, std::string* error) {
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) {
            *error = "the file could not be opened";
            return false;
        }
        if (avformat_find_stream_info(format_, nullptr) < 0) {
            *error = "the file's streams could not be read";
            return false;
        }
        const AVCodec* decoder = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream_ < 0 || !decoder) {
            *error = "the file has no video stream that can be decoded";
            return false;
        }
        const AVStream* s = format_->streams[stream_];
        codec_ = avcodec_alloc_context3(decoder);
        if (!codec_ || avcodec_parameters_to_context(codec_, s->codecpar) < 0 ||
            avcodec_open2(codec_, decoder, nullptr) < 0) {
            *error = "the video decoder could not start";
            return false;
        }
        if (codec_->width <= 0 || codec_->height <= 0 || codec_->width > 16384 || codec_->height > 16384) {
            *error = "the video's size is out of range";
            return false;
        }
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) {
            *error = "out of memory";
            return false;
        }
        timeBase_ = s->time_base;
        start_ = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        info->width = codec_->width;
        info->height = codec_->height;
        info->h264 = s->codecpar->codec_id == AV_CODEC_ID_H264;
        if (format_->duration > 0) info->duration = av_rescale_q(format_->duration, AV_TIME_BASE_Q, kHundredNanoseconds);
        info->seekable = format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL);
        info->hasAudio = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
        const int32_t rowPixels = info->h264 ? (codec_->width + 15) / 16 * 16 : codec_->width;
        stride_ = 2 * rowPixels;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Seek(int64_t position) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seekTarget_ = position;
            seekPending_ = true;
            queue_.clear();
            ended_ = false;
        }
        changed_.notify_all();
    }

    bool TakeDue(int64_t position, int64_t waitMicroseconds, VideoFrame* out, bool* ended) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(waitMicroseconds);
        std::unique_lock<std::mutex> lock(mutex_);
        bool found = false;
        for (;;) {
            while (!queue_.empty() && queue_.front().time <= position) {
                *out = std::move(queue_.front());
                queue_.pop_front();
                found = true;
            }
            changed_.notify_all();  // room for the decoder
            const bool past = !seekPending_ && (!queue_.empty() || ended_);
            if (past || changed_.wait_until(lock, deadline) == std::cv_status::timeout) break;
        }
        *ended = ended_ && queue_.empty() && !seekPending_;
        return found;
    }

  private:
    // The decoding thread: keeps a few frames ahead, applies seeks, stops at the end of the file.
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || seekPending_ || (!ended_ && queue_.size() < kAhead); });
            if (stop_) return;
            if (seekPending_) {
                const int64_t target = seekTarget_;
                seekPending_ = false;
                lock.unlock();
                ApplySeek(target);
                lock.lock();
                dropBefore_ = target;
                held_.reset();
                continue;
            }
            lock.unlock();
            VideoFrame frame;
            const int got = DecodeOne(&frame);
            lock.lock();
            if (seekPending_ || stop_) continue;  // a seek or stop came in meanwhile: this frame is stale
            if (got < 0) {
                if (held_) queue_.push_back(std::move(*held_));
                held_.reset();
                ended_ = true;
            } else if (got > 0) {
                Keep(std::move(frame));
            }
            changed_.notify_all();
        }
    }

    // After a seek the frames before the target are dropped, except the last of them, which is
    // the one showing at the target.
    void Keep(VideoFrame&& frame) {
        if (frame.time < dropBefore_) {
            held_ = std::move(frame);
            return;
        }
        if (held_ && frame.time > dropBefore_) queue_.push_back(std::move(*held_));
        held_.reset();
        dropBefore_ = INT64_MIN;
        queue_.push_back(std::move(frame));
    }

    void ApplySeek(int64_t target) {
        const int64_t at = start_ + av_rescale_q(target, kHundredNanoseconds, timeBase_);
        av_seek_frame(format_, stream_, at, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec_);
        draining_ = false;
    }

    // 1: a frame; 0: nothing yet; -1: no more frames.
    int DecodeOne(VideoFrame* out) {
        for (;;) {
            const int r = avcodec_receive_frame(codec_, frame_);
            if (r == 0) {
                const bool ok = Convert(out);
                av_frame_unref(frame_);
                return ok ? 1 : 0;
            }
            if (r == AVERROR_EOF) return -1;
            if (r != AVERROR(EAGAIN)) return -1;
            if (draining_) return -1;
            const int read = av_read_frame(format_, packet_);
            if (read < 0) {
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

    bool Convert(VideoFrame* out) {
        const int w = codec_->width, h = codec_->height;
        if (frame_->width != w || frame_->height != h) return false;  // mid-stream size changes are not shown
        scaler_ = sws_getCachedContext(scaler_, w, h, static_cast<AVPixelFormat>(frame_->format), w, h,
                                       AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler_) return false;
        out->stride = stride_;
        out->yuy2.assign(static_cast<size_t>(stride_) * static_cast<size_t>(h), 0);
        uint8_t* planes[4] = {out->yuy2.data(), nullptr, nullptr, nullptr};
        int strides[4] = {stride_, 0, 0, 0};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, planes, strides);
        int64_t ts = frame_->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = frame_->pts;
        out->time = ts == AV_NOPTS_VALUE ? 0 : av_rescale_q(ts - start_, timeBase_, kHundredNanoseconds);
        return true;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    int64_t start_ = 0;
    int32_t stride_ = 0;
    bool draining_ = false;  // the decoder thread's own

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<VideoFrame> queue_;
    std::optional<VideoFrame> held_;
    int64_t dropBefore_ = INT64_MIN;
    int64_t seekTarget_ = 0;
    bool seekPending_ = false;
    bool ended_ = false;
    bool stop_ = false;
    std::thread thread_;
};

VideoDecoder* VideoDecoder_Open(const std::string& path, VideoFileInfo* info, std::string* error) {
    *info = VideoFileInfo{};
    // The libraries' own diagnostics would go to stderr; the caller reports failures its own way.
    av_log_set_level(AV_LOG_QUIET);
    auto* decoder = new VideoDecoder();
    if (!decoder->Open(path, info, error)) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

void VideoDecoder_Close(VideoDecoder* decoder) {
    delete decoder;
}

void VideoDecoder_Seek(VideoDecoder* decoder, int64_t position) {
    if (decoder) decoder->Seek(position);
}

bool VideoDecoder_TakeDue(VideoDecoder* decoder, int64_t position, int64_t waitMicroseconds, VideoFrame* out,
                          bool* ended) {
    *ended = decoder == nullptr;
    return decoder && decoder->TakeDue(position, waitMicroseconds, out, ended);
}
