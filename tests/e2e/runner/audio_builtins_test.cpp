// The audio built-ins in a running game: a probe plays sounds the data-file builder synthesised,
// places effects on buses and loads an audio group, while the test mixes the output device's blocks
// by hand and reads what came out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/game_table.h"
#include "game/support/script_toolkit.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/audio/api/kkal.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/variable/variable.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/e2e/audio_command_game.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/sond.h"

namespace e2e_audio_builtins {

namespace {

using namespace zv;

constexpr int kEventStep = 3;
constexpr int kEventOther = 7;

CompiledNameEntry v_steps{"steps", -1};
CompiledNameEntry v_inst{"inst", -1};
CompiledNameEntry v_playing{"playing", -1};
CompiledNameEntry v_pos{"pos", -1};
CompiledNameEntry v_len{"len", -1};
CompiledNameEntry v_name{"name", -1};
CompiledNameEntry v_ended{"ended", -1};
CompiledNameEntry v_db{"db", -1};
CompiledNameEntry v_bus{"bus", -1};
CompiledNameEntry v_fx{"fx", -1};
CompiledNameEntry v_gain{"gain", -1};
CompiledNameEntry v_effects{"effects", -1};
CompiledNameEntry v_readback{"readback", -1};
CompiledNameEntry v_loaded{"loaded", -1};
CompiledNameEntry v_group_event{"group_event", -1};
CompiledNameEntry v_group_ready{"group_ready", -1};
CompiledNameEntry v_available{"available", -1};
CompiledNameEntry v_status{"status", -1};
ScriptBuiltin f_audio_play_sound("audio_play_sound");
ScriptBuiltin f_audio_is_playing("audio_is_playing");
ScriptBuiltin f_audio_sound_get_track_position("audio_sound_get_track_position");
ScriptBuiltin f_audio_sound_length("audio_sound_length");
ScriptBuiltin f_audio_get_name("audio_get_name");
ScriptBuiltin f_lin_to_db("lin_to_db");
ScriptBuiltin f_audio_bus_create("audio_bus_create");
ScriptBuiltin f_audio_effect_create("audio_effect_create");
ScriptBuiltin f_audio_group_load("audio_group_load");
ScriptBuiltin f_audio_group_is_loaded("audio_group_is_loaded");
ScriptBuiltin f_audio_system_is_available("audio_system_is_available");
BuiltinVarName b_audio_bus_main{"audio_bus_main"};

// What the probe does on its first step; later steps only watch the instance.
enum class Scene { Play, Effect, Group };
Scene g_scene = Scene::Play;

Value BusMain() {
    return VarRef<BuiltinVarAccess>(BuiltinVarAccess{CurrentSelf(), &b_audio_bus_main}).Get();
}

// bus.effects[slot] = fx, as compiled code writes an element of a struct's property.
void SetEffectSlot(Value& bus, int32_t slot, Value& fx) {
    Variable_SetOnTarget(bus.raw(), v_effects.id, slot, fx.raw());
}

// Step:
//   if (steps == 0) {
//       Play:   inst = audio_play_sound(0, 0, false); len = audio_sound_length(0); name = audio_get_name(0);
//               db = lin_to_db(1); bus = audio_bus_create(); available = audio_system_is_available();
//       Effect: fx = audio_effect_create(AudioEffectType.Gain); fx.gain = 0.25;
//               audio_bus_main.effects[0] = fx; readback = audio_bus_main.effects[0].gain;
//               inst = audio_play_sound(0, 0, false);
//       Group:  loaded = audio_group_load(1);
//   }
//   steps += 1; playing = audio_is_playing(inst); pos = audio_sound_get_track_position(inst);
//   Group: group_ready = audio_group_is_loaded(1);
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (self[v_steps] == 0) {
        switch (g_scene) {
            case Scene::Play:
                Line(2);
                self[v_inst] = Call(f_audio_play_sound, 0, 0, false);
                self[v_len] = Call(f_audio_sound_length, 0);
                self[v_name] = Call(f_audio_get_name, 0);
                self[v_db] = Call(f_lin_to_db, 1);
                self[v_bus] = Call(f_audio_bus_create);
                self[v_available] = Call(f_audio_system_is_available);
                break;
            case Scene::Effect: {
                Line(3);
                Value fx = Call(f_audio_effect_create, 2);
                fx[v_gain] = 0.25;
                Value bus = BusMain();
                SetEffectSlot(bus, 0, fx);
                Value slot;
                Variable_GetFromTargetSelfOther(bus.raw(), v_effects.id, 0, slot.raw(), CurrentSelf(),
                                                CurrentOther());
                self[v_readback] = slot[v_gain];
                self[v_inst] = Call(f_audio_play_sound, 0, 0, false);
                break;
            }
            case Scene::Group:
                Line(4);
                self[v_loaded] = Call(f_audio_group_load, 1);
                break;
        }
    }
    Line(5);
    self[v_steps] += 1;
    self[v_playing] = Call(f_audio_is_playing, self[v_inst]);
    self[v_pos] = Call(f_audio_sound_get_track_position, self[v_inst]);
    if (g_scene == Scene::Group) self[v_group_ready] = Call(f_audio_group_is_loaded, 1);
}

// Create: steps = 0; inst = -1; ended = 0; group_event = 0;
void ProbeCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Create_0", inSelf, inOther);
    Line(1);
    self[v_steps] = 0;
    self[v_inst] = -1;
    self[v_ended] = 0;
    self[v_group_event] = 0;
    self[v_status] = 0;
}

