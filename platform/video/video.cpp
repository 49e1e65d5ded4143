#include "platform/video/video.h"

#include "platform/video/video_library.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Frames decoded ahead of the one shown.
constexpr size_t kAhead = 4;
// With a sound track the decoder may run further ahead for the sound, within these bounds.
constexpr size_t kAheadForSound = 32;
constexpr int64_t kSoundAhead = 2500000;  // 100-ns units: a quarter of a second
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
        av_->sws_freeContext(scaler_);
        av_->swr_free(&resampler_);
        av_->avcodec_free_context(&audioCodec_);
        av_->av_frame_free(&frame_);
        av_->av_packet_free(&packet_);
        av_->avcodec_free_context(&codec_);
        av_->avformat_close_input(&format_);
    }

    VideoDecoder(const VideoLibrary* av, int32_t audioRate, int32_t audioChannels)
        : av_(av), audioRate_(audioRate), audioChannels_(std::clamp(audioChannels, 1, 2)) {}

    bool Open(const std::string& path, VideoFileInfo* info, std::string* error) {
        if (av_->avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) {
            *error = "the file could not be opened";
            return false;
        }
        if (av_->avformat_find_stream_info(format_, nullptr) < 0) {
            *error = "the file's streams could not be read";
            return false;
        }
        const AVCodec* decoder = nullptr;
        stream_ = av_->av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream_ < 0 || !decoder) {
            // A file of sound alone plays its sound; the player keeps its own picture size.
            stream_ = -1;
            const AVCodec* sound = nullptr;
            if (av_->av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &sound, 0) < 0 || !sound) {
                *error = "the file has no video or sound stream that can be decoded";
                return false;
            }
        }
        const int clockStream =
            stream_ >= 0 ? stream_
                         : av_->av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVStream* s = format_->streams[clockStream];
        if (stream_ >= 0) {
            codec_ = av_->avcodec_alloc_context3(decoder);
            if (!codec_ || av_->avcodec_parameters_to_context(codec_, s->codecpar) < 0 ||
                av_->avcodec_open2(codec_, decoder, nullptr) < 0) {
                *error = "the video decoder could not start";
                return false;
            }
            if (codec_->width <= 0 || codec_->height <= 0 || codec_->width > 16384 ||
                codec_->height > 16384) {
                *error = "the video's size is out of range";
                return false;
            }
        }
        frame_ = av_->av_frame_alloc();
        packet_ = av_->av_packet_alloc();
        if (!frame_ || !packet_) {
            *error = "out of memory";
            return false;
        }
        seekStream_ = clockStream;
        timeBase_ = s->time_base;
        start_ = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        if (codec_) {
            info->width = codec_->width;
            info->height = codec_->height;
            info->h264 = s->codecpar->codec_id == AV_CODEC_ID_H264;
        }
        if (format_->duration > 0)
            info->duration = av_->av_rescale_q(format_->duration, AV_TIME_BASE_Q, kHundredNanoseconds);
        info->seekable = format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL);
        info->hasAudio = av_->av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
        if (codec_) {
            const int32_t rowPixels = info->h264 ? (codec_->width + 15) / 16 * 16 : codec_->width;
            stride_ = 2 * rowPixels;
        }
        if (info->hasAudio && audioRate_ > 0) OpenAudio();
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Seek(int64_t position) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seekTarget_ = position;
            seekPending_ = true;
            queue_.clear();
            sound_.clear();
            soundEnd_ = INT64_MIN;
            ended_ = false;
        }
        changed_.notify_all();
    }

    bool TakeAudio(int64_t before, int64_t waitMicroseconds, VideoAudioChunk* out) {
        if (!audioCodec_) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(waitMicroseconds);
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits while the decoder has not got as far as the time asked for.
        while (seekPending_ || (sound_.empty() && soundEnd_ < before && !ended_)) {
            changed_.notify_all();
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) break;
        }
        if (seekPending_ || sound_.empty() || sound_.front().time >= before) return false;
        *out = std::move(sound_.front());
        sound_.pop_front();
        changed_.notify_all();  // room for the decoder
        return true;
    }

    bool TakeDue(int64_t position, int64_t waitMicroseconds, VideoFrame* out, bool* ended) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(waitMicroseconds);
        std::unique_lock<std::mutex> lock(mutex_);
        if (!codec_) {
            // No pictures: the end comes once the sound has been decoded and taken.
            *ended = ended_ && sound_.empty() && !seekPending_;
            return false;
        }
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
            changed_.wait(lock, [this] { return stop_ || seekPending_ || (!ended_ && WantsMore()); });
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

    // Under the lock. A few frames ahead; more while the sound track runs short of its quarter
    // second ahead, so that sound placed before its pictures in the file is not starved.
    bool WantsMore() const {
        if (!codec_) return !audioCodec_ || sound_.empty() || soundEnd_ < sound_.front().time + kSoundAhead;
        if (queue_.size() < kAhead) return true;
        if (!audioCodec_ || queue_.size() >= kAheadForSound) return false;
        const int64_t shown = queue_.front().time;
        return soundEnd_ < shown + kSoundAhead;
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
        const int64_t at = start_ + av_->av_rescale_q(target, kHundredNanoseconds, timeBase_);
        av_->av_seek_frame(format_, seekStream_, at, AVSEEK_FLAG_BACKWARD);
        if (codec_) av_->avcodec_flush_buffers(codec_);
        if (audioCodec_) {
            av_->avcodec_flush_buffers(audioCodec_);
            av_->swr_init(resampler_);  // nothing of the old position's sound carries over
        }
        soundFrom_ = target;
        draining_ = false;
    }

    void OpenAudio() {
        const AVCodec* decoder = nullptr;
        audioStream_ = av_->av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (audioStream_ < 0 || !decoder) return;
        const AVStream* s = format_->streams[audioStream_];
        audioCodec_ = av_->avcodec_alloc_context3(decoder);
        bool ok = audioCodec_ && av_->avcodec_parameters_to_context(audioCodec_, s->codecpar) >= 0 &&
                  av_->avcodec_open2(audioCodec_, decoder, nullptr) >= 0;
        // A mono track is resampled as it is and then put on every channel at its full level (the
        // resampler's own spreading would lower it).
        resampledChannels_ = ok && audioCodec_->ch_layout.nb_channels == 1 ? 1 : audioChannels_;
        AVChannelLayout layout;
        av_->av_channel_layout_default(&layout, resampledChannels_);
        ok = ok &&
             av_->swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_S16, audioRate_,
                                      &audioCodec_->ch_layout, audioCodec_->sample_fmt,
                                      audioCodec_->sample_rate, 0, nullptr) >= 0 &&
             av_->swr_init(resampler_) >= 0;
        av_->av_channel_layout_uninit(&layout);
        if (!ok) {
            // The pictures play on without sound.
            av_->swr_free(&resampler_);
            av_->avcodec_free_context(&audioCodec_);
            return;
        }
        audioTimeBase_ = s->time_base;
        audioStart_ = s->start_time == AV_NOPTS_VALUE ? start_ : s->start_time;
    }

    // Decodes one packet of the sound track (null: the end of it) into runs of samples.
    void DecodeAudio(const AVPacket* packet) {
        if (av_->avcodec_send_packet(audioCodec_, packet) < 0 && packet) return;
        while (av_->avcodec_receive_frame(audioCodec_, frame_) == 0) {
            VideoAudioChunk chunk;
            const int64_t ts = frame_->best_effort_timestamp;
            const bool timed = ts != AV_NOPTS_VALUE;
            if (timed) chunk.time = av_->av_rescale_q(ts - audioStart_, audioTimeBase_, kHundredNanoseconds);
            const int most = av_->swr_get_out_samples(resampler_, frame_->nb_samples);
            if (most > 0) {
                const auto channels = static_cast<size_t>(audioChannels_);
                chunk.samples.resize(static_cast<size_t>(most) * channels);
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.samples.data())};
                const int got =
                    av_->swr_convert(resampler_, out, most,
                                     const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
                const size_t frames = static_cast<size_t>(std::max(got, 0));
                if (resampledChannels_ == 1) {
                    for (size_t i = frames; i-- > 0;)
                        std::fill_n(chunk.samples.begin() + static_cast<std::ptrdiff_t>(i * channels),
                                    channels, chunk.samples[i]);
                }
                chunk.samples.resize(frames * channels);
            }
            av_->av_frame_unref(frame_);
            if (chunk.samples.empty()) continue;
            const int64_t frames = static_cast<int64_t>(chunk.samples.size()) / audioChannels_;
            std::lock_guard<std::mutex> lock(mutex_);
            // Untimed sound follows the sound before it.
            if (!timed) chunk.time = soundEnd_ != INT64_MIN ? soundEnd_ : std::max<int64_t>(soundFrom_, 0);
            const int64_t end = chunk.time + frames * 10000000 / audioRate_;
            if (seekPending_ || end <= soundFrom_) continue;  // stale, or before the seek's target
            soundEnd_ = end;
            sound_.push_back(std::move(chunk));
            changed_.notify_all();
        }
    }

    // 1: a frame; 0: nothing yet; -1: no more frames.
    int DecodeOne(VideoFrame* out) {
        if (!codec_) return DecodeSoundOnly();
        for (;;) {
            const int r = av_->avcodec_receive_frame(codec_, frame_);
            if (r == 0) {
                const bool ok = Convert(out);
                av_->av_frame_unref(frame_);
                return ok ? 1 : 0;
            }
            if (r == AVERROR_EOF) return -1;
            if (r != AVERROR(EAGAIN)) return -1;
            if (draining_) return -1;
            const int read = av_->av_read_frame(format_, packet_);
            if (read < 0) {
                draining_ = true;
                av_->avcodec_send_packet(codec_, nullptr);
                if (audioCodec_) DecodeAudio(nullptr);
                continue;
            }
            if (packet_->stream_index == stream_)
                av_->avcodec_send_packet(codec_, packet_);
            else if (audioCodec_ && packet_->stream_index == audioStream_)
                DecodeAudio(packet_);
            av_->av_packet_unref(packet_);
        }
    }

    // A file without pictures: one packet of sound at a time (none are decoded without a mixer).
    int DecodeSoundOnly() {
        if (draining_ || av_->av_read_frame(format_, packet_) < 0) {
            if (audioCodec_ && !draining_) DecodeAudio(nullptr);
            draining_ = true;
            return -1;
        }
        if (audioCodec_ && packet_->stream_index == audioStream_) DecodeAudio(packet_);
        av_->av_packet_unref(packet_);
        return 0;
    }

    bool Convert(VideoFrame* out) {
        const int w = codec_->width, h = codec_->height;
        if (frame_->width != w || frame_->height != h) return false;  // mid-stream size changes are not shown
        scaler_ = av_->sws_getCachedContext(scaler_, w, h, static_cast<AVPixelFormat>(frame_->format), w, h,
                                            AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler_) return false;
        out->stride = stride_;
        out->yuy2.assign(static_cast<size_t>(stride_) * static_cast<size_t>(h), 0);
        uint8_t* planes[4] = {out->yuy2.data(), nullptr, nullptr, nullptr};
        int strides[4] = {stride_, 0, 0, 0};
        av_->sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, planes, strides);
        int64_t ts = frame_->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = frame_->pts;
        out->time = ts == AV_NOPTS_VALUE ? 0 : av_->av_rescale_q(ts - start_, timeBase_, kHundredNanoseconds);
        return true;
    }

    const VideoLibrary* av_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    const int32_t audioRate_;
    const int32_t audioChannels_;
    int32_t resampledChannels_ = 0;  // the resampler's output: 1 for a mono track, else audioChannels_
    AVCodecContext* audioCodec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int audioStream_ = -1;
    AVRational audioTimeBase_{1, 1};
    int64_t audioStart_ = 0;
    int64_t soundFrom_ = INT64_MIN;  // sound before this time (a seek's target) is dropped
    int stream_ = -1;                // the pictures' stream, -1 for a file of sound alone
    int seekStream_ = -1;            // the stream whose times the clock and seeks follow
    AVRational timeBase_{1, 1};
    int64_t start_ = 0;
    int32_t stride_ = 0;
    bool draining_ = false;  // the decoder thread's own

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<VideoFrame> queue_;
    std::optional<VideoFrame> held_;
    std::deque<VideoAudioChunk> sound_;
    int64_t soundEnd_ = INT64_MIN;  // end time of the last run of sound queued
    int64_t dropBefore_ = INT64_MIN;
    int64_t seekTarget_ = 0;
    bool seekPending_ = false;
    bool ended_ = false;
    bool stop_ = false;
    std::thread thread_;
};

VideoDecoder* VideoDecoder_Open(const std::string& path, VideoFileInfo* info, std::string* error,
                                int32_t audioRate, int32_t audioChannels) {
    *info = VideoFileInfo{};
    const VideoLibrary* av = VideoLibrary_Open(error);
    if (!av) return nullptr;
    // The libraries' own diagnostics would go to stderr; the caller reports failures its own way.
    av->av_log_set_level(AV_LOG_QUIET);
    auto* decoder = new VideoDecoder(av, audioRate, audioChannels);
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

bool VideoDecoder_TakeAudio(VideoDecoder* decoder, int64_t before, int64_t waitMicroseconds,
                            VideoAudioChunk* out) {
    return decoder && decoder->TakeAudio(before, waitMicroseconds, out);
}
