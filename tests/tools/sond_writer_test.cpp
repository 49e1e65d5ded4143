// The audio chunks, the audio-group file and the synthesised sounds, followed through their offsets
// the way the runner's readers follow them.
#include <cstdlib>
#include <cstring>

#include "tests/tools/datafile_fixture.h"
#include "tools/zvpack/lib/content.h"
#include "tools/zvpack/lib/sond.h"

namespace test_tools_sond_writer {

namespace {

using AudioWriters = DataFileTest;

uint32_t U32(const uint8_t* bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes + at, 4);
    return v;
}

TEST_F(AudioWriters, SoundRecordsBlobsAndGroupsLieWhereTheirOffsetsSay) {
    SoundInfo music;
    music.name = "snd_music";
    music.kind = kSoundStreamedFile;
    music.fileName = "music.ogg";
    music.gain = 0.5f;
    music.group = 2;
    music.groupSlot = 7;
    music.duration = 12.5f;
    const std::vector<uint8_t> blob = {1, 2, 3, 4, 5};
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    Zvpack_WriteSOND(w, {std::nullopt, music});
    Zvpack_WriteAUDO(w, {blob, std::nullopt});
    Zvpack_WriteAGRP(w, {std::string("audiogroup_default"), std::nullopt, std::string("grp_music")});
    const std::vector<uint8_t> bytes = w.Build();
    ASSERT_TRUE(Load(bytes));
    const ByteView f = GameData_View();
    const uint8_t* b = bytes.data();

    const size_t sond = w.PayloadOffset("SOND");
    EXPECT_EQ(U32(b, sond), 2u);
    EXPECT_EQ(U32(b, sond + 4), 0u);
    const size_t record = U32(b, sond + 8);
    EXPECT_STREQ(f.Text(U32(b, record)), "snd_music");
    EXPECT_EQ(U32(b, record + 4), 100u);
    EXPECT_STREQ(f.Text(U32(b, record + 12)), "music.ogg");
    float gain = 0, duration = 0;
    std::memcpy(&gain, b + record + 20, 4);
    std::memcpy(&duration, b + record + 36, 4);
    EXPECT_EQ(gain, 0.5f);
    EXPECT_EQ(U32(b, record + 28), 2u);
    EXPECT_EQ(U32(b, record + 32), 7u);
    EXPECT_EQ(duration, 12.5f);

    const size_t audo = w.PayloadOffset("AUDO");
    EXPECT_EQ(U32(b, audo), 2u);
    const size_t at = U32(b, audo + 4);
    EXPECT_EQ(U32(b, at), 5u);
    EXPECT_EQ(std::memcmp(b + at + 4, blob.data(), 5), 0);
    EXPECT_EQ(U32(b, audo + 8), 0u);

    const size_t agrp = w.PayloadOffset("AGRP");
    EXPECT_EQ(U32(b, agrp), 3u);
    EXPECT_STREQ(f.Text(U32(b, U32(b, agrp + 4))), "audiogroup_default");
    EXPECT_EQ(U32(b, agrp + 8), 0u);
    EXPECT_STREQ(f.Text(U32(b, U32(b, agrp + 12))), "grp_music");
}

TEST(AudioGroupFile, HoldsOneAudoChunkWithItsBlobs) {
    const std::vector<uint8_t> blob = {9, 8, 7};
    const std::vector<uint8_t> file = Zvpack_BuildAudioGroupFile({std::nullopt, blob});
    const uint8_t* b = file.data();
    EXPECT_EQ(std::memcmp(b, "FORM", 4), 0);
    EXPECT_EQ(U32(b, 4), file.size() - 8);
    EXPECT_EQ(U32(b, 8), 0x4F445541u);
    EXPECT_EQ(U32(b, 12), file.size() - 16);
    EXPECT_EQ(U32(b, 16), 2u);
    EXPECT_EQ(U32(b, 20), 0u);
    const size_t at = U32(b, 24);
    ASSERT_LE(at + 7, file.size());
    EXPECT_EQ(U32(b, at), 3u);
    EXPECT_EQ(std::memcmp(b + at + 4, blob.data(), 3), 0);
}

TEST(Synthesis, TonesNoiseAndEnvelopesMakeTheirSamples) {
    SynthRecipe tone;
    tone.rate = 8000;
    tone.frequency = 1000;
    tone.seconds = 0.01;
    tone.amplitude = 1.0;
    const std::vector<int16_t> sine = Zvpack_SynthesisePcm(tone);
    ASSERT_EQ(sine.size(), 80u);
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[2], 32767);  // a quarter period in
    SynthRecipe shaped = tone;
    shaped.wave = SynthWave::Square;
    shaped.attack = 0.005;
    shaped.release = 0.0025;
    const std::vector<int16_t> square = Zvpack_SynthesisePcm(shaped);
    EXPECT_EQ(std::abs(square[20]), 16384);  // half way up the attack
    EXPECT_EQ(std::abs(square[40]), 32767);
    EXPECT_EQ(std::abs(square[79]), 1638);  // the last step of the release
    SynthRecipe noise = tone;
    noise.wave = SynthWave::Noise;
    EXPECT_EQ(Zvpack_SynthesisePcm(noise), Zvpack_SynthesisePcm(noise));  // the seed decides
    noise.seed = 2;
    EXPECT_NE(Zvpack_SynthesisePcm(noise), Zvpack_SynthesisePcm(tone));

    const std::vector<uint8_t> wav = Zvpack_EncodeWav(sine, 8000, 1);
    ASSERT_EQ(wav.size(), 44u + 160u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(U32(wav.data(), 24), 8000u);
    EXPECT_EQ(U32(wav.data(), 40), 160u);
}

TEST(ContentSounds, AreWrittenAsWavOrRefusedWithTheirReason) {
    const char* const names[] = {"zvl_Object_obj_a_Step_0"};
    const ContentNames functions{names, 1};
    const std::string rooms = R"("rooms": [{"name": "r", "layers": [{"name": "I", "type": "instances"}]}])";
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText("{" + rooms + R"(, "sounds": [{"name": "snd_a", "seconds": 0.1}]})",
                                        functions, &out, &error))
        << error;
    const struct {
        const char* sound;
        const char* expected;
    } refusals[] = {
        {R"({"name": "s", "wave": "triangle"})",
         "game.json: sounds[0].wave: \"triangle\" is not one of sine, square, saw, noise"},
        {R"({"name": "s", "format": "mp3"})", "game.json: sounds[0].format: \"mp3\" is not one of wav, ogg"},
        {R"({"name": "s", "format": "ogg"})",
         "game.json: sounds[0].format: this build cannot encode Ogg Vorbis"},
        {R"({"name": "s", "seconds": 0})", "game.json: sounds[0].seconds: is 0, outside 0.001 to 600"},
        {R"({"seconds": 1})", "game.json: sounds[0].name: is missing"},
        {R"({"name": "s", "decode": "play"})",
         "game.json: sounds[0].decode: only Ogg sounds kept in an audio group are decoded on load or play"},
        {R"({"name": "s", "volume": 1})", "game.json: sounds[0].volume: unknown key"},
    };
    for (const auto& r : refusals) {
        EXPECT_FALSE(Zvpack_BuildContentText("{" + rooms + ", \"sounds\": [" + r.sound + "]}", functions,
                                             &out, &error))
            << r.sound;
        EXPECT_NE(error.find(r.expected), std::string::npos) << error;
    }
}

}  // namespace

}  // namespace test_tools_sond_writer
