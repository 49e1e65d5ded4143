// The device layer's interface: error word, enumeration values, the context with its sources,
// buffers and listener, and the context-level queries. Every operation acts on the current context.
#pragma once

#include <cstdint>
#include <string>

#include "runner/audio/base/callbacks.h"

class AudioBusNode;  // the bus a source mixes into (bus graph)
struct ALCdevice_struct;

// Error word.
enum : int32_t {
    AL_NO_ERROR = 0,
    AL_INVALID_NAME = 0xA001,
    AL_INVALID_ENUM = 0xA002,
    AL_INVALID_VALUE = 0xA003,
    AL_INVALID_OPERATION = 0xA004,
    AL_OUT_OF_MEMORY = 0xA005,
};

// Sample formats.
enum : int32_t {
    AL_FORMAT_MONO8 = 0x1100,
    AL_FORMAT_MONO16 = 0x1101,
    AL_FORMAT_STEREO8 = 0x1102,
    AL_FORMAT_STEREO16 = 0x1103,
    AL_FORMAT_QUAD8 = 0x1204,
    AL_FORMAT_QUAD16 = 0x1205,
    AL_FORMAT_QUAD32 = 0x1206,
    AL_FORMAT_51CHN8 = 0x120A,
    AL_FORMAT_51CHN16 = 0x120B,
    AL_FORMAT_51CHN32 = 0x120C,
    AL_FORMAT_61CHN8 = 0x120D,
    AL_FORMAT_61CHN16 = 0x120E,
    AL_FORMAT_61CHN32 = 0x120F,
    AL_FORMAT_71CHN8 = 0x1210,
    AL_FORMAT_71CHN16 = 0x1211,
    AL_FORMAT_71CHN32 = 0x1212,
    AL_FORMAT_QUAD8_LOKI = 0x10004,
    AL_FORMAT_QUAD16_LOKI = 0x10005,
    AL_FORMAT_MONO_FLOAT32 = 0x10010,
    AL_FORMAT_STEREO_FLOAT32 = 0x10011,
    AL_FORMAT_MONO_DOUBLE_EXT = 0x10012,
    AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013,
};

// Source states.
enum : int32_t {
    AL_INITIAL = 0x1011,
    AL_PLAYING = 0x1012,
    AL_PAUSED = 0x1013,
    AL_STOPPED = 0x1014,
    AL_UNDETERMINED = 0x1030,
};

// Source, listener and buffer parameters.
enum : int32_t {
    AL_NONE = 0,
    AL_SOURCE_RELATIVE = 0x202,
    AL_CONE_INNER_ANGLE = 0x1001,
    AL_CONE_OUTER_ANGLE = 0x1002,
    AL_PITCH = 0x1003,
    AL_POSITION = 0x1004,
    AL_DIRECTION = 0x1005,
    AL_VELOCITY = 0x1006,
    AL_LOOPING = 0x1007,
    AL_BUFFER = 0x1009,
    AL_GAIN = 0x100A,
    AL_MIN_GAIN = 0x100D,
    AL_MAX_GAIN = 0x100E,
    AL_ORIENTATION = 0x100F,
    AL_SOURCE_STATE = 0x1010,
    AL_BUFFERS_QUEUED = 0x1015,
    AL_BUFFERS_PROCESSED = 0x1016,
    AL_LOOP_START = 0x1018,
    AL_LOOP_END = 0x1019,
    AL_REFERENCE_DISTANCE = 0x1020,
    AL_ROLLOFF_FACTOR = 0x1021,
    AL_CONE_OUTER_GAIN = 0x1022,
    AL_MAX_DISTANCE = 0x1023,
    AL_SEC_OFFSET = 0x1024,
    AL_SAMPLE_OFFSET = 0x1025,
    AL_BYTE_OFFSET = 0x1026,
    AL_SOURCE_TYPE = 0x1027,
    AL_FREQUENCY = 0x2001,
    AL_BITS = 0x2002,
    AL_CHANNELS = 0x2003,
    AL_SIZE = 0x2004,
    AL_DOPPLER_FACTOR = 0xC000,
    AL_DISTANCE_MODEL = 0xD000,
    AL_INVERSE_DISTANCE = 0xD001,
    AL_INVERSE_DISTANCE_CLAMPED = 0xD002,
    AL_LINEAR_DISTANCE = 0xD003,
    AL_LINEAR_DISTANCE_CLAMPED = 0xD004,
    AL_EXPONENT_DISTANCE = 0xD005,
    AL_EXPONENT_DISTANCE_CLAMPED = 0xD006,
    AL_INVERSE_DISTANCE_SCALED = 0xD007,
    AL_EXPONENT_DISTANCE_SCALED = 0xD008,
    AL_NON_SPATIAL = 0xE000,
};

// Context-level queries.
enum : int32_t {
    ALC_CAPTURE_DEVICE_SPECIFIER = 0x310,
    ALC_CAPTURE_SAMPLES = 0x312,
    ALC_DEVICE_SPECIFIER = 0x1005,
};

constexpr int kMaxOutputChannels = 9;

// Channels and bytes per sample of a format; 0 for an unknown format.
int32_t ALFormat_Channels(int32_t format);
int32_t ALFormat_BytesPerSample(int32_t format);

