// WAV images (well-formed, truncated and hostile) and in-memory Ogg reading through the decoder.
#include <tremor/ivorbisfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/source/memory_ogg.h"
#include "runner/audio/source/wav_image.h"
#include "runner/audio/stream/ogg_channel.h"
#include "tests/audio/device_fixture.h"

namespace test_audio_source {

using namespace devtest;

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
void PutId(std::vector<uint8_t>& v, const char* id) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(id[i]));
}

struct WavShape {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t dataBytes = 1000;
    uint32_t fmtExtra = 0;       // bytes after the 16 of the fmt body
    uint32_t oddChunkBytes = 0;  // an odd-sized LIST chunk before data, when nonzero
    bool fmtFirst = true;
    uint32_t dataSizeField = 0;  // the data chunk's size word when nonzero
};

std::vector<uint8_t> Wav(const WavShape& s) {
    std::vector<uint8_t> v;
    PutId(v, "RIFF");
    Put32(v, 0);  // skipped by the reader
    PutId(v, "WAVE");
    auto fmt = [&] {
        PutId(v, "fmt ");
        Put32(v, 16 + s.fmtExtra);
        Put16(v, s.tag);
        Put16(v, s.channels);
        Put32(v, s.rate);
        Put32(v, s.rate * s.channels * s.bits / 8);
        Put16(v, uint16_t(s.channels * s.bits / 8));
        Put16(v, s.bits);
        for (uint32_t i = 0; i < s.fmtExtra; ++i) v.push_back(0);
    };
    if (s.fmtFirst) fmt();
    if (s.oddChunkBytes) {
        PutId(v, "LIST");
        Put32(v, s.oddChunkBytes);
        for (uint32_t i = 0; i < s.oddChunkBytes; ++i) v.push_back('z');
        if (s.oddChunkBytes & 1) v.push_back(0);
    }
    PutId(v, "data");
    Put32(v, s.dataSizeField ? s.dataSizeField : s.dataBytes);
    for (uint32_t i = 0; i < s.dataBytes; ++i) v.push_back(uint8_t(i));
    if (!s.fmtFirst) fmt();
    return v;
}

class WavTest : public DeviceTest {
  protected:
    int32_t BufferCount() {
        int32_t n = 0;
        for (DeviceBuffer* b = context->buffersHead; b; b = b->next) ++n;
        return n;
    }
};

