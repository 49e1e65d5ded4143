// Writes a small video file for the tests with FFmpeg's own encoders: solid colours, one per frame,
// losslessly coded so that a decoded frame's colour is known, and optionally a tone beside them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A sound track: a sine of the given frequency and peak (1 = full scale) as long as the pictures,
// mono 16-bit PCM at the given rate.
struct VideoClipTone {
    double hertz = 440;
    double peak = 0.5;
    int rate = 44100;
};

// The tone's encoder: set up on its stream before the file's header, then writes its samples.
class VideoClipToneEncoder {
  public:
    VideoClipToneEncoder(AVStream* stream, const VideoClipTone& tone) : stream_(stream), tone_(tone) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        c_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        ok_ = c_ && frame_ && packet_;
        if (!ok_) return;
        c_->sample_fmt = AV_SAMPLE_FMT_S16;
        c_->sample_rate = tone.rate;
        av_channel_layout_default(&c_->ch_layout, 1);
        c_->time_base = AVRational{1, tone.rate};
        ok_ = avcodec_open2(c_, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, c_) >= 0;
        stream->time_base = c_->time_base;
    }
    ~VideoClipToneEncoder() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&c_);
    }
    bool Ok() const { return ok_; }
    bool Write(AVFormatContext* out, double seconds) {
        const int64_t total = static_cast<int64_t>(seconds * tone_.rate);
        constexpr int kFrame = 1024;
        for (int64_t at = 0; ok_ && at < total; at += kFrame) {
            av_frame_unref(frame_);
            frame_->format = AV_SAMPLE_FMT_S16;
            frame_->sample_rate = tone_.rate;
            frame_->nb_samples = static_cast<int>(std::min<int64_t>(kFrame, total - at));
            av_channel_layout_default(&frame_->ch_layout, 1);
            ok_ = av_frame_get_buffer(frame_, 0) >= 0;
            if (!ok_) break;
            auto* samples = reinterpret_cast<int16_t*>(frame_->data[0]);
            for (int i = 0; i < frame_->nb_samples; ++i)
                samples[i] = static_cast<int16_t>(
                    32767 * tone_.peak *
                    std::sin(2 * M_PI * tone_.hertz * static_cast<double>(at + i) / tone_.rate));
            frame_->pts = at;
            ok_ = avcodec_send_frame(c_, frame_) >= 0;
            while (ok_ && avcodec_receive_packet(c_, packet_) == 0) {
                av_packet_rescale_ts(packet_, c_->time_base, stream_->time_base);
                packet_->stream_index = stream_->index;
                ok_ = av_interleaved_write_frame(out, packet_) >= 0;
            }
        }
        return ok_;
    }

  private:
    AVStream* stream_;
    VideoClipTone tone_;
    AVCodecContext* c_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool ok_ = false;
};

// colours: 0xRRGGBB per frame; fps frames a second. False when the file could not be written.
// textured: a moving pattern over the colour, so that frames cost what real pictures cost to code.
// FFV1 keeps colours exact; the MPEG-4 video codec stands in for the lossy codecs real games ship.
// tone: a sound track as long as the pictures.
inline bool VideoClip_Write(const std::string& path, const std::vector<uint32_t>& colours, int fps,
                            int width = 64, int height = 48, AVCodecID codecId = AV_CODEC_ID_FFV1,
                            bool textured = false, const VideoClipTone* tone = nullptr) {
    const AVPixelFormat pixels = codecId == AV_CODEC_ID_FFV1 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(codecId);
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVStream* sound = tone ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, pixels, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    bool ok = stream && c && frame && packet && sws && (!tone || sound);
    if (ok) {
        c->width = width;
        c->height = height;
        c->pix_fmt = pixels;
        c->time_base = AVRational{1, fps};
        c->framerate = AVRational{fps, 1};
        if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(c, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, c) >= 0;
        stream->time_base = c->time_base;
    }
    std::optional<VideoClipToneEncoder> toneEncoder;
    if (ok && tone) {
        toneEncoder.emplace(sound, *tone);
        ok = toneEncoder->Ok();
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    if (ok && toneEncoder) ok = toneEncoder->Write(out, static_cast<double>(colours.size()) / fps);
    const auto drain = [&] {
        while (ok && avcodec_receive_packet(c, packet) == 0) {
            packet->duration = 1;  // one frame: the file's duration then covers the last frame too
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
    };
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t k = 0; ok && k < colours.size(); ++k) {
        for (size_t p = 0; p < rgb.size(); p += 3) {
            const size_t x = p / 3 % static_cast<size_t>(width), y = p / 3 / static_cast<size_t>(width);
            const uint8_t t =
                textured ? static_cast<uint8_t>((x * 7 + y * 13 + k * 31 + (x * y) % 17) & 0x3F) : 0;
            rgb[p] = static_cast<uint8_t>(colours[k] >> 16) ^ t;
            rgb[p + 1] = static_cast<uint8_t>(colours[k] >> 8) ^ t;
            rgb[p + 2] = static_cast<uint8_t>(colours[k]) ^ t;
        }
        av_frame_unref(frame);
        frame->format = pixels;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok) break;
        const uint8_t* src[1] = {rgb.data()};
        const int srcStride[1] = {width * 3};
        sws_scale(sws, src, srcStride, 0, height, frame->data, frame->linesize);
        frame->pts = static_cast<int64_t>(k);
        ok = avcodec_send_frame(c, frame) >= 0;
        drain();
    }
    if (ok) {
        avcodec_send_frame(c, nullptr);
        drain();
        ok = av_write_trailer(out) >= 0;
    }
    if (out && out->pb) avio_closep(&out->pb);
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avformat_free_context(out);
    return ok;
}

// A file of sound alone: the tone for the given number of seconds, with no picture stream.
inline bool VideoClip_WriteSound(const std::string& path, double seconds, const VideoClipTone& tone) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0) return false;
    AVStream* sound = avformat_new_stream(out, nullptr);
    bool ok = sound != nullptr;
    std::optional<VideoClipToneEncoder> encoder;
    if (ok) {
        encoder.emplace(sound, tone);
        ok = encoder->Ok();
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0 && encoder->Write(out, seconds) &&
         av_write_trailer(out) >= 0;
    if (out->pb) avio_closep(&out->pb);
    encoder.reset();
    avformat_free_context(out);
    return ok;
}
