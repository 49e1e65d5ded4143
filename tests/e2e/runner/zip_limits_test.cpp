// Archives whose entries lie about their size, unpacked by a running game: an entry that declares
// more than the limit is refused before anything is inflated, and an entry that inflates past the
// size it declares is stopped there. Unpacking at once keeps to its own lower limit, which the game
// may set; the background unpacker takes what it refuses.
#include <gtest/gtest.h>

#include <zip.h>

#include <cstring>
#include <memory>
#include <string>

#include "runner/shell/files/save_area.h"
#include "runner/shell/zip/zip_archive.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_zip_limits {

namespace {

// One entry of `bytes` zeros, deflated, whose headers then declare `declared` bytes unpacked.
std::string ArchiveDeclaring(size_t bytes, uint32_t declared) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* z = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    const std::string zeros(bytes, '\0');
    zip_file_add(z, "zeros.bin", zip_source_buffer(z, zeros.data(), zeros.size(), 0), 0);
    zip_close(z);
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    std::string out(static_cast<size_t>(size), '\0');
    zip_source_read(target, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    // The local header keeps the unpacked size at byte 22, the central directory's header at byte 24.
    const auto patch = [&](const char* signature, size_t field) {
        for (size_t at = out.find(signature, 0, 4); at != std::string::npos;
             at = out.find(signature, at + 4, 4))
            std::memcpy(out.data() + at + field, &declared, 4);
    };
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    return out;
}

class ZipLimits : public StepProbeTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartProbeGame()); }
    void TearDown() override {
        Zip_SetLimits(::ZipLimits{});
        StepProbeTest::TearDown();
    }
    double Unzip(const std::string& archive, uint32_t declared, size_t bytes) {
        EXPECT_TRUE(harness_->WriteSavedFile(archive, ArchiveDeclaring(bytes, declared)));
        double count = -1;
        EXPECT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
            count = Call(self, "zip_unzip", {Val(archive.c_str()), Val("out")}).Real();
        }));
        return count;
    }
};

TEST_F(ZipLimits, AnEntryDeclaringMoreThanTheLimitIsRefusedBeforeItIsInflated) {
    EXPECT_EQ(Unzip("bomb.zip", 600u * 1024 * 1024, 65536), 1);  // the count of entries
    EXPECT_TRUE(harness_->ConsoleHas("UNZIP: Entry") &&
                harness_->ConsoleHas("unpacks to more than 67108864 bytes"));
    std::string content;
    EXPECT_FALSE(harness_->ReadSavedFile("out/zeros.bin", &content));
}

TEST_F(ZipLimits, AnEntryInflatingPastItsDeclaredSizeIsStoppedThere) {
    EXPECT_EQ(Unzip("liar.zip", 1000, 1 << 20), 1);
    EXPECT_TRUE(harness_->ConsoleHas("unpacks to more than the 1000 bytes it declares"));
    std::string content;
    EXPECT_FALSE(harness_->ReadSavedFile("out/zeros.bin", &content));
    // An honest archive still unpacks.
    EXPECT_EQ(Unzip("honest.zip", 4096, 4096), 1);
    EXPECT_TRUE(harness_->ReadSavedFile("out/zeros.bin", &content));
    EXPECT_EQ(content.size(), 4096u);
}

TEST_F(ZipLimits, UnpackingAtOnceHoldsTheFrameForNoMoreThanItsOwnLimit) {
    // By default the main thread inflates at most 64 MiB of one archive; an entry declaring more is
    // refused before anything is inflated, with the background unpacker named for it.
    EXPECT_EQ(Unzip("big.zip", 100u * 1024 * 1024, 65536), 1);
    EXPECT_TRUE(harness_->ConsoleHas("unpacks to more than 67108864 bytes and will be ignored"));
    EXPECT_TRUE(harness_->ConsoleHas(
        "UNZIP: zip_unzip unpacks at most 67108864 bytes at once; zip_unzip_async unpacks larger archives in "
        "the background"));

    // A game may set a lower limit; the background unpacker still takes the whole archive.
    ::ZipLimits lower = Zip_GetLimits();
    lower.atOnceBytes = 1 << 20;
    Zip_SetLimits(lower);
    const uint32_t twoMiB = 2u << 20;
    EXPECT_EQ(Unzip("two.zip", twoMiB, twoMiB), 1);
    std::string content;
    EXPECT_FALSE(harness_->ReadSavedFile("out/zeros.bin", &content));
    double request = -1;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        request = Call(self, "zip_unzip_async", {Val("two.zip"), Val("later")}).Real();
    }));
    EXPECT_GE(request, 0);
    EXPECT_TRUE(harness_->RunUntil(
        [&] { return harness_->ReadSavedFile("later/zeros.bin", &content) && content.size() == twoMiB; },
        200000));
    EXPECT_EQ(content.size(), twoMiB);
}

}  // namespace

}  // namespace e2e_zip_limits