TEST_F(WavTest, WellFormedImages) {
    std::vector<uint8_t> image = Wav({});
    EXPECT_EQ(image.size(), 44u + 1000u);
    int32_t b = alBufferFromWavImage(image.data(), int64_t(image.size()));
    ASSERT_NE(b, 0);
    EXPECT_EQ(Buf(b)->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(Buf(b)->frequency, 44100);
    EXPECT_EQ(Buf(b)->length, 250u);
    EXPECT_EQ(Buf(b)->samples, image.data() + 44);  // refers to the image, no copy

    WavShape extended;
    extended.fmtExtra = 2;
    extended.oddChunkBytes = 3;
    extended.channels = 1;
    extended.bits = 8;
    extended.rate = 22050;
    image = Wav(extended);
    b = alBufferFromWavImage(image.data(), int64_t(image.size()));
    ASSERT_NE(b, 0);
    EXPECT_EQ(Buf(b)->format, AL_FORMAT_MONO8);
    EXPECT_EQ(Buf(b)->length, 1000u);
    EXPECT_EQ(static_cast<const uint8_t*>(Buf(b)->samples)[1], 1);
}

TEST_F(WavTest, RefusedImagesLeaveNoBuffer) {
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    auto shape = [](auto edit) {
        WavShape s;
        edit(s);
        return Wav(s);
    };
    cases.push_back({"extensible", shape([](WavShape& s) { s.tag = 0xFFFE; })});
    cases.push_back({"float", shape([](WavShape& s) {
                         s.tag = 3;
                         s.bits = 32;
                     })});
    cases.push_back({"24-bit", shape([](WavShape& s) {
                         s.bits = 24;
                         s.dataBytes = 996;
                     })});
    cases.push_back({"3 channels", shape([](WavShape& s) {
                         s.channels = 3;
                         s.dataBytes = 996;
                     })});
    cases.push_back({"data before fmt", shape([](WavShape& s) { s.fmtFirst = false; })});
    cases.push_back({"odd data size", shape([](WavShape& s) { s.dataBytes = 999; })});
    std::vector<uint8_t> bad = Wav({});
    bad[0] = 'X';
    cases.push_back({"no RIFF", bad});
    bad = Wav({});
    bad[8] = 'X';
    cases.push_back({"no WAVE", bad});
    bad = Wav({});
    bad[16] = 14;  // fmt body of 14 bytes
    cases.push_back({"short fmt", bad});
    cases.push_back({"3 bytes", {'R', 'I', 'F'}});

    const int32_t before = BufferCount();
    for (auto& [what, image] : cases) {
        EXPECT_EQ(alBufferFromWavImage(image.data(), int64_t(image.size())), 0) << what;
    }
    EXPECT_EQ(alBufferFromWavImage(nullptr, 100), 0);
    EXPECT_EQ(BufferCount(), before);
}

// Chunk sizes are checked against what remains of the image, so a truncated or lying image is
// refused without reading past its end (the sanitizer build watches the reads).
TEST_F(WavTest, TruncatedAndHostileImagesAreRefused) {
    WavShape listed;
    listed.oddChunkBytes = 5;
    listed.fmtExtra = 4;
    const std::vector<uint8_t> full = Wav(listed);
    ASSERT_NE(alBufferFromWavImage(full.data(), int64_t(full.size())), 0);
    for (size_t n = 0; n < full.size(); ++n) {
        // A copy of exactly n bytes, so any read past it lands outside the allocation.
        std::vector<uint8_t> cut(full.begin(), full.begin() + n);
        ASSERT_EQ(alBufferFromWavImage(cut.data(), int64_t(n)), 0) << n;
    }

    WavShape lying;
    lying.dataSizeField = 1001;  // one byte more than there is
    std::vector<uint8_t> image = Wav(lying);
    EXPECT_EQ(alBufferFromWavImage(image.data(), int64_t(image.size())), 0);
    lying.dataSizeField = 0xFFFFFFF0u;
    image = Wav(lying);
    EXPECT_EQ(alBufferFromWavImage(image.data(), int64_t(image.size())), 0);

    // An unknown chunk that claims less than the whole image but more than what is left of it.
    image = Wav({});
    std::vector<uint8_t> hostile(image.begin(), image.begin() + 36);
    PutId(hostile, "LIST");
    Put32(hostile, 800);
    hostile.resize(hostile.size() + 800, 'z');
    PutId(hostile, "junk");
    Put32(hostile, 900);
    hostile.resize(hostile.size() + 100, 0);
    PutId(hostile, "data");
    Put32(hostile, 4);
    Put32(hostile, 0);
    EXPECT_GT(hostile.size(), 900u);
    EXPECT_EQ(alBufferFromWavImage(hostile.data(), int64_t(hostile.size())), 0);
}

// ---------------------------------------------------------------------------------------------
// In-memory Ogg

// Ogg Vorbis bytes of a sine tone, made by sox in a temporary folder.
std::vector<uint8_t> SoxOgg(double seconds, int rate, int channels) {
    char dir[] = "/tmp/zv_ogg_XXXXXX";
    if (!mkdtemp(dir)) return {};
    std::string path = std::string(dir) + "/tone.ogg";
    std::string cmd = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '" +
                      path + "' synth " + std::to_string(seconds) + " sine 440 vol 0.5 2>/dev/null";
    std::vector<uint8_t> bytes;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream f(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    rmdir(dir);
    return bytes;
}

struct MemoryOgg {
    explicit MemoryOgg(const std::vector<uint8_t>& bytes) {
        asset.oggData = bytes.data();
        asset.oggDataSize = int32_t(bytes.size());
        channel.asset = &asset;
    }
    ~MemoryOgg() { channel.asset = nullptr; }
    AudioAsset asset;
    SOggChannel channel;
};

TEST(MemoryOggTest, SeekTellAndRead) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
    MemoryOgg m(bytes);
    void* src = &m.channel;
    uint8_t out[64];
    EXPECT_EQ(MemoryOggRead(out, 1, 30, src), 30u);
    EXPECT_EQ(MemoryOggTell(src), 30);
    EXPECT_EQ(MemoryOggSeek(src, 10, 1), 0);
    EXPECT_EQ(MemoryOggRead(out, 1, 1, src), 1u);
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(MemoryOggSeek(src, 0, 2), 0);
    EXPECT_EQ(MemoryOggTell(src), 100);
    EXPECT_EQ(MemoryOggRead(out, 1, 64, src), 0u);
    EXPECT_EQ(MemoryOggSeek(src, 5, 0), 0);
    EXPECT_EQ(MemoryOggSeek(src, 7, 9), -1);  // unknown origin changes nothing
    EXPECT_EQ(MemoryOggTell(src), 5);
    EXPECT_EQ(MemoryOggSeek(src, 500, 0), -1);  // past the end: clamped
    EXPECT_EQ(MemoryOggTell(src), 100);
    EXPECT_EQ(MemoryOggSeek(src, 90, 0), 0);
    EXPECT_EQ(MemoryOggRead(out, 4, 16, src), 10u);  // bytes, up to the end
    EXPECT_EQ(MemoryOggClose(src), 0);
}

int64_t DecodeAll(OggVorbis_File* vf, int channels, int16_t* peak) {
    char pcm[4096];
    int64_t frames = 0;
    int section = 0;
    *peak = 0;
    for (;;) {
        long n = ov_read(vf, pcm, sizeof(pcm), &section);
        if (n == OV_HOLE) continue;
        if (n <= 0) break;
        const int16_t* s = reinterpret_cast<const int16_t*>(pcm);
        for (long i = 0; i < n / 2; ++i)
            if (std::abs(s[i]) > *peak) *peak = int16_t(std::abs(s[i]));
        frames += n / (2 * channels);
    }
    return frames;
}

TEST(MemoryOggTest, DecodesWholeTruncatedAndGarbageData) {
    std::vector<uint8_t> ogg = SoxOgg(0.5, 44100, 2);
    ASSERT_GT(ogg.size(), 200u) << "sox could not make an Ogg file";

    {
        MemoryOgg m(ogg);
        OggVorbis_File vf;
        ASSERT_EQ(ov_open_callbacks(&m.channel, &vf, nullptr, 0, MemoryOggCallbacks), 0);
        vorbis_info* info = ov_info(&vf, -1);
        EXPECT_EQ(info->channels, 2);
        EXPECT_EQ(info->rate, 44100);
        EXPECT_EQ(ov_pcm_total(&vf, -1), 22050);
        int16_t peak = 0;
        EXPECT_EQ(DecodeAll(&vf, 2, &peak), 22050);
        EXPECT_GT(peak, 12000);  // a half-scale sine
        EXPECT_LT(peak, 20000);
        EXPECT_EQ(ov_pcm_seek(&vf, 11025), 0);
        EXPECT_EQ(DecodeAll(&vf, 2, &peak), 11025);
        ov_clear(&vf);
    }
    {
        // Cut in the middle: opens or not, but decodes no more than is there and never crashes.
        std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + ogg.size() / 2);
        MemoryOgg m(cut);
        OggVorbis_File vf;
        if (ov_open_callbacks(&m.channel, &vf, nullptr, 0, MemoryOggCallbacks) == 0) {
            int16_t peak = 0;
            EXPECT_LT(DecodeAll(&vf, 2, &peak), 22050);
            ov_clear(&vf);
        }
    }
    {
        std::vector<uint8_t> garbage(4096);
        for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7919 >> 3);
        MemoryOgg m(garbage);
        OggVorbis_File vf;
        EXPECT_LT(ov_open_callbacks(&m.channel, &vf, nullptr, 0, MemoryOggCallbacks), 0);
        // A header cut inside the first page.
        std::vector<uint8_t> head(ogg.begin(), ogg.begin() + 40);
        MemoryOgg h(head);
        EXPECT_LT(ov_open_callbacks(&h.channel, &vf, nullptr, 0, MemoryOggCallbacks), 0);
    }
}

TEST(MemoryOggTest, FailedFileOpenIsLogged) {
    CaptureLogs();
    AudioAsset asset;
    asset.path = "/nowhere/music.ogg";
    OggStream_OnOpenFailed(&asset);
    EXPECT_EQ(CountLogged("2|Failed to open /nowhere/music.ogg\n"), 1);
    KKAL_SetLoggingFunction(nullptr);
}

}  // namespace

}  // namespace test_audio_source
