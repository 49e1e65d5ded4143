#include "runner/audio/stream/ogg_channel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/base/base.h"
#include "runner/audio/device/al.h"
#include "runner/audio/source/memory_ogg.h"
#include "runner/audio/stream/ogg_thread.h"

namespace {

// The decoder reads file-streamed sounds through the host's file callbacks.
size_t FileRead(void* dst, size_t size, size_t count, void* file) {
    return KKAL_Filesystem().read(dst, size, count, file);
}
int FileSeek(void* file, ogg_int64_t offset, int origin) {
    return KKAL_Filesystem().seek(file, static_cast<int32_t>(offset), origin);
}
int FileClose(void* file) {
    return KKAL_Filesystem().close(file);
}
long FileTell(void* file) {
    return KKAL_Filesystem().tell(file);
}

const ov_callbacks kFileCallbacks = {FileRead, FileSeek, FileClose, FileTell};

void LockOwner(SOggChannel* channel) {
    if (channel->owner) channel->owner->lock.Lock();
}
void UnlockOwner(SOggChannel* channel) {
    if (channel->owner) channel->owner->lock.Unlock();
}

}  // namespace

SOggChannel::~SOggChannel() {
    if (buffersCreated) {
        if (alIsSource(deviceSource)) {
            alSourceStop(deviceSource);
            KKAL_CHECK_AL("Stopping source");
            int32_t queued = 0;
            alGetSourcei(deviceSource, AL_BUFFERS_QUEUED, &queued);
            KKAL_CHECK_AL("Getting source buffers queued");
            for (int32_t i = 0; i < queued; ++i) {
                int32_t b = 0;
                alSourceUnqueueBuffers(deviceSource, 1, &b);
                KKAL_CHECK_AL("Unqueueing source buffer");
            }
        }
        alDeleteBuffers(2, deviceBuffers);
        KKAL_CHECK_AL("Deleting buffers");
        buffersCreated = false;
    }
    KKAL_Free(decodeArea);
    decodeArea = nullptr;
    streamInfo = nullptr;
    // Without the library no decoder was ever opened, so there is nothing to clear.
    if (vorbis) vorbis->ov_clear(&decoder);
}

int SOggChannel::OpenDecoder(void* source, const ov_callbacks& callbacks) {
    if (!vorbis) {
        std::string why;
        vorbis = VorbisLibrary_Open(&why);
        if (!vorbis) {
            KKAL_Log(KKAL_LOG_ERROR, "%s\n", why.c_str());
            return kOggNoDecoderLibrary;
        }
    }
    return vorbis->ov_open_callbacks(source, &decoder, nullptr, 0, callbacks);
}

vorbis_info* SOggChannel::Info() {
    return vorbis ? vorbis->ov_info(&decoder, -1) : nullptr;
}
long SOggChannel::Read(char* into, int bytes, int* section) {
    return vorbis ? vorbis->ov_read(&decoder, into, bytes, section) : OV_EINVAL;
}
ogg_int64_t SOggChannel::PcmTotal() {
    return vorbis ? vorbis->ov_pcm_total(&decoder, -1) : OV_EINVAL;
}
ogg_int64_t SOggChannel::PcmTell() {
    return vorbis ? vorbis->ov_pcm_tell(&decoder) : OV_EINVAL;
}
int SOggChannel::PcmSeek(ogg_int64_t frame) {
    return vorbis ? vorbis->ov_pcm_seek(&decoder, frame) : OV_EINVAL;
}
ogg_int64_t SOggChannel::TimeTotal() {
    return vorbis ? vorbis->ov_time_total(&decoder, -1) : OV_EINVAL;
}
int SOggChannel::TimeSeek(ogg_int64_t ms) {
    return vorbis ? vorbis->ov_time_seek(&decoder, ms) : OV_EINVAL;
}

void SOggChannel::Init(int32_t source) {
    deviceSource = source;
    alGenBuffers(2, deviceBuffers);
    KKAL_CHECK_AL("Generating buffers");
    buffersCreated = true;
    decodeArea = static_cast<uint8_t*>(KKAL_Alloc(2 * kOggBlockBytes));
    halves[0] = decodeArea;
    halves[1] = decodeArea + kOggBlockBytes;
}

namespace {
// Whole frames in a time: NaN and negative times give 0, times beyond the 64-bit range its top.
int64_t FramesAt(double seconds, double rate) {
    const double frames = std::floor(seconds * rate);
    if (!(frames > 0.0)) return 0;
    return frames < 9223372036854775807.0 ? static_cast<int64_t>(frames) : INT64_MAX;
}
}  // namespace

void SOggChannel::SetLoopStart(double seconds) {
    if (!streamInfo || streamInfo->rate <= 0) return;
    int64_t s = FramesAt(seconds, static_cast<double>(streamInfo->rate));
    loopStart = std::min(std::max<int64_t>(GetLoopEnd() - 1, 0), std::max<int64_t>(s, 0));
}

