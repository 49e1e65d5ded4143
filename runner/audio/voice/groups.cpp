#include "runner/audio/voice/groups.h"

#include <algorithm>
#include <limits>

#include "runner/audio/api/kkal.h"
#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/base/base.h"
#include "runner/audio/effects/audio_effect.h"
#include "runner/audio/voice/prepare.h"
#include "runner/audio/voice/voice.h"

AudioGroupTable g_AudioGroups;

const char* AudioGroup_StateName(int32_t state) {
    switch (state) {
        case AudioGroupState_Unloaded:
            return "Unloaded";
        case AudioGroupState_Loading:
            return "Loading...";
        case AudioGroupState_Loaded:
            return "Loaded";
        case AudioGroupState_Unloading:
            return "Unloading...";
        default:
            return "";
    }
}

AudioGroup::AudioGroup(int32_t groupId, const char* groupName)
    : id(groupId), name(groupName ? groupName : "") {}

AudioGroup::~AudioGroup() {
    // The loader may still be preparing these assets; it must end before their buffers go.
    JoinLoader();
    if (data) {
        for (AudioAsset* a : assets) FreeALBuffer(a);
        g_AudioGroups.releaseQueue.push_back(data);
        data = nullptr;
    }
    GainRamp_Release(&gain);
}

void AudioGroup::AddAsset(AudioAsset* asset) {
    if (!asset) return;
    if (state == AudioGroupState_Loading || state == AudioGroupState_Loaded) Prepare(asset);
    assets.push_back(asset);
}

void AudioGroup::SetGain(float g, int32_t ms) {
    gain.Set(static_cast<float>(Effect_Clamp(g, 0.0, std::numeric_limits<double>::infinity())),
             std::max(ms, 0));
}

void AudioGroup::SetState(int32_t newState) {
    if (state == newState) return;
    state = newState;
    KKAL_Log(KKAL_LOG_TRACE, "Audio group %d -> %s\n", id, AudioGroup_StateName(state));
    if (state == AudioGroupState_Loaded) {
        JoinLoader();
        g_AudioGroups.loadedQueue.push_back(id);
    }
}

void AudioGroup::JoinLoader() {
    if (loaderThread) {
        loaderThread->Join();
        loaderThread.reset();
    }
}

AudioGroupTable::~AudioGroupTable() {
    groups.clear();
}

AudioGroup* AudioGroupTable::Create(const char* name) {
    auto group = std::make_unique<AudioGroup>(nextId, name);
    if (groups.count(nextId)) return nullptr;
    AudioGroup* g = group.get();
    groups.emplace(nextId, std::move(group));
    ++nextId;
    return g;
}

AudioGroup* AudioGroupTable::Find(int32_t id) const {
    auto it = groups.find(id);
    return it == groups.end() ? nullptr : it->second.get();
}

std::string AudioGroupTable::GetName(int32_t id) const {
    const AudioGroup* g = Find(id);
    return g ? g->name : std::string();
}

double AudioGroupTable::GetLoadProgress(int32_t id) const {
    if (id == 0) return 100.0;
    const AudioGroup* g = Find(id);
    return (g && g->state == AudioGroupState_Loaded) ? 100.0 : 0.0;
}

bool AudioGroupTable::IsLoaded(int32_t id) const {
    if (id == 0) return true;
    const AudioGroup* g = Find(id);
    return g && g->state == AudioGroupState_Loaded;
}

bool AudioGroupTable::Load(int32_t id, const void* data) {
    AudioGroup* g = Find(id);
    if (!g || g->assets.empty() || g->state != AudioGroupState_Unloaded) return false;
    g->state = AudioGroupState_Loading;
    KKAL_Log(KKAL_LOG_TRACE, "Audio group %d -> %s\n", id, AudioGroup_StateName(g->state));
    g->data = data;
    g->finished.store(false);
    g->JoinLoader();
    g->loadList = g->assets;
    g->loaderThread = std::make_unique<KKALThread>();
    g->loaderThread->Start(AudioGroup_LoaderThread, g);
    return true;
}

bool AudioGroupTable::Unload(int32_t id) {
    if (id == 0) return false;
    AudioGroup* g = Find(id);
    if (!g || g->state != AudioGroupState_Loaded) return false;
    g->state = AudioGroupState_Unloading;
    KKAL_Log(KKAL_LOG_TRACE, "Audio group %d -> %s\n", id, AudioGroup_StateName(g->state));
    KKAL_GroupStopAll(id);
    return true;
}

void AudioGroupTable::Update() {
    for (auto& [id, group] : groups) {
        AudioGroup* g = group.get();
        g->gain.Update();
        if (id == 0) continue;
        if (g->state == AudioGroupState_Unloading) {
            if (!AudioGroup_IsIdle(id)) continue;
            for (AudioAsset* a : g->assets) FreeALBuffer(a);
            releaseQueue.push_back(g->data);
            g->data = nullptr;
            g->SetState(AudioGroupState_Unloaded);
        } else if (g->state == AudioGroupState_Loading && g->finished.load()) {
            g->SetState(AudioGroupState_Loaded);
        }
    }
}

int32_t AudioGroupTable::PopLoaded() {
    if (loadedQueue.empty()) return -1;
    const int32_t id = loadedQueue.front();
    loadedQueue.pop_front();
    return id;
}

const void* AudioGroupTable::PopReleasedData() {
    if (releaseQueue.empty()) return nullptr;
    const void* data = releaseQueue.front();
    releaseQueue.pop_front();
    return data;
}

void AudioGroupTable::Clear() {
    groups.clear();
    nextId = 0;
    loadedQueue.clear();
    // The groups just freed queued the file data they held; it is the runner's to free, so it stays
    // here until popped.
}

bool AudioGroup_IsIdle(int32_t id) {
    for (const AudioNoise* v : g_Voices.noises) {
        if (!v->active) continue;
        const AudioAsset* a = Audio_GetAsset(v->asset);
        if (a && a->group == id) return false;
    }
    return true;
}

void AudioGroup_LoaderThread(void* arg) {
    auto* g = static_cast<AudioGroup*>(arg);
    for (AudioAsset* a : g->loadList) Prepare(a);
    g->finished.store(true);
}