// Other 80 (playback ended): ended += 1.
void ProbeEnded(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Other_80", inSelf, inOther);
    Line(1);
    self[v_ended] += 1;
}

// Other 75 (system event, here the audio system's status): status += 1.
void ProbeSystemEvent(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Other_75", inSelf, inOther);
    Line(1);
    self[v_status] += 1;
}

// Other 72 (save-load, here a finished group load): group_event += 1.
void ProbeGroupLoaded(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Other_72", inSelf, inOther);
    Line(1);
    self[v_group_event] += 1;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
                                     {"zvl_Object_obj_probe_Other_80", AsCompiled(&ProbeEnded)},
                                     {"zvl_Object_obj_probe_Other_72", AsCompiled(&ProbeGroupLoaded)},
                                     {"zvl_Object_obj_probe_Create_0", AsCompiled(&ProbeCreate)},
                                     {"zvl_Object_obj_probe_Other_75", AsCompiled(&ProbeSystemEvent)}};
CompiledNameEntry* const kFunctionNames[] = {&f_audio_play_sound.entry,
                                             &f_audio_is_playing.entry,
                                             &f_audio_sound_get_track_position.entry,
                                             &f_audio_sound_length.entry,
                                             &f_audio_get_name.entry,
                                             &f_lin_to_db.entry,
                                             &f_audio_bus_create.entry,
                                             &f_audio_effect_create.entry,
                                             &f_audio_group_load.entry,
                                             &f_audio_group_is_loaded.entry,
                                             &f_audio_system_is_available.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {
    &v_steps,       &v_inst,        &v_playing,   &v_pos,    &v_len,     &v_name,     &v_ended,
    &v_db,          &v_bus,         &v_fx,        &v_gain,   &v_effects, &v_readback, &v_loaded,
    &v_group_event, &v_group_ready, &v_available, &v_status, nullptr};
const CompiledFunctionTable kTable{kDefs, 5, kFunctionNames, kVariableNames, 18, 18};

constexpr int32_t kRate = 48000;  // the hand-mixed device's rate: positions come out in whole blocks

std::vector<uint8_t> ToneWav(double seconds, double amplitude) {
    SynthRecipe recipe;
    recipe.frequency = 1000.0;
    recipe.seconds = seconds;
    recipe.amplitude = amplitude;
    recipe.rate = kRate;
    return Zvpack_EncodeWav(Zvpack_SynthesisePcm(recipe), recipe.rate, recipe.channels);
}

struct GameAudio {
    std::vector<std::optional<SoundInfo>> sounds;
    std::vector<std::optional<std::vector<uint8_t>>> blobs;
    std::vector<std::optional<std::string>> groups = {std::string("audiogroup_default")};
};

// The probe game with the audio chunks the builder writes.
E2EOptions AudioGame(const GameAudio& audio, std::vector<std::string> arguments = {}) {
    ProbeGameSetup setup;
    setup.displayName = "e2e audio built-ins";
    setup.lastInstanceId = 100000;
    setup.roomWidth = 640;
    setup.roomHeight = 480;
    setup.probeEvents.resize(8);
    setup.probeEvents[0] = {{0, 3}};
    setup.probeEvents[kEventStep] = {{0, 0}};
    setup.probeEvents[kEventOther] = {{72, 2}, {75, 4}, {80, 1}};
    setup.moreChunks = [&audio](DataFileWriter& w) {
        Zvpack_WriteSOND(w, audio.sounds);
        Zvpack_WriteAUDO(w, audio.blobs);
        Zvpack_WriteAGRP(w, audio.groups);
    };
    E2EOptions o = ProbeGameOptions(kTable, setup);
    o.arguments = std::move(arguments);
    return o;
}

GameAudio OneTone(double seconds, double amplitude) {
    GameAudio a;
    SoundInfo tone;
    tone.name = "snd_tone";
    tone.groupSlot = 0;
    tone.duration = static_cast<float>(seconds);
    a.sounds = {tone};
    a.blobs = {ToneWav(seconds, amplitude)};
    return a;
}

class AudioBuiltinsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice);
        g_scene = Scene::Play;
    }
    void TearDown() override {
        harness.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    bool Start(E2EOptions options) {
        harness = std::make_unique<E2EHarness>(std::move(options));
        if (!harness->Start()) return false;
        probe = harness->FirstInstance("obj_probe");
        return probe != nullptr;
    }
    // Mixes frames of output and answers the loudest sample of the block.
    int32_t MixPeak(int32_t frames) { return AudioTest_MixPeak(frames); }
    double Var(const char* name) const { return harness->InstanceReal(probe, name); }

    std::unique_ptr<E2EHarness> harness;
    CInstance* probe = nullptr;
};