void SOggChannel::SetLoopEnd(double seconds) {
    if (!streamInfo || streamInfo->rate <= 0) return;
    int64_t e = FramesAt(seconds, static_cast<double>(streamInfo->rate));
    if (e == 0) e = totalLength;
    loopEnd = std::min(totalLength, std::max(std::min(totalLength, loopStart + 1), e));
}

void SOggChannel::SetLoop(bool flag) {
    loop = flag;
    if (streamState == OGG_STREAM_PLAYING || streamState == OGG_STREAM_PLAYING_LOOPED)
        streamState = OGG_STREAM_PLAYING + (flag ? 1 : 0);
}

void SOggChannel::ReadStreamInfo() {
    vorbis_info* info = Info();
    LockOwner(this);
    streamInfo = info;
    UnlockOwner(this);
    if (!info || !asset) return;
    asset->sampleRate = static_cast<int32_t>(info->rate);
    asset->channels = info->channels;
    ogg_int64_t total = PcmTotal();
    asset->duration = total == OV_EINVAL || info->rate <= 0
                          ? -1.0f
                          : static_cast<float>(static_cast<double>(total) / info->rate);
}

void SOggChannel::ClearDecoder() {
    // The loop-point setters read the stream info under the lock: drop it before the decoder goes.
    LockOwner(this);
    streamInfo = nullptr;
    UnlockOwner(this);
    if (vorbis) vorbis->ov_clear(&decoder);
}

const char* ogg_error_text(int code) {
    switch (code) {
        case kOggNoDecoderLibrary:
            return "The decoder library could not be opened.";
        case -1:
            return "The call returned a 'false' status.";
        case -3:
            return "There was an interruption in the data (one of: garbage between pages, loss of sync "
                   "followed by recapture, or a corrupt page)";
        case -128:
            return "A read from media returned an error.";
        case -129:
            return "Internal logic fault; indicates a bug or heap/stack corruption.";
        case -130:
            return "The bitstream makes use of a feature not implemented in this library version.";
        case -131:
            return "Invalid argument value.";
        case -132:
            return "Bitstream/page/packet is not Vorbis data.";
        case -133:
            return "Invalid Vorbis bitstream header.";
        case -134:
            return "Vorbis version mismatch.";
        case -135:
            return "Packet data submitted to vorbis_synthesis is not audio data.";
        case -136:
            return "Invalid packet submitted to vorbis_synthesis.";
        case -137:
            return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is "
                   "corrupt.";
        case -138:
            return "Bitstream is not seekable.";
        default:
            return "Unknown return/error code.";
    }
}

void ogg_open_file_stream(void* file, void* user) {
    auto* channel = static_cast<SOggChannel*>(user);
    int r = channel->OpenDecoder(file, kFileCallbacks);
    if (r == 0) {
        channel->streamState = OGG_STREAM_OPENED;
        return;
    }
    KKAL_Filesystem().close(file);
    channel->streamState = OGG_STREAM_CLOSED;
    if (channel->owner) {
        channel->owner->AddError("ov_open_callbacks returned %d -> %s\n", r, ogg_error_text(r));
        // A stream that never opened must give its voice back, or its instance stays bound.
        KKALMutexLock hold(channel->owner->lock);
        channel->active = false;
        channel->status = OggPlayStatus::Stopped;
    }
}

void ogg_open_file_failed(void* user) {
    auto* channel = static_cast<SOggChannel*>(user);
    channel->streamState = OGG_STREAM_CLOSED;
    if (channel->owner) {
        channel->owner->AddError("Failed to open %s\n", channel->asset ? channel->asset->path.c_str() : "");
        KKALMutexLock hold(channel->owner->lock);
        channel->status = OggPlayStatus::Stopped;
        channel->active = false;
    } else {
        channel->status = OggPlayStatus::Stopped;
    }
}

void ogg_thread_file_opened(void* file, void* user) {
    auto* channel = static_cast<SOggChannel*>(user);
    ogg_open_file_stream(file, channel);
    if (channel->streamState == OGG_STREAM_OPENED) ogg_primed_channel(channel);
}

namespace {

void ogg_probe_file(void* file, AudioAsset* asset) {
    SOggChannel channel;
    channel.asset = asset;
    ogg_open_file_stream(file, &channel);
    if (channel.streamState == OGG_STREAM_OPENED) channel.ReadStreamInfo();
    ogg_close_stream(&channel, nullptr);
}

void ogg_probe_file_opened(void* file, void* asset) {
    ogg_probe_file(file, static_cast<AudioAsset*>(asset));
}

}  // namespace

void ogg_read_asset_info(AudioAsset* asset) {
    if (!asset) return;
    if (asset->streamedFromFile) {
        KKAL_Filesystem().open(asset->path.c_str(), asset, ogg_probe_file_opened, OggStream_OnOpenFailed);
        return;
    }
    SOggChannel channel;
    channel.asset = asset;
    channel.readPosition = 0;
    if (channel.OpenDecoder(&channel, MemoryOggCallbacks) == 0) {
        channel.streamState = OGG_STREAM_OPENED;
        channel.ReadStreamInfo();
    } else {
        channel.streamState = OGG_STREAM_CLOSED;
    }
}

int32_t Ogg_FormatForChannels(int32_t channels) {
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}
