// The public KKAL_* operations end to end on the silent device, with mixing driven by the test.
#include <cmath>
#include <functional>

#include "tests/audio/stream_support.h"

namespace streamtest {
namespace test_audio_api {
namespace {

using voicetest::Blob;
using voicetest::Logged;
using voicetest::WavBlob;

using ApiTest = StreamTest;

struct Misuse {
    const char* what;
    std::function<KKALResult()> call;
    KKALResult code;
    const char* message;  // null: not checked
};

TEST_F(ApiTest, MisuseGivesItsCodeAndMessage) {
    const int32_t wav = AddAsset("wav", 101, WavBlob(4410));
    float f;
    double d;
    int32_t i;
    bool b;
    int16_t data[4] = {};
    AudioEndedEvent ended;
    const Misuse table[] = {
        {"missing asset", [&] { return KKAL_AudioGetGain(777, &f); }, 5,
         "Index did not map to an existing audio asset\n"},
        {"never issued instance", [&] { return KKAL_AudioGetGain(499999, &f); }, 6,
         "Index did not map to an existing sound instance\n"},
        {"null output", [&] { return KKAL_AudioGetGain(wav, nullptr); }, 3,
         "A given parameter was nullptr\n"},
        {"paused of unknown instance", [&] { return KKAL_AudioIsPaused(499999, &b); }, 6, nullptr},
        {"loop flag on an asset", [&] { return KKAL_AudioSetLoop(wav, 1); }, 6, nullptr},
        {"falloff model 9", [&] { return KKAL_EngineSetFalloffModel(9); }, 7,
         "Value does not map to an audio falloff model\n"},
        {"listener 1", [&] { return KKAL_ListenerSetGain(1, 0.5f); }, 5,
         "Index did not map to an existing audio listener\n"},
        {"effect slot 8", [&] { return KKAL_BusClearEffect(0, 8, &i); }, 7,
         "Attempted to clear a non-existent effect slot\n"},
        {"effect slot -1", [&] { return KKAL_BusClearEffect(0, -1, &i); }, 4,
         "Attempted to clear an empty bus slot\n"},
        {"bus parameter 2 set", [&] { return KKAL_BusSetParam(0, 2, 1.0); }, 4,
         "Attempted to set unknown bus parameter\n"},
        {"bus parameter 2 get", [&] { return KKAL_BusGetParam(0, 2, &d); }, 4,
         "Attempted to get unknown bus parameter\n"},
        {"free main bus", [&] { return KKAL_BusFree(0); }, 4, "Cannot free main audio bus\n"},
        {"clear main bus emitters", [&] { return KKAL_BusClearEmitters(0); }, 4,
         "Cannot clear emitters on the main audio bus\n"},
        {"missing bus", [&] { return KKAL_BusFree(99); }, 5, "Handle did not map to an existing audio bus\n"},
        {"missing effect", [&] { return KKAL_EffectSetParam(4242, 0, 1.0); }, 5,
         "Handle did not map to an existing audio effect\n"},
        {"missing emitter", [&] { return KKAL_EmitterSetGain(9, 1.0); }, 5,
         "Index did not map to an existing audio emitter\n"},
        {"queue of a buffer sound", [&] { return KKAL_QueueBuffer(100000, data, 0, 0, 8, &i); }, 5,
         "Index did not map to an existing audio queue\n"},
        {"missing stream", [&] { return KKAL_StreamDestroy(300000); }, 5,
         "Index did not map to an existing audio stream\n"},
        {"missing buffer sound", [&] { return KKAL_BufferSoundFree(100003, &i); }, 5,
         "Index did not map to an existing buffer sound\n"},
        {"input never issued", [&] { return KKAL_InputStop(77); }, 5,
         "Handle did not map to an active audio input\n"},
        {"odd input size", [&] { return KKAL_InputGetData(0, data, 3); }, 7,
         "Requested audio input data size must be a multiple of 2\n"},
        {"negative input size", [&] { return KKAL_InputGetData(0, data, -2); }, 7,
         "Requested audio input data size cannot be less than 0\n"},
        {"missing group", [&] { return KKAL_GroupGetState(42, &i); }, 5,
         "Index did not map to an existing audio group\n"},
        {"data for no asset", [&] { return KKAL_AssetSetData(3, 9, data); }, 5,
         "An audio asset from the given audio group with the given index could not be found\n"},
        {"unknown name", [&] { return KKAL_AssetGetIndex("nope", &i); }, 7,
         "Name did not map to an existing audio asset\n"},
        {"seek a queue", [&] { return KKAL_AudioSetPlaybackPosition(200000, 1.0f); }, 5,
         "Audio queues do not support seek operations\n"},
        {"no group loaded", [&] { return KKAL_GroupPopLoaded(&i); }, 8, nullptr},
        {"no ended playback", [&] { return KKAL_AudioPopEndedEvent(&ended); }, 8, nullptr},
        {"no released data",
         [&] {
             const void* p;
             return KKAL_GroupPopReleasedData(&p);
         },
         8, nullptr},
    };
    for (const Misuse& m : table) {
        EXPECT_EQ(m.call(), m.code) << m.what;
        if (m.message) {
            EXPECT_STREQ(KKAL_GetErrorString(), m.message) << m.what;
        }
    }
}

TEST_F(ApiTest, PartsThatDoNotExistYetReportNotInitialised) {
    KKAL_Shutdown();
    int32_t i;
    float f;
    EXPECT_EQ(KKAL_BusCreate(&i), KKAL_RESULT_NOT_INITIALISED);
    EXPECT_STREQ(KKAL_GetErrorString(), "Audio mixer has not been initialised\n");
    EXPECT_EQ(KKAL_BusFree(0), KKAL_RESULT_INVALID_OPERATION);
    EXPECT_EQ(KKAL_BusFree(3), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_ListenerGetGain(0, &f), KKAL_RESULT_NOT_INITIALISED);
    EXPECT_STREQ(KKAL_GetErrorString(), "Audio listener has not been initialised\n");
    EXPECT_EQ(KKAL_EngineGetSampleRate(&i), KKAL_RESULT_NOT_INITIALISED);
    EXPECT_STREQ(KKAL_GetErrorString(), "Audio output device has not been initialised\n");
    EXPECT_EQ(KKAL_EngineGetVoiceCount(&i), KKAL_RESULT_NOT_INITIALISED);
    KKALListenerInfo info{};
    EXPECT_EQ(KKAL_ListenerGetInfo(0, &info), KKAL_RESULT_OK);
    EXPECT_STREQ(info.name, "default");
    EXPECT_EQ(info.mask, 1);
    KKAL_Init();
}

TEST_F(ApiTest, InstanceLifeFromPlayToStop) {
    const int32_t wav = AddAsset("wav", 101, WavBlob(44100));
    const int32_t inst = PlayParams(wav, true);
    ASSERT_GE(inst, 400001);
    bool playing = false, paused = true;
    EXPECT_TRUE(Playing(inst));
    int32_t asset = -1;
    EXPECT_EQ(KKAL_AudioGetAsset(inst, &asset), KKAL_RESULT_OK);
    EXPECT_EQ(asset, wav);

    KKAL_AudioPause(inst);
    EXPECT_EQ(KKAL_AudioIsPlaying(inst, &playing), KKAL_RESULT_OK);
    EXPECT_TRUE(playing);  // a paused instance counts as playing
    EXPECT_EQ(KKAL_AudioIsPaused(inst, &paused), KKAL_RESULT_OK);
    EXPECT_TRUE(paused);
    KKAL_AudioResume(wav);  // the asset form reaches its instances
    KKAL_AudioIsPaused(wav, &paused);
    EXPECT_FALSE(paused);

    EXPECT_EQ(KKAL_AudioIsPlaying(499999, &playing), KKAL_RESULT_OK);
    EXPECT_FALSE(playing);

    KKAL_AudioStop(inst);
    float g;
    EXPECT_EQ(KKAL_AudioGetGain(inst, &g), KKAL_RESULT_INVALID_INSTANCE);
    EXPECT_EQ(KKAL_AudioSetPitch(inst, 2.0f), KKAL_RESULT_INVALID_INSTANCE);
    const int32_t voice = g_Voices.noises[0]->voice;
    KKAL_Tick();
    EXPECT_EQ(Source(voice)->state, AL_PLAYING);  // silent until the countdown ends
    EXPECT_EQ(Source(voice)->gain, 0.0f);
    KKAL_Tick();
    EXPECT_EQ(Source(voice)->state, AL_STOPPED);
    AudioEndedEvent e{};
    ASSERT_EQ(KKAL_AudioPopEndedEvent(&e), KKAL_RESULT_OK);
    EXPECT_EQ(e.instance, inst);
    EXPECT_EQ(e.asset, wav);
    EXPECT_EQ(e.stopped, 1);
    EXPECT_EQ(KKAL_AudioPopEndedEvent(&e), KKAL_RESULT_NONE);
}

TEST_F(ApiTest, SoundPlayedToItsEndEndsUnstopped) {
    const int32_t wav = AddAsset("blip", 101, WavBlob(2000), 0, 2000.0f / 44100.0f);
    const int32_t inst = PlayParams(wav, false);
    Frame(3);
    bool exists = true;
    EXPECT_EQ(KKAL_AudioExists(inst, &exists), KKAL_RESULT_OK);
    EXPECT_FALSE(exists);
    AudioEndedEvent e{};
    ASSERT_EQ(KKAL_AudioPopEndedEvent(&e), KKAL_RESULT_OK);
    EXPECT_EQ(e.instance, inst);
    EXPECT_EQ(e.stopped, 0);
}

TEST_F(ApiTest, GainPitchAndPositionAreClamped) {
    const int32_t wav = AddAsset("wav", 101, WavBlob(88200), 0, 2.0f);
    float v;
    KKAL_AudioSetPitch(wav, 0.0f);
    KKAL_AudioGetPitch(wav, &v);
    EXPECT_FLOAT_EQ(v, 0.0039f);
    KKAL_AudioSetPitch(wav, 1000.0f);
    KKAL_AudioGetPitch(wav, &v);
    EXPECT_FLOAT_EQ(v, 256.0f);
    KKAL_AudioSetPitch(wav, 1.0f);

    const int32_t inst = PlayParams(wav, true);
    KKAL_AudioSetGain(inst, -1.0f, 0);
    KKAL_AudioGetGain(inst, &v);
    EXPECT_EQ(v, 0.0f);
    KKAL_AudioSetGain(inst, 1.0f, 0);
    KKAL_AudioSetGain(wav, 0.0f, 500);  // the asset fades; ticks carry it to the source
    voicetest::SetNow(1000000000 + 250000000);
    KKAL_Tick();
    EXPECT_NEAR(Source(Noise(inst)->voice)->gain, 0.5f, 0.01f);

    float pos = -1.0f;
    EXPECT_EQ(KKAL_AudioSetPlaybackPosition(wav, 1.9f), KKAL_RESULT_OK);
    KKAL_AudioGetPlaybackPosition(wav, &pos);
    EXPECT_FLOAT_EQ(pos, 1.9f);
    EXPECT_EQ(KKAL_AudioSetPlaybackPosition(wav, 2.0f), KKAL_RESULT_INVALID_VALUE);
    EXPECT_STREQ(KKAL_GetErrorString(), "Audio playback position cannot be greater than its duration\n");
    EXPECT_EQ(KKAL_AudioSetPlaybackPosition(wav, -4.0f), KKAL_RESULT_OK);
    KKAL_AudioGetPlaybackPosition(wav, &pos);
    EXPECT_EQ(pos, 0.0f);

    EXPECT_EQ(KKAL_AudioSetPlaybackPosition(inst, 1.5f), KKAL_RESULT_OK);
    KKAL_AudioGetPlaybackPosition(inst, &pos);
    EXPECT_NEAR(pos, 1.5f, 0.001f);
    double loopEnd = -1.0;
    EXPECT_EQ(KKAL_AudioGetLoopEnd(wav, &loopEnd), KKAL_RESULT_OK);
    EXPECT_EQ(loopEnd, 0.0);
    EXPECT_EQ(KKAL_AudioGetLoopEnd(777, &loopEnd), KKAL_RESULT_INVALID_INDEX);
}

TEST_F(ApiTest, RegistrationKeepsTheFirstNameAndCountsEveryTable) {
    KKAL_Shutdown();
    SoundAssetDesc desc;
    desc.name = "twin";
    desc.kind = 101;
    desc.group = 0;
    int32_t first = -1, second = -1, found = -1;
    ASSERT_EQ(KKAL_AssetAdd(&desc, &first), KKAL_RESULT_OK);
    ASSERT_EQ(KKAL_AssetAdd(&desc, &second), KKAL_RESULT_OK);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    KKAL_AssetGetIndex("twin", &found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(KKAL_AssetAdd(nullptr, &found), KKAL_RESULT_INVALID_PARAMETER);
    KKAL_Init();

    const uint8_t bytes[400] = {};
    int32_t sound = -1, queue = -1, count = 0;
    KKAL_BufferSoundCreate(bytes, 1, 2, 44100, 0, 400, 0, &sound);
    KKAL_QueueCreate(2, 44100, 0, false, &queue);
    KKAL_AssetGetCount(&count);
    ASSERT_EQ(count, 4);
    std::vector<int32_t> all(count);
    KKAL_AssetGetAll(all.data());
    EXPECT_EQ(all, (std::vector<int32_t>{0, 1, 100000, 200000}));
    const char* name = "x";
    EXPECT_EQ(KKAL_AudioGetName(sound, &name), KKAL_RESULT_OK);
    EXPECT_EQ(name, nullptr);
    KKAL_AudioGetName(1, &name);
    EXPECT_STREQ(name, "twin");
}

TEST_F(ApiTest, BufferSoundsTakeFormatDurationAndTheLowestSlot) {
    std::vector<uint8_t> bytes(96000, 0x80);
    int32_t stereo8 = -1, mono16 = -1, id = -1;
    ASSERT_EQ(KKAL_BufferSoundCreate(bytes.data(), 7, 1, 48000, 0, 96000, 1, &stereo8), KKAL_RESULT_OK);
    ASSERT_EQ(KKAL_BufferSoundCreate(bytes.data(), 8, 2, 48000, 0, 96000, 0, &mono16), KKAL_RESULT_OK);
    EXPECT_EQ(stereo8, 100000);
    float length = 0.0f;
    KKAL_AudioGetLength(stereo8, &length);
    EXPECT_FLOAT_EQ(length, 1.0f);
    KKAL_AudioGetLength(mono16, &length);
    EXPECT_FLOAT_EQ(length, 1.0f);
    EXPECT_EQ(Asset(stereo8)->name, "buffer sound: 100000");
    EXPECT_EQ(Buffer(Asset(stereo8)->deviceBuffer)->format, AL_FORMAT_STEREO8);
    EXPECT_EQ(Buffer(Asset(mono16)->deviceBuffer)->format, AL_FORMAT_MONO16);
    ASSERT_EQ(KKAL_BufferSoundFree(stereo8, &id), KKAL_RESULT_OK);
    EXPECT_EQ(id, 7);
    int32_t again = -1;
    KKAL_BufferSoundCreate(bytes.data(), 9, 1, 48000, 0, 96000, 1, &again);
    EXPECT_EQ(again, 100000);
    // Data the device refuses (a partial frame) leaves no buffer sound behind, nor the device
    // buffer generated for it.
    const auto liveBuffers = [] {
        int32_t n = 0;
        for (const DeviceBuffer* b = alcGetCurrentContext()->buffersHead; b; b = b->next) ++n;
        return n;
    };
    const int32_t buffersBefore = liveBuffers();
    int32_t odd = -1;
    EXPECT_EQ(KKAL_BufferSoundCreate(bytes.data(), 1, 2, 48000, 0, 3, 1, &odd), KKAL_RESULT_FAILED);
    EXPECT_STREQ(KKAL_GetErrorString(), "Failed to buffer the given data\n");
    EXPECT_EQ(Audio_GetAsset(100002), nullptr);
    EXPECT_EQ(liveBuffers(), buffersBefore);
}

TEST_F(ApiTest, QueuesPlayTheirBuffersInOrderAndReportThem) {
    std::vector<int16_t> pcm(4410, 1000);
    int32_t queue = -1, inst = -1, inst2 = -1;
    ASSERT_EQ(KKAL_QueueCreate(2, 44100, 0, true, &queue), KKAL_RESULT_OK);
    EXPECT_EQ(queue, 200000);
    ASSERT_EQ(KKAL_QueueBuffer(queue, pcm.data(), 11, 0, 8820, &inst), KKAL_RESULT_OK);
    KKAL_QueueBuffer(queue, pcm.data(), 12, 0, 8820, &inst2);
    EXPECT_EQ(inst, inst2);
    const int32_t played = PlayParams(queue, true);
    EXPECT_EQ(played, inst + 1);
    EXPECT_EQ(PlayParams(queue, false), -1);
    EXPECT_TRUE(Logged("3|Warning: Can only play one instance of each audio queue.\n"));
    Frame(8);  // 0.2 s: both buffers have played
    int32_t count = 0;
    KKAL_QueueGetEventCount(&count);
    ASSERT_EQ(count, 2);
    std::vector<QueueBufferEvent> events(count);
    KKAL_QueuePopEvents(events.data());
    EXPECT_EQ(events[0].queue, queue);
    EXPECT_EQ(events[0].bufferId, 11);
    EXPECT_EQ(events[1].bufferId, 12);
    EXPECT_EQ(events[0].shutdown, 0);
    KKAL_QueueGetEventCount(&count);
    EXPECT_EQ(count, 0);

    // Freeing a queue with buffers still queued hands every one back.
    int32_t q2 = -1, i2 = -1;
    KKAL_QueueCreate(2, 44100, 0, true, &q2);
    for (int32_t id = 1; id <= 3; ++id) KKAL_QueueBuffer(q2, pcm.data(), id, 0, 8820, &i2);
    ASSERT_EQ(KKAL_QueueFree(q2), KKAL_RESULT_OK);
    KKAL_QueueGetEventCount(&count);
    ASSERT_EQ(count, 3);
    events.resize(3);
    KKAL_QueuePopEvents(events.data());
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(events[k].queue, q2);
        EXPECT_EQ(events[k].bufferId, k + 1);
        EXPECT_EQ(events[k].shutdown, 1);
    }
    EXPECT_EQ(Audio_GetAsset(q2), nullptr);
}

TEST_F(ApiTest, QueueReservesAVoiceOfItsOwnOnceItsOldOneIsGone) {
    const std::vector<int16_t> pcm(4410, 1000);  // 0.1 s
    const int32_t wav = AddAsset("wav", 101, WavBlob(44100));
    struct Case {
        const char* what;
        // Takes the queue's voice away; answers a sound that must stay undisturbed.
        std::function<int32_t(int32_t queue)> loseVoice;
    };
    const Case cases[] = {
        {"retired voice given to another sound",
         [&](int32_t queue) {
             const int32_t queueVoice = Asset(queue)->queueInstance->voice;
             PlayParams(queue, false);
             Frame(8);  // the buffer has played and the voice retired
             const int32_t other = PlayParams(wav, true);
             EXPECT_EQ(Noise(other)->voice, queueVoice);
             return other;
         }},
        {"voice count changed",
         [&](int32_t) {
             KKAL_EngineSetNumVoices(12);
             return PlayParams(wav, true);
         }},
    };
    for (const Case& c : cases) {
        int32_t queue = -1, first = -1, second = -1;
        ASSERT_EQ(KKAL_QueueCreate(2, 44100, 0, true, &queue), KKAL_RESULT_OK);
        ASSERT_EQ(KKAL_QueueBuffer(queue, pcm.data(), 1, 0, 8820, &first), KKAL_RESULT_OK);
        const int32_t other = c.loseVoice(queue);
        ASSERT_GE(other, 400001) << c.what;
        ASSERT_EQ(KKAL_QueueBuffer(queue, pcm.data(), 2, 0, 8820, &second), KKAL_RESULT_OK) << c.what;
        EXPECT_NE(second, first) << c.what;
        EXPECT_NE(second, other) << c.what;
        EXPECT_EQ(Source(Noise(other)->voice)->buffersQueued, 0) << c.what;
        EXPECT_TRUE(Playing(other)) << c.what;

        // The queue plays on its new voice, and each buffer comes back once.
        EXPECT_GE(PlayParams(queue, false), 400001) << c.what;
        Frame(8);
        int32_t count = 0;
        KKAL_QueueGetEventCount(&count);
        std::vector<QueueBufferEvent> events(count);
        KKAL_QueuePopEvents(events.data());
        std::vector<int32_t> ids;
        for (const QueueBufferEvent& e : events) ids.push_back(e.bufferId);
        EXPECT_EQ(ids, (std::vector<int32_t>{1, 2})) << c.what;

        KKAL_QueueFree(queue);
        KKAL_AudioStopAll(true);
    }
}

TEST_F(ApiTest, VoiceCountIsRoundedAndCapped) {
    const struct {
        int32_t asked;
        int32_t made;
    } cases[] = {{-5, 4}, {5, 6}, {8, 8}, {1023, 1024}, {1025, 1024}, {INT32_MAX, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(KKAL_EngineSetNumVoices(c.asked), KKAL_RESULT_OK);
        int32_t n = 0;
        KKAL_EngineGetVoiceCount(&n);
        EXPECT_EQ(n, c.made) << c.asked;
        EXPECT_EQ(g_Voices.voiceCount, c.made) << c.asked;
    }
}

TEST_F(ApiTest, SoundsWithoutAPositiveSampleRateAreRefused) {
    const uint8_t bytes[400] = {};
    for (const int32_t rate : {0, -8000}) {
        int32_t handle = -1;
        EXPECT_EQ(KKAL_BufferSoundCreate(bytes, 1, 2, rate, 0, 400, 0, &handle), KKAL_RESULT_INVALID_VALUE)
            << rate;
        EXPECT_STREQ(KKAL_GetErrorString(), "Audio sample rate must be greater than 0\n");
        EXPECT_EQ(KKAL_QueueCreate(2, rate, 0, false, &handle), KKAL_RESULT_INVALID_VALUE) << rate;
        EXPECT_STREQ(KKAL_GetErrorString(), "Audio sample rate must be greater than 0\n");
    }
    int32_t count = -1;
    KKAL_AssetGetCount(&count);
    EXPECT_EQ(count, 0);
    // A damaged WAV image that claims 0 Hz gives no playable buffer.
    const int32_t wav = AddAsset("still", 101, WavBlob(100, 1, 0));
    EXPECT_LE(Asset(wav)->deviceBuffer, 0);
    EXPECT_TRUE(Logged("Error: Failed to create AL buffer from file image\n"));
    EXPECT_EQ(Play(wav, 1.0f, false), -1);
}

TEST_F(ApiTest, EmittersAreReusedWithDefaultsAndCarryTheirGain) {
    const int32_t wav = AddAsset("wav", 101, WavBlob(44100));
    int32_t e = -1, bus = -1;
    ASSERT_EQ(KKAL_EmitterCreate(&e), KKAL_RESULT_OK);
    KKAL_EmitterGetBus(e, &bus);
    EXPECT_EQ(bus, 0);
    KKAL_EmitterSetPitch(e, 2.0);
    AudioPlayParams p;
    p.kind = SoundPlacement::OnEmitter;
    p.sound = wav;
    p.emitter = e;
    p.priority = 1.0;
    int32_t inst = -1;
    KKAL_AudioPlay(&p, &inst);
    ASSERT_GE(inst, 400001);
    EXPECT_FLOAT_EQ(Source(Noise(inst)->voice)->pitch, 2.0f);
    KKAL_EmitterSetGain(e, -3.0);
    float g = 1.0f;
    KKAL_EmitterGetGain(e, &g);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(Source(Noise(inst)->voice)->gain, 0.0f);
    KKAL_EmitterSetPosition(e, 10.0, 20.0, 0.0);
    KKAL_Tick();
    EXPECT_EQ(Source(Noise(inst)->voice)->position[1], 20.0f);

    ASSERT_EQ(KKAL_EmitterFree(e), KKAL_RESULT_OK);
    EXPECT_EQ(Noise(inst), nullptr);  // fading out
    bool exists = true;
    KKAL_EmitterExists(e, &exists);
    EXPECT_FALSE(exists);
    int32_t again = -1;
    KKAL_EmitterCreate(&again);
    EXPECT_EQ(again, e);
    KKAL_EmitterGetGain(again, &g);
    EXPECT_EQ(g, 1.0f);
    int32_t highest, size, active;
    KKAL_EmitterGetCounts(&highest, &size, &active);
    EXPECT_EQ(highest, 0);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(active, 1);
}

TEST_F(ApiTest, BusesHoldEmittersParametersAndEffects) {
    int32_t bus = -1, e = -1, count = -1;
    ASSERT_EQ(KKAL_BusCreate(&bus), KKAL_RESULT_OK);
    EXPECT_GT(bus, 0);
    KKAL_EmitterCreate(&e);
    ASSERT_EQ(KKAL_EmitterSetBus(e, bus), KKAL_RESULT_OK);
    KKAL_BusGetEmitterCount(bus, &count);
    EXPECT_EQ(count, 1);
    int32_t listed = -1;
    KKAL_BusGetEmitters(bus, &listed);
    EXPECT_EQ(listed, e);
    KKAL_BusClearEmitters(bus);
    int32_t now = -1;
    KKAL_EmitterGetBus(e, &now);
    EXPECT_EQ(now, 0);

    double v = -1.0;
    KKAL_BusSetParam(bus, 0, 0.5);
    KKAL_BusGetParam(bus, 0, &v);
    EXPECT_EQ(v, 1.0);
    KKAL_BusSetParam(bus, 1, 0.25);
    KKAL_BusGetParam(bus, 1, &v);
    EXPECT_DOUBLE_EQ(v, 0.25);

    const double gainParams[] = {0.0, 0.5};
    int32_t effect = -1, cleared = -1;
    ASSERT_EQ(KKAL_EffectCreate(2, gainParams, &effect), KKAL_RESULT_OK);
    ASSERT_EQ(KKAL_BusSetEffect(bus, 3, effect), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_BusClearEffect(bus, 3, &cleared), KKAL_RESULT_OK);
    EXPECT_EQ(cleared, effect);
    EXPECT_EQ(KKAL_BusClearEffect(bus, 3, &cleared), KKAL_RESULT_INVALID_OPERATION);
    EXPECT_EQ(KKAL_BusFree(bus), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_BusGetParam(bus, 0, &v), KKAL_RESULT_INVALID_INDEX);
}

TEST_F(ApiTest, SubEffectSlotsAreChecked) {
    int32_t eq = -1, band = -1;
    ASSERT_EQ(KKAL_EffectCreate(10, nullptr, &eq), KKAL_RESULT_OK);
    ASSERT_EQ(KKAL_EffectCreate(7, nullptr, &band), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_EffectSetSubEffect(eq, 0, band), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_EffectSetSubEffect(eq, 8, band), KKAL_RESULT_INVALID_VALUE);
    EXPECT_EQ(KKAL_EffectSetSubEffect(eq, -1, band), KKAL_RESULT_INVALID_VALUE);
    EXPECT_EQ(KKAL_EffectSetSubEffect(band, 0, eq), KKAL_RESULT_INVALID_VALUE);
    EXPECT_EQ(KKAL_EffectSetSubEffect(9999, 0, band), KKAL_RESULT_INVALID_INDEX);
}

TEST_F(ApiTest, EngineSettings) {
    const int32_t wav = AddAsset("wav", 101, WavBlob(44100));
    int32_t n = 0, rate = 0;
    KKAL_EngineGetVoiceCount(&n);
    EXPECT_EQ(n, 8);
    KKAL_EngineGetSampleRate(&rate);
    EXPECT_EQ(rate, 48000);
    const int32_t inst = PlayParams(wav, true);
    EXPECT_EQ(KKAL_EngineSetNumVoices(8), KKAL_RESULT_OK);
    EXPECT_TRUE(Playing(inst));
    EXPECT_EQ(KKAL_EngineSetNumVoices(5), KKAL_RESULT_OK);
    EXPECT_TRUE(Logged("4|Audio setting channel count to 6\n"));
    KKAL_EngineGetVoiceCount(&n);
    EXPECT_EQ(n, 6);
    EXPECT_FALSE(Playing(inst));
    AudioEndedEvent e{};
    KKAL_Tick();
    ASSERT_EQ(KKAL_AudioPopEndedEvent(&e), KKAL_RESULT_OK);
    EXPECT_EQ(e.instance, inst);
    EXPECT_EQ(e.stopped, 1);
    EXPECT_GT(PlayParams(wav, false), inst);  // handles go on counting

    std::vector<KKALVoiceInfo> info(n);
    ASSERT_EQ(KKAL_EngineGetVoiceInfo(info.data()), KKAL_RESULT_OK);
    EXPECT_EQ(info[0].state, SourceDebugState::Playing);
    EXPECT_STREQ(info[0].label, "wav");
    EXPECT_STREQ(info[1].label, "none");

    double v;
    KKAL_DbToLinear(-6.0, &v);
    EXPECT_NEAR(v, 0.501, 0.001);
    KKAL_LinearToDb(1.0, &v);
    EXPECT_EQ(v, 0.0);
    KKAL_LinearToDb(0.0, &v);
    EXPECT_TRUE(std::isinf(v) && v < 0);
    KKAL_EngineSetListenerMask(6);
    int32_t mask = 0, e2 = -1;
    KKAL_EmitterCreate(&e2);
    KKAL_EmitterGetListenerMask(e2, &mask);
    EXPECT_EQ(mask, 6);
    KKAL_EngineSetListenerMask(1);
}


// A failed device call is reported under the public call that made it, not a helper of the library.
TEST_F(ApiTest, DeviceCheckLinesNameThePublicCall) {
    const int32_t wav = AddAsset("wav", 101, WavBlob(44100));
    int32_t e = -1;
    ASSERT_EQ(KKAL_EmitterCreate(&e), KKAL_RESULT_OK);
    AudioPlayParams p;
    p.kind = SoundPlacement::OnEmitter;
    p.sound = wav;
    p.emitter = e;
    p.priority = 1.0;
    int32_t inst = -1;
    KKAL_AudioPlay(&p, &inst);
    ASSERT_GE(inst, 400001);
    const auto failed = [](const char* step, const char* function) {
        for (const std::string& line : voicetest::Logs())
            if (line.find(std::string("After: ") + step) != std::string::npos &&
                line.find(std::string("In function: ") + function + "\n") != std::string::npos)
                return true;
        return false;
    };
    voicetest::Logs().clear();
    AL_SetError(AL_INVALID_VALUE);
    KKAL_AudioSetPitch(inst, 2.0f);
    EXPECT_TRUE(failed("Setting source pitch", "KKAL_AudioSetPitch"));
    AL_SetError(AL_INVALID_VALUE);
    KKAL_AudioSetPitch(wav, 1.5f);
    EXPECT_TRUE(failed("Setting source pitch", "KKAL_AudioSetPitch"));
}

}  // namespace
}  // namespace test_audio_api
}  // namespace streamtest
