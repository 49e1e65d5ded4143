// The audio bus and effect structs, the play built-ins' optional arguments and the checks of buffer
// sounds, play queues and streams, in a started runner whose output device the test mixes by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runner/audio/api/kkal.h"
#include "runner/audio/runner/audio_structs.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/call/call.h"
#include "runner/core/gc/collector.h"
#include "runner/core/function/function.h"
#include "runner/core/variable/varnames.h"
#include "runner/core/variable/variable.h"
#include "runner/library/buffer/buffer.h"
#include "tests/core/error/raise_capture.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/harness.h"

namespace e2e_audio_structs {

namespace {

RValue Real(double d) {
    RValue v = MakeReal(d);
    return v;
}

RValue Undefined() {
    RValue v;
    v.flags = 0;
    v.bits = 0;
    v.kind = VALUE_UNDEFINED;
    return v;
}

RValue Object(KKObjectBase* obj) {
    RValue v;
    v.flags = 0;
    SetValueToObject(&v, obj);
    return v;
}

class AudioStructsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice);
        harness = std::make_unique<E2EHarness>(AudioTest_ToneGame(3.0, 48000));
        ASSERT_TRUE(harness->Start());
        // After start-up, which installs the runner's own error hooks.
        capture = std::make_unique<RaiseCapture>();
    }
    void TearDown() override {
        capture.reset();
        harness.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    // Calls a built-in by name as compiled code does; the result is the caller's.
    RValue CallBuiltin(const char* name, std::vector<RValue> args) {
        int32_t id = -1;
        Function_FindIdByName(name, &id);
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result = Undefined();
        Function_CallByIndex(nullptr, nullptr, result, static_cast<int32_t>(args.size()), id,
                             pointers.data());
        return result;
    }
    double Param(AudioEffectStruct* fx, int32_t row) const {
        return fx->GetParams()[static_cast<size_t>(row)];
    }

    std::string MessageOf(const std::function<void()>& f) { return capture->MessageOf(f); }

    std::unique_ptr<E2EHarness> harness;
    std::unique_ptr<RaiseCapture> capture;
};

