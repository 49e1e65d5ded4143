// A sprite drawn from shapes and a sound read from a WAV file, put into a data file by the zvpack
// library: the runner draws the sprite's pixels where the description put them and knows the sound's
// length.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/game_table.h"
#include "runner/audio/api/kkal.h"
#include "runner/audio/runner/runner_audio.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tools/zvpack/lib/audio_files/audio_files.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/draw/draw.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/sond.h"

namespace e2e_drawn_assets {

namespace {

constexpr int32_t kRoom = 64, kSprite = 32, kAt = 16;

// A red square of 32 pixels with a blue disc of radius 8 in its middle.
const char* const kFrames = R"([{"shapes": [
    {"type": "rectangle", "fill": "#FF0000"},
    {"type": "circle", "centre": [16, 16], "radius": 8, "fill": "#0000FF"}]}])";

// The probe shows the drawn sprite at (16, 16) of a black 64 x 64 room; the sound comes from a WAV
// file of folder.
E2EOptions Game(const std::string& folder) {
    json_object* frames = json_tokener_parse(kFrames);
    std::vector<std::vector<uint8_t>> rgba;
    std::string error;
    EXPECT_TRUE(Zvpack_DrawFrames(frames, kSprite, kSprite, &rgba, &error)) << error;
    json_object_put(frames);

    // Two tenths of a second of 16-bit stereo at 8000 samples a second.
    const std::vector<uint8_t> wav = Zvpack_EncodeWav(std::vector<int16_t>(2 * 1600, 1000), 8000, 2);
    std::ofstream(folder + "/hum.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    json_object* entry = json_tokener_parse(R"({"name": "snd_hum", "file": "hum.wav"})");
    PreparedSound prepared;
    EXPECT_TRUE(Zvpack_PrepareSound(entry, folder, "snd_hum", {"name"}, nullptr, &prepared, &error)) << error;
    json_object_put(entry);

    static const CompiledFunctionTable kNoFunctions{nullptr, 0};
    ProbeGameSetup setup;
    setup.displayName = "e2e drawn assets";
    setup.roomWidth = setup.roomHeight = kRoom;
    setup.windowFitsRoom = true;
    setup.probeX = setup.probeY = kAt;
    setup.probeSprite = 0;
    setup.probeEvents.resize(1);  // no handlers: the sprite is drawn by default
    TexturePageInfo page;
    page.width = page.height = kSprite;
    page.data = Zvpack_EncodeQoif(rgba.at(0).data(), kSprite, kSprite, false);
    setup.texturePages = {page};
    setup.moreChunks = [prepared](DataFileWriter& w) {
        const std::vector<size_t> at =
            Zvpack_WriteTPAG(w, {{0, 0, kSprite, kSprite, 0, 0, kSprite, kSprite, kSprite, kSprite, 0}});
        SpriteInfo sprite;
        sprite.name = "spr_drawn";
        sprite.width = sprite.height = kSprite;
        sprite.bboxRight = sprite.bboxBottom = kSprite - 1;
        sprite.collisionKind = 0;
        sprite.frames = {{"TPAG", at[0]}};
        Zvpack_WriteSPRT(w, {sprite});
        AudioGroupBlobs groups;
        SoundInfo hum;
        hum.name = "snd_hum";
        hum.kind = prepared.kind;
        hum.duration = prepared.duration;
        hum.groupSlot = groups.Add(0, prepared.data);
        Zvpack_WriteSOND(w, {hum});
        Zvpack_WriteAUDO(w, groups.DataFileBlobs());
        Zvpack_WriteAGRP(w, {std::string("audiogroup_default")});
    };
    E2EOptions o = ProbeGameOptions(kNoFunctions, setup);
    o.realGpu = true;
    return o;
}

uint32_t At(const E2EHarness& h, int x, int y) {
    uint32_t p = 0;
    EXPECT_TRUE(h.Pixel(x, y, &p)) << x << "," << y;
    return p & 0xFFFFFFu;
}

TEST(DrawnAssetsE2E, TheRunnerDrawsTheDrawnSpriteAndPlaysTheFileSound) {
    // A device mixed by hand, set back after the harness has shut the runner down.
    struct Opener {
        Opener() { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
        ~Opener() { KKAL_SetOutputDeviceOpener(nullptr); }
    } opener;
    const std::string folder = ::testing::TempDir() + "zv_drawn_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    E2EHarness h(Game(folder));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    // 0xBBGGRR: the square's corner red, its middle the blue disc, the room black around it.
    EXPECT_EQ(At(h, kAt + 1, kAt + 1), 0x0000FFu);
    EXPECT_EQ(At(h, kAt + 16, kAt + 16), 0xFF0000u);
    EXPECT_EQ(At(h, kAt + 30, kAt + 16), 0x0000FFu);
    EXPECT_EQ(At(h, kAt - 4, kAt + 16), 0x000000u);
    EXPECT_EQ(At(h, kAt + kSprite + 2, kAt + 16), 0x000000u);
    EXPECT_NEAR(Audio_SoundGetLength(0), 0.2, 0.001);
    AudioPlayParams params;
    params.sound = 0;
    EXPECT_GE(Audio_PlaySound(params), 0);
    h.RunFrames(1);
    EXPECT_GT(AudioTest_MixPeak(400), 500);
}

// Where the builder command writes what it builds from folder: beside it, as it writes nothing into
// the content it reads.
std::string OutputOf(const std::string& folder) {
    return folder + "_out";
}

// Runs the builder command on folder into its output folder's data.win and answers the data file's
// bytes.
std::vector<uint8_t> BuildWithCommand(const std::string& folder) {
    const std::string out = OutputOf(folder);
    std::filesystem::create_directories(out);
    const std::string command = std::string(E2E_ZvpackCommand()) + " -o " + out + "/data.win -content " +
                                folder + " -cache " + out + "/cache";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out + "/data.win", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A content folder with a sprite drawn from several shapes, a sound from a WAV file and music streamed
// from an Ogg file, built by the command (which holds the Ogg encoder) and played by the runner.
TEST(DrawnAssetsE2E, AContentFolderOfDrawnArtAndSoundFilesBuiltByTheCommand) {
    struct Opener {
        Opener() { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
        ~Opener() { KKAL_SetOutputDeviceOpener(nullptr); }
    } opener;
    const std::string folder = ::testing::TempDir() + "zv_drawn_content_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string rooms = R"("rooms": [{"name": "rm", "width": 64, "height": 64, "colour": "#000000",
        "layers": [{"name": "I", "type": "instances", "instances": [{"object": "obj_drawn", "x": 16, "y": 16}]}]}])";
    // The Ogg file: a tone the command encodes and streams, taken back as a file of the folder.
    std::ofstream(folder + "/game.json")
        << R"({"sounds": [{"name": "theme", "wave": "square", "frequency": 300, "seconds": 0.5,
                          "amplitude": 0.4, "stream": true}],
                "rooms": [{"name": "rm", "layers": [{"name": "I", "type": "instances"}]}]})";
    ASSERT_FALSE(BuildWithCommand(folder).empty());
    std::filesystem::rename(OutputOf(folder) + "/theme.ogg", folder + "/music.ogg");
    const std::vector<uint8_t> wav = Zvpack_EncodeWav(std::vector<int16_t>(2 * 1600, 1000), 8000, 2);
    std::ofstream(folder + "/hum.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    std::ofstream(folder + "/game.json") << R"({
        "general": {"width": 64, "height": 64},
        "sprites": [{"name": "spr_drawn", "width": 32, "height": 32, "frames": [{"shapes": [
            {"type": "rectangle", "fill": "#FF0000"},
            {"type": "circle", "centre": [16, 16], "radius": 8, "fill": "#0000FF"},
            {"type": "rectangle", "rect": [24, 0, 8, 8], "fill": "#00FF00"}]}]}],
        "objects": [{"name": "obj_drawn", "sprite": "spr_drawn"}],
        "sounds": [{"name": "snd_hum", "file": "hum.wav"},
                   {"name": "snd_music", "file": "music.ogg", "stream": true}], )"
                                         << rooms << "}";
    E2EOptions o;
    o.dataFile = BuildWithCommand(folder);
    o.files["snd_music.ogg"] = ReadText(OutputOf(folder) + "/snd_music.ogg");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(OutputOf(folder));
    ASSERT_FALSE(o.files["snd_music.ogg"].empty());
    o.functions = &Game_CompiledFunctions();
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    // 0xBBGGRR: red square, blue disc in its middle, green top-right corner, black room around it.
    EXPECT_EQ(At(h, kAt + 1, kAt + 30), 0x0000FFu);
    EXPECT_EQ(At(h, kAt + 16, kAt + 16), 0xFF0000u);
    EXPECT_EQ(At(h, kAt + 28, kAt + 3), 0x00FF00u);
    EXPECT_EQ(At(h, kAt - 4, kAt + 16), 0x000000u);

    EXPECT_NEAR(Audio_SoundGetLength(0), 0.2, 0.001);
    EXPECT_NEAR(Audio_SoundGetLength(1), 0.5, 0.01);
    for (int32_t sound : {0, 1}) {
        AudioPlayParams params;
        params.sound = sound;
        const int32_t instance = Audio_PlaySound(params);
        ASSERT_GE(instance, 0) << sound;
        // A stream's first buffers are decoded by the stream thread, which wakes every 16 ms
        // whatever the frames do: mix a frame's worth after each frame until sound comes. The
        // bound is generous, as a busy machine can leave that thread waiting for many frames.
        int32_t peak = 0;
        for (int frame = 0; frame < 5000 && peak <= 500; ++frame) {
            h.RunFrames(1);
            peak = std::max(peak, AudioTest_MixPeak(400));
        }
        EXPECT_GT(peak, 500) << sound;
        Audio_StopSound(instance);
        h.RunFrames(1);
    }
}

}  // namespace

}  // namespace e2e_drawn_assets
