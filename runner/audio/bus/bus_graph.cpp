#include "runner/audio/bus/bus_graph.h"

#include <algorithm>
#include <atomic>

#include "runner/audio/base/callbacks.h"
#include "runner/audio/voice/prepare.h"

namespace {

// Bus ids of one graph's life; restarted by each new graph so its main bus is always 0.
int32_t g_nextBusId = 0;
std::atomic<AudioBusGraph*> g_busGraph{nullptr};

int64_t SampleCount(const AudioBuffer& b) {
    return static_cast<int64_t>(b.GetCount()) * b.GetRows();
}

// Adds src into dst over frames x channels samples, never past either buffer.
void AddBuffer(AudioBuffer& dst, const AudioBuffer& src, int64_t n) {
    if (!dst.GetData() || !src.GetData()) return;
    n = std::min({n, SampleCount(dst), SampleCount(src)});
    AudioBuffer_AddInto(dst.GetData(), src.GetData(), n);
}

}  // namespace

AudioBusGraph* Audio_GetBusGraph() {
    return g_busGraph.load(std::memory_order_acquire);
}
void Audio_SetBusGraph(AudioBusGraph* graph) {
    g_busGraph.store(graph, std::memory_order_release);
}

// ---- buses ----

AudioBusNode::AudioBusNode(KKALMutex* graphLock) : graphLock_(graphLock), id_(g_nextBusId++) {}

AudioBusNode::~AudioBusNode() = default;

void AudioBusNode::SetGain(double gain) {
    double g = GainEffect::ClampGain(gain);
    gain_.store(g, std::memory_order_relaxed);
    gainStage_.SetParam(1, g);
}

std::shared_ptr<AudioEffect> AudioBusNode::GetEffect(int32_t slot) const {
    if (slot < 0 || slot >= kAudioBusEffectSlots) return {};
    if (graphLock_) graphLock_->Lock();
    std::shared_ptr<AudioEffect> e = slots_[slot];
    if (graphLock_) graphLock_->Unlock();
    return e;
}

void AudioBusNode::SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect) {
    if (slot < 0 || slot >= kAudioBusEffectSlots) return;  // the reference is released on return
    std::shared_ptr<AudioEffect> previous;
    if (graphLock_) graphLock_->Lock();
    previous.swap(slots_[slot]);
    slots_[slot] = std::move(effect);
    if (graphLock_) graphLock_->Unlock();
    // The previous effect may die here, outside the lock.
}

void AudioBusNode::ProcessEffects(int32_t channels, int32_t frames) {
    float* data = buffer_.GetData();
    if (!data || SampleCount(buffer_) < static_cast<int64_t>(channels) * frames) return;
    for (auto& slot : slots_)
        if (slot) slot->Process(data, channels, frames);
    gainStage_.Process(data, channels, frames);
}

// ---- graph ----

AudioBusGraph::AudioBusGraph() : lock_(new KKALMutex), effectsLock_(new KKALMutex) {
    g_nextBusId = 0;
    mainBus_ = new AudioBusNode(lock_);
}

AudioBusGraph::~AudioBusGraph() {
    AudioBusGraph* self = this;
    g_busGraph.compare_exchange_strong(self, nullptr);
    delete mainBus_;
    for (AudioBusNode* b : buses_) delete b;
    buses_.clear();
    effects_.clear();
    delete effectsLock_;
    delete lock_;
}

void AudioBusGraph::Lock() {
    lock_->Lock();
}
void AudioBusGraph::Unlock() {
    lock_->Unlock();
}

int32_t AudioBusGraph::CreateBus() {
    KKALMutexLock hold(*lock_);
    auto* bus = new AudioBusNode(lock_);
    buses_.push_back(bus);
    return bus->GetId();
}

void AudioBusGraph::FreeBus(AudioBusNode* bus) {
    KKALMutexLock hold(*lock_);
    auto it = std::find(buses_.begin(), buses_.end(), bus);
    if (it == buses_.end()) return;
    auto& mainList = mainBus_->emitters_;
    for (AudioEmitter* e : bus->emitters_) {
        if (std::find(mainList.begin(), mainList.end(), e) == mainList.end()) mainList.push_back(e);
        e->SetBus(mainBus_);
    }
    buses_.erase(it);
    delete bus;
}

