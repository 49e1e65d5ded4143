// What the window shows for the test game (its library text panel among it) and the arena scene,
// compared with pictures taken before the frame's drawing was made cheaper: the same pixels, each
// colour channel within 2 (llvmpipe's filtering and blending round). ZV_UPDATE_REFERENCES=1 writes
// the pictures afresh instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"

namespace e2e_frame_pictures {

namespace {

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Of an image `stride` pixels wide, the w x h rectangle from (x, y), every step-th pixel of every
// step-th row, opaque.
Picture Sample(const uint8_t* px, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h, int32_t step) {
    Picture p;
    p.width = (w + step - 1) / step;
    p.height = (h + step - 1) / step;
    p.rgba.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4, 0);
    for (int32_t j = 0; j < p.height; ++j)
        for (int32_t i = 0; i < p.width; ++i)
            for (int c = 0; c < 4; ++c)
                p.rgba[(static_cast<size_t>(j) * p.width + i) * 4 + c] =
                    c == 3 ? 0xFF
                           : px[((static_cast<size_t>(y) + static_cast<size_t>(j) * step) * stride +
                                 static_cast<size_t>(x) + static_cast<size_t>(i) * step) *
                                    4 +
                                c];
    return p;
}

// The window's pixels from (x, y), w x h, every step-th pixel of every step-th row.
Picture Shoot(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step) {
    int32_t rw = w, rh = h;
    uint32_t kind = 0;
    uint8_t* px = GR_D3D_ReadScreenPixels(x, y, &rw, &rh, &kind);
    if (!px) return Picture{};
    Picture p = Sample(px, rw, 0, 0, rw, rh, step);
    MemoryManager_Free(px, false);
    return p;
}

std::string ReferencePath(const char* name) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    return std::string(fixtures ? fixtures : "tests/fixtures") + "/../e2e/frame_pictures/" + name + ".png";
}

// Compares with the stored picture from row firstRow down, or stores it when asked to.
void ExpectLikeReference(const Picture& shot, const char* name, int32_t firstRow = 0) {
    SCOPED_TRACE(name);
    ASSERT_GT(shot.width, 0);
    const std::string path = ReferencePath(name);
    if (std::getenv("ZV_UPDATE_REFERENCES")) {
        ASSERT_TRUE(Image_WritePNGFile(path.c_str(), shot.rgba.data(), shot.width, shot.height)) << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    auto* expected = static_cast<uint8_t*>(Image_DecodePNG(bytes.data(), bytes.size(), &w, &h, false));
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(w, shot.width);
    ASSERT_EQ(h, shot.height);
    int differing = 0, worst = 0;
    std::string first;
    for (int32_t i = firstRow * w; i < w * h; ++i) {
        int far = 0;
        for (int c = 0; c < 3; ++c)
            far = std::max(far, std::abs(shot.rgba[static_cast<size_t>(i) * 4 + c] - expected[i * 4 + c]));
        if (far > 2) {
            if (differing++ == 0) first = std::to_string(i % w) + "," + std::to_string(i / w);
            worst = std::max(worst, far);
        }
    }
    ReadPNG_FreeImage(expected);
    EXPECT_EQ(differing, 0) << "first at " << first << ", worst channel difference " << worst;
}

TEST(FramePictures, TheTestGameAndItsLibraryTextLookAsBefore) {
    E2EHarness h(ContentGame_Options(ContentGame_Folder("testgame"), true));
    ASSERT_TRUE(h.Start());
    h.RunFrames(2);
    ExpectLikeReference(Shoot(0, 0, 320, 240, 1), "testgame");
    // Later, the typist and the MSDF line once more. The effects line above them shakes with the
    // random generator, whose state depends on what ran before in the process: it is left out.
    h.RunFrames(40);
    ExpectLikeReference(Shoot(0, 0, 320, 120, 1), "library_text", 32);
}

TEST(FramePictures, TheArenaLooksAsBefore) {
    setenv("PIECES", "150", 1);
    unsetenv("FRAMES");
    E2EHarness h(ContentGame_Options(ContentGame_Folder("benchmark_arena"), true));
    ASSERT_TRUE(h.Start());
    h.RunFrames(90);
    // Every other pixel of every other row of the whole room keeps the picture small.
    ExpectLikeReference(Shoot(0, 0, 1920, 1080, 2), "arena");
    // One corner of the U at full resolution: the pieces' edges and shadows pixel for pixel.
    ExpectLikeReference(Shoot(480, 760, 320, 320, 1), "arena_corner");
    unsetenv("PIECES");
}

// The runner itself on its off-screen window, which keeps its pixels, draws the frame straight into
// the window instead of a screen texture: what it saves is the same picture.
TEST(FramePictures, TheArenaDrawnIntoTheRunnersOwnWindowLooksAsBefore) {
    char folder[] = "/tmp/zv-window-shot-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder, shot = dir + "/shot.png";
    const std::string command =
        "cd '" + dir + "' && '" + E2E_ZvpackCommand() + "' -o arena.win -content '" +
        ContentGame_Folder("benchmark_arena") +
        "' > build.log 2>&1 && PIECES=150 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME=. "
        "XDG_CONFIG_HOME=. XDG_CACHE_HOME=. ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0 '" +
        E2E_RunnerCommand() + "' -game arena.win -screenshot shot.png -screenshotframes 90 > run.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream log(dir + "/run.log");
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("Drawing straight into the window"), std::string::npos) << said;
    std::ifstream file(shot, std::ios::binary);
    ASSERT_TRUE(file) << shot;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    auto* px = static_cast<uint8_t*>(Image_DecodePNG(bytes.data(), bytes.size(), &w, &h, false));
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
    ExpectLikeReference(Sample(px, w, 0, 0, w, h, 2), "arena");
    ExpectLikeReference(Sample(px, w, 480, 760, 320, 320, 1), "arena_corner");
    ReadPNG_FreeImage(px);
    std::filesystem::remove_all(dir);
}

}  // namespace

}  // namespace e2e_frame_pictures
