// Writes a small video file for the tests with FFmpeg's own encoders: solid colours, one per frame,
// losslessly coded so that a decoded frame's colour is known.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// colours: 0xRRGGBB per frame; fps frames a second. False when the file could not be written.
// textured: a moving pattern over the colour, so that frames cost what real pictures cost to code.
// FFV1 keeps colours exact; the MPEG-4 video codec stands in for the lossy codecs real games ship.
inline bool VideoClip_Write(const std::string& path, const std::vector<uint32_t>& colours, int fps, int width = 64,
                            int height = 48, AVCodecID codecId = AV_CODEC_ID_FFV1, bool textured = false) {
    const AVPixelFormat pixels = codecId == AV_CODEC_ID_FFV1 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(codecId);
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, pixels,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    bool ok = stream && c && frame && packet && sws;
    if (ok) {
        c->width = width;
        c->height = height;
        c->pix_fmt = pixels;
        c->time_base = AVRational{1, fps};
        c->framerate = AVRational{fps, 1};
        if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
        stream->time_base = c->time_base;
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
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
            const uint8_t t = textured ? static_cast<uint8_t>((x * 7 + y * 13 + k * 31 + (x * y) % 17) & 0x3F) : 0;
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