TEST_F(AudioBuiltinsE2E, APlayedSoundIsHeardAdvancesAndEndsWithItsEvent) {
    ASSERT_TRUE(Start(AudioGame(OneTone(0.25, 0.5))));
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_GE(Var("inst"), 0.0);
    EXPECT_EQ(Var("playing"), 1.0);
    EXPECT_NEAR(Var("len"), 0.25, 0.001);
    EXPECT_EQ(harness->InstanceString(probe, "name"), "snd_tone");
    EXPECT_EQ(Var("db"), 0.0);
    EXPECT_EQ(Var("available"), 1.0);
    harness->RunFrames(1);
    EXPECT_EQ(Var("status"), 1.0);  // the system event of run start

    // A 0.5 sine at gain 1, a mono source spread over two speakers at equal power.
    EXPECT_NEAR(MixPeak(kRate / 10), 16384 * std::sqrt(0.5), 300);
    harness->RunFrames(1);
    EXPECT_NEAR(Var("pos"), 0.1, 0.002);
    EXPECT_EQ(Var("playing"), 1.0);

    MixPeak(kRate / 5);  // past the end
    harness->RunFrames(2);
    EXPECT_EQ(Var("playing"), 0.0);
    EXPECT_EQ(Var("ended"), 1.0);
    EXPECT_EQ(MixPeak(kRate / 100), 0);
}

TEST_F(AudioBuiltinsE2E, WithoutAudioTheBuiltinsAnswerTheirNoAudioValues) {
    ASSERT_TRUE(Start(AudioGame(OneTone(0.25, 0.5), {"-noaudio"})));
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_EQ(Var("inst"), -1.0);
    EXPECT_EQ(Var("len"), -1.0);
    EXPECT_EQ(harness->InstanceString(probe, "name"), "<undefined>");
    EXPECT_TRUE(std::isinf(Var("db")) && Var("db") < 0);
    EXPECT_EQ(Var("available"), 0.0);
    EXPECT_TRUE(std::isnan(Var("bus")));  // undefined: no struct without audio
    harness->RunFrames(1);
    EXPECT_EQ(Var("status"), 1.0);  // the system event says so
}