struct DeviceBuffer {
    DeviceBuffer* next = nullptr;
    DeviceBuffer* previous = nullptr;
    DeviceBuffer* queueNext = nullptr;
    DeviceBuffer* queuePrevious = nullptr;
    const void* samples = nullptr;  // the caller's memory unless bit 0 of flags is set
    int32_t size = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    int32_t formatCopy = 0;
    int32_t sizeCopy = 0;
    int32_t frameSize = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t length = 0;
    int32_t inUseCount = 0;
    uint32_t flags = 0;  // bit 0: owns its samples
    int32_t name = 0;
    std::string nameText;
};

enum : uint32_t { DEVICE_BUFFER_OWNS_SAMPLES = 1u };

struct DeviceSource {
    DeviceSource* next = nullptr;
    DeviceSource* previous = nullptr;
    DeviceBuffer* queueHead = nullptr;
    DeviceBuffer* queueTail = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    int32_t listenerMask = 1;
    int32_t name = 0;
    int32_t state = AL_INITIAL;
    uint8_t justStarted = 0;
    uint8_t nonSpatial = 0;
    float gainsInEffect[kMaxOutputChannels] = {};
    float pitchFactorInEffect = 0.0f;
    int64_t playTime = 0;
    int32_t firstBlockFrames = 0;
    float pitch = 1.0f;
    float gainInEffect = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    uint8_t relative = 0;
    uint8_t looping = 0;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t offset = 0;    // frames into the current buffer
    uint32_t fraction = 0;  // 14-bit sub-frame position
    float dopplerFactor = 1.0f;
    DeviceBuffer* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
    float mixerPitchFactor = 0.0f;
    AudioBusNode* outputBus = nullptr;
};

struct DeviceContext {
    int32_t distanceModel = AL_NONE;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    int32_t playListenerMask = 1;
    KKALMutex lock;
    DeviceSource* sourcesHead = nullptr;
    DeviceSource* sourcesTail = nullptr;
    int32_t nextSourceName = 1;
    DeviceSource* freeSources = nullptr;
    DeviceBuffer* buffersHead = nullptr;
    DeviceBuffer* buffersTail = nullptr;
    int32_t nextBufferName = 1;
    ALCdevice_struct* device = nullptr;

    // Replaces the output device (after a default-device change).
    static void SetDevice(DeviceContext* context, ALCdevice_struct* device);
    // Lookups by name under the caller's lock; null when not in use.
    DeviceSource* FindSource(int32_t name) const;
    DeviceBuffer* FindBuffer(int32_t name) const;
};

// Error state (not locked).
int32_t alGetError();
const char* alErrorName(int32_t code);
// Sets the error word (the most recent error wins).
void AL_SetError(int32_t code);

// Context (not locked).
DeviceContext* alcCreateContext(ALCdevice_struct* device);
void alcDestroyContext(DeviceContext* context);
bool alcMakeContextCurrent(DeviceContext* context);
DeviceContext* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(DeviceContext* context);
void alDistanceModel(int32_t model);
void alSetPlayListenerMask(int32_t mask);

// Sources.
void alGenSources(int32_t n, int32_t* names);
void alDeleteSources(int32_t n, const int32_t* names);
bool alIsSource(int32_t name);
void alSourcePlay(int32_t name);
void alSourcePause(int32_t name);
void alSourceStop(int32_t name);
void alSourceQueueBuffers(int32_t name, int32_t n, const int32_t* buffers);
void alSourceUnqueueBuffers(int32_t name, int32_t n, int32_t* buffers);
void alSourcef(int32_t name, int32_t param, float value);
void alSourcei(int32_t name, int32_t param, int32_t value);
void alSource3f(int32_t name, int32_t param, float x, float y, float z);
void alGetSourcef(int32_t name, int32_t param, float* value);
void alGetSourcei(int32_t name, int32_t param, int32_t* value);
void alSourceSetLoopPoint(int32_t name, int32_t which, float seconds);
void alSourceSetListenerMask(int32_t name, int32_t mask);
void alSourceSetBus(int32_t name, AudioBusNode* bus);
// Position in seconds of a playing or paused source with a current buffer, else 0 (caller's lock).
float DeviceSource_SecOffset(const DeviceSource* source);
// Frames queued on a source that it has not played yet; 0 once it has stopped.
int64_t alSourcePendingFrames(int32_t name);

// Buffers.
void alGenBuffers(int32_t n, int32_t* names);
void alDeleteBuffers(int32_t n, const int32_t* names);
bool alIsBuffer(int32_t name);
void alBufferData(int32_t name, int32_t format, const void* samples, int32_t size, int32_t frequency);
void alGetBufferi(int32_t name, int32_t param, int32_t* value);
void alBufferSetName(int32_t name, const char* text);
void alBufferTakeData(int32_t name);

// Listener.
void alListener3f(int32_t param, float x, float y, float z);
void alListenerf(int32_t param, float value);
void alListenerfv(int32_t param, const float* values);

// Context-level queries.
const char* alcGetString(ALCdevice_struct* device, int32_t query);
void alcGetIntegerv(ALCdevice_struct* device, int32_t query, int32_t size, int32_t* out);
