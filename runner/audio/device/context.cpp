// The device context: error word, current context, sources, buffers, listener and queries.
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/audio/base/clock.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/capture.h"
#include "runner/audio/device/playback_end_tracker.h"

namespace {

std::atomic<int32_t> g_error{AL_NO_ERROR};
std::atomic<DeviceContext*> g_current{nullptr};

// Holds the current context's lock for one operation.
class ContextScope {
  public:
    ContextScope() : m_context(g_current.load(std::memory_order_acquire)) {
        if (m_context) m_context->lock.Lock();
    }
    ~ContextScope() {
        if (m_context) m_context->lock.Unlock();
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
    DeviceContext* get() const { return m_context; }
    explicit operator bool() const { return m_context != nullptr; }

  private:
    DeviceContext* m_context;
};

// The first queued buffer not yet played through, or null when every one has been: where a queued
// source that ran dry carries on once new buffers come and it is played again.
DeviceBuffer* FirstPending(const DeviceSource* s) {
    DeviceBuffer* b = s->queueHead;
    for (int32_t i = 0; b && i < s->buffersProcessed; ++i) b = b->queueNext;
    return b;
}

bool InRange(float v, float lo, float hi) {
    return v >= lo && v <= hi;
}  // false for NaN
bool AtLeastZero(float v) {
    return v >= 0.0f;
}

// Float to int32 without overflow (integer reads of float parameters truncate).
int32_t Truncate(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// Frames from a time or sample count; negative and NaN give 0.
uint32_t FramesFrom(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return UINT32_MAX;
    return uint32_t(v);
}

void ReportFinishedNow(const std::vector<int32_t>& names) {
    if (names.empty()) return;
    if (PlaybackEndTracker* t = PlaybackEndTracker_Get())
        t->ReportFinished(names.data(), int32_t(names.size()));
}

// Removes every reference a source holds to a buffer that is being deleted, so nothing can read
// its freed samples. A source left without data stops and is reported finished.
void DetachBuffer(DeviceSource* s, DeviceBuffer* b, std::vector<int32_t>* finished) {
    DeviceBuffer* successor = nullptr;
    bool wasCurrent = s->currentBuffer == b;
    // Walk at most as many links as the source has queued (a buffer queued twice links to itself).
    int32_t index = 0;
    DeviceBuffer* q = s->queueHead;
    for (; q && index < s->buffersQueued; q = q->queueNext, ++index) {
        if (q != b) continue;
        successor = q->queueNext == q ? nullptr : q->queueNext;
        DeviceBuffer* prev = index == 0 ? nullptr : q->queuePrevious;
        if (prev)
            prev->queueNext = successor;
        else
            s->queueHead = successor;
        if (successor) successor->queuePrevious = prev;
        if (s->queueTail == q) s->queueTail = prev;
        s->buffersQueued -= 1;
        if (index < s->buffersProcessed) s->buffersProcessed -= 1;
        break;
    }
    if (s->buffersQueued <= 0) {
        s->buffersQueued = 0;
        s->queueHead = s->queueTail = nullptr;
    }
    if (!wasCurrent) return;
    s->currentBuffer = successor;
    s->offset = 0;
    s->fraction = 0;
    if (!successor && s->state == AL_PLAYING) {
        s->state = AL_STOPPED;
        finished->push_back(s->name);
    }
}

void FreeBufferRecord(DeviceBuffer* b) {
    if (b->flags & DEVICE_BUFFER_OWNS_SAMPLES) KKAL_Free(const_cast<void*>(b->samples));
    delete b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Formats

int32_t ALFormat_Channels(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE_EXT:
            return 1;
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 2;
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_QUAD32:
        case AL_FORMAT_QUAD8_LOKI:
        case AL_FORMAT_QUAD16_LOKI:
            return 4;
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_51CHN32:
            return 6;
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_61CHN32:
            return 7;
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_71CHN32:
            return 8;
        default:
            return 0;
    }
}

int32_t ALFormat_BytesPerSample(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_QUAD8_LOKI:
            return 1;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_QUAD16_LOKI:
            return 2;
        case AL_FORMAT_QUAD32:
        case AL_FORMAT_51CHN32:
        case AL_FORMAT_61CHN32:
        case AL_FORMAT_71CHN32:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_STEREO_FLOAT32:
            return 4;
        case AL_FORMAT_MONO_DOUBLE_EXT:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 8;
        default:
            return 0;
    }
}

static bool AcceptedByBufferData(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE_EXT:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Error state

int32_t alGetError() {
    return g_error.exchange(AL_NO_ERROR, std::memory_order_relaxed);
}

void AL_SetError(int32_t code) {
    g_error.store(code, std::memory_order_relaxed);
}

const char* alErrorName(int32_t code) {
    switch (code) {
        case AL_NO_ERROR:
            return "No error";
        case AL_INVALID_NAME:
            return "Invalid name";
        case AL_INVALID_ENUM:
            return "Invalid enum";
        case AL_INVALID_VALUE:
            return "Invalid value";
        case AL_INVALID_OPERATION:
            return "Invalid operation";
        case AL_OUT_OF_MEMORY:
            return "Out of memory";
        default:
            return "Unknown error";
    }
}

// ---------------------------------------------------------------------------------------------
// Context

DeviceContext* alcCreateContext(ALCdevice_struct* device) {
    auto* c = new DeviceContext();
    c->device = device;
    return c;
}

void alcDestroyContext(DeviceContext* context) {
    if (!context) return;
    DeviceContext* expected = context;
    g_current.compare_exchange_strong(expected, nullptr);
    // Nothing can reach the context's records once it is gone, so they go with it.
    for (DeviceSource* lists[2] = {context->sourcesHead, context->freeSources}; DeviceSource * s : lists) {
        while (s) {
            DeviceSource* next = s->next;
            delete s;
            s = next;
        }
    }
    for (DeviceBuffer* b = context->buffersHead; b;) {
        DeviceBuffer* next = b->next;
        FreeBufferRecord(b);
        b = next;
    }
    delete context;
}

bool alcMakeContextCurrent(DeviceContext* context) {
    g_current.store(context, std::memory_order_release);
    return true;
}

DeviceContext* alcGetCurrentContext() {
    return g_current.load(std::memory_order_acquire);
}

ALCdevice_struct* alcGetContextsDevice(DeviceContext* context) {
    if (!context) return nullptr;
    KKALMutexLock lock(context->lock);
    return context->device;
}

void DeviceContext::SetDevice(DeviceContext* context, ALCdevice_struct* device) {
    if (!context) return;
    KKALMutexLock lock(context->lock);
    context->device = device;
}

DeviceSource* DeviceContext::FindSource(int32_t name) const {
    for (DeviceSource* s = sourcesHead; s; s = s->next)
        if (s->name == name) return s;
    return nullptr;
}

DeviceBuffer* DeviceContext::FindBuffer(int32_t name) const {
    if (name == 0) return nullptr;
    for (DeviceBuffer* b = buffersHead; b; b = b->next)
        if (b->name == name) return b;
    return nullptr;
}

// The record a getter reads: null with the error set when there is no place for the answer or no
// record of that name.
template <typename Record>
Record* ReadTarget(Record* found, const void* out) {
    if (!out) {
        AL_SetError(AL_INVALID_VALUE);
        return nullptr;
    }
    if (!found) AL_SetError(AL_INVALID_NAME);
    return found;
}

void alDistanceModel(int32_t model) {
    ContextScope c;
    if (!c) return;
    if (model == 0 || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_SCALED))
        c.get()->distanceModel = model;
    else
        AL_SetError(AL_INVALID_VALUE);
}

void alSetPlayListenerMask(int32_t mask) {
    DeviceContext* c = alcGetCurrentContext();
    if (c) c->playListenerMask = mask;
}

// ---------------------------------------------------------------------------------------------
// Sources

void alGenSources(int32_t n, int32_t* names) {
    ContextScope c;
    if (!c || n <= 0 || !names) return;
    DeviceContext* x = c.get();
    for (int32_t i = 0; i < n; ++i) {
        DeviceSource* s = x->freeSources;
        if (s) {
            x->freeSources = s->next;
        } else {
            s = new DeviceSource();
            s->name = x->nextSourceName++;
        }
        s->next = nullptr;
        s->previous = x->sourcesTail;
        if (x->sourcesTail)
            x->sourcesTail->next = s;
        else
            x->sourcesHead = s;
        x->sourcesTail = s;
        names[i] = s->name;
    }
}

void alDeleteSources(int32_t n, const int32_t* names) {
    ContextScope c;
    if (!c || n <= 0 || !names) return;
    DeviceContext* x = c.get();
    for (DeviceSource* s = x->sourcesHead; s;) {
        DeviceSource* next = s->next;
        bool listed = false;
        for (int32_t i = 0; i < n && !listed; ++i) listed = names[i] == s->name;
        if (listed) {
            if (s->previous)
                s->previous->next = s->next;
            else
                x->sourcesHead = s->next;
            if (s->next)
                s->next->previous = s->previous;
            else
                x->sourcesTail = s->previous;
            s->previous = nullptr;
            s->next = x->freeSources;
            x->freeSources = s;
        }
        s = next;
    }
}

bool alIsSource(int32_t name) {
    ContextScope c;
    return c && c.get()->FindSource(name) != nullptr;
}

void alSourcePlay(int32_t name) {
    ContextScope c;
    if (!c) return;
    DeviceSource* s = c.get()->FindSource(name);
    if (!s) return;
    if (!s->currentBuffer) s->currentBuffer = FirstPending(s);
    s->state = AL_PLAYING;
    s->listenerMask = c.get()->playListenerMask;
    s->playTime = KKAL_GetTickTime();
    s->justStarted = 1;
    s->firstBlockFrames = 0;
}

void alSourcePause(int32_t name) {
    ContextScope c;
    if (!c) return;
    if (DeviceSource* s = c.get()->FindSource(name)) s->state = AL_PAUSED;
}

void alSourceStop(int32_t name) {
    ContextScope c;
    if (!c) return;
    if (DeviceSource* s = c.get()->FindSource(name)) {
        s->state = AL_STOPPED;
        s->buffersProcessed = s->buffersQueued;
    }
}

void alSourceQueueBuffers(int32_t name, int32_t n, const int32_t* buffers) {
    ContextScope c;
    if (!c || !buffers) return;
    DeviceSource* s = c.get()->FindSource(name);
    if (!s) return;
    for (int32_t i = 0; i < n; ++i) {
        DeviceBuffer* b = buffers[i] ? c.get()->FindBuffer(buffers[i]) : nullptr;
        if (!b) continue;
        b->queueNext = nullptr;
        b->queuePrevious = s->queueTail;
        if (s->queueTail)
            s->queueTail->queueNext = b;
        else
            s->queueHead = b;
        s->queueTail = b;
        s->buffersQueued += 1;
    }
    if (!s->currentBuffer) s->currentBuffer = FirstPending(s);
}

void alSourceUnqueueBuffers(int32_t name, int32_t n, int32_t* buffers) {
    ContextScope c;
    if (!c) return;
    DeviceSource* s = c.get()->FindSource(name);
    if (!s || n <= 0) return;
    if (s->buffersProcessed < n || !buffers) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        DeviceBuffer* b = s->queueHead;
        if (!b) {
            buffers[i] = 0;
            continue;
        }
        DeviceBuffer* next = b->queueNext == b ? nullptr : b->queueNext;
        s->queueHead = next;
        if (next) next->queuePrevious = nullptr;
        if (s->queueTail == b) s->queueTail = nullptr;
        b->queueNext = b->queuePrevious = nullptr;
        if (s->currentBuffer == b) s->currentBuffer = nullptr;
        buffers[i] = b->name;
    }
    s->buffersQueued -= n;
    s->buffersProcessed -= n;
    if (!s->queueHead) s->queueTail = nullptr;
}

void alSourcef(int32_t name, int32_t param, float v) {
    ContextScope c;
    if (!c) return;
    DeviceSource* s = c.get()->FindSource(name);
    if (!s) return;
    auto set = [&](float* field, bool ok) {
        if (ok)
            *field = v;
        else
            AL_SetError(AL_INVALID_VALUE);
    };
    switch (param) {
        case AL_CONE_INNER_ANGLE:
            set(&s->coneInnerAngle, InRange(v, 0, 360));
            break;
        case AL_CONE_OUTER_ANGLE:
            set(&s->coneOuterAngle, InRange(v, 0, 360));
            break;
        case AL_PITCH:
            if (!AtLeastZero(v))
                AL_SetError(AL_INVALID_VALUE);
            else
                s->pitch = v < 0.001f ? 0.001f : v;
            break;
        case AL_GAIN:
            set(&s->gain, AtLeastZero(v));
            break;
        case AL_MIN_GAIN:
            set(&s->minGain, InRange(v, 0, 1));
            break;
        case AL_MAX_GAIN:
            set(&s->maxGain, InRange(v, 0, 1));
            break;
        case AL_REFERENCE_DISTANCE:
            set(&s->referenceDistance, AtLeastZero(v));
            break;
        case AL_ROLLOFF_FACTOR:
            set(&s->rolloffFactor, AtLeastZero(v));
            break;
        case AL_CONE_OUTER_GAIN:
            set(&s->coneOuterGain, InRange(v, 0, 1));
            break;
        case AL_MAX_DISTANCE:
            set(&s->maxDistance, AtLeastZero(v));
            break;
        case AL_DOPPLER_FACTOR:
            set(&s->dopplerFactor, InRange(v, 0, 1));
            break;
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
            if (!AtLeastZero(v)) {
                AL_SetError(AL_INVALID_VALUE);
            } else if (DeviceBuffer* b = s->currentBuffer) {
                double frames = param == AL_SEC_OFFSET ? double(b->frequency) * v : double(v);
                uint32_t f = FramesFrom(frames);
                s->offset = f < b->length ? f : b->length;
            }
            break;
        case AL_BYTE_OFFSET:
            if (!AtLeastZero(v)) AL_SetError(AL_INVALID_VALUE);
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
    }
}

void alSourcei(int32_t name, int32_t param, int32_t v) {
    ContextScope c;
    if (!c) return;
    DeviceSource* s = c.get()->FindSource(name);
    if (!s) return;
    switch (param) {
        case AL_SOURCE_RELATIVE:
            if (v == 0 || v == 1)
                s->relative = uint8_t(v);
            else
                AL_SetError(AL_INVALID_VALUE);
            break;
        case AL_LOOPING:
            if (v == 0 || v == 1)
                s->looping = uint8_t(v);
            else
                AL_SetError(AL_INVALID_VALUE);
            break;
        case AL_BUFFER:
            if (s->state != AL_INITIAL && s->state != AL_STOPPED) {
                AL_SetError(AL_INVALID_OPERATION);
                break;
            }
            s->offset = 0;
            if (v != 0) {
                s->currentBuffer = c.get()->FindBuffer(v);
                if (!s->currentBuffer) s->buffersProcessed = 0;
            } else {
                s->currentBuffer = nullptr;
                s->buffersProcessed = 0;
            }
            break;
        case AL_DISTANCE_MODEL:
            s->distanceModel = v;
            break;
        case AL_NON_SPATIAL:
            s->nonSpatial = v != 0 ? 1 : 0;
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
    }
}

void alSource3f(int32_t name, int32_t param, float x, float y, float z) {
    ContextScope c;
    if (!c) return;
    DeviceSource* s = c.get()->FindSource(name);
    if (!s) return;
    float* dst = nullptr;
    switch (param) {
        case AL_POSITION:
            dst = s->position;
            break;
        case AL_DIRECTION:
            dst = s->direction;
            break;
        case AL_VELOCITY:
            dst = s->velocity;
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
            return;
    }
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

float DeviceSource_SecOffset(const DeviceSource* s) {
    if (!s || !s->currentBuffer || (s->state != AL_PLAYING && s->state != AL_PAUSED)) return 0.0f;
    if (s->currentBuffer->frequency <= 0) return 0.0f;
    return float(s->offset) / float(s->currentBuffer->frequency);
}

static bool PlayingOrPaused(const DeviceSource* s) {
    return s->state == AL_PLAYING || s->state == AL_PAUSED;
}

int64_t alSourcePendingFrames(int32_t name) {
    ContextScope c;
    if (!c) return 0;
    const DeviceSource* s = c.get()->FindSource(name);
    if (!s || s->state == AL_STOPPED) return 0;
    const bool started = PlayingOrPaused(s) && s->currentBuffer;
    int64_t frames = started ? -int64_t{s->offset} : 0;
    // Queue links are followed only on a source that has a queue of its own: a buffer given with
    // AL_BUFFER may also sit in another source's queue, whose links are not this source's data.
    for (const DeviceBuffer* b = started ? s->currentBuffer : s->queueHead; b; b = b->queueNext) {
        frames += b->length;
        if (!s->queueHead || b == s->queueTail || b->queueNext == b) break;
    }
    return frames > 0 ? frames : 0;
}

void alGetSourcef(int32_t name, int32_t param, float* out) {
    ContextScope c;
    if (!c) return;
    DeviceSource* s = ReadTarget(c.get()->FindSource(name), out);
    if (!s) return;
    switch (param) {
        case AL_CONE_INNER_ANGLE:
            *out = s->coneInnerAngle;
            break;
        case AL_CONE_OUTER_ANGLE:
            *out = s->coneOuterAngle;
            break;
        case AL_PITCH:
            *out = s->pitch;
            break;
        case AL_GAIN:
            *out = s->gainInEffect;
            break;
        case AL_MIN_GAIN:
            *out = s->minGain;
            break;
        case AL_MAX_GAIN:
            *out = s->maxGain;
            break;
        case AL_REFERENCE_DISTANCE:
            *out = s->referenceDistance;
            break;
        case AL_ROLLOFF_FACTOR:
            *out = s->rolloffFactor;
            break;
        case AL_CONE_OUTER_GAIN:
            *out = s->coneOuterGain;
            break;
        case AL_MAX_DISTANCE:
            *out = s->maxDistance;
            break;
        case AL_SEC_OFFSET:
            *out = DeviceSource_SecOffset(s);
            break;
        case AL_SAMPLE_OFFSET:
            *out = PlayingOrPaused(s) ? float(s->offset) : 0.0f;
            break;
        case AL_BYTE_OFFSET:
            *out = 0.0f;
            break;
        case AL_DOPPLER_FACTOR:
            *out = s->dopplerFactor;
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
    }
}

void alGetSourcei(int32_t name, int32_t param, int32_t* out) {
    ContextScope c;
    if (!c) return;
    DeviceSource* s = ReadTarget(c.get()->FindSource(name), out);
    if (!s) return;
    switch (param) {
        case AL_SOURCE_RELATIVE:
            *out = s->relative;
            break;
        case AL_CONE_INNER_ANGLE:
            *out = Truncate(s->coneInnerAngle);
            break;
        case AL_CONE_OUTER_ANGLE:
            *out = Truncate(s->coneOuterAngle);
            break;
        case AL_LOOPING:
            *out = s->looping;
            break;
        case AL_BUFFER:
            *out = s->currentBuffer ? 1 : 0;
            break;
        case AL_SOURCE_STATE:
            *out = s->state;
            break;
        case AL_BUFFERS_QUEUED:
            *out = s->buffersQueued;
            break;
        case AL_BUFFERS_PROCESSED:
            *out = s->buffersProcessed;
            break;
        case AL_REFERENCE_DISTANCE:
            *out = Truncate(s->referenceDistance);
            break;
        case AL_ROLLOFF_FACTOR:
            *out = Truncate(s->rolloffFactor);
            break;
        case AL_MAX_DISTANCE:
            *out = Truncate(s->maxDistance);
            break;
        case AL_SEC_OFFSET:
            *out = Truncate(DeviceSource_SecOffset(s));
            break;
        case AL_SAMPLE_OFFSET:
            *out = PlayingOrPaused(s) ? int32_t(s->offset) : 0;
            break;
        case AL_BYTE_OFFSET:
            *out = 0;
            break;
        case AL_SOURCE_TYPE:
            *out = s->sourceType;
            break;
        case AL_DOPPLER_FACTOR:
            *out = Truncate(s->dopplerFactor);
            break;
        case AL_DISTANCE_MODEL:
            *out = s->distanceModel;
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
    }
}

void alSourceSetLoopPoint(int32_t name, int32_t which, float seconds) {
    ContextScope c;
    if (!c) return;
    DeviceSource* s = c.get()->FindSource(name);
    if (!s) return;
    if (which != AL_LOOP_START && which != AL_LOOP_END) {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    DeviceBuffer* b = s->currentBuffer;
    if (!b) return;
    uint32_t frames = FramesFrom(double(b->frequency) * seconds);
    if (which == AL_LOOP_START) {
        uint32_t end = b->loopEnd ? b->loopEnd : b->length;
        uint32_t limit = end < 2 ? 0 : end - 1;
        b->loopStart = frames < limit ? frames : limit;
    } else {
        uint32_t wanted = frames ? frames : b->length;
        uint32_t lowest = b->loopStart + 1 < b->length ? b->loopStart + 1 : b->length;
        uint32_t end = wanted > lowest ? wanted : lowest;
        b->loopEnd = end < b->length ? end : b->length;
    }
}

void alSourceSetListenerMask(int32_t name, int32_t mask) {
    ContextScope c;
    if (!c) return;
    if (DeviceSource* s = c.get()->FindSource(name)) s->listenerMask = mask;
}

void alSourceSetBus(int32_t name, AudioBusNode* bus) {
    ContextScope c;
    if (!c) return;
    if (DeviceSource* s = c.get()->FindSource(name)) s->outputBus = bus;
}

// ---------------------------------------------------------------------------------------------
// Buffers

void alGenBuffers(int32_t n, int32_t* names) {
    ContextScope c;
    if (!c || n <= 0 || !names) return;
    DeviceContext* x = c.get();
    for (int32_t i = 0; i < n; ++i) {
        auto* b = new DeviceBuffer();
        b->name = x->nextBufferName++;
        b->previous = x->buffersTail;
        if (x->buffersTail)
            x->buffersTail->next = b;
        else
            x->buffersHead = b;
        x->buffersTail = b;
        names[i] = b->name;
    }
}

void alDeleteBuffers(int32_t n, const int32_t* names) {
    std::vector<int32_t> finished;
    {
        ContextScope c;
        if (!c || n <= 0 || !names) return;
        DeviceContext* x = c.get();
        for (int32_t i = 0; i < n; ++i) {
            DeviceBuffer* b = x->FindBuffer(names[i]);
            if (!b || b->inUseCount != 0) continue;
            for (DeviceSource* s = x->sourcesHead; s; s = s->next) DetachBuffer(s, b, &finished);
            for (DeviceSource* s = x->freeSources; s; s = s->next) DetachBuffer(s, b, &finished);
            if (b->previous)
                b->previous->next = b->next;
            else
                x->buffersHead = b->next;
            if (b->next)
                b->next->previous = b->previous;
            else
                x->buffersTail = b->previous;
            FreeBufferRecord(b);
        }
    }
    ReportFinishedNow(finished);
}

bool alIsBuffer(int32_t name) {
    ContextScope c;
    return c && c.get()->FindBuffer(name) != nullptr;
}

void alBufferData(int32_t name, int32_t format, const void* samples, int32_t size, int32_t frequency) {
    ContextScope c;
    if (!c) return;
    DeviceBuffer* b = c.get()->FindBuffer(name);
    // A buffer at 0 Hz (or below) would never advance and never end.
    if (!b || size <= 0 || !samples || frequency <= 0 || b->inUseCount != 0) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    if (!AcceptedByBufferData(format)) {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    int32_t frameSize = ALFormat_Channels(format) * ALFormat_BytesPerSample(format);
    if (size % frameSize != 0) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    b->samples = samples;
    b->size = b->sizeCopy = size;
    b->format = b->formatCopy = format;
    b->frequency = frequency;
    b->frameSize = frameSize;
    b->length = uint32_t(size / frameSize);
    b->loopStart = 0;
    b->loopEnd = b->length;
}

void alGetBufferi(int32_t name, int32_t param, int32_t* out) {
    ContextScope c;
    if (!c) return;
    DeviceBuffer* b = ReadTarget(c.get()->FindBuffer(name), out);
    if (!b) return;
    switch (param) {
        case AL_FREQUENCY:
            *out = b->frequency;
            break;
        case AL_BITS:
            *out = 8 * ALFormat_BytesPerSample(b->format);
            break;
        case AL_CHANNELS:
            *out = ALFormat_Channels(b->format);
            break;
        case AL_SIZE:
            *out = b->size;
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
    }
}

void alBufferSetName(int32_t name, const char* text) {
    ContextScope c;
    if (!c) return;
    if (DeviceBuffer* b = c.get()->FindBuffer(name)) b->nameText = text ? text : "";
}

void alBufferTakeData(int32_t name) {
    ContextScope c;
    if (!c) return;
    if (DeviceBuffer* b = c.get()->FindBuffer(name)) b->flags |= DEVICE_BUFFER_OWNS_SAMPLES;
}

// ---------------------------------------------------------------------------------------------
// Listener

void alListener3f(int32_t param, float x, float y, float z) {
    ContextScope c;
    if (!c) return;
    float* dst;
    if (param == AL_POSITION)
        dst = c.get()->listenerPosition;
    else if (param == AL_VELOCITY)
        dst = c.get()->listenerVelocity;
    else {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

void alListenerf(int32_t param, float value) {
    ContextScope c;
    if (!c) return;
    if (param != AL_GAIN) {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    if (!AtLeastZero(value)) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    c.get()->listenerGain = value;
}

void alListenerfv(int32_t param, const float* v) {
    ContextScope c;
    if (!c) return;
    if (!v) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    switch (param) {
        case AL_POSITION:
        case AL_VELOCITY:
            alListener3f(param, v[0], v[1], v[2]);  // takes the recursive lock again
            break;
        case AL_GAIN:
            alListenerf(param, v[0]);
            break;
        case AL_ORIENTATION:
            std::memcpy(c.get()->listenerAt, v, 3 * sizeof(float));
            std::memcpy(c.get()->listenerUp, v + 3, 3 * sizeof(float));
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
    }
}

// ---------------------------------------------------------------------------------------------
// Context-level queries

const char* alcGetString(ALCdevice_struct* device, int32_t query) {
    if (query == ALC_CAPTURE_DEVICE_SPECIFIER) {
        if (!device) return CaptureDevice_EnumerateNames();
        KKAL_Log(KKAL_LOG_UNSUPPORTED,
                 "KKOpenAl kkalcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    if (query == ALC_DEVICE_SPECIFIER) return device ? "KKOpenAL Device" : nullptr;
    KKAL_Log(KKAL_LOG_UNSUPPORTED, "KKOpenAl kkalcGetIntegerv currently does not support parameter %d\n",
             query);
    return nullptr;
}

void alcGetIntegerv(ALCdevice_struct* device, int32_t query, int32_t size, int32_t* out) {
    if (query == ALC_CAPTURE_SAMPLES) {
        if (out && size >= 1 && device) *out = device->AvailableSamples();
        return;
    }
    KKAL_Log(KKAL_LOG_UNSUPPORTED, "KKOpenAl kkalcGetIntegerv currently does not support parameter %d\n",
             query);
}
