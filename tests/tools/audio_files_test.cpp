// Sounds of the content: WAV files in every common sample form become the runner's one WAV form, Ogg
// files are checked page by page, each sound entry becomes the storage kind it asks for, and audio
// groups land in their files.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/zvpack/lib/audio_files/audio_files.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/ogg/ogg_encoder.h"

namespace test_tools_audio_files {

namespace {

namespace fs = std::filesystem;

void Put(std::vector<uint8_t>* out, const void* p, size_t n) {
    out->insert(out->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}
void Put16(std::vector<uint8_t>* out, uint16_t v) {
    Put(out, &v, 2);
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put(out, &v, 4);
}

// A WAV image with the given format tag, sample size and sample bytes; extensible wraps the tag in
// the extensible form, and a metadata chunk of odd size comes first.
std::vector<uint8_t> MakeWav(uint16_t tag, uint16_t bits, uint16_t channels, const std::vector<uint8_t>& data,
                             bool extensible = false) {
    std::vector<uint8_t> fmt;
    Put16(&fmt, extensible ? 0xFFFE : tag);
    Put16(&fmt, channels);
    Put32(&fmt, 8000);
    Put32(&fmt, 8000u * channels * bits / 8);
    Put16(&fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(&fmt, bits);
    if (extensible) {
        Put16(&fmt, 22);
        Put16(&fmt, bits);
        Put32(&fmt, 3);
        Put16(&fmt, tag);
        const uint8_t rest[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        Put(&fmt, rest, sizeof rest);
    }
    std::vector<uint8_t> w;
    Put(&w, "RIFF", 4);
    Put32(&w, 0);
    Put(&w, "WAVE", 4);
    Put(&w, "LIST", 4);
    Put32(&w, 3);
    Put(&w, "abc\0", 4);  // odd size, padded
    Put(&w, "fmt ", 4);
    Put32(&w, static_cast<uint32_t>(fmt.size()));
    Put(&w, fmt.data(), fmt.size());
    Put(&w, "data", 4);
    Put32(&w, static_cast<uint32_t>(data.size()));
    Put(&w, data.data(), data.size());
    return w;
}

template <typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
    std::vector<uint8_t> out;
    for (T v : values) Put(&out, &v, sizeof v);
    return out;
}

std::vector<uint8_t> Bytes24(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values) Put(&out, &v, 3);
    return out;
}

TEST(SoundFiles, WavSampleFormsBecomeSixteenBitSamples) {
    const std::vector<int16_t> want = {0, 32767, -32768, 16384};
    struct Case {
        const char* what;
        std::vector<uint8_t> wav;
        int tolerance;
    };
    const Case cases[] = {
        {"8-bit", MakeWav(1, 8, 1, Bytes<uint8_t>({128, 255, 0, 192})), 256},
        {"16-bit", MakeWav(1, 16, 1, Bytes<int16_t>({0, 32767, -32768, 16384})), 0},
        {"24-bit", MakeWav(1, 24, 1, Bytes24({0, 0x7FFFFF, -0x800000, 0x400000})), 0},
        {"32-bit", MakeWav(1, 32, 1, Bytes<int32_t>({0, 0x7FFFFFFF, INT32_MIN, 0x40000000})), 0},
        {"float", MakeWav(3, 32, 1, Bytes<float>({0.0f, 1.5f, -1.0f, 0.5f})), 1},
        {"double", MakeWav(3, 64, 1, Bytes<double>({0.0, 1.0, -1.0, 0.5})), 1},
        {"extensible 16-bit", MakeWav(1, 16, 1, Bytes<int16_t>({0, 32767, -32768, 16384}), true), 0},
    };
    for (const Case& c : cases) {
        WavSound wav;
        std::string error;
        ASSERT_TRUE(Zvpack_ReadWav(c.wav, &wav, &error)) << c.what << ": " << error;
        EXPECT_EQ(wav.channels, 1) << c.what;
        EXPECT_EQ(wav.rate, 8000) << c.what;
        ASSERT_EQ(wav.pcm.size(), want.size()) << c.what;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(wav.pcm[i], want[i], c.tolerance) << c.what << " " << i;
        EXPECT_DOUBLE_EQ(wav.seconds, 4.0 / 8000);
    }
    WavSound stereo;
    std::string error;
    ASSERT_TRUE(Zvpack_ReadWav(MakeWav(1, 16, 2, Bytes<int16_t>({1, 2, 3, 4, 5, 6})), &stereo, &error))
        << error;
    EXPECT_EQ(stereo.channels, 2);
    EXPECT_EQ(stereo.pcm, (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
}

TEST(SoundFiles, WavFaultsAreNamed) {
    std::vector<uint8_t> cut = MakeWav(1, 16, 1, Bytes<int16_t>({1, 2, 3}));
    cut.resize(cut.size() - 2);
    std::vector<uint8_t> noData = MakeWav(1, 16, 1, {});
    noData.resize(noData.size() - 8);
    struct Case {
        std::vector<uint8_t> wav;
        const char* error;
    };
    const Case cases[] = {
        {std::vector<uint8_t>(40, 'x'), "not a WAV file (no RIFF WAVE header)"},
        {MakeWav(2, 4, 1, {1, 2}), "the WAV samples are compressed; only PCM and floating point are read"},
        {MakeWav(1, 16, 3, Bytes<int16_t>({1, 2, 3})), "a sound has one or two channels"},
        {MakeWav(1, 12, 1, {1, 2}), "the WAV sample size is not one that is read"},
        {cut, "the WAV file is cut short"},
        {noData, "the WAV file has no data"},
    };
    for (const Case& c : cases) {
        WavSound wav;
        std::string error;
        EXPECT_FALSE(Zvpack_ReadWav(c.wav, &wav, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

std::vector<uint8_t> MakeOgg(double seconds, int32_t rate, int32_t channels) {
    SynthRecipe recipe;
    recipe.seconds = seconds;
    recipe.rate = rate;
    recipe.channels = channels;
    std::vector<uint8_t> ogg;
    EXPECT_TRUE(Zvpack_EncodeOggVorbis(Zvpack_SynthesisePcm(recipe), rate, channels, &ogg));
    return ogg;
}

TEST(SoundFiles, OggFilesAreCheckedPageByPage) {
    const std::vector<uint8_t> ogg = MakeOgg(0.75, 22050, 2);
    OggFacts facts;
    std::string error;
    ASSERT_TRUE(Zvpack_CheckOgg(ogg, &facts, &error)) << error;
    EXPECT_EQ(facts.channels, 2);
    EXPECT_EQ(facts.rate, 22050);
    EXPECT_NEAR(facts.seconds, 0.75, 0.001);

    std::vector<uint8_t> flipped = ogg, twice = ogg, cut(ogg.begin(), ogg.end() - 5);
    flipped[ogg.size() / 2] ^= 0x10;
    twice.insert(twice.end(), ogg.begin(), ogg.end());
    // A whole last page dropped: the stream never ends.
    size_t lastPage = ogg.size() - 4;
    while (std::memcmp(&ogg[lastPage], "OggS", 4) != 0) --lastPage;
    const std::vector<uint8_t> noEnd(ogg.begin(), ogg.begin() + static_cast<ptrdiff_t>(lastPage));
    struct Case {
        std::vector<uint8_t> bytes;
        const char* error;  // the end of the message
    };
    const Case cases[] = {
        {std::vector<uint8_t>(64, 0), "not an Ogg file (no OggS page)"},
        {flipped, "fails its checksum"},
        {cut, "is cut short"},
        {twice, "follows the end of the stream"},
        {noEnd, "the Ogg file is cut short (no end page)"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Zvpack_CheckOgg(c.bytes, &facts, &error)) << c.error;
        const std::string tail = c.error;
        EXPECT_TRUE(error.size() >= tail.size() &&
                    error.compare(error.size() - tail.size(), tail.size(), tail) == 0)
            << "got: " << error << "\nwanted the end: " << tail;
    }
}

class SoundEntries : public ::testing::Test {
  protected:
    void SetUp() override {
        Zvpack_SetOggEncoder(Zvpack_EncodeOggVorbis);
        folder_ = fs::path(::testing::TempDir()) / ("zv_sounds_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        Write("tone.wav", MakeWav(1, 16, 1, Bytes<int16_t>({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000})));
        ogg_ = MakeOgg(0.5, 44100, 1);
        Write("music.ogg", ogg_);
        Write("broken.wav", std::vector<uint8_t>(16, 'x'));
    }
    void TearDown() override {
        Zvpack_SetOggEncoder(nullptr);
        fs::remove_all(folder_);
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream((folder_ / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    bool Prepare(const char* text, PreparedSound* out, std::string* error) {
        json_object* sound = json_tokener_parse(text);
        EXPECT_NE(sound, nullptr) << text;
        const bool ok = Zvpack_PrepareSound(sound, folder_.string(), "snd_x", {"name", "gain", "group"},
                                            nullptr, out, error);
        json_object_put(sound);
        return ok;
    }

    fs::path folder_;
    std::vector<uint8_t> ogg_;
};

TEST_F(SoundEntries, EachEntryBecomesTheStorageItAsksFor) {
    struct Case {
        const char* entry;
        int32_t kind;
        const char* container;  // the first four bytes of the data
        double seconds;
    };
    const Case cases[] = {
        {R"({"name": "snd_x", "gain": 0.5})", kSoundUncompressed, "RIFF", 0.5},
        {R"({"seconds": 0.25, "format": "ogg"})", kSoundDecodedOnLoad, "OggS", 0.25},
        {R"({"seconds": 0.25, "format": "ogg", "decode": "play"})", kSoundCompressed, "OggS", 0.25},
        {R"({"seconds": 0.25, "stream": true})", kSoundStreamedFile, "OggS", 0.25},
        {R"({"file": "tone.wav", "group": "sfx"})", kSoundUncompressed, "RIFF", 0.001},
        {R"({"file": "tone.wav", "format": "ogg"})", kSoundDecodedOnLoad, "OggS", 0.001},
        {R"({"file": "music.ogg"})", kSoundDecodedOnLoad, "OggS", 0.5},
        {R"({"file": "music.ogg", "decode": "play"})", kSoundCompressed, "OggS", 0.5},
        {R"({"file": "music.ogg", "stream": true})", kSoundStreamedFile, "OggS", 0.5},
    };
    for (const Case& c : cases) {
        PreparedSound sound;
        std::string error;
        ASSERT_TRUE(Prepare(c.entry, &sound, &error)) << c.entry << ": " << error;
        EXPECT_EQ(sound.kind, c.kind) << c.entry;
        ASSERT_GE(sound.data.size(), 4u) << c.entry;
        EXPECT_EQ(std::string(sound.data.begin(), sound.data.begin() + 4), c.container) << c.entry;
        EXPECT_NEAR(sound.duration, c.seconds, 0.001) << c.entry;
        EXPECT_EQ(sound.fileName, c.kind == kSoundStreamedFile ? "snd_x.ogg" : "") << c.entry;
    }
    // A WAV file reaches the data file in the form the runner reads; an Ogg file as it is.
    PreparedSound wav, ogg;
    std::string error;
    ASSERT_TRUE(Prepare(R"({"file": "tone.wav"})", &wav, &error));
    EXPECT_EQ(wav.data, Zvpack_EncodeWav({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000}, 8000, 1));
    ASSERT_TRUE(Prepare(R"({"file": "music.ogg", "stream": true})", &ogg, &error));
    EXPECT_EQ(ogg.data, ogg_);
}

// Notes are mixed at their times with the sound's keys as their defaults; a note running past the end
// goes on from the start, so a loop has no seam.
TEST_F(SoundEntries, NotesAreMixedAndWrapAroundTheEnd) {
    PreparedSound sound;
    std::string error;
    ASSERT_TRUE(Prepare(R"({"seconds": 0.01, "rate": 8000, "wave": "square", "amplitude": 0.25,
                           "notes": [{"seconds": 0.005}, {"at": 0.0075, "seconds": 0.005, "frequency": 1000}]})",
                        &sound, &error))
        << error;
    SynthRecipe note;
    note.wave = SynthWave::Square;
    note.amplitude = 0.25;
    note.rate = 8000;
    note.seconds = 0.005;
    const std::vector<int16_t> first = Zvpack_SynthesisePcm(note);
    note.frequency = 1000;
    const std::vector<int16_t> second = Zvpack_SynthesisePcm(note);
    ASSERT_EQ(first.size(), 40u);
    std::vector<int16_t> expected(80, 0);
    for (size_t k = 0; k < 40; ++k) {
        expected[k] = static_cast<int16_t>(expected[k] + first[k]);
        expected[(60 + k) % 80] = static_cast<int16_t>(expected[(60 + k) % 80] + second[k]);
    }
    EXPECT_EQ(sound.data, Zvpack_EncodeWav(expected, 8000, 1));
    EXPECT_NEAR(sound.duration, 0.01, 1e-6);
}

TEST_F(SoundEntries, FaultsNameTheirKey) {
    struct Case {
        const char* entry;
        const char* error;  // the start of the message
    };
    const Case cases[] = {
        {R"({"wave": "sine", "frequncy": 300})", "frequncy: unknown key"},
        {R"({"file": "tone.wav", "frequency": 300})", "frequency: unknown key"},
        {R"({"wave": "triangle"})", "wave: \"triangle\" is not one of sine, square, saw, noise"},
        {R"({"seconds": 0})", "seconds: is 0, outside 0.001 to 600"},
        {R"({"file": "missing.wav"})", "file: cannot read \""},
        {R"({"file": "broken.wav"})", "file: broken.wav: not a WAV file (no RIFF WAVE header)"},
        {R"({"file": "music.ogg", "format": "wav"})", "format: an Ogg file is stored as it is (\"ogg\")"},
        {R"({"stream": true, "format": "wav"})", "format: streamed sounds are Ogg files (\"ogg\")"},
        {R"({"decode": "play"})",
         "decode: only Ogg sounds kept in an audio group are decoded on load or play"},
        {R"({"file": "music.ogg", "stream": true, "decode": "load"})", "decode: only Ogg sounds"},
        {R"({"format": "mp3"})", "format: \"mp3\" is not one of wav, ogg"},
        {R"({"notes": [{"frequncy": 300}]})", "notes[0].frequncy: unknown key"},
        {R"({"notes": [{"rate": 8000}]})", "notes[0]: a note has the rate and channels of its sound"},
        {R"({"seconds": 1, "notes": [{"at": 2}]})", "notes[0].at: is 2, outside 0 to 1"},
    };
    for (const Case& c : cases) {
        PreparedSound sound;
        std::string error;
        EXPECT_FALSE(Prepare(c.entry, &sound, &error)) << c.entry;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    }
    Zvpack_SetOggEncoder(nullptr);
    PreparedSound sound;
    std::string error;
    EXPECT_FALSE(Prepare(R"({"format": "ogg"})", &sound, &error));
    EXPECT_EQ(error, "format: this build cannot encode Ogg Vorbis");
}

TEST(AudioGroups, BlobsTakeSlotsInTheirGroupAndEveryGroupGetsItsFile) {
    AudioGroupBlobs groups;
    EXPECT_EQ(groups.Add(0, {1}), 0);
    EXPECT_EQ(groups.Add(2, {2, 2}), 0);
    EXPECT_EQ(groups.Add(0, {3}), 1);
    EXPECT_EQ(groups.Add(2, {4}), 1);
    const auto blobs = groups.DataFileBlobs();
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(*blobs[1], std::vector<uint8_t>{3});
    const auto files = groups.GroupFiles(3);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("audiogroup1.dat"), Zvpack_BuildAudioGroupFile({}));
    EXPECT_EQ(files.at("audiogroup2.dat"),
              Zvpack_BuildAudioGroupFile({std::vector<uint8_t>{2, 2}, std::vector<uint8_t>{4}}));
}

}  // namespace

}  // namespace test_tools_audio_files
