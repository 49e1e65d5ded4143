#include "runner/audio/assets/audio_asset.h"

#include "runner/audio/base/callbacks.h"
#include "runner/audio/voice/prepare.h"

AudioAsset::~AudioAsset() {
    if (deviceBuffer > 0) FreeALBuffer(this);
    queueInstance = nullptr;
    // The gain ramp unlinks itself from the active list as it is destroyed.
}

void AudioAsset::SetStorageKind(int32_t kind) {
    if (kind < 100) kind = kind > 0 ? 100 : 101;
    if (kind > 103) kind = 101;
    streamedFromFile = kind == 100;
    ogg = kind == 100 || kind == 102;
    decodeOnLoad = kind == 103;
}

AudioAssetTables& Audio_GetAssetTables() {
    static AudioAssetTables tables;
    return tables;
}

void Audio_ClearAssetTables() {
    AudioAssetTables& t = Audio_GetAssetTables();
    for (auto* table : {&t.assets, &t.bufferSounds, &t.queues, &t.streams}) {
        for (AudioAsset*& a : *table) {
            delete a;
            a = nullptr;
        }
        table->clear();
    }
    t.names.clear();
    t.slotByName.clear();
}

namespace {

AudioAsset* LookupChecked(const std::vector<AudioAsset*>& table, int32_t slot) {
    if (slot >= static_cast<int32_t>(table.size())) {
        KKAL_Log(KKAL_LOG_WARNING, "%s\n", "invalid vector subscript");
        return nullptr;
    }
    return table[slot];
}

}  // namespace

AudioAsset* Audio_GetStream(int32_t slot) {
    const auto& streams = Audio_GetAssetTables().streams;
    if (slot < 0 || slot >= static_cast<int32_t>(streams.size())) return nullptr;
    AudioAsset* a = streams[slot];
    if (!a || a->removalPending) return nullptr;
    return a;
}

AudioAsset* Audio_GetAsset(int32_t handle) {
    if (handle < 0) return nullptr;
    int32_t range = handle / kAudioHandleRange;
    int32_t slot = handle % kAudioHandleRange;
    AudioAssetTables& t = Audio_GetAssetTables();
    switch (range) {
        case 1:
            return LookupChecked(t.bufferSounds, slot);
        case 2:
            return LookupChecked(t.queues, slot);
        case 3:
            return Audio_GetStream(slot);
        default:
            return LookupChecked(t.assets, slot);
    }
}
