#include "runner/shell/job/shared_block.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/core/error/error.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_job_shared_block {

namespace {

struct ProcessEnded {
    int code;
};

class SharedBlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = g_ErrorHooks;
        g_ErrorHooks.exitProcess = [](int code) { throw ProcessEnded{code}; };
        SharedRunnerBlock_Shutdown();
        unsetenv(kRunnerBlockHandleVariable);
    }
    void TearDown() override {
        g_ErrorHooks = saved_;
        SharedRunnerBlock_Shutdown();
        unsetenv(kRunnerBlockHandleVariable);
    }

  private:
    ErrorHooks saved_;
};

TEST_F(SharedBlockTest, NewBlockIsSharedAndHoldsTheDefaults) {
    SharedRunnerBlock_Init();
    SharedRunnerBlock* b = SharedRunnerBlock_Get();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SharedRunnerBlock_IsShared());
    EXPECT_FALSE(SharedRunnerBlock_WasInherited());
    const int32_t* words = reinterpret_cast<const int32_t*>(b);
    const int32_t expected[16] = {640, 480, 640, 480, 0, 0, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(words[i], expected[i]) << i;
    const auto* bytes = reinterpret_cast<const uint8_t*>(b);
    EXPECT_EQ(bytes[64], 1);
    for (int i = 65; i < 136; ++i) EXPECT_EQ(bytes[i], 0) << i;

    SharedRunnerBlock_Publish();
    const char* handle = std::getenv(kRunnerBlockHandleVariable);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::string(handle).find_first_not_of("0123456789ABCDEF"), std::string::npos) << handle;
    SharedRunnerBlock_ClearHandle();
    EXPECT_EQ(std::getenv(kRunnerBlockHandleVariable), nullptr);
}

TEST_F(SharedBlockTest, InheritedBlockIsMappedCheckedAndHandedOnAgain) {
    const int fd = memfd_create("test-block", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, sizeof(SharedRunnerBlock)), 0);
    auto* parent = static_cast<SharedRunnerBlock*>(
        mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(parent, MAP_FAILED);
    SharedRunnerBlock_FillDefault(parent);
    parent->clientWidth = 1280;
    parent->clientHeight = -5;        // out of range: back to the default
    parent->windowedWidth = 1 << 30;  // out of range: none
    parent->fullscreen = 7;
    parent->placement[0] = 12;  // not the placement's own length: not restored
    parent->placement[8] = 99;
    char text[16];
    std::snprintf(text, sizeof(text), "%X", fd);
    setenv(kRunnerBlockHandleVariable, text, 1);

    SharedRunnerBlock_Init();
    EXPECT_TRUE(SharedRunnerBlock_WasInherited());
    EXPECT_EQ(std::getenv(kRunnerBlockHandleVariable), nullptr);
    SharedRunnerBlock* b = SharedRunnerBlock_Get();
    EXPECT_EQ(b->clientWidth, 1280);
    EXPECT_EQ(b->clientHeight, 480);
    EXPECT_EQ(b->windowedWidth, -1);
    EXPECT_EQ(b->fullscreen, 1);
    EXPECT_EQ(b->placement[8], 0);

    const int32_t before = parent->takeOverCounter;
    SharedRunnerBlock_SignalTakeOver();
    EXPECT_NE(parent->takeOverCounter, before);  // the parent sees it

    SharedRunnerBlock_Publish();
    ASSERT_NE(std::getenv(kRunnerBlockHandleVariable), nullptr);
    EXPECT_STREQ(std::getenv(kRunnerBlockHandleVariable), text);
    munmap(parent, sizeof(SharedRunnerBlock));
    SharedRunnerBlock_Shutdown();  // closes fd
}

TEST_F(SharedBlockTest, UnusableInheritedHandleEndsTheProcess) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    char pipeText[16];
    std::snprintf(pipeText, sizeof(pipeText), "%X", p[0]);
    for (const char* handle :
         {"", "XYZ", "7FFFFFFF", "123456789", "-1", static_cast<const char*>(pipeText)}) {
        SharedRunnerBlock_Shutdown();
        setenv(kRunnerBlockHandleVariable, handle, 1);
        console.Clear();
        int code = -1;
        try {
            SharedRunnerBlock_Init();
        } catch (const ProcessEnded& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 1) << handle;
        EXPECT_EQ(console.Text().rfind("Unable to map inherited SharedRunnerBlock (error ", 0), 0u) << handle;
    }
    close(p[0]);
    close(p[1]);
}

}  // namespace

}  // namespace test_shell_job_shared_block
