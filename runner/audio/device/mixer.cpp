// The software mixer.
#include "runner/audio/device/mixer.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "runner/audio/base/clock.h"
#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/playback_end_tracker.h"
#include "runner/audio/device/spatial.h"

namespace {

constexpr uint32_t kFracBits = 14;
constexpr uint32_t kFracOne = 1u << kFracBits;
constexpr uint32_t kFracMask = kFracOne - 1;
constexpr float kRampEpsilon = 1.1920929e-7f;
constexpr float kSilentGain = 0.001f;
constexpr float kHalfPower = 0.70710677f;

std::atomic<int64_t> g_mixerClock{0};
std::atomic<int64_t> g_nextBlockTime{0};
double g_waitCarry = 0.0;  // mixing thread only

std::mutex g_recordLock;
std::vector<MixRecord> g_records;
int32_t g_recordCount = 0;
int32_t g_recordHighWater = 0;

DeviceBuffer* NextInQueue(const DeviceSource* s, const DeviceBuffer* b) {
    return s->queueHead ? b->queueNext : nullptr;
}

bool Loops(const DeviceSource* s, const DeviceBuffer* b) {
    return s->looping && b->loopEnd > b->loopStart;
}

// The frame heard after cur: the loop start at the loop end, the next queued buffer's first frame
// at the end of the buffer (cur itself when there is none), else the following frame.
void FindPartner(MixerCursor* c, const DeviceSource* s) {
    DeviceBuffer* b = c->buffer;
    if (Loops(s, b) && c->cur + 1 == b->loopEnd) {
        c->next = b->loopStart;
        c->nextBuffer = b;
        return;
    }
    if (uint64_t(c->cur) + 1 >= b->length) {
        DeviceBuffer* nb = NextInQueue(s, b);
        if (nb && nb->length > 0 && nb->format == b->format) {
            c->next = 0;
            c->nextBuffer = nb;
        } else {
            c->next = c->cur;
            c->nextBuffer = b;
        }
        return;
    }
    c->next = c->cur + 1;
    c->nextBuffer = b;
}

// Moves a position that lies at or past the end of its buffer along the queue; false when the data
// ends. The walk is bounded, so a queue of empty buffers linked to itself cannot spin.
bool SettleInQueue(uint64_t* cur, DeviceBuffer** buffer, const DeviceSource* s, int32_t format) {
    int32_t moves = 0;
    const int32_t limit = s->buffersQueued + 1;
    while (*cur >= (*buffer)->length) {
        DeviceBuffer* nb = NextInQueue(s, *buffer);
        if (!nb || ++moves > limit) return false;
        *cur -= (*buffer)->length;
        *buffer = nb;
    }
    return (*buffer)->format == format;
}

bool StepCursor(MixerCursor* c, const DeviceSource* s, uint32_t step) {
    uint32_t frac = c->frac + step;
    uint32_t whole = frac >> kFracBits;
    c->frac = frac & kFracMask;
    DeviceBuffer* b = c->buffer;
    uint64_t old = c->cur;
    uint64_t cur = old + whole;
    if (Loops(s, b) && cur >= b->loopEnd && old < b->loopEnd) {
        cur = (cur - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
    } else if (cur >= b->length) {
        if (!SettleInQueue(&cur, &c->buffer, s, b->format)) return false;
    }
    c->cur = uint32_t(cur);
    FindPartner(c, s);
    return true;
}

template <typename T>
inline float ToFloat(T v);
template <>
inline float ToFloat<uint8_t>(uint8_t v) {
    return float(int(v) - 128) * 0.0078125f;
}
template <>
inline float ToFloat<int16_t>(int16_t v) {
    return float(v) * 0.000030517578f;
}
template <>
inline float ToFloat<float>(float v) {
    return v;
}

template <typename T, int CH>
int32_t Fetch(float* out, int32_t frames, DeviceBuffer* buffer, DeviceSource* s, ALCdevice_struct* device) {
    if (!out || !buffer || frames <= 0) return 0;
    if (ALFormat_Channels(buffer->format) != CH ||
        ALFormat_BytesPerSample(buffer->format) != int32_t(sizeof(T)))
        return 0;
    const uint32_t step = Mixer_SourceStep(s, buffer, device);
    MixerCursor c;
    uint64_t cur = s->offset;
    c.buffer = buffer;
    if (!SettleInQueue(&cur, &c.buffer, s, buffer->format) || !c.buffer->samples) return 0;
    c.cur = uint32_t(cur);
    c.frac = s->fraction & kFracMask;
    FindPartner(&c, s);
    for (int32_t i = 0; i < frames; ++i) {
        const T* a = static_cast<const T*>(c.buffer->samples) + size_t(c.cur) * CH;
        const T* b = static_cast<const T*>(c.nextBuffer->samples) + size_t(c.next) * CH;
        const float t = float(c.frac) * (1.0f / float(kFracOne));
        for (int ch = 0; ch < CH; ++ch)
            out[i * CH + ch] = ToFloat<T>(a[ch]) * (1.0f - t) + ToFloat<T>(b[ch]) * t;
        if (!StepCursor(&c, s, step)) return i;
    }
    return frames;
}

void AppendRecord(const void* out, int32_t frames, int32_t channels, int32_t bytes) {
    std::lock_guard<std::mutex> lock(g_recordLock);
    if (int32_t(g_records.size()) <= g_recordCount) g_records.resize(g_recordCount + 1);
    MixRecord& r = g_records[g_recordCount++];
    size_t size = size_t(frames) * size_t(channels) * size_t(bytes);
    const uint8_t* p = static_cast<const uint8_t*>(out);
    r.samples.assign(p, p + size);
    r.frames = frames;
    r.channels = channels;
    r.bytesPerSample = bytes;
    if (g_recordCount > g_recordHighWater) g_recordHighWater = g_recordCount;
}

bool BusInGraph(AudioBusGraph* graph, AudioBusNode* bus) {
    if (bus == graph->GetMainBus()) return true;
    for (AudioBusNode* b : graph->GetBuses())
        if (b == bus) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

uint32_t Mixer_SourceStep(const DeviceSource* s, const DeviceBuffer* b, const ALCdevice_struct* device) {
    if (!s || !b || !device || device->frequency <= 0) return 0;
    float step = s->mixerPitchFactor * s->pitch * float(b->frequency) / float(device->frequency) * 16384.0f;
    if (!(step > 0.0f)) return 0;
    if (step >= 2147483647.0f) return 0x7FFFFFFFu;
    return uint32_t(step);
}

int32_t Mixer_FetchMono8(float* o, int32_t f, DeviceBuffer* b, DeviceSource* s, ALCdevice_struct* d) {
    return Fetch<uint8_t, 1>(o, f, b, s, d);
}
int32_t Mixer_FetchMono16(float* o, int32_t f, DeviceBuffer* b, DeviceSource* s, ALCdevice_struct* d) {
    return Fetch<int16_t, 1>(o, f, b, s, d);
}
int32_t Mixer_FetchMonoFloat(float* o, int32_t f, DeviceBuffer* b, DeviceSource* s, ALCdevice_struct* d) {
    return Fetch<float, 1>(o, f, b, s, d);
}
int32_t Mixer_FetchStereo8(float* o, int32_t f, DeviceBuffer* b, DeviceSource* s, ALCdevice_struct* d) {
    return Fetch<uint8_t, 2>(o, f, b, s, d);
}
int32_t Mixer_FetchStereo16(float* o, int32_t f, DeviceBuffer* b, DeviceSource* s, ALCdevice_struct* d) {
    return Fetch<int16_t, 2>(o, f, b, s, d);
}
int32_t Mixer_FetchStereoFloat(float* o, int32_t f, DeviceBuffer* b, DeviceSource* s, ALCdevice_struct* d) {
    return Fetch<float, 2>(o, f, b, s, d);
}

MixerFetchFn Mixer_FindFetch(int32_t channels, int32_t bytes) {
    static const MixerFetchFn kTable[2][3] = {
        {Mixer_FetchMono8, Mixer_FetchMono16, Mixer_FetchMonoFloat},
        {Mixer_FetchStereo8, Mixer_FetchStereo16, Mixer_FetchStereoFloat},
    };
    if (channels < 1 || channels > 2) return nullptr;
    int column = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : -1;
    return column < 0 ? nullptr : kTable[channels - 1][column];
}

bool Mixer_Step8(MixerCursor* c, const DeviceSource* s, uint32_t step) {
    return StepCursor(c, s, step);
}
bool Mixer_Step16(MixerCursor* c, const DeviceSource* s, uint32_t step) {
    return StepCursor(c, s, step);
}
bool Mixer_Step32(MixerCursor* c, const DeviceSource* s, uint32_t step) {
    return StepCursor(c, s, step);
}

float Mixer_ChannelWeight(const ALCdevice_struct* device, int32_t sourceChannels, int32_t deviceChannels,
                          int32_t j, int32_t k) {
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2) return 0.0f;
    if (deviceChannels == 1) return kHalfPower;
    const int32_t c = (k >= 0 && k < kMaxOutputChannels) ? device->speakerMap[k] : -1;
    const bool left = j == 0;
    const bool front = c == (left ? SPEAKER_FRONT_LEFT : SPEAKER_FRONT_RIGHT);
    const bool back = c == (left ? SPEAKER_BACK_LEFT : SPEAKER_BACK_RIGHT);
    switch (deviceChannels) {
        case 2:
            return front ? 1.0f : 0.0f;
        case 4:
            return (front || back) ? 1.0f : 0.0f;
        case 6:
            if (front || back) return 1.0f;
            return c == SPEAKER_FRONT_CENTER ? kHalfPower : 0.0f;
        case 7:
            if (front || back) return 1.0f;
            return (c == SPEAKER_FRONT_CENTER || c == SPEAKER_BACK_CENTER) ? kHalfPower : 0.0f;
        case 8:
            if (front || back) return 1.0f;
            if (c == (left ? SPEAKER_SIDE_LEFT : SPEAKER_SIDE_RIGHT)) return 0.5f;
            return c == SPEAKER_FRONT_CENTER ? kHalfPower : 0.0f;
        default:
            return 0.0f;
    }
}

void Mixer_MixChannels(const ALCdevice_struct* device, int32_t a, const float* src, int32_t b, float* dst,
                       const float* start, const float* target, int32_t c, int32_t d, int32_t e) {
    for (int32_t j = 0; j < a; ++j) {
        for (int32_t k = 0; k < b && k < kMaxOutputChannels; ++k) {
            const float w = Mixer_ChannelWeight(device, a, b, j, k);
            float g = w * start[k];
            const float delta = c > 0 ? (w * target[k] - g) / float(c) : 0.0f;
            int32_t o = 0;
            if (std::fabs(delta) > kRampEpsilon) {
                o = c < e ? c : e;
                for (int32_t n = 0; n < o; ++n) {
                    dst[(d + n) * b + k] += g * src[n * a + j];
                    g += delta;
                }
            }
            if (std::fabs(g) > kSilentGain && o < e) {
                for (int32_t n = o; n < e; ++n) dst[(d + n) * b + k] += g * src[n * a + j];
            }
        }
    }
}

void Mixer_MixBlock(ALCdevice_struct* device, void* out, int32_t frames, bool spatial) {
    DeviceContext* context = alcGetCurrentContext();
    AudioBusGraph* graph = Audio_GetBusGraph();
    if (!device || !out || frames <= 0 || !context || !graph || !graph->GetMainBus()) return;

    graph->Lock();
    context->lock.Lock();

    // Gather the audible sources.
    int32_t count = 0;
    for (DeviceSource* s = context->sourcesHead; s; s = s->next) ++count;
    auto** selected =
        static_cast<DeviceSource**>(KKAL_Alloc(sizeof(DeviceSource*) * size_t(count ? count : 1)));
    int32_t used = 0;
    int32_t widest = 0;
    for (DeviceSource* s = context->sourcesHead; s; s = s->next) {
        if (s->state != AL_PLAYING || !s->currentBuffer || (s->listenerMask & device->listenerMask) == 0)
            continue;
        selected[used++] = s;
        int32_t ch = ALFormat_Channels(s->currentBuffer->format);
        if (ch > widest) widest = ch;
    }

    const int32_t C = ALFormat_Channels(device->format);
    const int32_t S = ALFormat_BytesPerSample(device->format);
    graph->Resize(widest, C, frames);
    float* scratch = graph->GetOutputBuffer().GetData();
    const int64_t mixerClock = g_mixerClock.load(std::memory_order_relaxed);

    for (int32_t i = 0; i < used && scratch; ++i) {
        DeviceSource* s = selected[i];
        DeviceBuffer* buffer = s->currentBuffer;
        if (!s->outputBus || !BusInGraph(graph, s->outputBus)) s->outputBus = graph->GetMainBus();
        float* dst = s->outputBus->GetBuffer().GetData();
        if (!dst) continue;

        int32_t m = frames;
        s->firstBlockFrames = 0;
        if (s->offset == 0 && mixerClock > 0) {
            double k = double(s->playTime - mixerClock) / 1e9 * double(buffer->frequency);
            if (k >= 1.0 && k < double(frames)) {
                int32_t skip = int32_t(k);
                dst += size_t(skip) * size_t(C);
                m = frames - skip;
                s->firstBlockFrames = m;
            }
        }

        bool startedNow = false;
        if (s->justStarted) {
            SourceGains initial;
            s->gainInEffect = s->gain;
            Source_CalcChannelGains(s, context, device, s->gain, &initial, spatial);
            std::memcpy(s->gainsInEffect, initial.gains, sizeof(s->gainsInEffect));
            s->justStarted = 0;
            startedNow = true;
        }

        SourceGains target;
        Source_CalcChannelGains(s, context, device, s->gain, &target, spatial);
        // Set before the format check, so a source nobody can fetch still advances and ends.
        s->mixerPitchFactor = target.pitchFactor;

        const int32_t bch = ALFormat_Channels(buffer->format);
        const int32_t bbytes = ALFormat_BytesPerSample(buffer->format);
        MixerFetchFn fetch = Mixer_FindFetch(bch, bbytes);
        if (!fetch) {
            KKAL_Log(KKAL_LOG_ERROR, "no mixing function for %d source channels %d source bytes\n", bch,
                     bbytes);
            continue;
        }
        const int32_t n = fetch(scratch, m, buffer, s, device);
        Mixer_MixChannels(device, bch, scratch, C, dst, spatial ? s->gainsInEffect : target.gains,
                          target.gains, startedNow ? 0 : m, 0, n < m ? n : m);

        std::memcpy(s->gainsInEffect, target.gains, sizeof(s->gainsInEffect));
        s->pitchFactorInEffect = target.pitchFactor;
        s->gainInEffect = s->gain;
    }

    KKAL_Free(selected);
    context->lock.Unlock();

    AudioBuffer& output = graph->GetOutputBuffer();
    output.Resize(C, frames);
    if (float* mixed = output.GetData()) {
        graph->Mix(mixed, C, frames);
        const size_t samples = size_t(frames) * size_t(C);
        if (S == 2) {
            int16_t* o = static_cast<int16_t*>(out);
            for (size_t i = 0; i < samples; ++i) {
                float x = mixed[i] * 32768.0f;
                x = x < -32768.0f ? -32768.0f : (x > 32767.0f ? 32767.0f : x);
                o[i] = int16_t(x == x ? x : 0.0f);
            }
        } else if (S == 4) {
            std::memcpy(out, mixed, samples * sizeof(float));
        }
    }
    AppendRecord(out, frames, C, S);

    g_mixerClock.store(Clock_NowNs(), std::memory_order_relaxed);
    Mixer_SetNextBlockTime(frames, device->frequency);
    graph->Unlock();
}

void ALCdevice_struct::AdvanceSources(ALCdevice_struct* device, int32_t frames) {
    std::vector<int32_t> finished;
    DeviceContext* context = alcGetCurrentContext();
    if (context && device) {
        KKALMutexLock lock(context->lock);
        for (DeviceSource* s = context->sourcesHead; s; s = s->next) {
            DeviceBuffer* b = s->currentBuffer;
            if (s->state != AL_PLAYING || !b) continue;
            const uint64_t n =
                s->firstBlockFrames > 0 ? uint64_t(s->firstBlockFrames) : uint64_t(frames > 0 ? frames : 0);
            s->firstBlockFrames = 0;
            // 64-bit, so long catch-ups and high pitches cannot wrap.
            const uint64_t t = n * Mixer_SourceStep(s, b, device) + s->fraction;
            const uint64_t whole = t >> kFracBits;
            s->fraction = uint32_t(t & kFracMask);
            uint64_t offset = uint64_t(s->offset) + whole;
            int32_t moves = 0;
            const int32_t limit = s->buffersQueued + 1;
            while ((b = s->currentBuffer) != nullptr) {
                if (Loops(s, b) && offset >= b->loopEnd &&
                    int64_t(offset) - int64_t(whole) < int64_t(b->loopEnd)) {
                    offset = (offset - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
                    continue;
                }
                if (offset < b->length) break;
                if (s->queueHead) {
                    offset -= b->length;
                    DeviceBuffer* nb = b->queueNext;
                    s->buffersProcessed += 1;
                    if (!nb || ++moves > limit) {
                        s->currentBuffer = nullptr;
                        s->state = AL_STOPPED;
                        offset = 0;
                        finished.push_back(s->name);
                        break;
                    }
                    s->currentBuffer = nb;
                    continue;
                }
                s->state = AL_STOPPED;
                offset = 0;
                finished.push_back(s->name);
                break;
            }
            s->offset = uint32_t(offset);
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_recordLock);
        g_recordCount = 0;
    }
    if (!finished.empty())
        if (PlaybackEndTracker* tracker = PlaybackEndTracker_Get())
            tracker->ReportFinished(finished.data(), int32_t(finished.size()));
}

// ---------------------------------------------------------------------------------------------
// Clocks

int64_t Mixer_GetClock() {
    return g_mixerClock.load(std::memory_order_relaxed);
}
void Mixer_SetClock(int64_t ns) {
    g_mixerClock.store(ns, std::memory_order_relaxed);
}
void Mixer_SeedClock(int64_t ns) {
    int64_t expected = 0;
    g_mixerClock.compare_exchange_strong(expected, ns, std::memory_order_relaxed);
}
int64_t Mixer_GetNextBlockTime() {
    return g_nextBlockTime.load(std::memory_order_relaxed);
}

void Mixer_SetNextBlockTime(int32_t frames, int32_t frequency) {
    int64_t seconds = frequency > 0 ? int64_t(frames) / int64_t(frequency) : 0;
    g_nextBlockTime.store(g_mixerClock.load(std::memory_order_relaxed) + seconds * 1000000000,
                          std::memory_order_relaxed);
}

int32_t Device_WaitFrames(int32_t frames, int32_t frequency) {
    if (frequency <= 0) return 0;
    auto elapsedNow = [&] {
        return double(Clock_NowNs() - g_nextBlockTime.load(std::memory_order_relaxed)) / 1e9 *
                   double(frequency) +
               g_waitCarry;
    };
    double elapsed = elapsedNow();
    int64_t c = int64_t(elapsed);
    while (c - frames < 0) {
        KKALThread::Sleep(1);
        elapsed = elapsedNow();
        c = int64_t(elapsed);
    }
    g_waitCarry = elapsed - double(c);
    int64_t surplus = c - frames;
    return surplus > INT32_MAX ? INT32_MAX : int32_t(surplus);
}

void Mixer_ResetClocks() {
    g_mixerClock.store(0);
    g_nextBlockTime.store(0);
    g_waitCarry = 0.0;
    std::lock_guard<std::mutex> lock(g_recordLock);
    g_records.clear();
    g_recordCount = 0;
    g_recordHighWater = 0;
}

void Mixer_CopyMixRecords(std::vector<MixRecord>* out) {
    if (!out) return;
    std::lock_guard<std::mutex> lock(g_recordLock);
    out->assign(g_records.begin(),
                g_records.begin() + std::min<size_t>(g_records.size(), size_t(g_recordHighWater)));
}

int32_t Mixer_MixRecordHighWater() {
    std::lock_guard<std::mutex> lock(g_recordLock);
    return g_recordHighWater;
}