AudioBusNode* AudioBusGraph::FindBus(int32_t id) {
    if (mainBus_->GetId() == id) return mainBus_;
    KKALMutexLock hold(*lock_);
    for (AudioBusNode* b : buses_)
        if (b->GetId() == id) return b;
    return nullptr;
}

int32_t AudioBusGraph::CreateEffect(int32_t type, const double* params) {
    return CreateEffect(type, params, OutputFormat_FromPacked(Audio_GetOutputFormat()));
}

int32_t AudioBusGraph::CreateEffect(int32_t type, const double* params, const OutputFormat& format) {
    std::shared_ptr<AudioEffect> effect = AudioEffect_Create(type, params, &format);
    if (!effect) return -1;
    const int32_t handle = effect->GetId();
    std::shared_ptr<AudioEffect> replaced;
    {
        KKALMutexLock hold(*effectsLock_);
        replaced = std::move(effects_[handle]);
        effects_[handle] = std::move(effect);
    }
    return handle;
}

std::shared_ptr<AudioEffect> AudioBusGraph::FindEffect(int32_t handle) {
    KKALMutexLock hold(*effectsLock_);
    auto it = effects_.find(handle);
    return it == effects_.end() ? nullptr : it->second;
}

void AudioBusGraph::FreeEffect(int32_t handle) {
    std::shared_ptr<AudioEffect> dropped;
    KKALMutexLock hold(*effectsLock_);
    auto it = effects_.find(handle);
    if (it == effects_.end()) return;
    dropped = std::move(it->second);
    effects_.erase(it);
    hold.Unlock();
    // The effect dies here unless a bus slot still holds it.
}

AudioSubEffectResult AudioBusGraph::SetSubEffect(int32_t compositeHandle, int32_t slot, int32_t subHandle) {
    std::shared_ptr<AudioEffect> composite = FindEffect(compositeHandle);
    if (!composite) return AudioSubEffectResult::NoComposite;
    std::shared_ptr<AudioEffect> sub = FindEffect(subHandle);
    KKALMutexLock hold(*lock_);
    return composite->SetSubEffect(slot, sub) ? AudioSubEffectResult::Ok : AudioSubEffectResult::BadSlot;
}

void AudioBusGraph::UpdateEffectsFormat(const OutputFormat& format) {
    KKALMutexLock hold(*lock_);
    KKALMutexLock holdMap(*effectsLock_);
    for (auto& entry : effects_) entry.second->OnDeviceFormat(format);
}

void AudioBusGraph::AttachEmitter(AudioEmitter* emitter, AudioBusNode* bus) {
    if (!emitter || emitter->bus == bus) return;
    KKALMutexLock hold(*lock_);
    if (emitter->bus) {
        auto& old = emitter->bus->emitters_;
        auto it = std::find(old.begin(), old.end(), emitter);
        if (it != old.end()) old.erase(it);
    }
    if (bus) {
        auto& list = bus->emitters_;
        if (std::find(list.begin(), list.end(), emitter) == list.end()) list.push_back(emitter);
    }
    emitter->SetBus(bus);
}

void AudioBusGraph::AttachEmitterToMain(AudioEmitter* emitter) {
    AttachEmitter(emitter, mainBus_);
}

// ---- mixing ----

void AudioBusGraph::Resize(int32_t sourceChannels, int32_t deviceChannels, int32_t frames) {
    output_.Resize(sourceChannels, frames);
    mainBus_->buffer_.Resize(deviceChannels, frames);
    for (AudioBusNode* b : buses_) b->buffer_.Resize(deviceChannels, frames);
}

void AudioBusGraph::Mix(float* out, int32_t channels, int32_t frames) {
    const int64_t n = static_cast<int64_t>(channels) * frames;
    for (AudioBusNode* b : buses_) {
        if (!b->GetBypass() && !b->emitters_.empty()) b->ProcessEffects(channels, frames);
        AddBuffer(mainBus_->buffer_, b->buffer_, n);
    }
    MixMainBus(mainBus_, out, channels, frames);
}

void AudioBusGraph::MixMainBus(AudioBusNode* mainBus, float* out, int32_t channels, int32_t frames) {
    if (!mainBus) return;
    if (!mainBus->GetBypass()) mainBus->ProcessEffects(channels, frames);
    const AudioBuffer& src = mainBus->buffer_;
    if (!out || !src.GetData()) return;
    const int64_t n = std::min(static_cast<int64_t>(channels) * frames, SampleCount(src));
    AudioBuffer_AddInto(out, src.GetData(), n);
}