TEST_F(AudioBuiltinsE2E, AGainEffectSetOnTheMainBusFromAScriptScalesTheOutput) {
    g_scene = Scene::Effect;
    ASSERT_TRUE(Start(AudioGame(OneTone(0.25, 0.5))));
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_NEAR(Var("readback"), 0.25, 1e-9);
    EXPECT_EQ(Var("playing"), 1.0);
    EXPECT_NEAR(MixPeak(kRate / 10), 16384 * std::sqrt(0.5) / 4, 100);
}

TEST_F(AudioBuiltinsE2E, AnAudioGroupLoadsFromItsFileAndPostsItsEvent) {
    g_scene = Scene::Group;
    GameAudio withSound = OneTone(0.25, 0.5);
    withSound.groups.push_back(std::string("grp_sfx"));
    // A group without sounds: the library refuses to load it, and its file image is let go.
    const GameAudio withoutSound = withSound;
    SoundInfo sfx;
    sfx.name = "snd_group";
    sfx.group = 1;
    sfx.groupSlot = 0;
    withSound.sounds.push_back(sfx);
    struct Case {
        const char* what;
        std::string file;
        double loaded;
        const char* console;  // null: the load finishes
        const GameAudio* audio = nullptr;
    };
    const std::vector<uint8_t> good = Zvpack_BuildAudioGroupFile({ToneWav(0.1, 0.5)});
    std::vector<uint8_t> wrongId = good;
    wrongId[8] = 'X';
    std::vector<uint8_t> blobPastTheEnd = good;
    blobPastTheEnd[20] = 0xF0;  // the first blob offset points far outside the file
    const Case cases[] = {
        {"well formed", std::string(good.begin(), good.end()), 1.0, nullptr},
        {"not an AUDO chunk", std::string(wrongId.begin(), wrongId.end()), 1.0,
         "Format error loading audiogroup1.dat, id=4f445558"},
        {"blob outside the file", std::string(blobPastTheEnd.begin(), blobPastTheEnd.end()), 1.0,
         "Format error loading audiogroup1.dat"},
        {"missing", "", 0.0, "Failed to load audiogroup1.dat"},
        {"refused by the library", std::string(good.begin(), good.end()), 1.0, "", &withoutSound},
    };
    for (const Case& c : cases) {
        E2EOptions options = AudioGame(c.audio ? *c.audio : withSound);
        if (!c.file.empty()) options.files["audiogroup1.dat"] = c.file;
        // The loader reports on standard output.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Start(std::move(options))) << c.what;
        const bool wellFormed = c.console == nullptr;
        // The group loads on a thread: a well-formed one is waited for as long as it takes a busy
        // machine; a damaged one gets a few frames to post an event it must not post.
        harness->RunUntil([&] { return Var("group_event") >= 1.0; }, wellFormed ? 200000 : 5);
        EXPECT_EQ(Var("loaded"), c.loaded) << c.what;
        EXPECT_EQ(Var("group_event"), wellFormed ? 1.0 : 0.0) << c.what;
        harness->RunFrames(1);
        EXPECT_EQ(Var("group_ready"), wellFormed ? 1.0 : 0.0) << c.what;
        harness.reset();
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.console && *c.console) {
            EXPECT_NE(out.find(c.console), std::string::npos) << c.what;
        }
    }
}

TEST_F(AudioBuiltinsE2E, TheAudioChunksRegisterSoundsAndGroupsInTheirOrder) {
    GameAudio audio = OneTone(0.25, 0.5);
    audio.sounds.push_back(std::nullopt);  // an empty entry keeps the indices after it
    SoundInfo streamed;
    streamed.name = "snd_music";
    streamed.kind = kSoundStreamedFile;
    streamed.fileName = "music.ogg";
    streamed.group = -1;
    audio.sounds.push_back(streamed);
    audio.groups = {std::string("audiogroup_default"), std::nullopt, std::string("grp_late")};
    ASSERT_TRUE(Start(AudioGame(audio)));
    EXPECT_EQ(Audio_SoundGetName(0), "snd_tone");
    EXPECT_EQ(Audio_SoundGetName(1), "unused");
    EXPECT_EQ(Audio_SoundGetName(2), "snd_music");
    EXPECT_EQ(Audio_SoundGetType(0), 0);
    EXPECT_EQ(Audio_SoundGetType(2), 1);
    const char* path = nullptr;
    ASSERT_EQ(KKAL_AssetGetPath(2, &path), KKAL_RESULT_OK);
    EXPECT_EQ(std::string(path), harness->GameFolder() + "/music.ogg");
    EXPECT_EQ(Audio_GroupGetName(1), "grp_late");
    // Sounds are assets found by name (asset_get_index); the empty entry is none.
    int32_t type = -1;
    EXPECT_EQ(Asset_FindByName("snd_music", &type), 2);
    EXPECT_EQ(type, ASSET_SOUND);
    EXPECT_TRUE(Asset_KindHooks(ASSET_SOUND).exists(0));
    EXPECT_EQ(Asset_KindHooks(ASSET_SOUND).count(), 3);
}