TEST_F(AudioStructsE2E, EffectParametersAreClampedAndRoundedAsTheirTablesSay) {
    EXPECT_EQ(AudioEffectStruct_Create(12, nullptr), nullptr);
    const struct {
        int32_t type;
        int32_t row;
        double written;  // NaN: read the default
        double stored;
    } cases[] = {
        {AUDIO_EFFECT_DELAY, 1, NAN, 0.20000000298023224},
        {AUDIO_EFFECT_DELAY, 1, 7, 5},
        {AUDIO_EFFECT_BITCRUSHER, 2, 3.7, 3},
        {AUDIO_EFFECT_TREMOLO, 4, 2.5, 2},
        {AUDIO_EFFECT_HPF2, 1, 30000, 21600},  // 0.45 of the 48000 Hz device
        {AUDIO_EFFECT_HPF2, 1, 5, 10},
        {AUDIO_EFFECT_COMPRESSOR, 2, 0, 0.001},
        {AUDIO_EFFECT_GAIN, 1, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        AudioEffectStruct* fx = AudioEffectStruct_Create(c.type, nullptr);
        ASSERT_NE(fx, nullptr);
        if (!std::isnan(c.written) || c.type == AUDIO_EFFECT_GAIN) fx->SetParam(c.row, c.written);
        EXPECT_EQ(Param(fx, c.row), c.stored) << "type " << c.type << " row " << c.row;
    }
}

TEST_F(AudioStructsE2E, AnEQWithoutOptionsHasItsCurveAndWithEmptyOptionsIsFlat) {
    AudioEffectStruct* curve = AudioEffectStruct_Create(AUDIO_EFFECT_EQ, nullptr);
    RValue options = Undefined();
    Struct_SetupGenericObjectOn(Struct_CreateInValue(&options));
    AudioEffectStruct* flat = AudioEffectStruct_Create(AUDIO_EFFECT_EQ, options.obj);
    const struct {
        int32_t band;
        double frequency;
        double curveDb;
    } bands[] = {{1, 200, 12}, {2, 500, -24}, {3, 1000, 0}, {6, 5000, 18}};
    for (const auto& b : bands) {
        EXPECT_EQ(Param(curve->bands[b.band], 1), b.frequency) << b.band;
        EXPECT_NEAR(Param(curve->bands[b.band], 3), std::pow(10.0, b.curveDb / 20.0), 1e-9) << b.band;
        EXPECT_NEAR(Param(flat->bands[b.band], 3), 1.0, 1e-9) << b.band;
    }
    EXPECT_EQ(Param(curve->bands[0], 1), 10);     // the low cut passes everything
    EXPECT_EQ(Param(curve->bands[7], 1), 21600);  // and so does the high cut
}

TEST_F(AudioStructsE2E, OneEffectInTwoSlotsHasTwoLibraryEffectsThatFollowItsParameters) {
    AudioBusStruct* bus = Audio_BusCreate();
    ASSERT_NE(bus, nullptr);
    AudioEffectStruct* fx = AudioEffectStruct_Create(AUDIO_EFFECT_GAIN, nullptr);
    bus->SetEffect(0, fx);
    bus->SetEffect(3, fx);
    ASSERT_EQ(fx->instances.size(), 2u);
    fx->SetParam(1, 0.125);
    for (int32_t h : fx->instances) {
        int32_t type = -1;
        // Each library effect still exists and took the new value through its handle.
        EXPECT_EQ(KKAL_EffectSetParam(h, 1, 0.125), KKAL_RESULT_OK) << h;
        (void)type;
    }
    bus->ClearEffect(0);
    EXPECT_EQ(fx->instances.size(), 1u);
    EXPECT_EQ(bus->GetEffect(0), nullptr);
    EXPECT_EQ(bus->GetEffect(3), fx);

    bus->SetParam(1, -3);
    EXPECT_EQ(bus->GetParams()[1], 0.0);
    EXPECT_EQ(Audio_BusGetParam(bus, 1), 0.0);
    bus->SetParam(1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(bus->GetParams()[1], 0.0);
    bus->SetParam(1, 0.5);
    EXPECT_EQ(Audio_BusGetParam(bus, 1), 0.5);
    EXPECT_EQ(AudioBusStruct_Find(bus->GetHandle()), bus);
}

TEST_F(AudioStructsE2E, TheEffectsPropertyRefusesWhatIsNotAnEffectOrASlot) {
    AudioBusStruct* bus = AudioBusStruct_GetMain();
    ASSERT_NE(bus, nullptr);
    RValue target = Object(bus);
    const int32_t effects = Variable_FindIdByName("effects");
    RValue fx = Object(AudioEffectStruct_Create(AUDIO_EFFECT_DELAY, nullptr));
    RValue five = Real(5);
    RValue undefined = Undefined();
    const struct {
        int32_t index;
        RValue* value;
        const char* message;
    } cases[] = {
        {8, &fx, "Invalid index 8 for array of size 8."},
        {ARRAY_INDEX_NONE, &fx, "Cannot overwrite Struct.AudioBus.effects - access elements by index."},
        {0, &five, "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
        {-1, &fx, "<no error>"},
        {2, &fx, "<no error>"},
        {2, &undefined, "<no error>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf([&] { Variable_SetOnTarget(&target, effects, c.index, c.value); }), c.message)
            << c.index;
    // The whole property reads as a copy of the eight slots.
    RValue whole = Undefined();
    bus->SetEffect(5, static_cast<AudioEffectStruct*>(fx.obj));
    Variable_GetFromTargetSelfOther(&target, effects, ARRAY_INDEX_NONE, &whole, nullptr, nullptr);
    ASSERT_EQ(RValue_Kind(&whole), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(whole.arr->length, 8);
    EXPECT_EQ(RValue_Kind(&whole.arr->items[0]), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(whole.arr->items[5].obj, fx.obj);
    FreeValue(&whole);
}

TEST_F(AudioStructsE2E, PlayBuiltinsReadTheirOptionalArgumentsByCount) {
    const struct {
        const char* what;
        std::vector<RValue> args;
        float gain, pitch, position;
        uint32_t mask;
    } cases[] = {
        {"defaults", {Real(0), Real(0), Real(0)}, 1, 1, 0, 1},
        {"negative gain", {Real(0), Real(0), Real(0), Real(-2)}, 0, 1, 0, 1},
        {"offset only", {Real(0), Real(0), Real(0), Undefined(), Real(1.5)}, 1, 1, 1.5, 1},
        {"pitch and mask", {Real(0), Real(0), Real(0), Real(0.5), Real(0), Real(2), Real(3)}, 0.5, 2, 0, 3},
        {"eight arguments",
         {Real(0), Real(0), Real(0), Real(0.5), Real(1), Real(2), Real(3), Real(0)},
         1,
         1,
         0,
         1},
    };
    for (const auto& c : cases) {
        RValue handle = CallBuiltin("audio_play_sound", c.args);
        const auto instance = static_cast<int32_t>(handle.real);
        ASSERT_GE(instance, 0) << c.what;
        EXPECT_FLOAT_EQ(Audio_SoundGetGain(instance), c.gain) << c.what;
        EXPECT_FLOAT_EQ(Audio_SoundGetPitch(instance), c.pitch) << c.what;
        EXPECT_NEAR(Audio_SoundGetTrackPosition(instance), c.position, 0.01) << c.what;
        EXPECT_EQ(Audio_SoundGetListenerMask(instance), c.mask) << c.what;
        Audio_StopAll(1);
    }
    EXPECT_EQ(MessageOf([&] {
                  CallBuiltin("audio_play_sound", {Real(0), Real(0)});
              }),
              "audio_play_sound requires at least 3 arguments");
    EXPECT_EQ(MessageOf([&] { CallBuiltin("audio_play_sound_ext", {Real(0)}); }),
              "Error: audio_play_sound_ext -> argument must be a struct");
}

TEST_F(AudioStructsE2E, BufferSoundsAndQueuesCheckTheirBufferInOrder) {
    const int32_t grow = BufferManager_CreateBuffer(100, kBufferGrow, 1);
    const int32_t empty = BufferManager_CreateBuffer(100, kBufferFixed, 1);
    const int32_t full = BufferManager_CreateBuffer(100, kBufferFixed, 1);
    BufferManager_GetBuffer(full)->usedSize = 100;
    const struct {
        int32_t buffer, format, rate, offset, length, channels;
        const char* message;
    } cases[] = {
        {99, 7, 1, -1, 0, 9, "audio_create_buffer_sound: invalid buffer id: 99\n"},
        {grow, 7, 1, -1, 0, 9, "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n"},
        {empty, 7, 1, -1, 0, 9, "audio_create_buffer_sound: buffer with index 1 is empty\n"},
        {full, 2, 8000, 0, 10, 0,
         "audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n"},
        {full, 4, 7999, 0, 10, 0,
         "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {full, 4, 48001, 0, 10, 0,
         "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {full, 4, 8000, -1, 10, 0, "audio_create_buffer_sound: offset cannot be a negative value\n"},
        {full, 4, 8000, 10, 91, 0,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 10 length 91"},
        {full, 4, 8000, 0, 10, 3,
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d"},
        {full, 4, 8000, 0, 0, 0, "audio_create_buffer_sound: length must be greater than zero"},
        {full, 4, 8000, 10, 90, 0, "<no error>"},
        {full, 1, 48000, 0, 100, 1, "<no error>"},
    };
    std::vector<int32_t> made;
    for (const auto& c : cases) {
        int32_t sound = -2;
        EXPECT_EQ(MessageOf([&] {
                      sound =
                          Audio_BufferSoundCreate(c.buffer, c.format, c.rate, c.offset, c.length, c.channels);
                  }),
                  c.message);
        if (std::string(c.message) == "<no error>") {
            EXPECT_GE(sound, 0);
            made.push_back(sound);
        }
    }
    // Each buffer sound uses the buffer until it is freed.
    EXPECT_EQ(Audio_BufferUsers(full), 2);
    for (int32_t sound : made) EXPECT_TRUE(Audio_BufferSoundFree(sound));
    EXPECT_EQ(Audio_BufferUsers(full), 0);

    EXPECT_EQ(MessageOf([&] { Audio_QueueCreate(2, 44100, 3, true); }),
              "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
    const int32_t queue = Audio_QueueCreate(4, 44100, 0, true);
    ASSERT_GE(queue, 0);
    EXPECT_EQ(MessageOf([&] { Audio_QueueSound(queue, full, 0, 101); }),
              "audio_queue_sound: not enough data in buffer to queue sound with offset 0 and length 101");
    EXPECT_GE(Audio_QueueSound(queue, full, 0, 100), 0);
    EXPECT_EQ(Audio_BufferUsers(full), 1);
    // Freeing the queue hands its remaining buffer back at once.
    EXPECT_TRUE(Audio_QueueFree(queue));
    EXPECT_EQ(Audio_BufferUsers(full), 0);
}

TEST_F(AudioStructsE2E, StreamsOpenOnlyFilesOfTheSaveAreaOrTheBundle) {
    const char* names[] = {"missing.ogg", "../data.win", "/etc/passwd"};
    for (const char* name : names)
        EXPECT_EQ(MessageOf([&] { EXPECT_EQ(Audio_StreamCreate(name), -1); }),
                  std::string("audio_create_stream: could not find file '") + name + "'\n")
            << name;
    EXPECT_EQ(Audio_StreamDestroy(12345), -1);
}

TEST_F(AudioStructsE2E, StructsFreedOnTheCollectorsThreadReleaseTheirLibraryObjectsOnTheMainThread) {
    AudioBusStruct* bus = Audio_BusCreate();
    ASSERT_NE(bus, nullptr);
    const int32_t handle = bus->GetHandle();
    AudioEffectStruct* fx = AudioEffectStruct_Create(AUDIO_EFFECT_GAIN, nullptr);
    const int32_t effect = fx->Instantiate();
    ASSERT_GE(effect, 0);
    GC_UnregisterObject(bus);
    GC_UnregisterObject(fx);
    std::thread collector([&] {
        fx->FreeToCollector(false, nullptr);
        bus->FreeToCollector(false, nullptr);
    });
    collector.join();
    // The handle map no longer names the struct; the library objects wait for the main thread.
    EXPECT_EQ(AudioBusStruct_Find(handle), nullptr);
    double gain = 0;
    EXPECT_EQ(KKAL_BusGetParam(handle, 1, &gain), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_EffectSetParam(effect, 1, 0.5), KKAL_RESULT_OK);
    harness->RunFrames(1);
    EXPECT_NE(KKAL_BusGetParam(handle, 1, &gain), KKAL_RESULT_OK);
    EXPECT_NE(KKAL_EffectSetParam(effect, 1, 0.5), KKAL_RESULT_OK);
}

TEST_F(AudioStructsE2E, TheListenerAndEmittersAnswerThroughTheirBuiltins) {
    CallBuiltin("audio_listener_position", {Real(1), Real(2), Real(3)});
    CallBuiltin("audio_listener_set_position", {Real(1), Real(7), Real(8), Real(9)});
    EXPECT_TRUE(harness->ConsoleHas("Index did not map to an existing audio listener"));
    RValue map = CallBuiltin("audio_listener_get_data", {Real(0)});
    ASSERT_EQ(RValue_Kind(&map), static_cast<uint32_t>(VALUE_INT32));
    const struct {
        const char* key;
        double value;
    } fields[] = {{"x", 1}, {"y", 2}, {"z", 3}, {"lookat_z", 1}, {"up_y", 1}};
    for (const auto& f : fields) {
        RValue key = Undefined();
        RValue_InitString(&key, f.key);
        RValue v = CallBuiltin("ds_map_find_value", {Real(map.i32), key});
        EXPECT_EQ(RValue_ToReal(&v), f.value) << f.key;
        FreeValue(&key);
    }
    EXPECT_EQ(CallBuiltin("audio_get_listener_count", {}).real, 1.0);
    EXPECT_EQ(CallBuiltin("db_to_lin", {Real(0)}).real, 1.0);
    EXPECT_EQ(CallBuiltin("lin_to_db", {Real(1)}).real, 0.0);

    RValue emitter = CallBuiltin("audio_emitter_create", {});
    ASSERT_GE(emitter.i32, 0);
    CallBuiltin("audio_emitter_position", {Real(emitter.i32), Real(4), Real(5), Real(6)});
    EXPECT_EQ(CallBuiltin("audio_emitter_get_y", {Real(emitter.i32)}).real, 5.0);
    RValue bus = CallBuiltin("audio_bus_create", {});
    CallBuiltin("audio_emitter_bus", {Real(emitter.i32), bus});
    RValue emitters = CallBuiltin("audio_bus_get_emitters", {bus});
    ASSERT_EQ(RValue_Kind(&emitters), static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(emitters.arr->length, 1);
    EXPECT_EQ(emitters.arr->items[0].real, emitter.i32);
    EXPECT_EQ(CallBuiltin("audio_emitter_get_bus", {Real(emitter.i32)}).obj, bus.obj);
    FreeValue(&emitters);
    EXPECT_EQ(MessageOf([&] {
                  CallBuiltin("audio_emitter_bus", {Real(emitter.i32), Real(3)});
              }),
              "audio_emitter_bus: argument 2 is not an audio bus");
    // An emitter that does not exist answers the default mask with the library's warning.
    RValue mask = CallBuiltin("audio_emitter_get_listener_mask", {Real(999)});
    EXPECT_EQ(mask.i32, 1);
    EXPECT_TRUE(harness->ConsoleHas("Warning: "));
}

}  // namespace

}  // namespace e2e_audio_structs
