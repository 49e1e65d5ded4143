// The in-memory data source of the Ogg decoder: the channel's asset's Ogg bytes and its read position.
#include "runner/audio/source/memory_ogg.h"

#include <cstring>

#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/base/callbacks.h"
#include "runner/audio/stream/ogg_channel.h"

namespace {

uint32_t DataSize(const SOggChannel* ch) {
    return (ch && ch->asset && ch->asset->oggData && ch->asset->oggDataSize > 0)
               ? uint32_t(ch->asset->oggDataSize)
               : 0;
}

}  // namespace

size_t MemoryOggRead(void* destination, size_t size, size_t count, void* source) {
    auto* ch = static_cast<SOggChannel*>(source);
    const uint32_t total = DataSize(ch);
    if (!destination || total == 0 || ch->readPosition >= total) return 0;
    const uint32_t wanted = uint32_t(size * count);
    const uint32_t left = total - ch->readPosition;
    const uint32_t k = wanted < left ? wanted : left;
    std::memcpy(destination, ch->asset->oggData + ch->readPosition, k);
    ch->readPosition += k;
    return k;
}

int MemoryOggSeek(void* source, ogg_int64_t offset, int origin) {
    auto* ch = static_cast<SOggChannel*>(source);
    if (!ch) return -1;
    const uint32_t total = DataSize(ch);
    const uint32_t off = uint32_t(offset);
    uint32_t pos;
    switch (origin) {
        case 0:
            pos = off;
            break;
        case 1:
            pos = ch->readPosition + off;
            break;
        case 2:
            pos = total - off;
            break;
        default:
            return -1;
    }
    if (pos > total) {
        ch->readPosition = total;
        return -1;
    }
    ch->readPosition = pos;
    return 0;
}

int MemoryOggClose(void*) {
    return 0;
}

long MemoryOggTell(void* source) {
    auto* ch = static_cast<SOggChannel*>(source);
    return ch ? long(ch->readPosition) : 0;
}

const ov_callbacks MemoryOggCallbacks = {MemoryOggRead, MemoryOggSeek, MemoryOggClose, MemoryOggTell};

void OggStream_OnOpenFailed(void* asset) {
    const auto* a = static_cast<const AudioAsset*>(asset);
    KKAL_Log(KKAL_LOG_ERROR, "Failed to open %s\n", a ? a->path.c_str() : "");
}