TEST_F(AudioBuiltinsE2E, ADamagedAudioChunkStopsTheLoadWithItsReason) {
    struct Case {
        const char* what;
        int patchAt;  // from the start of the chunk's payload
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"sound record past the end", 4, 0x7FFFFFF0u, "SOND chunk: a sound record lies outside the file"},
        {"sound table too long", 0, 1000u, "SOND chunk: the sound table runs past the end of the file"},
    };
    for (const Case& c : cases) {
        E2EOptions options = AudioGame(OneTone(0.1, 0.5));
        // The payload's place: find the SOND chunk header in the built file.
        std::vector<uint8_t>& file = options.dataFile;
        size_t at = 0;
        for (size_t i = 0; i + 8 <= file.size(); ++i)
            if (file[i] == 'S' && file[i + 1] == 'O' && file[i + 2] == 'N' && file[i + 3] == 'D') {
                at = i + 8;
                break;
            }
        ASSERT_NE(at, 0u) << c.what;
        std::memcpy(file.data() + at + c.patchAt, &c.value, 4);
        harness = std::make_unique<E2EHarness>(std::move(options));
        EXPECT_FALSE(harness->Start()) << c.what;
        EXPECT_EQ(GameData_LastError().message, c.message) << c.what;
        harness.reset();
    }
}

// The builder command synthesises a sound and encodes it to Ogg Vorbis (the encoder lives in that
// process only); the runner decodes and plays it from the data file.
TEST_F(AudioBuiltinsE2E, AnOggSoundTheBuilderCommandEncodedPlays) {
    E2EOptions options = AudioTest_CommandGame(
        R"([{"name": "snd_wav", "frequency": 500, "seconds": 0.3},
            {"name": "snd_ogg", "wave": "square", "frequency": 500, "seconds": 0.3, "amplitude": 0.4,
             "attack": 0.01, "release": 0.05, "format": "ogg"},
            {"name": "snd_track", "seconds": 0.5, "format": "ogg", "decode": "play"}])");
    harness = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(harness->Start());
    EXPECT_EQ(Audio_SoundGetName(1), "snd_ogg");
    EXPECT_NEAR(Audio_SoundGetLength(1), 0.3, 0.01);
    AudioPlayParams params;
    params.sound = 1;
    const int32_t instance = Audio_PlaySound(params);
    ASSERT_GE(instance, 0);
    harness->RunFrames(1);
    // The decoded square wave is loud in the middle of the sound.
    MixPeak(kRate / 10);
    EXPECT_GT(MixPeak(kRate / 20), 6000);

    // A sound decoded while it plays goes into a sync group; a sound decoded on load does not.
    const int32_t group = Audio_SyncGroupCreate(true);
    ASSERT_GE(group, 0);
    EXPECT_EQ(Audio_SyncGroupPlay(group, 1), -1);
    EXPECT_TRUE(harness->ConsoleHas("Cannot play uncompressed sounds in an audio sync group"));
    EXPECT_GE(Audio_SyncGroupPlay(group, 2), 0);
    Audio_SyncGroupStart(group);
    EXPECT_TRUE(Audio_SyncGroupIsPlaying(group));
    Audio_SyncGroupPause(group);
    EXPECT_TRUE(Audio_SyncGroupIsPaused(group));
    Audio_SyncGroupStop(group);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
    Audio_SyncGroupDestroy(group);
}

}  // namespace

}  // namespace e2e_audio_builtins
